// The support library of the tests: what the other tests take for granted.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "captured_messages.h"
#include "fixture_files.h"
#include "leap_table.h"
#include "leap_table_reset.h"
#include "recordings.h"
#include "temp_dir.h"
#include "v0seed/message.h"
#include "v0seed/timescale.h"

namespace {

namespace fs = std::filesystem;
using v0seed_test::CapturedMessages;
using v0seed_test::LeapTable;
using v0seed_test::TempDir;

// Copies the value, because a later setenv may invalidate the pointer getenv returned. An unset
// variable stays distinct from an empty one.
std::optional<std::string> leapseconds() {
  const char* value = getenv("LEAPSECONDS");
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// Puts LEAPSECONDS back as the test found it, whatever the test checked.
class KeepsLeapseconds : public testing::Test {
 protected:
  void TearDown() override {
    if (saved_) {
      setenv("LEAPSECONDS", saved_->c_str(), 1);
    } else {
      unsetenv("LEAPSECONDS");
    }
    // Comes after the variable is restored, so that the next load reads the restored setting and
    // not a table left from this test.
    reset_leap_second_table();
  }

 private:
  // Initialised while the fixture is constructed, which is before the test body can change the
  // variable; googletest makes a new fixture object for each test.
  std::optional<std::string> saved_ = leapseconds();
};

TEST(TempDir, WritesFilesAndIsRemovedWithThem) {
  fs::path path;
  {
    TempDir dir;
    path = dir.path();
    ASSERT_TRUE(fs::is_directory(path));
    // The length is given because a string built from the bare literal would end at the zero byte,
    // with 3 bytes in place of 7.
    const fs::path file = dir.write("a.txt", std::string("one\0two", 7));
    EXPECT_EQ(file, path / "a.txt");
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), std::string("one\0two", 7));
  }
  EXPECT_FALSE(fs::exists(path));
}

TEST(TempDirDeathTest, AChildThatEndsLeavesTheFolderToItsMaker) {
  auto dir = std::make_unique<TempDir>();
  const fs::path path = dir->path();
  // The statement runs in a child process, which destroys its own copy of the TempDir. The folder
  // must outlive that, since the parent made it and still uses it.
  EXPECT_EXIT(
      {
        dir.reset();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
  EXPECT_TRUE(fs::is_directory(path));
  // The same call in the process that made the folder does remove it.
  dir.reset();
  EXPECT_FALSE(fs::exists(path));
}

using LeapTableTest = KeepsLeapseconds;

TEST_F(LeapTableTest, ItsWrittenTableIsTheOneLoadedAndGoesWithIt) {
  // A value that names no table of the test, so the check after the block can tell a restored
  // variable from one that was unset or left pointing at the temporary file.
  setenv("LEAPSECONDS", "/before", 1);
  std::string path;
  {
    const LeapTable table = LeapTable::written(
        "# VALID TO 2100-01-01\n"
        "Leap 1972 Jun 30 23:59:60 + S\n");
    // Copied out of the block because the table object is gone when the path is checked for
    // existence.
    path = table.path();
    EXPECT_EQ(leapseconds(), path);
    EXPECT_EQ(init_leap_second_table(), 0);
    // The text has one Leap line, so a count of 1 shows that this file was loaded and no other
    // table.
    EXPECT_EQ(lstable.nleapseconds, 1);
  }
  EXPECT_EQ(lstable.nleapseconds, 0) << "the loaded table is forgotten";
  EXPECT_EQ(leapseconds(), "/before");
  EXPECT_FALSE(fs::exists(path));
}

// The counterpart of the test above: with nothing to restore, the variable must end up unset,
// which nullopt shows, and not set to an empty string.
TEST_F(LeapTableTest, AnUnsetLeapsecondsIsUnsetAgain) {
  unsetenv("LEAPSECONDS");
  {
    LeapTable table(v0seed_test::kEmptyLeapTable);
    EXPECT_EQ(leapseconds(), "/dev/null");
    EXPECT_EQ(init_leap_second_table(), 0);
  }
  EXPECT_EQ(leapseconds(), std::nullopt);
}

TEST_F(LeapTableTest, SwitchAndReloadPointAtTheFileAndForgetTheTable) {
  TempDir dir;
  const std::string one =
      dir.write("one", "# VALID TO 2100-01-01\nLeap 1972 Jun 30 23:59:60 + S\n").string();
  LeapTable table(v0seed_test::kEmptyLeapTable);
  // Starts from the empty table, so the count of 1 below can come from the new file alone.
  table.switch_to(one);
  EXPECT_EQ(table.path(), one);
  EXPECT_EQ(leapseconds(), one);
  EXPECT_EQ(init_leap_second_table(), 0);
  EXPECT_EQ(lstable.nleapseconds, 1);

  // Changed behind the table's back: reload must put its own path in place again, not keep what it
  // finds.
  setenv("LEAPSECONDS", "/elsewhere", 1);
  table.reload();
  EXPECT_EQ(leapseconds(), one);
  // Zero although the file holds one leap second: reload forgets the table and leaves loading to
  // the next init_leap_second_table.
  EXPECT_EQ(lstable.nleapseconds, 0) << "the loaded table is forgotten";
}

// The context is the vector passed to set_message_sink; emplace_back copies the text, so nothing
// depends on the buffer after the call.
void collect(const char* text, void* context) {
  static_cast<std::vector<std::string>*>(context)->emplace_back(text);
}

TEST(CapturedMessages, TakesEveryMessageThenHandsBackTheSinkItFound) {
  std::vector<std::string> texts;
  v0seed::set_message_sink(collect, &texts);
  {
    CapturedMessages captured;
    v0seed::message("first %d\n", 1);
    {
      // Captures nest: while this one lives it takes the messages, and the outer one resumes when
      // it ends. The outer text therefore lacks "inner".
      CapturedMessages inner;
      v0seed::message("inner\n");
      EXPECT_EQ(inner.text(), "inner\n");
    }
    v0seed::message("second\n");
    EXPECT_EQ(captured.text(), "first 1\nsecond\n");
  }
  v0seed::message("after\n");
  // The sink must be taken out before the test returns, as it points at a local vector.
  v0seed::set_message_sink(nullptr, nullptr);
  EXPECT_EQ(texts, std::vector<std::string>{"after\n"});
}

// The generator writes the same bytes on every run (fixed seeds, exactly
// rounded arithmetic), and the files the build wrote are what it writes now,
// so a test never reads fixtures of an older generator.
TEST(GeneratedFixtures, TheSameBytesEveryRunAndInTheBuildFolder) {
  const std::vector<v0seed_test::GeneratedFixture> first = v0seed_test::generated_fixtures();
  const std::vector<v0seed_test::GeneratedFixture> again = v0seed_test::generated_fixtures();
  // Asserted, not just expected, because the loop indexes both lists by the size of the first.
  ASSERT_EQ(first.size(), 3u);
  ASSERT_EQ(again.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    SCOPED_TRACE(first[i].name);
    EXPECT_EQ(first[i].name, again[i].name);
    // Compared inside EXPECT_TRUE, so a mismatch does not print two whole files.
    EXPECT_TRUE(first[i].text == again[i].text);
    EXPECT_FALSE(first[i].shows.empty());
    EXPECT_TRUE(v0seed_test::read_fixture(v0seed_test::generated_fixture(first[i].name)) ==
                first[i].text);
  }
}

// Where a real recording is not at hand, the reason says how to provide it.
TEST(GeneratedFixtures, AMissingRealRecordingSaysHowToProvideIt) {
  const std::string why = v0seed_test::real_fixture_missing("no-such-recording.v0c");
  EXPECT_NE(why.find("V0SEED_REAL_FIXTURES=/path/to/folder"), std::string::npos) << why;
  EXPECT_NE(why.find("../shared/fixtures/real"), std::string::npos) << why;
  // A search with rfind from position 0 can match at the very start alone, so the result 0 means
  // the message opens with these words.
  EXPECT_EQ(v0seed_test::third_party_missing("", "V0SEED_SCHEMAS", "../shared/schemas",
                                             "official schemas", "x.xsd")
                .rfind("no folder of official schemas was found when configuring", 0),
            0u);
}

}  // namespace
