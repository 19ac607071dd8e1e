// Both real recordings and the bundled example, read entry by entry through
// the file reader and checked against the file text read here independently.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "captured_messages.h"
#include "fixture_files.h"
#include "v0_test_entry.h"
#include "v0_text.h"
#include "v0seed/v0_multiplexor.h"

namespace {

// The four codes the reader must hand out for one entry, listed in file order and compared as C
// strings. A blank location is written "--" here because that is the text getLocationCode returns
// for the NP1795 entries.
struct EntryFacts {
  const char* sta;
  const char* chan;
  const char* net;
  const char* loc;
};

// The start time and rate are held once for a file because its three channels share them, while
// samples is the count in one entry. The values are filled by position, so the order of the fields
// is part of the table below. The day of year and the month and day name the same date: day 236 of
// 2014 is 212 days to the end of July plus 24, so August 24.
struct FileFacts {
  const char* path;
  int samples;
  int rate;
  int year, yday, month, mday, hour, minute, secs, msecs;
  std::vector<EntryFacts> entries;
};
// GoogleTest finds this by argument lookup and names the file in a failure instead of dumping the
// bytes of the struct.
void PrintTo(const FileFacts& c, std::ostream* os) {
  *os << c.path;
}

class RealFiles : public testing::TestWithParam<FileFacts> {};

TEST_P(RealFiles, EveryEntryMatchesTheFileText) {
  const FileFacts& f = GetParam();
  std::string path = f.path;
  // What each entry should hold, read from the file text independently.
  const std::vector<v0seed_test::V0TextEntry> expected = v0seed_test::slice_v0_text(path);
  // This has to stop the test on a mismatch, because the loop below indexes both lists with the
  // same i.
  ASSERT_EQ(expected.size(), f.entries.size());

  v0seed_test::CapturedMessages messages;  // serial-number warnings of the real headers
  // The reader takes a mutable char pointer, which is why the constant path was first copied into
  // a local string.
  v0_multiplexor vmx(&path[0]);
  for (std::size_t i = 0; i < f.entries.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    v0_cosmos* e = vmx.getNext();
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->isDataless());
    EXPECT_EQ(e->getStageIndex(), 0);
    EXPECT_TRUE(e->haveSCNL());
    EXPECT_STREQ(e->getStationCode(), f.entries[i].sta);
    EXPECT_STREQ(e->getChannelCode(), f.entries[i].chan);
    EXPECT_STREQ(e->getNetworkCode(), f.entries[i].net);
    EXPECT_STREQ(e->getLocationCode(), f.entries[i].loc);
    EXPECT_EQ(e->getSampleRate(), f.rate);
    EXPECT_EQ(e->getStartYear(), f.year);
    EXPECT_EQ(e->getStartYDay(), f.yday);
    EXPECT_EQ(e->getStartMonth(), f.month);
    EXPECT_EQ(e->getStartMDay(), f.mday);
    EXPECT_EQ(e->getStartHour(), f.hour);
    EXPECT_EQ(e->getStartMin(), f.minute);
    EXPECT_EQ(e->getStartSecs(), f.secs);
    EXPECT_EQ(e->getStartMsecs(), f.msecs);

    const auto& want = expected[i].samples;
    ASSERT_EQ(e->getNumSamples(), f.samples);
    // Both lengths are pinned to the same number before data is indexed, so the comparison below
    // cannot run past either array.
    ASSERT_EQ(want.size(), static_cast<std::size_t>(f.samples));
    ASSERT_NE(e->getData(), nullptr);
    const int* d = e->getData();
    EXPECT_EQ(d[0], want.front());
    EXPECT_EQ(d[f.samples - 1], want.back());
    // Differences are counted and checked once, so a shifted array gives one failure line instead
    // of up to 36200.
    std::size_t mismatches = 0;
    for (std::size_t j = 0; j < want.size(); ++j) mismatches += (d[j] != want[j]);
    EXPECT_EQ(mismatches, 0u);
  }
  // The recordings end after their third entry, and the reader reports that end with null.
  EXPECT_EQ(vmx.getNext(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Recordings, RealFiles,
                         testing::Values(FileFacts{V0SEED_REAL_FIXTURES "/NCC031-n.711.v0c",
                                                   36200,
                                                   200,
                                                   2014,
                                                   236,
                                                   8,
                                                   24,
                                                   10,
                                                   20,
                                                   21,
                                                   187,
                                                   {{"C031", "HNE", "NC", "01"},
                                                    {"C031", "HNN", "NC", "01"},
                                                    {"C031", "HNZ", "NC", "01"}}},
                                         FileFacts{V0SEED_REAL_FIXTURES "/NP1795-n.305.v0c",
                                                   20000,
                                                   200,
                                                   2019,
                                                   125,
                                                   5,
                                                   5,
                                                   6,
                                                   47,
                                                   39,
                                                   932,
                                                   {{"1795", "HNE", "NP", "--"},
                                                    {"1795", "HNN", "NP", "--"},
                                                    {"1795", "HNZ", "NP", "--"}}}),
                         [](const testing::TestParamInfo<FileFacts>& i) {
                           // GoogleTest needs distinct names within a suite. A third file added to
                           // the values would also be called NP1795 here, so it needs a branch of
                           // its own.
                           return std::string(i.index == 0 ? "NCC031" : "NP1795");
                         });

// Counts that fill their whole (I8) field keep their minus sign. The first
// line holding the pair -1341624-1341625 is found in the file text here.
TEST(RealFiles, FullWidthNegativeSamplesOfNP1795KeepTheirSign) {
  std::string path = v0seed_test::real_fixture("NP1795-n.305.v0c");
  std::ifstream in(v0seed_test::require_fixture(path), std::ios::binary);
  std::string line;
  // The counter starts at -1 so that the first "raw accel." line makes it 0 and the second makes
  // it 1, matching the zero-based entry number used with getNext below.
  int entry = -1;
  long data_line = -1;
  std::size_t index = 0;
  bool found = false;
  while (!found && std::getline(in, line)) {
    if (line.find("raw accel.") != std::string::npos) {
      ++entry;
      data_line = 0;
      continue;
    }
    // Lines before the first sample block are passed over. Header lines of a later entry do raise
    // data_line, but the next "raw accel." line resets it to 0 before that entry's samples are
    // counted.
    if (data_line < 0) continue;
    const std::size_t col = line.find("-1341624-1341625");
    if (col != std::string::npos) {
      // Both numbers are eight characters wide and touch without a blank between them. A column
      // divisible by 8 shows that the match starts on a field boundary, so it really is two whole
      // fields.
      ASSERT_EQ(col % 8, 0u);
      index = static_cast<std::size_t>(data_line) * 10 + col / 8;
      found = true;
    }
    ++data_line;
  }
  ASSERT_TRUE(found);
  ASSERT_EQ(entry, 1);  // the second entry, HNN

  v0seed_test::CapturedMessages messages;
  v0_multiplexor vmx(&path[0]);
  v0_cosmos* e = nullptr;
  // With entry equal to 1 this calls getNext twice, and e is left at the second entry.
  for (int i = 0; i <= entry; ++i) e = vmx.getNext();
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->getData(), nullptr);
  EXPECT_EQ(e->getData()[index], -1341624);
  EXPECT_EQ(e->getData()[index + 1], -1341625);
  // Values from -1000000 down to -9999999 take a sign and seven digits, which fills the field.
  // Requiring more than a thousand of them shows that the sign survives throughout the entry and
  // not just at the pair found above.
  int full_width_negatives = 0;
  for (int j = 0; j < e->getNumSamples(); ++j) full_width_negatives += e->getData()[j] <= -1000000;
  EXPECT_GT(full_width_negatives, 1000);
}

// The stream-by-stream parser and the block-reading file reader see the same
// entries.
TEST(RealFiles, ParsingStreamByStreamMatchesTheFileReader) {
  std::string path = v0seed_test::require_fixture(v0seed_test::real_fixture("NCC031-n.711.v0c"));
  v0seed_test::CapturedMessages messages;
  FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  v0_multiplexor vmx(&path[0]);
  for (int i = 0; i < 3; ++i) {
    // A fresh object is made for each pass, while the stream f stays open and continues where the
    // previous parse stopped. That keeps direct and e on the same entry number.
    v0_cosmos direct;
    direct.setFilename(&path[0]);
    ASSERT_TRUE(direct.parse(f));
    v0_cosmos* e = vmx.getNext();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(direct.getNumSamples(), e->getNumSamples());
    EXPECT_TRUE(std::equal(e->getData(), e->getData() + e->getNumSamples(), direct.getData()));
    EXPECT_STREQ(direct.getChannelCode(), e->getChannelCode());
  }
  v0_cosmos after;
  // At the end of the stream parse answers false and does not throw, which is how a caller tells
  // the end from a malformed entry.
  EXPECT_FALSE(after.parse(f));
  std::fclose(f);
}

TEST(Example, TheBundledExampleReadsAsThreeEntries) {
  std::string path = std::string(V0SEED_EXAMPLES) + "/example.v0";
  // What each entry should hold, read from the file text independently.
  const std::vector<v0seed_test::V0TextEntry> expected = v0seed_test::slice_v0_text(path);
  ASSERT_EQ(expected.size(), 3u);
  const char* channels[] = {"HNE", "HNN", "HNZ"};
  const char* locations[] = {"00", "--", "--"};
  v0_multiplexor vmx(&path[0]);
  v0seed_test::CapturedMessages messages;
  for (int i = 0; i < 3; ++i) {
    v0_cosmos* e = vmx.getNext();
    ASSERT_NE(e, nullptr);
    // The first entry alone carries an SCNL tag. The other two still report station, network and
    // channel codes, with "--" as their location.
    EXPECT_EQ(e->haveSCNL(), i == 0);
    EXPECT_STREQ(e->getStationCode(), "EX01");
    EXPECT_STREQ(e->getNetworkCode(), "CE");
    EXPECT_STREQ(e->getChannelCode(), channels[i]);
    EXPECT_STREQ(e->getLocationCode(), locations[i]);
    EXPECT_EQ(e->getSampleRate(), 100);
    EXPECT_EQ(e->getStartSecs(), 7);
    EXPECT_EQ(e->getStartMsecs(), 250);
    const auto& want = expected[static_cast<std::size_t>(i)].samples;
    ASSERT_EQ(e->getNumSamples(), static_cast<int>(want.size()));
    EXPECT_TRUE(std::equal(want.begin(), want.end(), e->getData()));
  }
  EXPECT_EQ(vmx.getNext(), nullptr);
  EXPECT_EQ(messages.text(), "");
}

}  // namespace
