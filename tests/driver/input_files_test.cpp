// What an input file holds is told by its first bytes, never by its name:
// for_each_input in this build (zip and gzip read) and compiled without
// zlib and minizip, where such an input is one the build cannot read. The
// archives' members and damage are held in tests/e2e/compressed_input_test.
#include "input_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "captured_messages.h"
#include "temp_dir.h"

namespace {

using v0seed::Input;

struct Case {
  std::string label;
  std::string file_name;  // in the folder
  std::string bytes;
  bool compressed;   // zip or gzip by its first bytes
  std::string kind;  // "zip" or "gzip"
};

void PrintTo(const Case& c, std::ostream* os) {
  *os << c.label;
}

const std::string kV0First = "Raw acceleration counts   (Format v01.20 with 13 text lines)\n";

class ForEachInput : public ::testing::TestWithParam<Case> {};

TEST_P(ForEachInput, TellsTheInputByItsFirstBytes) {
  const Case& c = GetParam();
  v0seed_test::TempDir tmp;
  const std::string path = (tmp.path() / c.file_name).string();
  std::ofstream(path, std::ios::binary) << c.bytes;
  v0seed_test::CapturedMessages said;
  std::vector<std::string> names, damage;
  std::vector<bool> streams;
  v0seed::for_each_input(path.c_str(), [&](Input& in) {
    names.push_back(in.name);
    streams.push_back(in.stream != nullptr);
    if (in.unreadable()) v0seed::say_damage(in);
    return 0;
  });
  ASSERT_EQ(names, std::vector<std::string>{path}) << said.text();
  if (!c.compressed) {
    // Plain text, opened once and handed over, whatever the name says.
    EXPECT_EQ(streams, std::vector<bool>{true});
    EXPECT_EQ(said.text(), "");
    return;
  }
#if V0SEED_HAVE_ARCHIVES
  EXPECT_TRUE(v0seed::reads_compressed_inputs());
  if (c.kind == "zip") {
    // Bytes after the magic that are no archive: its list of members is not found.
    EXPECT_EQ(said.text(), path +
                               ": damaged zip archive: its list of members is missing or "
                               "damaged\n");
  } else {
    EXPECT_EQ(said.text(), path + ": damaged gzip data: cut short\n");
  }
#else
  EXPECT_FALSE(v0seed::reads_compressed_inputs());
  EXPECT_EQ(streams, std::vector<bool>{false});
  EXPECT_EQ(said.text(), path + ": this build cannot read compressed input (" + c.kind + ")\n");
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ForEachInput,
    ::testing::Values(
        Case{"v0_named_zip", "event.zip", kV0First, false, ""},
        Case{"v0_named_gz", "a.v0.gz", kV0First, false, ""},
        Case{"zip_named_v0", "a.v0", std::string("PK\x03\x04\x14\0\0\0", 8), true, "zip"},
        Case{"gzip_named_v0", "a.v0", std::string("\x1f\x8b\x08\0\0\0\0\0", 8), true, "gzip"},
        Case{"two_bytes_of_pk", "short", "PK", false, ""},
        Case{"empty", "empty.zip", "", false, ""}),
    [](const auto& info) { return info.param.label; });

}  // namespace
