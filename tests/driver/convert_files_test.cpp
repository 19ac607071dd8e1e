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

  // f from .. f to; none when to is 0.
  static std::vector<std::string> numbered(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back("f" + std::to_string(i));
    return out;
  }

  v0seed_test::TempDir dir_;
  std::vector<std::string> names_;
};

// Files f1..fN of the sizes given (each at least 16 bytes, the text that is
// no recording), converted with jobs and the threshold from, the threaded
// run returning threaded.
struct StartCase {
  const char* name;
  std::vector<std::size_t> sizes;
  int jobs;
  std::uint64_t from;
  std::optional<int> threaded;
  // What comes of it: the files converted here, whether the threaded run
  // was asked and with which names (f from..to, none when 0), and the result.
  int here_to;
  bool asked;
  int taken_from, taken_to;
  int status;
};

std::vector<std::size_t> sizes(int small, std::size_t large_at, int after) {
  std::vector<std::size_t> out(static_cast<std::size_t>(small), 10);
  out.push_back(large_at);
  out.insert(out.end(), static_cast<std::size_t>(after), 10);
  return out;
}

class ConvertFilesStart : public ConvertFilesTest,
                          public ::testing::WithParamInterface<StartCase> {};

TEST_P(ConvertFilesStart, ConvertsHereUntilTheThresholdThenStartsThreads) {
  const StartCase& c = GetParam();
  make_files(c.sizes);
  const Ran ran = run(c.jobs, c.from, c.threaded);
  EXPECT_EQ(ran.here, numbered(1, c.here_to));
  EXPECT_EQ(ran.threaded, c.asked);
  EXPECT_EQ(ran.taken, numbered(c.taken_from, c.taken_to));
  EXPECT_EQ(ran.readers, c.asked ? c.jobs - 1 : 0);
  EXPECT_EQ(ran.status, c.status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertFilesStart,
    ::testing::Values(
        // --jobs 1 is the plain loop, whatever the inputs.
        StartCase{"one_job", {10, 1000, 10}, 1, 0, 5, 3, false, 1, 0, 0},
        // The inputs never come to the threshold: no thread.
        StartCase{"below_the_threshold", {100, 100, 100}, 4, 301, 5, 3, false, 1, 0, 0},
        // Reached at the third name: the threads start with the first, and
        // the threaded run's result is the run's.
        StartCase{"reached_at_the_third", {100, 100, 100, 100}, 3, 300, 7, 0, true, 1, 3, 7},
        // Names are taken sixteen at a time while the threshold is not
        // reached; those are converted here meanwhile.
        StartCase{"many_small_first", sizes(20, 1000, 1), 2, 1000, 0, 16, true, 17, 21, 0},
        // No thread could be made: every file here, in order.
        StartCase{"no_thread", sizes(3, 1000, 20), 2, 1000, std::nullopt, 24, true, 1, 4, 0},
        // A threshold of 0: the threads start with the first file.
        StartCase{"from_zero", {0, 10}, 2, 0, 0, 0, true, 1, 1, 0}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

}  // namespace
