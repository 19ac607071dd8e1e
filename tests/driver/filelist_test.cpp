// The input list: names from the command line, and from a list file line by line.
#include "filelist.h"

#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "captured_messages.h"
#include "temp_dir.h"

namespace {

using v0seed_test::TempDir;

// A path as the mutable C string FileList takes.
std::vector<char> c_name(const std::string& path) {
  // FileList takes a char pointer, so the copy needs its own terminating null. The tests keep the
  // returned vector in a local declared before the list, so the characters outlive it.
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  return name;
}

// Every name the list hands out, until the first null.
std::vector<std::string> drain(FileList& list) {
  // Names are copied into strings at once because the returned pointer is relied on only until the
  // next call. A blank line arrives as a pointer to an empty string, which is not null and so does
  // not end the loop.
  std::vector<std::string> names;
  while (const char* name = list.getNextFile()) names.emplace_back(name);
  return names;
}

TEST(FileListCommandLine, HandsOutOperandsInOrderThenNull) {
  char prog[] = "v0seed", a[] = "alpha", b[] = "beta", g[] = "gamma";
  char* argv[] = {prog, a, b, g, nullptr};
  FileList list(1, 4, argv);
  // Two char pointers are compared by address here, not by their text.
  EXPECT_EQ(list.getNextFile(), a);  // the argument itself, not a copy
  EXPECT_EQ(list.getNextFile(), b);
  EXPECT_EQ(list.getNextFile(), g);
  EXPECT_EQ(list.getNextFile(), nullptr);
  EXPECT_FALSE(list.failed());
}

TEST(FileListCommandLine, StartsAtTheGivenIndex) {
  char prog[] = "v0seed", f[] = "-F", l[] = "list", a[] = "alpha";
  char* argv[] = {prog, f, l, a, nullptr};
  // Index 3 passes over the program name, the option and its value, so "alpha" is the one operand
  // left before the end index 4.
  FileList list(3, 4, argv);
  EXPECT_EQ(drain(list), std::vector<std::string>{"alpha"});
}

struct ListCase {
  const char* name;
  std::string content;
  std::vector<std::string> expected;
};

void PrintTo(const ListCase& c, std::ostream* os) {
  *os << c.name;
}

class FileListLines : public ::testing::TestWithParam<ListCase> {};

TEST_P(FileListLines, HandsOutEveryLineWhole) {
  const ListCase& c = GetParam();
  TempDir dir;
  const std::string path = (dir.path() / "list").string();
  // The temporary stream is closed at the end of this statement, so the content is on disk before
  // the list reads it. Binary mode keeps the carriage returns exactly as the case gives them.
  std::ofstream(path, std::ios::binary) << c.content;

  std::vector<char> name = c_name(path);
  FileList list(name.data());
  v0seed_test::CapturedMessages messages;
  const std::vector<std::string> names = drain(list);
  const std::string err = messages.text();

  EXPECT_EQ(names, c.expected);
  // Asking again after the end gives null once more, and reaching the end does not count as a
  // failure.
  EXPECT_EQ(list.getNextFile(), nullptr) << "stays at its end";
  EXPECT_FALSE(list.failed());
  EXPECT_EQ(err, "");
}

// The length is meant to outgrow a fixed line buffer, so a reader that cut lines into pieces would
// hand out more names than expected.
const std::string kLongName(5000, 'n');

INSTANTIATE_TEST_SUITE_P(
    Cases, FileListLines,
    ::testing::Values(
        ListCase{"ends_with_newline", "alpha\nbeta\n", {"alpha", "beta"}},
        ListCase{"last_line_without_newline", "alpha\nbeta", {"alpha", "beta"}},
        ListCase{"blank_line_in_the_middle", "alpha\n\nbeta\n", {"alpha", "", "beta"}},
        ListCase{"crlf_keeps_the_carriage_return", "alpha\r\nbeta\r\n", {"alpha\r", "beta\r"}},
        ListCase{
            "hash_and_blanks_are_part_of_the_name", "#alpha\n  beta \t\n", {"#alpha", "  beta \t"}},
        ListCase{"line_of_5000_characters", kLongName + "\nafter\n", {kLongName, "after"}},
        ListCase{"long_last_line_without_newline", "first\n" + kLongName, {"first", kLongName}},
        ListCase{"single_empty_line", "\n", {""}}, ListCase{"empty_file", "", {}}),
    [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

TEST(FileListFile, NameStaysValidUntilTheNextCall) {
  TempDir dir;
  const std::string path = (dir.path() / "list").string();
  std::ofstream(path) << "alpha\nbeta\n";
  std::vector<char> name = c_name(path);
  FileList list(name.data());
  const char* first = list.getNextFile();
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first, "alpha");
  const char* second = list.getNextFile();
  ASSERT_NE(second, nullptr);
  EXPECT_STREQ(second, "beta");
}

TEST(FileListFile, NoListNameGivesAnEmptyListWithoutFailure) {
  v0seed_test::CapturedMessages messages;
  // A null list name means that no list was given. It behaves like an empty list, with no message
  // and no failure.
  FileList list(static_cast<char*>(nullptr));
  EXPECT_EQ(list.getNextFile(), nullptr);
  EXPECT_EQ(messages.text(), "");
  EXPECT_FALSE(list.failed());
}

TEST(FileListFile, UnopenableListIsReportedWithTheReasonAndFails) {
  TempDir dir;
  const std::string path = (dir.path() / "no-such-list").string();
  std::vector<char> name = c_name(path);
  v0seed_test::CapturedMessages messages;
  FileList list(name.data());
  EXPECT_EQ(list.getNextFile(), nullptr);
  // The text is read after the first getNextFile, so the check accepts a report made by the
  // constructor or by that call. Since null alone looks like an empty list, failed() is what tells
  // the two apart.
  EXPECT_EQ(messages.text(), "Could not open list file " + path + ": No such file or directory\n");
  EXPECT_TRUE(list.failed());
}

TEST(FileListFile, ReadErrorIsReportedWithTheReasonAndFails) {
  // A directory opens for reading but cannot be read.
  TempDir dir;
  const std::string path = dir.path().string();
  std::vector<char> name = c_name(path);
  v0seed_test::CapturedMessages messages;
  FileList list(name.data());
  EXPECT_EQ(list.getNextFile(), nullptr);
  EXPECT_EQ(messages.text(), "Error reading list file " + path + ": Is a directory\n");
  EXPECT_TRUE(list.failed());
  // A further call after the read error still gives null, so a caller looping until null is sure
  // to stop.
  EXPECT_EQ(list.getNextFile(), nullptr);
}

}  // namespace
