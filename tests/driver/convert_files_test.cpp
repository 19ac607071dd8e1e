// Where a run's reader threads start: names are taken from the list ahead
// until their files come to the threshold, the files below it converted on
// the calling thread in the list's order, and the threaded run handed the
// names from the first one taken since; with --jobs 1, or when no thread can
// be made, every file is converted on the calling thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "captured_messages.h"
#include "convert_file.h"
#include "convert_files.h"
#include "filelist.h"
#include "taken_name.h"
#include "temp_dir.h"
#include "v0seed/channel_writer.h"

namespace {

struct Ran {
  int status = 0;
  std::vector<std::string> here;  // files converted on the calling thread, in order
  bool threaded = false;
  std::vector<std::string> taken;  // the names handed to the threaded run
  int readers = 0;
};

class ConvertFilesTest : public ::testing::Test {
 protected:
  // Files of the sizes given, named f1, f2, ... (text that is no recording:
  // each converted file says so, by name).
  void make_files(const std::vector<std::size_t>& sizes) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      std::string text = "not a recording\n";
      text.resize(std::max(text.size(), sizes[i]), 'x');
      names_.push_back(dir_.write("f" + std::to_string(i + 1), text).string());
    }
  }

  std::string base(const std::string& path) const { return path.substr(path.rfind('/') + 1); }

  // threaded: what the threaded run returns (nothing: no thread made).
  Ran run(int jobs, std::uint64_t from, std::optional<int> threaded) {
    std::vector<char*> argv;
    for (std::string& n : names_) argv.push_back(&n[0]);
    argv.push_back(nullptr);
    FileList list(0, static_cast<int>(names_.size()), argv.data());
    v0seed::OutputSettings settings;
    settings.folder = (dir_.path() / "out").string();
    v0seed::ChannelWriter writer(settings);
    v0seed::RunAccount account;
    Ran ran;
    v0seed_test::CapturedMessages messages;
    ran.status = v0seed::convert_files(list, writer, account, jobs, from,
                                       [&](std::deque<v0seed::TakenName>& taken, int readers) {
                                         ran.threaded = true;
                                         ran.readers = readers;
                                         for (const v0seed::TakenName& t : taken) {
                                           if (t.listed) ran.taken.push_back(base(t.name));
                                         }
                                         return threaded;
                                       });
    std::istringstream lines(messages.text());
    const std::string mark = "Format Exception Caught with file ";
    for (std::string line; std::getline(lines, line);) {
      if (line.compare(0, mark.size(), mark) == 0)
        ran.here.push_back(base(line.substr(mark.size())));
    }
    return ran;
  }

  static std::vector<std::string> numbered(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back("f" + std::to_string(i));
    return out;
  }

  v0seed_test::TempDir dir_;
  std::vector<std::string> names_;
};

TEST_F(ConvertFilesTest, OneJobConvertsEveryFileHere) {
  make_files({10, 1000, 10});
  const Ran ran = run(1, 0, 5);
  EXPECT_FALSE(ran.threaded);
  EXPECT_EQ(ran.here, numbered(1, 3));
  EXPECT_EQ(ran.status, 0);
}

TEST_F(ConvertFilesTest, InputsBelowTheThresholdStartNoThread) {
  make_files({100, 100, 100});
  const Ran ran = run(4, 301, 5);
  EXPECT_FALSE(ran.threaded);
  EXPECT_EQ(ran.here, numbered(1, 3));
  EXPECT_EQ(ran.status, 0);
}

TEST_F(ConvertFilesTest, ThreadsStartWithTheFirstNameOnceTheThresholdIsReached) {
  make_files({100, 100, 100, 100});
  const Ran ran = run(3, 300, 7);
  EXPECT_TRUE(ran.threaded);
  EXPECT_EQ(ran.readers, 2);
  EXPECT_EQ(ran.taken, numbered(1, 3)) << "taken until their files come to 300 bytes";
  EXPECT_TRUE(ran.here.empty());
  EXPECT_EQ(ran.status, 7) << "the threaded run's result";
}

TEST_F(ConvertFilesTest, ManySmallFilesAreConvertedHereUntilTheThresholdIsReached) {
  // Names are taken sixteen at a time while the threshold is not reached.
  std::vector<std::size_t> sizes(20, 10);
  sizes.push_back(1000);
  sizes.push_back(10);
  make_files(sizes);
  const Ran ran = run(2, 1000, 0);
  EXPECT_EQ(ran.here, numbered(1, 16));
  EXPECT_TRUE(ran.threaded);
  EXPECT_EQ(ran.taken, numbered(17, 21));
  EXPECT_EQ(ran.readers, 1);
}

TEST_F(ConvertFilesTest, WithoutThreadsEveryFileIsConvertedHereInOrder) {
  std::vector<std::size_t> sizes(3, 10);
  sizes.push_back(1000);
  for (int i = 0; i < 20; ++i) sizes.push_back(10);
  make_files(sizes);
  const Ran ran = run(2, 1000, std::nullopt);
  EXPECT_TRUE(ran.threaded);
  EXPECT_EQ(ran.taken, numbered(1, 4));
  EXPECT_EQ(ran.here, numbered(1, 24));
  EXPECT_EQ(ran.status, 0);
}

TEST_F(ConvertFilesTest, AZeroThresholdStartsThreadsWithTheFirstFile) {
  make_files({0, 10});
  const Ran ran = run(2, 0, 0);
  EXPECT_TRUE(ran.threaded);
  EXPECT_EQ(ran.taken, numbered(1, 1));
  EXPECT_TRUE(ran.here.empty());
}

}  // namespace
