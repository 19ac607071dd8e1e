// Whole records from ms_pack_data, compared byte for byte with records built
// here from the field values, and the call's results and messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "captured_messages.h"
#include "encoder_test_support.h"

namespace {

using v0seed_test::channel_header;
using v0seed_test::make_time;
using v0seed_test::pack;
using v0seed_test::PackResult;

// The fields that differ between records; everything else is the converter's
// constant layout (flags 0, one blockette 1000 at 48, data at 64).
struct Head {
  std::string seq = "000000";
  std::string codes = "C031 01HNENC";  // station(5) location(2) channel(3) network(2)
  // frac counts units of 0.0001 s and is cut, not rounded: the fixture's 187530 microseconds give
  // 1875.
  int year = 2014, doy = 236, hour = 10, minute = 20, second = 21, frac = 1875;
  int nsamples = 0;
  int rate = 200, mult = 1;
};

// Stores the low 16 bits of x, high byte first. Nothing is appended, so v must already reach at +
// 1. For x = 200 the bytes are 0x00 0xC8.
void be16(std::vector<unsigned char>& v, std::size_t at, unsigned x) {
  v[at] = static_cast<unsigned char>(x >> 8);
  v[at + 1] = static_cast<unsigned char>(x);
}

// Fits only 512-byte Steim2 records, most significant byte first, with no extra blockette, because
// those choices are fixed in the constants below. h.seq must hold at least 6 characters and
// h.codes 12, blanks included, since that many bytes are copied without a length check.
std::vector<unsigned char> expected_head(const Head& h) {
  // Starting from zeros supplies the bytes that no line below sets, such as the flags at 36 to 38,
  // the time correction at 40 to 43 and the padding at 56 to 63.
  std::vector<unsigned char> v(64, 0);
  std::memcpy(v.data(), h.seq.data(), 6);
  v[6] = 'D';
  v[7] = ' ';
  std::memcpy(v.data() + 8, h.codes.data(), 12);
  be16(v, 20, static_cast<unsigned>(h.year));
  be16(v, 22, static_cast<unsigned>(h.doy));
  v[24] = static_cast<unsigned char>(h.hour);
  v[25] = static_cast<unsigned char>(h.minute);
  v[26] = static_cast<unsigned char>(h.second);
  be16(v, 28, static_cast<unsigned>(h.frac));
  be16(v, 30, static_cast<unsigned>(h.nsamples));
  // As unsigned, -10 is 0xFFFFFFF6; its low half, 0xFFF6, is the 16-bit two's complement form that
  // the header holds.
  be16(v, 32, static_cast<unsigned>(h.rate) & 0xFFFFu);
  be16(v, 34, static_cast<unsigned>(h.mult) & 0xFFFFu);
  v[39] = 1;
  be16(v, 44, 64);
  be16(v, 46, 48);
  // Type 1000 (0x03E8), no next blockette, encoding 11 for Steim2, 1 for most significant byte
  // first, and 9 because 2^9 = 512 is the record length.
  const unsigned char b1000[8] = {0x03, 0xE8, 0x00, 0x00, 11, 1, 9, 0};
  std::memcpy(v.data() + 48, b1000, 8);
  return v;
}

// Stops where the data begin when blockette 1000 is the only one, so comparing the result also
// checks the zero padding after that blockette.
std::vector<unsigned char> head_of(const unsigned char* rec) {
  return {rec, rec + 64};
}

// The 112 words of the data section, read big-endian.
std::vector<uint32_t> data_words(const unsigned char* rec) {
  std::vector<uint32_t> w;
  // Suits only 512-byte records whose data begin at 64. With an extra blockette the data can begin
  // later, and these words would then mix blockette bytes with samples.
  for (int i = 64; i < 512; i += 4) {
    // Each byte is widened before the shift: as a plain int, a byte of 0x80 or more moved up by 24
    // bits would run into the sign bit.
    w.push_back(uint32_t{rec[i]} << 24 | uint32_t{rec[i + 1]} << 16 | uint32_t{rec[i + 2]} << 8 |
                rec[i + 3]);
  }
  return w;
}

// Holds the start time that the defaults of Head describe, so a test that uses start_ sets only
// the fields in which its record differs.
class PackRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    // The time scale is set first, so that start_ is made under the same scale as the record times
    // computed later.
    v0seed_test::use_test_time_scale();
    start_ = make_time(2014, 236, 10, 20, 21, 187530);
  }
  INT_TIME start_{};
};

// The sample before the first counts as 0 here, so the single difference is 100 itself.
TEST_F(PackRecord, OneSampleOfHundred) {
  DataHdrPtr hdr = channel_header("C031", "NC", "HNE", "01", 200, start_);
  const PackResult r = pack(hdr.get(), {100});
  ASSERT_EQ(r.result, 1);
  ASSERT_EQ(r.nblocks, 1);
  EXPECT_EQ(r.message, "");
  Head h;
  h.nsamples = 1;
  EXPECT_EQ(head_of(r.record(0)), expected_head(h));
  std::vector<uint32_t> words(112, 0);
  // The control word gives each word of the frame two bits, starting at the top. The 2 falls on
  // word 3, the first data word after the control word and the first and last sample.
  words[0] = 0x02000000u;
  words[1] = 100;
  words[2] = 100;
  // The top two bits, 01, mean one 30-bit difference; the rest is 100 (0x64).
  words[3] = 0x40000064u;
  EXPECT_EQ(data_words(r.record(0)), words);
  // With one sample, that sample also stands in for the two that would precede the last.
  EXPECT_EQ(hdr->x0, 100);
  EXPECT_EQ(hdr->xn, 100);
  EXPECT_EQ(hdr->xm1, 100);
  EXPECT_EQ(hdr->xm2, 100);
}

// Zero differences pack seven to a word, 4 bits each. The seven frames have 13 + 6 * 15 = 103 data
// words, so a full record takes 103 * 7 = 721 samples. Other tests rely on this count to place
// their record borders.
TEST_F(PackRecord, FullRecordOfZeros) {
  DataHdrPtr hdr = channel_header("C031", "NC", "HNE", "01", 200, start_);
  const PackResult r = pack(hdr.get(), std::vector<int>(721, 0));
  ASSERT_EQ(r.result, 721);
  ASSERT_EQ(r.nblocks, 1);
  Head h;
  h.nsamples = 721;
  EXPECT_EQ(head_of(r.record(0)), expected_head(h));
  std::vector<uint32_t> words(112, 0x80000000u);
  // Code 3 for each of the 13 data words sets the low 26 bits; the control word and the two sample
  // words keep code 0.
  words[0] = 0x03FFFFFFu;
  words[1] = 0;
  words[2] = 0;
  // Only the first frame carries the first and last sample, so later frames have 15 data words and
  // 30 set bits.
  for (int f = 1; f < 7; ++f) words[16 * f] = 0x3FFFFFFFu;
  EXPECT_EQ(data_words(r.record(0)), words);
}

TEST_F(PackRecord, SecondRecordCarriesTheRemainderSevenPointTwentyOneSecondsLater) {
  DataHdrPtr hdr = channel_header("C031", "NC", "HNE", "01", 100, start_);
  // One sample more than a full record of zeros, so the second record holds just that one.
  const PackResult r = pack(hdr.get(), std::vector<int>(722, 0));
  ASSERT_EQ(r.result, 722);
  ASSERT_EQ(r.nblocks, 2);
  Head first;
  first.nsamples = 721;
  first.rate = 100;
  EXPECT_EQ(head_of(r.record(0)), expected_head(first));
  Head second = first;
  second.seq = "000001";
  second.nsamples = 1;
  second.second = 28;  // 21.187530 + 7.21
  second.frac = 3975;
  EXPECT_EQ(head_of(r.record(1)), expected_head(second));
  std::vector<uint32_t> words(112, 0);
  words[0] = 0x02000000u;
  words[3] = 0x40000000u;  // the difference from the first record's last sample
  EXPECT_EQ(data_words(r.record(1)), words);
  // The caller's header keeps its sequence number and times.
  EXPECT_EQ(hdr->seq_no, 0);
  // The second record has a higher number and a later start, so these checks would fail if that
  // stepping reached the caller's header.
  EXPECT_EQ(hdr->hdrtime.second, start_.second);
  EXPECT_EQ(hdr->begtime.usec, start_.usec);
  EXPECT_EQ(hdr->pblockettes, nullptr);
}

TEST_F(PackRecord, RatesCodesAndFractions) {
  struct Case {
    const char* sta;
    const char* loc;
    int rate;
    int usec;
    std::string codes;
    int frac;
    int mult_written;
  };
  // Short station and location codes are padded with blanks, but a location of "--" is written as
  // given. Microseconds are cut and do not carry into the next second: 999999 gives 9999. A rate
  // of 0 is written with multiplier 0 instead of 1.
  const Case cases[] = {
      {"C031", "01", 200, 187530, "C031 01HNENC", 1875, 1},
      {"C031", "01", -10, 187530, "C031 01HNENC", 1875, 1},
      {"AB", "", 200, 187530, "AB     HNENC", 1875, 1},
      {"C031", "01", 200, 123456, "C031 01HNENC", 1234, 1},
      {"ABCDE", "--", 200, 999999, "ABCDE--HNENC", 9999, 1},
      {"C031", "01", 0, 0, "C031 01HNENC", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sta) + " rate " + std::to_string(c.rate));
    DataHdrPtr hdr =
        channel_header(c.sta, "NC", "HNE", c.loc, c.rate, make_time(2014, 236, 10, 20, 21, c.usec));
    const PackResult r = pack(hdr.get(), {7, 8});
    ASSERT_EQ(r.result, 2);
    Head h;
    h.codes = c.codes;
    h.rate = c.rate;
    h.mult = c.mult_written;
    h.frac = c.frac;
    h.nsamples = 2;
    EXPECT_EQ(head_of(r.record(0)), expected_head(h));
  }
}

// The wanted bytes are spelled out instead of built with be16, so this check does not lean on the
// helper.
TEST_F(PackRecord, RateBytesForTwoHundredAndMinusTen) {
  DataHdrPtr a = channel_header("C031", "NC", "HNE", "01", 200, start_);
  DataHdrPtr b = channel_header("C031", "NC", "HNE", "01", -10, start_);
  const PackResult ra = pack(a.get(), {1});
  const PackResult rb = pack(b.get(), {1});
  const std::vector<unsigned char> want_a = {0x00, 0xC8, 0x00, 0x01};
  const std::vector<unsigned char> want_b = {0xFF, 0xF6, 0x00, 0x01};
  EXPECT_EQ(std::vector<unsigned char>(ra.record(0) + 32, ra.record(0) + 36), want_a);
  EXPECT_EQ(std::vector<unsigned char>(rb.record(0) + 32, rb.record(0) + 36), want_b);
}

TEST_F(PackRecord, FactorZeroKeepsEveryRecordAtTheFirstStart) {
  DataHdrPtr hdr = channel_header("C031", "NC", "HNE", "01", 0, start_);
  // Equal samples still pack seven to a word, as the first difference, 3, fits in 4 bits too. That
  // makes two records of 721 and one of 58.
  const PackResult r = pack(hdr.get(), std::vector<int>(1500, 3));
  ASSERT_EQ(r.nblocks, 3);
  for (int i = 0; i < 3; ++i) {
    // Bytes 20 to 29 hold the start time, from the year to the fraction.
    EXPECT_EQ(std::vector<unsigned char>(r.record(i) + 20, r.record(i) + 30),
              std::vector<unsigned char>(r.record(0) + 20, r.record(0) + 30));
  }
}

TEST_F(PackRecord, RecordDurationsAreRoundedPerRecordAndAccumulate) {
  // 721 samples at 3 per second last 240.333333 s; after two records the
  // start is 0.666666 s later (not 0.666667), which shows at 0.000033.
  DataHdrPtr hdr = channel_header("C031", "NC", "HNE", "01", 3, make_time(2014, 1, 0, 0, 0, 33));
  const PackResult r = pack(hdr.get(), std::vector<int>(3 * 721, 0));
  ASSERT_EQ(r.nblocks, 3);
  const unsigned char* third = r.record(2);
  EXPECT_EQ(third[25], 8);  // 480 s = 8 minutes
  EXPECT_EQ(third[26], 0);
  // 2 * 240.333333 + 0.000033 = 480.666699, which is cut to 6666. Stepping by the exact duration
  // would give 480.666700 and so 6667.
  EXPECT_EQ(third[28] << 8 | third[29], 6666);
}

// 52.79 s plus the 7.21 s of 721 samples is exactly 60.00, the first instant of the second
// inserted at the end of 2016. Under a time scale without it, the record would start in 2017.
TEST_F(PackRecord, RecordStartingInsideAnInsertedLeapSecondShowsSecondSixty) {
  DataHdrPtr hdr =
      channel_header("C031", "NC", "HNE", "01", 100, make_time(2016, 366, 23, 59, 52, 790000));
  const PackResult r = pack(hdr.get(), std::vector<int>(722, 0));
  ASSERT_EQ(r.nblocks, 2);
  Head second;
  second.seq = "000001";
  second.year = 2016;
  second.doy = 366;
  second.hour = 23;
  second.minute = 59;
  second.second = 60;
  second.frac = 0;
  second.rate = 100;
  second.nsamples = 1;
  EXPECT_EQ(head_of(r.record(1)), expected_head(second));
}

TEST_F(PackRecord, SequenceNumbersPastSixDigitsKeepTheFirstSix) {
  DataHdrPtr hdr = channel_header("C031", "NC", "HNE", "01", 200, start_);
  hdr->seq_no = 999999;
  const PackResult r = pack(hdr.get(), std::vector<int>(3 * 721, 0));
  ASSERT_EQ(r.nblocks, 3);
  // The numbers are 999999, 1000000 and 1000001; cut to six characters, the last two look the
  // same.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.record(0)), 6), "999999");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.record(1)), 6), "100000");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.record(2)), 6), "100000");
  EXPECT_EQ(hdr->seq_no, 999999);
}

TEST_F(PackRecord, FirstDifferenceIsTakenFromTheHeadersPrecedingSample) {
  DataHdrPtr hdr = channel_header("C031", "NC", "HNE", "01", 200, start_);
  // On input, xm1 is the sample before the first one passed in, so the first difference is 100 -
  // 90 = 10 and not 100.
  hdr->xm1 = 90;
  const PackResult r = pack(hdr.get(), {100, 101, 103});
  ASSERT_EQ(r.result, 3);
  const std::vector<uint32_t> words = data_words(r.record(0));
  EXPECT_EQ(words[1], 100u);
  EXPECT_EQ(words[2], 103u);
  // The top bits, 11, select three 10-bit fields: 10 << 20 is 0x00A00000, 1 << 10 is 0x400, and 2
  // stays in the low bits.
  EXPECT_EQ(words[3], 0xC0A00402u);  // 3 x 10 bits: 10, 1, 2
  EXPECT_EQ(hdr->x0, 100);
  EXPECT_EQ(hdr->xn, 103);
  // On return, xm1 and xm2 describe the end of these samples: the one before the last, and the one
  // before that. The input value 90 is gone.
  EXPECT_EQ(hdr->xm1, 101);
  EXPECT_EQ(hdr->xm2, 100);
}

// No sample lies two places before the last, so xm2 gets the same value as xm1.
TEST_F(PackRecord, TwoSamplesRepeatTheLastForXm2) {
  DataHdrPtr hdr = channel_header("C031", "NC", "HNE", "01", 200, start_);
  ASSERT_EQ(pack(hdr.get(), {5, 6}).result, 2);
  EXPECT_EQ(hdr->x0, 5);
  EXPECT_EQ(hdr->xn, 6);
  EXPECT_EQ(hdr->xm1, 5);
  EXPECT_EQ(hdr->xm2, 5);
}

// A signed 30-bit field ends at 2^29 - 1 = 536870911, so 536870912 is the smallest positive
// difference that cannot be written. It would open the third record, and the two finished records
// are still counted beside the -5.
TEST_F(PackRecord, DifferenceWiderThanThirtyBitsInTheThirdRecord) {
  DataHdrPtr hdr = channel_header("C031", "NC", "HNE", "01", 200, start_);
  std::vector<int> samples(2 * 721 + 10, 0);
  samples[2 * 721] = 536870912;
  const PackResult r = pack(hdr.get(), samples);
  EXPECT_EQ(r.result, -5);
  EXPECT_EQ(r.nblocks, 2);
  EXPECT_EQ(r.message,
            "Error: Unable to represent difference in <= 30 bits\nError packing STEIM2 data\n");
  EXPECT_EQ(hdr->x0, 0);
  EXPECT_EQ(hdr->xn, 0);
}

TEST_F(PackRecord, FirstSampleBeyondThirtyBitsWritesToStandardError) {
  DataHdrPtr hdr = channel_header("C031", "NC", "HNE", "01", 200, start_);
  std::vector<int> samples = {536870912};
  char* buffer = nullptr;
  // Starts at -1 so the later check proves that the call sets the count to 0 even when it fails
  // before the first record is done.
  int nblocks = -1;
  v0seed_test::CapturedMessages messages;
  const int result =
      ms_pack_data(hdr.get(), nullptr, 1, samples.data(), &nblocks, &buffer, 0, nullptr);
  const std::string err = messages.text();
  // Takes over whatever buffer the call left behind, so it is released although the packing
  // failed.
  MsBufferPtr owned(buffer);
  EXPECT_EQ(result, -5);
  EXPECT_EQ(nblocks, 0);
  EXPECT_EQ(err,
            "Error: Unable to represent difference in <= 30 bits\nError packing STEIM2 data\n");
}

// These refusals share the code -2, and a sample count of zero or less adds no text. A length of
// 64 is a power of two but too short; 500 and 768 are not powers of two.
TEST_F(PackRecord, RefusedArguments) {
  struct Case {
    int data_type;
    int blksize;
    int n;
    std::string message;
  };
  const Case cases[] = {
      {0, 512, 1, "ms_pack_data: Unimplemented data format: 0\n"},
      {INT_16, 512, 1, "ms_pack_data: Unimplemented data format: 1\n"},
      {INT_32, 512, 1, "ms_pack_data: Unimplemented data format: 3\n"},
      {IEEE_FP_DP, 512, 1, "ms_pack_data: Unimplemented data format: 5\n"},
      {12, 512, 1, "ms_pack_data: Unimplemented data format: 12\n"},
      {STEIM2, 512, 0, ""},
      {STEIM2, 512, -3, ""},
      {STEIM2, 64, 1, "Warning: invalid blksize: 64\n"},
      {STEIM2, 0, 1, "Warning: invalid blksize: 0\n"},
      {STEIM2, 500, 1, "Warning: invalid blksize: 500\n"},
      {STEIM1, 768, 1, "Warning: invalid blksize: 768\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    DataHdrPtr hdr = channel_header("C031", "NC", "HNE", "01", 200, start_, c.data_type);
    hdr->blksize = c.blksize;
    std::vector<int> samples(5, 1);
    char* buffer = nullptr;
    int nblocks = -1;
    // Left uninitialised, so the call has to write a terminated text even when it has nothing to
    // report, as with n = 0.
    char message[MS_PACK_MESSAGE_SIZE];
    EXPECT_EQ(ms_pack_data(hdr.get(), nullptr, c.n, samples.data(), &nblocks, &buffer, 0, message),
              -2);
    EXPECT_EQ(std::string(message), c.message);
    // A refusal comes before any allocation is handed out and before the header's sample fields
    // are filled.
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(hdr->x0, 0);
  }
}

TEST_F(PackRecord, BlockettesThatLeaveNoRoomForDataAreRefused) {
  DataHdrPtr hdr = channel_header("C031", "NC", "HNE", "01", 200, start_);
  hdr->blksize = 128;
  BS extra;
  extra.type = 2000;
  // The fixed header, blockette 1000 and this one need 48 + 8 + 100 = 156 bytes, more than the
  // whole record of 128.
  extra.len = 100;
  extra.pb.assign(100, 0);
  const PackResult r = pack(hdr.get(), {1, 2, 3}, &extra);
  EXPECT_EQ(r.result, -2);
  EXPECT_EQ(r.message, "Error: blockettes do not fit in a record of 128 bytes\n");
  EXPECT_EQ(hdr->xn, 0);
}

TEST_F(PackRecord, ErrorModeZeroEndsTheProcess) {
  DataHdrPtr hdr = channel_header("C031", "NC", "HNE", "01", 200, start_, 99);
  std::vector<int> samples(5, 1);
  // The block runs in a child process, so neither the exit nor the new wavepack_op_mode reaches
  // the other tests.
  EXPECT_EXIT(
      {
        wavepack_op_mode = 0;
        char* buffer = nullptr;
        int nblocks = 0;
        ms_pack_data(hdr.get(), nullptr, 5, samples.data(), &nblocks, &buffer, 0, nullptr);
      },
      ::testing::ExitedWithCode(1), "ms_pack_data: Unimplemented data format: 99");
}

TEST_F(PackRecord, NewHeaderDefaults) {
  // The two orders differ, so a header that took one for the other would fail the checks below.
  set_hdr_wordorder(1);
  set_data_wordorder(0);
  DataHdrPtr hdr(new_data_hdr());
  ASSERT_NE(hdr, nullptr);
  EXPECT_EQ(hdr->hdr_wordorder, 1);
  EXPECT_EQ(hdr->data_wordorder, 0);
  EXPECT_EQ(hdr->sample_rate_mult, 1);
  EXPECT_EQ(hdr->record_type, 'D');
  EXPECT_EQ(hdr->station_id[0], '\0');
  EXPECT_EQ(hdr->pblockettes, nullptr);
  EXPECT_EQ(get_my_wordorder(), 0);  // the machines here are little-endian
  EXPECT_STREQ(data_format_name(STEIM2), "STEIM2");
  EXPECT_STREQ(data_format_name(STEIM1), "STEIM1");
  EXPECT_STREQ(data_format_name(IEEE_FP_SP), "IEEE_FP_SP");
  EXPECT_STREQ(data_format_name(7), "UNKNOWN");
  free_data_hdr(nullptr);
}

TEST_F(PackRecord, ExtraBlocketteGoesIntoTheFirstRecordOnly) {
  DataHdrPtr hdr = channel_header("C031", "NC", "HNE", "01", 200, start_);
  BS extra;
  extra.type = 100;
  extra.len = 12;
  // Begins with its own type, 0x0064 = 100, followed by a next offset of 0, which ends the chain.
  extra.pb = {0x00, 0x64, 0x00, 0x00, 0x43, 0x48, 0x00, 0x00, 0, 0, 0, 0};  // 200.0f
  const PackResult r = pack(hdr.get(), std::vector<int>(1000, 1), &extra);
  ASSERT_EQ(r.result, 1000);
  const unsigned char* first = r.record(0);
  EXPECT_EQ(first[39], 2);
  // The blockettes end at 48 + 8 + 12 = 68, and data start on a 64-byte border, hence 128.
  EXPECT_EQ(first[44] << 8 | first[45], 128);
  EXPECT_EQ(first[50] << 8 | first[51], 56);  // blockette 1000 links to blockette 100
  EXPECT_EQ(std::vector<unsigned char>(first + 56, first + 68), extra.pb);
  const unsigned char* second = r.record(1);
  // Without the extra blockette the record returns to one blockette, data at 64 and no link
  // onward.
  EXPECT_EQ(second[39], 1);
  EXPECT_EQ(second[44] << 8 | second[45], 64);
  EXPECT_EQ(second[50] << 8 | second[51], 0);
  // 6 frames in the first record: 13 + 5 * 15 = 88 words, all 7 x 4 bits.
  EXPECT_EQ(first[30] << 8 | first[31], 88 * 7);
}

}  // namespace
