// Recordings of real size and shape (the generated fixtures and, when they
// are at hand, the real recordings they stand for) and the bundled example,
// read entry by entry through the file reader and checked against the file
// text read here independently.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "captured_messages.h"
#include "fixture_files.h"
#include "recordings.h"
#include "third_party_skip.h"
#include "v0_test_entry.h"
#include "v0_text.h"
#include "v0seed/v0_multiplexor.h"

namespace {

using v0seed_test::Recording;

// Every recording the tests below read: the generated ones, then the real ones.
std::vector<Recording> every_recording() {
  std::vector<Recording> all = v0seed_test::recordings(false);
  for (const Recording& r : v0seed_test::recordings(true)) all.push_back(r);
  return all;
}

std::string recording_name(const testing::TestParamInfo<Recording>& i) {
  return i.param.kind() + "_" + i.param.file.substr(0, i.param.file.find_first_of(".-"));
}

class Recordings : public testing::TestWithParam<Recording> {};

TEST_P(Recordings, EveryEntryMatchesTheFileText) {
  const Recording& f = GetParam();
  V0SEED_NEED_RECORDING(f);
  const std::string path = f.path();
  // What each entry should hold, read from the file text independently.
  const std::vector<v0seed_test::V0TextEntry> expected = v0seed_test::slice_v0_text(path);
  ASSERT_EQ(expected.size(), f.channels.size());

  v0seed_test::CapturedMessages messages;  // serial-number warnings of the headers
  std::string name = path;
  v0_multiplexor vmx(&name[0]);
  for (std::size_t i = 0; i < f.channels.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    v0_cosmos* e = vmx.getNext();
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->isDataless());
    EXPECT_EQ(e->getStageIndex(), 0);
    EXPECT_TRUE(e->haveSCNL());
    EXPECT_EQ(e->getStationCode(), f.station);
    EXPECT_EQ(e->getChannelCode(), f.channels[i]);
    EXPECT_EQ(e->getNetworkCode(), f.network);
    EXPECT_EQ(e->getLocationCode(), f.location);
    EXPECT_EQ(e->getSampleRate(), f.rate);
    EXPECT_EQ(e->getStartYear(), f.year);
    EXPECT_EQ(e->getStartYDay(), f.doy);
    EXPECT_EQ(e->getStartMonth(), f.month);
    EXPECT_EQ(e->getStartMDay(), f.mday);
    EXPECT_EQ(e->getStartHour(), f.hour);
    EXPECT_EQ(e->getStartMin(), f.minute);
    EXPECT_EQ(e->getStartSecs(), f.second);
    EXPECT_EQ(e->getStartMsecs(), f.usec / 1000);

    const auto& want = expected[i].samples;
    ASSERT_EQ(e->getNumSamples(), f.samples);
    ASSERT_EQ(want.size(), static_cast<std::size_t>(f.samples));
    ASSERT_NE(e->getData(), nullptr);
    const int* d = e->getData();
    EXPECT_EQ(d[0], want.front());
    EXPECT_EQ(d[f.samples - 1], want.back());
    std::size_t mismatches = 0;
    for (std::size_t j = 0; j < want.size(); ++j) mismatches += (d[j] != want[j]);
    EXPECT_EQ(mismatches, 0u);
  }
  EXPECT_EQ(vmx.getNext(), nullptr);
}

// The layout the reader must cope with, as the text shows it: CRLF line
// ends, 13 text lines, the integer array in (10I8) and the real array in
// (5F15.6) on 20 lines, samples in (10I8), the SCNL tag in the second of two
// comment lines (or the last of four, with location "--"), the start second
// with six decimals, orientation 90 in the first entry, 0.005 s between
// samples. Holds the generator to the real recordings' properties.
TEST_P(Recordings, ShowTheLayoutOfTheRecordedFiles) {
  const Recording& f = GetParam();
  V0SEED_NEED_RECORDING(f);
  const std::string path = f.path();
  const std::string text = v0seed_test::read_fixture(path);
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  std::size_t crlf = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 2))
    ++crlf;
  EXPECT_EQ(crlf, lines) << "every line ends in CRLF";

  const std::vector<v0seed_test::V0TextEntry> entries = v0seed_test::slice_v0_text(path);
  ASSERT_EQ(entries.size(), f.channels.size());
  ASSERT_GE(entries.size(), 3u) << "several entries in one file";
  const bool full_width = f.location == "--";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    SCOPED_TRACE("entry " + std::to_string(i + 1));
    const v0seed_test::V0TextEntry& e = entries[i];
    ASSERT_EQ(e.text.size(), 13u);
    EXPECT_NE(e.text[0].find("with 13 text lines"), std::string::npos) << e.text[0];
    ASSERT_EQ(e.integers.size(), 100u);
    ASSERT_EQ(e.reals.size(), 100u);
    EXPECT_EQ(std::llround(e.reals[29] * 1e6), f.second * 1000000LL + f.usec);
    EXPECT_EQ(e.reals[33], 0.005);
    if (i == 0) {
      EXPECT_EQ(e.integers[53], 90);
    }
    ASSERT_EQ(e.comments.size(), full_width ? 4u : 2u);
    for (std::size_t c = 0; c < e.comments.size(); ++c) {
      EXPECT_EQ(e.comments[c].find("<SCNL>" + f.station + "." + f.channels[i] + "." + f.network +
                                   "." + f.location + " ") != std::string::npos,
                c + 1 == e.comments.size())
          << e.comments[c];
    }
    EXPECT_EQ(e.samples.size(), static_cast<std::size_t>(f.samples));
    EXPECT_GE(f.samples, 20000) << "tens of thousands of samples";
  }
  // The count lines of every entry name the formats.
  const auto count = [&text](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  };
  EXPECT_EQ(count("Integer-header values follow on  10 lines, Format = (10I8)\r\n"),
            entries.size());
  EXPECT_EQ(count("Real-header values follow on  20 lines, Format =(5F15.6)\r\n"), entries.size());
  EXPECT_EQ(count(" raw accel.   pts, approx "), entries.size());
  EXPECT_EQ(count(" secs, units=counts (50),Format=(10I8)\r\n"), entries.size());

  // Samples that fill their (I8) field: each a negative count whose minus
  // sign is the first column, two of them side by side on some line.
  std::size_t full = 0;
  for (const v0seed_test::V0TextEntry& e : entries) {
    for (const int32_t s : e.samples) full += s <= -1000000;
  }
  const auto digits = [&text](std::size_t from, std::size_t n) {
    for (std::size_t i = from; i < from + n; ++i) {
      if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    }
    return true;
  };
  bool side_by_side = false;
  for (std::size_t at = text.find('-'); at != std::string::npos && !side_by_side;
       at = text.find('-', at + 1)) {
    side_by_side = (at == 0 || text[at - 1] == '\n') && digits(at + 1, 7) && at + 8 < text.size() &&
                   text[at + 8] == '-' && digits(at + 9, 7);
  }
  if (full_width) {
    EXPECT_GT(full, 1000u);
    EXPECT_TRUE(side_by_side);
  } else {
    EXPECT_EQ(full, 0u);
  }
}

// Counts that fill their whole (I8) field keep their minus sign: the first
// line of the second entry (HNN) that holds two such fields side by side is
// found in the file text here, and its values read from their columns.
class FullWidthRecordings : public testing::TestWithParam<Recording> {};

TEST_P(FullWidthRecordings, NegativeSamplesKeepTheirSign) {
  const Recording& f = GetParam();
  V0SEED_NEED_RECORDING(f);
  const std::string path = f.path();
  std::ifstream in(v0seed_test::require_fixture(path), std::ios::binary);
  std::string line;
  int entry = -1;
  long data_line = -1;
  std::size_t index = 0;
  int first = 0, second = 0;
  bool found = false;
  while (!found && std::getline(in, line)) {
    if (line.find("raw accel.") != std::string::npos) {
      ++entry;
      data_line = 0;
      continue;
    }
    if (data_line < 0 || entry != 1) continue;
    for (std::size_t col = 0; col + 16 <= line.size() && !found; col += 8) {
      if (line[col] == '-' && line[col + 8] == '-') {
        index = static_cast<std::size_t>(data_line) * 10 + col / 8;
        first = std::stoi(line.substr(col, 8));
        second = std::stoi(line.substr(col + 8, 8));
        found = true;
      }
    }
    ++data_line;
  }
  ASSERT_TRUE(found);
  EXPECT_LE(first, -1000000);
  EXPECT_LE(second, -1000000);

  v0seed_test::CapturedMessages messages;
  std::string name = path;
  v0_multiplexor vmx(&name[0]);
  v0_cosmos* e = nullptr;
  for (int i = 0; i <= entry; ++i) e = vmx.getNext();
  ASSERT_NE(e, nullptr);
  ASSERT_NE(e->getData(), nullptr);
  EXPECT_EQ(e->getData()[index], first);
  EXPECT_EQ(e->getData()[index + 1], second);
  int full_width_negatives = 0;
  for (int j = 0; j < e->getNumSamples(); ++j) full_width_negatives += e->getData()[j] <= -1000000;
  EXPECT_GT(full_width_negatives, 1000);
}

// The stream-by-stream parser and the block-reading file reader see the same
// entries.
TEST_P(Recordings, ParsingStreamByStreamMatchesTheFileReader) {
  const Recording& f = GetParam();
  V0SEED_NEED_RECORDING(f);
  const std::string path = f.path();
  v0seed_test::CapturedMessages messages;
  FILE* file = std::fopen(path.c_str(), "r");
  ASSERT_NE(file, nullptr);
  std::string name = path;
  v0_multiplexor vmx(&name[0]);
  for (std::size_t i = 0; i < f.channels.size(); ++i) {
    v0_cosmos direct;
    direct.setFilename(&name[0]);
    ASSERT_TRUE(direct.parse(file));
    v0_cosmos* e = vmx.getNext();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(direct.getNumSamples(), e->getNumSamples());
    EXPECT_TRUE(std::equal(e->getData(), e->getData() + e->getNumSamples(), direct.getData()));
    EXPECT_STREQ(direct.getChannelCode(), e->getChannelCode());
  }
  v0_cosmos after;
  EXPECT_FALSE(after.parse(file));
  std::fclose(file);
}

INSTANTIATE_TEST_SUITE_P(OfRealSizeAndShape, Recordings, testing::ValuesIn(every_recording()),
                         recording_name);
INSTANTIATE_TEST_SUITE_P(OfRealSizeAndShape, FullWidthRecordings,
                         testing::Values(v0seed_test::full_width_negatives(false),
                                         v0seed_test::full_width_negatives(true)),
                         recording_name);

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
