// V0 files written by the end-to-end tests, entry by entry, in the layout of
// make_fixtures.py: 13 text lines, the integer array in (10I8), the real
// array in (5F15.6), comments with an optional SCNL tag, the samples in
// (10I8); and the files a run left, read back.
#ifndef V0SEED_TESTS_E2E_V0_ENTRIES_H
#define V0SEED_TESTS_E2E_V0_ENTRIES_H

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace e2e {

namespace fs = std::filesystem;

struct V0Entry {
  std::vector<long long> samples;
  std::string scnl;  // STA.CHA.NET.LOC; empty: codes of line 5 and the orientation
  std::string sta = "STA01", net = "XX";
  bool dataless = false;
  int year = 2014, doy = 7, hour = 4, minute = 5;
  double second = 6.5;
  double interval = 0.01;
  int orientation = 360;  // HNN without a tag
  std::string end = "End-of-data";
};

// The entry's text, lines ended by a newline.
std::string v0_text(const V0Entry& e);

// Writes the entries one after another into dir/name; returns the path.
std::string write_v0(const fs::path& dir, const std::string& name,
                     const std::vector<V0Entry>& entries);

// n samples from base on, all distinct within 2001 of each other, so that a
// sample in the wrong place shows.
std::vector<long long> walk(int n, long long base);

std::vector<int32_t> as_int32(const std::vector<long long>& v);

// Every regular file under root, by its path relative to root, with its bytes.
std::map<std::string, std::string> files_under(const fs::path& root);

}  // namespace e2e

#endif  // V0SEED_TESTS_E2E_V0_ENTRIES_H
