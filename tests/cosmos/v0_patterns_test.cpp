// The header patterns read by hand against the C library's own matcher:
// wherever the hand reading answers, its groups are the pattern's, on the
// shapes real recordings use and on many lines built from the pieces the
// patterns turn on; and it answers for the shapes real recordings use.
#include <regex.h>

#include <cstddef>
#include <random>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "v0_patterns.h"

namespace {

constexpr const char* kSerial = "s/n ([^[:space:]]+)";
constexpr const char* kScnl =
    "<SCNL>([A-Z0-9]{2,5})\\.([A-Z0-9]{3})\\.([A-Z0-9]{2})\\.([-A-Z0-9]{0,2})[[:space:]]";
constexpr const char* kDataHeader = "^ *([0-9]+).*Format *= *.([0-9]+)[A-Z]([0-9]+)";

class Pattern {
 public:
  Pattern(const char* pattern, int flags) { ok_ = regcomp(&re_, pattern, flags) == 0; }
  ~Pattern() {
    if (ok_) regfree(&re_);
  }
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;
  bool ok() const { return ok_; }
  // Whether the pattern matches text; the groups in m.
  bool match(const std::string& text, regmatch_t* m, std::size_t groups) const {
    return regexec(&re_, text.c_str(), groups, m, 0) == 0;
  }

 private:
  regex_t re_;
  bool ok_ = false;
};

// The hand reading agrees with the pattern on text: where it answers, the
// pattern matches with the same group positions. True when it answered.
bool serial_agrees(const Pattern& p, const std::string& text) {
  std::size_t start = 0;
  if (!v0seed::serial_group(text.c_str(), &start)) return false;
  regmatch_t m[2];
  EXPECT_TRUE(p.match(text, m, 2)) << '"' << text << '"';
  EXPECT_EQ(start, static_cast<std::size_t>(m[1].rm_so)) << '"' << text << '"';
  return true;
}

bool scnl_agrees(const Pattern& p, const std::string& line) {
  std::size_t from[4];
  std::size_t to[4];
  if (!v0seed::scnl_groups(line.c_str(), from, to)) return false;
  regmatch_t m[5];
  EXPECT_TRUE(p.match(line, m, 5)) << '"' << line << '"';
  for (int g = 0; g < 4; ++g) {
    EXPECT_EQ(from[g], static_cast<std::size_t>(m[g + 1].rm_so)) << g << " \"" << line << '"';
    EXPECT_EQ(to[g], static_cast<std::size_t>(m[g + 1].rm_eo)) << g << " \"" << line << '"';
  }
  return true;
}

bool data_header_agrees(const Pattern& p, const std::string& line) {
  std::size_t start[3];
  if (!v0seed::data_header_groups(line.c_str(), start)) return false;
  regmatch_t m[4];
  EXPECT_TRUE(p.match(line, m, 4)) << '"' << line << '"';
  for (int g = 0; g < 3; ++g) {
    EXPECT_EQ(start[g], static_cast<std::size_t>(m[g + 1].rm_so)) << g << " \"" << line << '"';
  }
  return true;
}

// A line of slots, each filled with one of its choices at random.
std::string pick(std::mt19937& rng, const std::vector<std::vector<std::string>>& slots) {
  std::string s;
  for (const std::vector<std::string>& choices : slots) {
    std::uniform_int_distribution<std::size_t> which(0, choices.size() - 1);
    s += choices[which(rng)];
  }
  return s;
}

TEST(HeaderPatterns, SerialNumbersAsRecordingsWriteThem) {
  const Pattern p(kSerial, REG_EXTENDED | REG_ICASE);
  ASSERT_TRUE(p.ok());
  for (const char* text : {"s/n 1234", "S/N 12-3A", "  s/N 5 (3 chns)", "xs/n 9", "s/n  s/n 7",
                           "s/n\t7 s/n 8", "S/n \xe9t\xe9"}) {
    EXPECT_TRUE(serial_agrees(p, text)) << '"' << text << '"';
  }
  // No serial number: the hand reading leaves these to the pattern.
  for (const char* text : {"", "s/n", "s/n ", "s/n \t", "sn 12", "s/ n 12", "s/n\n"}) {
    std::size_t start = 0;
    EXPECT_FALSE(v0seed::serial_group(text, &start)) << '"' << text << '"';
  }
}

TEST(HeaderPatterns, ScnlTagsAsRecordingsWriteThem) {
  const Pattern p(kScnl, REG_EXTENDED);
  ASSERT_TRUE(p.ok());
  for (const char* line :
       {"| <SCNL>CE247.HNZ.CE.-- \n", "<SCNL>AB.HN1.NP.01\n", "x <SCNL>ABCDE.BHZ.XX.\t",
        "<SCNL>A.HNZ.NP.-- <SCNL>AB.HNZ.NP.- \n", "<SCNL>ab.HNZ.NP.-- <SCNL>AB.HNZ.NP.00\r\n"}) {
    EXPECT_TRUE(scnl_agrees(p, line)) << '"' << line << '"';
  }
  for (const char* line :
       {"<SCNL>ABCDEF.HNZ.NP.--\n", "<SCNL>AB.HN.NP.--\n", "<SCNL>AB.HNZ.NP.---\n",
        "<SCNL>AB.HNZ.NP.--", "<SCNL>AB.HNZ.NPX.--\n", "<SCNL>AB.hnz.NP.--\n"}) {
    std::size_t from[4];
    std::size_t to[4];
    EXPECT_FALSE(v0seed::scnl_groups(line, from, to)) << '"' << line << '"';
  }
}

TEST(HeaderPatterns, DataHeaderLinesAsRecordingsWriteThem) {
  const Pattern p(kDataHeader, REG_EXTENDED | REG_ICASE);
  ASSERT_TRUE(p.ok());
  for (const char* line :
       {"   14000 raw accel.pts, approx  70 secs, units=counts (50),Format=(10I8)",
        "  100000 raw accel.pts, approx 500 secs, units=counts (50),Format=(1I8)   \n",
        "12 FORMAT = (10i8)", "7format=x3Z12"}) {
    EXPECT_TRUE(data_header_agrees(p, line)) << '"' << line << '"';
  }
  // Two words Format, or a digit where the one character goes: the pattern
  // itself chooses, and the hand reading does not answer.
  for (const char* line : {"12 format Format=(10I8)", "12 Format=10I8", "12 Format= 10I8",
                           "x12 Format=(10I8)", "12 Format=(I8)", "12 Format=(10I)"}) {
    std::size_t start[3];
    EXPECT_FALSE(v0seed::data_header_groups(line, start)) << '"' << line << '"';
  }
}

TEST(HeaderPatterns, WhereverTheHandReadingAnswersThePatternAgrees) {
  const Pattern serial(kSerial, REG_EXTENDED | REG_ICASE);
  const Pattern scnl(kScnl, REG_EXTENDED);
  const Pattern header(kDataHeader, REG_EXTENDED | REG_ICASE);
  ASSERT_TRUE(serial.ok() && scnl.ok() && header.ok());
  std::mt19937 rng(20261217);
  // Each slot holds the piece the pattern expects there and pieces that
  // break or shift it: other cases, white space of each kind, runs of the
  // wrong length, a second try later on the line, a byte above 127.
  const std::vector<std::string> any = {"", "", "x", " ", "\t", "s/n", "<SCNL>", "Format", "\xb5"};
  const std::vector<std::vector<std::string>> serial_slots = {
      any,
      {"s", "S", "x", ""},
      {"/", "", "\\"},
      {"n", "N", "m"},
      {" ", "", "\t", "  "},
      {"", "1", "A-9", " ", "\t", "\n", "\xb5"},
      any,
      {"", "s/n ", "S/N 5"},
      any};
  const std::vector<std::string> code = {"",       "A",    "AB", "ABC", "ABCD", "ABCDE",
                                         "ABCDEF", "A0Z9", "ab", "A-",  "12"};
  const std::vector<std::vector<std::string>> scnl_slots = {
      any,
      {"<SCNL>", "<SCNL>", "<SCN", "<scnl>"},
      code,
      {".", ".", ","},
      code,
      {".", ".", ""},
      code,
      {".", ".", "-"},
      {"", "-", "--", "---", "0", "01", "A-", "a", "012"},
      {" ", "\t", "\n", "\r", "\v", "\f", "", "x", "."},
      any,
      {"", "<SCNL>AB.HNZ.NP.-- ", "<SCNL>ABCDEF.HNZ.NP.-- "}};
  const std::vector<std::vector<std::string>> header_slots = {
      {"", " ", "  ", "\t", "x"},
      {"12", "0", "100000", "", "x"},
      any,
      {"Format", "FORMAT", "format", "Forma", "Fmt", ""},
      {"", " ", "  ", "\t"},
      {"=", "=", ":", ""},
      {"", " ", "  ", "\t"},
      {"(", "(", "x", "9", " ", "\xb5", "\n", ""},
      {"10", "1", "", "x", "100"},
      {"I", "i", "Z", "", "1", "-"},
      {"8", "16", "", "x"},
      {"", ")", "  ", "\n"},
      any,
      {"", "", "Format=(1I8)", "format"}};
  int answered[3] = {0, 0, 0};
  for (int i = 0; i < 100000; ++i) {
    answered[0] += serial_agrees(serial, pick(rng, serial_slots)) ? 1 : 0;
    answered[1] += scnl_agrees(scnl, pick(rng, scnl_slots)) ? 1 : 0;
    answered[2] += data_header_agrees(header, pick(rng, header_slots)) ? 1 : 0;
    if (HasFailure()) break;
  }
  // The lines reach the hand readings' answers, not only their refusals.
  for (int k = 0; k < 3; ++k) EXPECT_GT(answered[k], 100) << k;
}

}  // namespace
