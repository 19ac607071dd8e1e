// A temporary folder for leap-second files and a table load with LEAPSECONDS
// pointing at one of them. Every test starts and ends with a forgotten table
// and error mode 1; LEAPSECONDS is restored as it was before the test.
#ifndef V0SEED_TESTS_LEAP_FILE_FIXTURE_H
#define V0SEED_TESTS_LEAP_FILE_FIXTURE_H

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "captured_messages.h"
#include "leap_table.h"
#include "temp_dir.h"
#include "v0seed/timescale.h"

class LeapFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wavepack_op_mode = 1;
    // The empty table until a test loads another; forgets the loaded one.
    table_.emplace(v0seed_test::kEmptyLeapTable);
  }

  void TearDown() override { table_.reset(); }

  // Writes text (bytes as given) to a file in the folder; returns its path.
  std::string write_file(const std::string& name, const std::string& text) {
    return folder_.write(name, text).string();
  }

  // Loads the table from path, keeping the messages of the load.
  int load_from(const std::string& path) {
    table_->switch_to(path);
    v0seed_test::CapturedMessages messages;
    const int status = init_leap_second_table();
    messages_ = messages.text();
    return status;
  }

  int load_text(const std::string& text) { return load_from(write_file("leapseconds", text)); }

  // An empty table: the null device loads silently with status 0.
  void load_empty_table() { ASSERT_EQ(load_from(v0seed_test::kEmptyLeapTable), 0); }

  v0seed_test::TempDir folder_;
  const std::string dir_ = folder_.path().string();
  std::string messages_;

 private:
  std::optional<v0seed_test::LeapTable> table_;
};

#endif  // V0SEED_TESTS_LEAP_FILE_FIXTURE_H
