// A temporary folder for leap-second files and a table load with LEAPSECONDS
// pointing at one of them. Every test starts and ends with a forgotten table
// and error mode 1.
#ifndef V0SEED_TESTS_LEAP_FILE_FIXTURE_H
#define V0SEED_TESTS_LEAP_FILE_FIXTURE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "v0seed/timescale.h"

class LeapFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/v0seed_leapseconds_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    dir_ = folder;
    wavepack_op_mode = 1;
    reset_leap_second_table();
  }

  void TearDown() override {
    reset_leap_second_table();
    unsetenv("LEAPSECONDS");
    std::filesystem::remove_all(dir_);
  }

  // Writes text (bytes as given) to a file in the folder; returns its path.
  std::string write_file(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  // Loads the table from path, keeping what it wrote to standard error.
  int load_from(const std::string& path) {
    setenv("LEAPSECONDS", path.c_str(), 1);
    testing::internal::CaptureStderr();
    const int status = init_leap_second_table();
    stderr_ = testing::internal::GetCapturedStderr();
    return status;
  }

  int load_text(const std::string& text) { return load_from(write_file("leapseconds", text)); }

  // An empty table: the null device loads silently with status 0.
  void load_empty_table() { ASSERT_EQ(load_from("/dev/null"), 0); }

  std::string dir_;
  std::string stderr_;
};

#endif  // V0SEED_TESTS_LEAP_FILE_FIXTURE_H
