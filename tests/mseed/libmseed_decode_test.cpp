// Records decoded by libmseed, an independent reader: every record must
// unpack without a warning or error, give back exactly the packed samples,
// and show the header fields that were set.
#include <gtest/gtest.h>
#include <libmseed.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "encoder_test_support.h"
#include "recordings.h"
#include "third_party_skip.h"
#include "v0_text.h"

namespace {

using v0seed_test::channel_header;
using v0seed_test::make_time;
using v0seed_test::pack;
using v0seed_test::PackResult;

std::string& reader_log() {
  static std::string log;
  return log;
}
void capture_log(char* text) {
  reader_log() += text;
}

struct Expected {
  const char* sta = "C031";
  const char* net = "NC";
  const char* cha = "HNE";
  const char* loc = "01";
  int rate = 200;
  int encoding = STEIM2;
  int byteorder = 1;
  int reclen = 512;
};

constexpr int kStartUsec = 187530;

// Unpacks the r.nblocks records of r, checks the header fields of each, and
// appends their samples to decoded; the records' start times must follow the
// samples at `rate`.
void decode_records(const PackResult& r, const Expected& e, std::vector<int>& decoded) {
  ms_loginit(capture_log, nullptr, capture_log, nullptr);
  reader_log().clear();
  const hptime_t start = ms_time2hptime(2014, 236, 10, 20, 21, kStartUsec);
  for (int i = 0; i < r.nblocks; ++i) {
    SCOPED_TRACE("record " + std::to_string(i));
    MSRecord* msr = nullptr;
    const char* at = r.buffer.get() + static_cast<std::size_t>(i) * e.reclen;
    std::vector<char> rec(at, at + e.reclen);
    ASSERT_EQ(msr_unpack(rec.data(), e.reclen, &msr, 1, 0), MS_NOERROR);
    EXPECT_STREQ(msr->station, e.sta);
    EXPECT_STREQ(msr->network, e.net);
    EXPECT_STREQ(msr->channel, e.cha);
    EXPECT_STREQ(msr->location, e.loc);
    EXPECT_EQ(msr->sequence_number, i);
    EXPECT_EQ(msr->dataquality, 'D');
    EXPECT_EQ(msr->reclen, e.reclen);
    EXPECT_EQ(msr->encoding, e.encoding);
    EXPECT_EQ(msr->byteorder, e.byteorder);
    EXPECT_DOUBLE_EQ(msr->samprate, e.rate);
    // The record start time is kept to 0.0001 s, truncated.
    const hptime_t exact = start + static_cast<hptime_t>(decoded.size()) * HPTMODULUS / e.rate;
    const hptime_t expected_start = exact / 100 * 100;
    EXPECT_EQ(msr->starttime, expected_start);
    ASSERT_EQ(msr->sampletype, 'i');
    ASSERT_EQ(msr->numsamples, msr->samplecnt);
    ASSERT_GT(msr->numsamples, 0);
    const int32_t* data = static_cast<const int32_t*>(msr->datasamples);
    decoded.insert(decoded.end(), data, data + msr->numsamples);
    msr_free(&msr);
  }
  EXPECT_EQ(reader_log(), "");
}

// Every record of r decodes to exactly samples.
void expect_decodes_to(const PackResult& r, const std::vector<int>& samples, const Expected& e) {
  ASSERT_EQ(r.result, static_cast<int>(samples.size())) << r.message;
  ASSERT_GT(r.nblocks, 0);
  std::vector<int> decoded;
  decode_records(r, e, decoded);
  EXPECT_TRUE(decoded == samples) << "decoded samples differ";
}

class LibmseedDecode : public ::testing::Test {
 protected:
  void SetUp() override { v0seed_test::use_test_time_scale(); }
  INT_TIME start() const { return make_time(2014, 236, 10, 20, 21, kStartUsec); }
};

// A random walk of n samples whose steps are drawn from [-width, width];
// with mixed set each step draws its own width from the Steim2 word widths.
std::vector<int> random_walk(std::size_t n, int64_t width, bool mixed, unsigned seed) {
  std::mt19937_64 gen(seed);
  const int64_t widths[] = {7, 15, 31, 127, 511, 16383, 536870911};
  std::vector<int> out;
  int64_t x = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const int64_t w = mixed ? widths[gen() % 7] : width;
    int64_t step = static_cast<int64_t>(gen() % static_cast<uint64_t>(2 * w + 1)) - w;
    if (x + step > 2000000000 || x + step < -2000000000) step = -step;
    x += step;
    out.push_back(static_cast<int>(x));
  }
  return out;
}

TEST_F(LibmseedDecode, RandomWalksOfEveryWordWidth) {
  const std::size_t sizes[] = {1, 2, 6, 7, 8, 721, 722, 5000, 100003};
  // Width -1 stands for the mixed walk.
  const int64_t widths[] = {0, 3, 8, 20, 60, 300, 1000, 20000, 536870911, -1};
  unsigned seed = 1;
  for (std::size_t n : sizes) {
    for (int64_t width : widths) {
      SCOPED_TRACE("n " + std::to_string(n) + " width " + std::to_string(width));
      const std::vector<int> samples = random_walk(n, width, width < 0, seed++);
      DataHdrPtr hdr = channel_header("C031", "NC", "HNE", "01", 200, start());
      expect_decodes_to(pack(hdr.get(), samples), samples, Expected{});
    }
  }
}

TEST_F(LibmseedDecode, Steim1RandomWalks) {
  const std::size_t sizes[] = {1, 3, 4, 5, 900, 20000};
  const int64_t widths[] = {0, 100, 30000, 2000000000};
  unsigned seed = 100;
  for (std::size_t n : sizes) {
    for (int64_t width : widths) {
      SCOPED_TRACE("n " + std::to_string(n) + " width " + std::to_string(width));
      const std::vector<int> samples = random_walk(n, width, false, seed++);
      DataHdrPtr hdr = channel_header("C031", "NC", "HNE", "01", 200, start(), STEIM1);
      Expected e;
      e.encoding = STEIM1;
      expect_decodes_to(pack(hdr.get(), samples), samples, e);
    }
  }
}

TEST_F(LibmseedDecode, LeastSignificantByteFirstRecords) {
  for (int scheme : {STEIM2, STEIM1}) {
    SCOPED_TRACE(scheme);
    set_hdr_wordorder(0);
    set_data_wordorder(0);
    DataHdrPtr hdr = channel_header("AB", "NC", "HNZ", "", 200, start(), scheme);
    const std::vector<int> samples = random_walk(3000, 0, true, 77);
    Expected e;
    e.sta = "AB";
    e.cha = "HNZ";
    e.loc = "";
    e.encoding = scheme;
    e.byteorder = 0;
    expect_decodes_to(pack(hdr.get(), samples), samples, e);
  }
}

TEST_F(LibmseedDecode, OtherRecordLengths) {
  for (int reclen : {128, 256, 4096, 65536}) {
    for (int scheme : {STEIM2, STEIM1}) {
      SCOPED_TRACE("reclen " + std::to_string(reclen) + " encoding " + std::to_string(scheme));
      DataHdrPtr hdr = channel_header("C031", "NC", "HNE", "01", 200, start(), scheme);
      hdr->blksize = reclen;
      const std::vector<int> samples = random_walk(150001, 0, true, 9);
      Expected e;
      e.encoding = scheme;
      e.reclen = reclen;
      expect_decodes_to(pack(hdr.get(), samples), samples, e);
    }
  }
}

TEST_F(LibmseedDecode, RecordsGoIntoTheCallersBufferAndItGrows) {
  DataHdrPtr hdr = channel_header("C031", "NC", "HNE", "01", 200, start());
  std::vector<int> samples = random_walk(60000, 20, false, 5);
  PackResult r;
  char* buffer = static_cast<char*>(std::malloc(3 * 512));
  ASSERT_NE(buffer, nullptr);
  r.result = ms_pack_data(hdr.get(), nullptr, static_cast<int>(samples.size()), samples.data(),
                          &r.nblocks, &buffer, 3 * 512, nullptr);
  r.buffer.reset(buffer);
  ASSERT_GT(r.nblocks, 3);
  expect_decodes_to(r, samples, Expected{});
}

TEST_F(LibmseedDecode, RecordsBeforeAWideDifferenceAreComplete) {
  // One difference of 2^29 deep into the channel, past the first windows of
  // differences: the records before the one that would hold it are complete.
  std::vector<int> samples = random_walk(30000, 60, false, 3);
  const std::size_t wide_at = 25000;
  for (std::size_t i = wide_at; i < samples.size(); ++i) samples[i] += 536870912;
  DataHdrPtr hdr = channel_header("C031", "NC", "HNE", "01", 200, start());
  const PackResult r = pack(hdr.get(), samples);
  ASSERT_EQ(r.result, -5);
  ASSERT_GT(r.nblocks, 0);
  std::vector<int> decoded;
  decode_records(r, Expected{}, decoded);
  ASSERT_LE(decoded.size(), wide_at);
  EXPECT_GT(decoded.size() + 721, wide_at);  // the next record would have reached it
  EXPECT_TRUE(std::equal(decoded.begin(), decoded.end(), samples.begin()));
}

// The samples of the recordings of real size and shape (generated, and the
// real ones when at hand), each entry packed as one channel.
class LibmseedDecodeRecording : public LibmseedDecode,
                                public ::testing::WithParamInterface<v0seed_test::Recording> {};

TEST_P(LibmseedDecodeRecording, EveryEntryDecodesToItsSamples) {
  const v0seed_test::Recording& recording = GetParam();
  V0SEED_NEED_RECORDING(recording);
  const auto entries = v0seed_test::read_v0_samples(recording.path());
  ASSERT_EQ(entries.size(), 3u);
  for (const std::vector<int32_t>& entry : entries) {
    ASSERT_GE(entry.size(), 20000u);
    const std::vector<int> samples(entry.begin(), entry.end());
    DataHdrPtr hdr = channel_header("C031", "NC", "HNE", "01", 200, start());
    expect_decodes_to(pack(hdr.get(), samples), samples, Expected{});
  }
}

std::string recording_name(const ::testing::TestParamInfo<v0seed_test::Recording>& i) {
  return i.param.kind() + "_" + i.param.file.substr(0, i.param.file.find_first_of(".-"));
}

INSTANTIATE_TEST_SUITE_P(OfRealSizeAndShape, LibmseedDecodeRecording,
                         ::testing::Values(v0seed_test::several_entries(false),
                                           v0seed_test::full_width_negatives(false),
                                           v0seed_test::several_entries(true),
                                           v0seed_test::full_width_negatives(true)),
                         recording_name);

// The tests' own V0 reader reads samples that fill their (I8) fields (as
// -1341624-1341625): written back in (10I8), the values it gives are the
// data lines of the file, character for character.
class FixtureSlicer : public ::testing::TestWithParam<v0seed_test::Recording> {};

TEST_P(FixtureSlicer, ReadsFullWidthNegativeFields) {
  const v0seed_test::Recording& recording = GetParam();
  V0SEED_NEED_RECORDING(recording);
  const std::string path = recording.path();
  const auto entries = v0seed_test::read_v0_samples(path);
  ASSERT_EQ(entries.size(), 3u);
  const std::string text = v0seed_test::read_fixture(path);
  std::size_t full_width = 0;
  for (std::size_t e = 0; e < entries.size(); ++e) {
    SCOPED_TRACE("entry " + std::to_string(e + 1));
    ASSERT_EQ(entries[e].size(), static_cast<std::size_t>(recording.samples));
    std::string lines;
    for (std::size_t i = 0; i < entries[e].size(); ++i) {
      char field[16];
      std::snprintf(field, sizeof field, "%8d", entries[e][i]);
      lines += field;
      if (i % 10 == 9 || i + 1 == entries[e].size()) lines += "\r\n";
      full_width += entries[e][i] <= -1000000;
    }
    const std::string header = " raw accel.   pts";
    std::size_t at = 0;
    for (std::size_t k = 0; k <= e; ++k) at = text.find(header, at + 1);
    ASSERT_NE(at, std::string::npos);
    const std::size_t data = text.find('\n', at) + 1;
    EXPECT_EQ(text.compare(data, lines.size(), lines), 0);
  }
  EXPECT_GT(full_width, 1000u);
}

INSTANTIATE_TEST_SUITE_P(OfRealSizeAndShape, FixtureSlicer,
                         ::testing::Values(v0seed_test::full_width_negatives(false),
                                           v0seed_test::full_width_negatives(true)),
                         recording_name);

}  // namespace
