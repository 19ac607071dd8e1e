// The check for an entry without samples. The reader never hands out such an
// entry (a sample count below 1 is a malformed entry), so it is made here from
// a record whose reading stopped right after its real array: stage 0, not
// dataless, no sample array.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "captured_messages.h"
#include "convert_file.h"
#include "temp_dir.h"
#include "v0seed/v0_cosmos.h"

namespace fs = std::filesystem;

namespace {

TEST(ConvertEntry, EntryWithoutSamplesIsReportedAndSkipped) {
  const v0seed_test::TempDir folder;
  const std::string dir = folder.path().string();
  const std::string path = dir + "/header_only.v0";
  {
    // Text header, integer array and real array of a valid entry: 45 lines.
    std::ifstream in(std::string(V0SEED_TEST_FIXTURES) + "/duplicate_channel.v0");
    std::ofstream out(path);
    std::string line;
    for (int i = 0; i < 45 && std::getline(in, line); ++i) out << line << '\n';
  }

  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  v0_cosmos entry;
  entry.setFilename(name.data());
  {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "r"), &std::fclose);
    ASSERT_TRUE(f);
    EXPECT_THROW(entry.parse(f.get()), v0_cosmos::format_exception);
  }
  ASSERT_FALSE(entry.isDataless());
  ASSERT_EQ(entry.getStageIndex(), 0);
  ASSERT_EQ(entry.getData(), nullptr);

  const fs::path before = fs::current_path();
  fs::current_path(dir);
  v0seed_test::CapturedMessages messages;
  const int status = v0seed::convert_entry(&entry, name.data());
  const std::string err = messages.text();
  const bool nothing_written = fs::is_empty(dir) || fs::directory_iterator(dir)->path() == path;
  fs::current_path(before);

  EXPECT_EQ(status, 0) << "skipped, the run goes on";
  EXPECT_EQ(err, "Could not get data from " + path + "\n");
  EXPECT_TRUE(nothing_written);
}

}  // namespace
