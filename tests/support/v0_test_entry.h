// Builds V0 entries as text from a template, for tests that change one thing
// at a time, and parses them with the library's messages captured.
#ifndef V0SEED_TESTS_SUPPORT_V0_TEST_ENTRY_H
#define V0SEED_TESTS_SUPPORT_V0_TEST_ENTRY_H

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "v0seed/v0_cosmos.h"

namespace v0seed_test {

// One entry in the real recordings' layout: 13 text lines, the integer array
// in (10I8) on 10 lines, the real array in (4F20.10) on 25 lines, comments,
// a data header in (10I8), or wider fields, and the samples.
struct EntryLayout {
  std::string line1 = "Raw acceleration counts   (Format v01.20 with 13 text lines)";
  std::string line2 = "Record of Test Hills Earthquake of Mon Jan 01, 2024 00:00 UTC";
  std::string line3 = "Hypocenter: 34.10000 -118.30000 H=  8km Ml=4.2(CE)";
  std::string line4 = "Origin: 2024/03/15 08:31:02 UTC (CGS)";
  std::string line5 = "Statn No: 05-024601 Code:CE-EX01  CGS   Test Hill Array";
  std::string line6 = "Coords: 34.0522 -118.2437  Site Geology: alluvium";
  std::string line7 =
      "Recorder: K2  s/n 1234 ( 3 Chns of   3 at Sta) Sensor: Episensor s/n 5678     ";
  int extra_text_lines = 0;   // text lines beyond 13 (line 1 must say so)
  std::string unknown_line =  // the missing-value markers
      "Values used when parameter of data value is unknown/unspecified:  -999, -999.000";
  std::map<int, int> ints;           // integer-array slots that differ from -999
  std::map<int, std::string> reals;  // real-array slots as text, others -999.0
  std::string int_count = " 100 Integer-header values follow on  10 lines, Format = (10I8)";
  std::string real_count = " 100 Real-header values follow on  25 lines, Format =(4F20.10)";
  std::vector<std::string> comments = {"| made for a test"};
  std::optional<std::string> comment_count;  // default: the number of comments
  std::optional<std::string> data_header;    // default: the number of samples, (10I8)
  std::vector<int> samples = {5, -3, 0, 17, -1341624, 1200, 7, 8, 9, 10, 11, -12};
  int sample_width = 8;  // ten samples to a line
  std::string end = "End-of-data for EX01.HNE.CE.-- acceleration";
  std::string eol = "\n";
  EntryLayout();
};

// The lines of the entry, without line ends.
std::vector<std::string> entry_lines(const EntryLayout& s);
// Joins lines, each followed by eol.
std::string join_lines(const std::vector<std::string>& lines, const std::string& eol = "\n");
// The first n lines of an entry, joined.
std::string first_lines(const EntryLayout& s, std::size_t n);
// 1-based number of the first line that begins with prefix (0 when none).
std::size_t line_number(const EntryLayout& s, const std::string& prefix);

// Outcome of parsing a text with parse(FILE*).
struct ParseOutcome {
  bool result = false;
  bool threw = false;
  std::string thrown;    // the exception's text
  std::string messages;  // every message of the library while it parsed
  std::unique_ptr<v0_cosmos> entry;
};
// File name the parsed entries carry.
extern char kTestFileName[];
// Throws std::runtime_error when the text cannot be written to a temporary
// file.
ParseOutcome parse_text(const std::string& text);
// Parses the entry of a layout; throws std::runtime_error, with the
// exception's text and the messages, when it does not parse.
std::unique_ptr<v0_cosmos> parse_ok(const EntryLayout& s);

// Writes text into a file of a temporary folder of this test process
// (removed when the process ends); returns its path.
std::string write_temp_file(const std::string& name, const std::string& text);

}  // namespace v0seed_test

// The names at global scope, as the tests of the reader and of the station
// metadata (tests/cosmos, tests/stationxml) use them.
using v0seed_test::entry_lines;
using v0seed_test::EntryLayout;
using v0seed_test::first_lines;
using v0seed_test::join_lines;
using v0seed_test::kTestFileName;
using v0seed_test::line_number;
using v0seed_test::parse_ok;
using v0seed_test::parse_text;
using v0seed_test::ParseOutcome;
using v0seed_test::write_temp_file;

#endif  // V0SEED_TESTS_SUPPORT_V0_TEST_ENTRY_H
