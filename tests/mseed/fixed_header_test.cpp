// The record header's layout (mseed/fixed_header.h) between the two sides
// that use it: headers written by the record writer (write_record_head for a
// channel's first record and the next, put_record_fields for the records
// that copy the next one's header) are read back by index_records and by the
// getters with the fields that went in, in either byte order, across an
// inserted leap second, with a time correction and blockette 1001. The
// getters are also held to records written byte by byte from the layout
// (record_bytes.h), so that an offset wrong on both sides cannot pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fixed_header.h"
#include "leap_file_fixture.h"
#include "pack_reporter.h"
#include "record_bytes.h"
#include "record_header.h"
#include "times.h"
#include "v0seed/mseed.h"
#include "v0seed/record_index.h"
#include "v0seed/timescale.h"

namespace {

namespace fixed_header = v0seed::detail::fixed_header;
namespace blockette = v0seed::detail::blockette;
namespace blockette_1000 = v0seed::detail::blockette_1000;
namespace blockette_1001 = v0seed::detail::blockette_1001;
using v0seed::detail::get;
using v0seed::detail::get_text;

constexpr const char* kTableWith2016LeapSecond =
    "# VALID TO 2100-01-01\n"
    "Leap 2016 Dec 31 23:59:60 + S\n";

// Every test here needs the 2016 leap second: without it 23:59:60 would be the first second of
// 2017. The assertions in SetUp keep a test body from running on a table that did not load with
// exactly one entry.
class FixedHeader : public LeapFileTest {
 protected:
  void SetUp() override {
    LeapFileTest::SetUp();
    ASSERT_EQ(load_text(kTableWith2016LeapSecond), 0) << messages_;
    ASSERT_EQ(lstable.nleapseconds, 1);
  }
};

std::string text(const INT_TIME& t) {
  return v0seed_test::time_text(t);
}

// add_time takes seconds and microseconds as separate ints, so the 64-bit count is split. Division
// truncates toward zero, so a negative count gives negative parts: -500 becomes 0 s and -500 us,
// and add_time does the borrowing.
INT_TIME plus_usec(INT_TIME t, int64_t usec) {
  return add_time(t, static_cast<int>(usec / 1000000), static_cast<int>(usec % 1000000));
}

// The header has room for six characters. A longer number keeps its first six digits: 1000000 is
// printed with seven and cut to "100000".
std::string sequence_text(int seq) {
  char s[16];
  std::snprintf(s, sizeof s, "%06d", seq);
  return std::string(s, 6);
}

struct Case {
  const char* name;
  const char *station, *location, *channel, *network;
  int year, doy, hour, minute, second, usec;  // the first record's header time
  // Must be at least 3, since the third record holds two fewer and all three are expected to have
  // samples.
  int samples;                                // in the first record; one fewer in each next
  int rate, rate_mult;
  // Given by hand instead of computed, so that the rate arithmetic is checked against it. Rate 20
  // with multiplier -2 is 10 samples per second, 100000 us; rate -10 is one sample every 10 s,
  // 10000000 us.
  int64_t usec_per_sample;  // what rate and rate_mult make it
  int exponent;             // record length 2^exponent
  bool big;                 // header byte order
  // Moved to microseconds by a factor of 100, so 6000 is 0.6 s and -5 is -500 us.
  int32_t correction;       // ten-thousandths of a second
  unsigned char activity;   // 0x02: the correction is in the header time already
  bool b1001;               // blockette 1001 in the first record, with the microseconds
  int seq;                  // the first record's sequence number
  // Where index_records puts the first record's first sample: the header
  // time, its microseconds and the correction not yet applied.
  const char* first_start;
};

// Three records of one channel as the record packer makes them: the first
// with the extra blockettes, the next written in full, the one after it a
// copy of the next with its own sequence number, time and sample count. Each
// starts where the one before ends.
struct Written {
  std::vector<unsigned char> bytes;
  // Kept to the full microsecond, finer than the header can store; the test cuts them down where a
  // record has no blockette 1001.
  std::vector<INT_TIME> header_times;
  std::vector<int> samples;
  // The data offset each record was given, to be found again in its header.
  std::vector<std::size_t> first_data;
};

// Nothing packs samples here: the data areas stay zero, and only headers and blockettes are
// written. The three records take three routes on purpose, since the copied header of the last
// must come out as consistent as the two written in full.
Written write_records(const Case& c) {
  DataHdrPtr h(new_data_hdr());
  EXPECT_TRUE(h != nullptr);
  // ASSERT cannot be used in a function that returns a value. The empty result makes the caller's
  // check for three header times stop the test instead.
  if (!h) return {};
  std::snprintf(h->station_id, sizeof h->station_id, "%s", c.station);
  std::snprintf(h->location_id, sizeof h->location_id, "%s", c.location);
  std::snprintf(h->channel_id, sizeof h->channel_id, "%s", c.channel);
  std::snprintf(h->network_id, sizeof h->network_id, "%s", c.network);
  h->sample_rate = c.rate;
  h->sample_rate_mult = c.rate_mult;
  h->data_type = STEIM2;
  h->hdr_wordorder = c.big ? 1 : 0;
  h->data_wordorder = 1;
  h->record_type = 'D';
  h->num_ticks_correction = c.correction;
  h->activity_flags = c.activity;
  h->seq_no = c.seq;
  v0seed::detail::Reporter report(nullptr);
  // Attached to the header itself, so it goes into every record; blockette 1001 is handed over
  // separately, for the first record only.
  v0seed::detail::attach_blockette_1000(*h, c.exponent, report);

  BS b1001;
  b1001.type = blockette_1001::kNumber;
  b1001.len = blockette_1001::kBytes;
  // Sized and zeroed first, as the two lines below write straight into the body by their offsets
  // in the whole blockette.
  b1001.pb.assign(blockette_1001::kBytes, 0);
  b1001.pb[blockette_1001::kTimingQuality.offset] = 100;
  // The header's fraction counts steps of 100 us; what is left over goes here. 123456 us is stored
  // as 1234 in the header and 56 in the blockette.
  b1001.pb[blockette_1001::kMicroseconds.offset] = static_cast<unsigned char>(c.usec % 100);
  const BS* extra = c.b1001 ? &b1001 : nullptr;

  std::size_t count = 0;
  // The fixed header and blockette 1000 take 48 + 8 = 56 bytes, rounded up to 64 for the start of
  // the data. Blockette 1001 adds 8 more, so the first record's blockettes end exactly at 64 and
  // its data can start there too.
  const std::size_t rest =
      fixed_header::kBytes + v0seed::detail::blockette_bytes(h->pblockettes.get(), &count);
  const std::size_t first_data_rest = v0seed::detail::round_up(rest, 64);
  const std::size_t first_data_first =
      v0seed::detail::round_up(rest + v0seed::detail::blockette_bytes(extra, &count), 64);

  const std::size_t length = std::size_t{1} << c.exponent;
  Written w;
  // All three records lie back to back in one zeroed buffer, record k at k * length.
  w.bytes.assign(3 * length, 0);
  INT_TIME t = v0seed_test::make_time(c.year, c.doy, c.hour, c.minute, c.second, c.usec);
  for (int k = 0; k < 3; ++k) {
    unsigned char* rec = w.bytes.data() + k * length;
    // One sample fewer each time, so a count left over from the record before is noticed.
    const int n = c.samples - k;
    // Turning the internal time into calendar fields can give second 60, which is how a record
    // starting inside the leap second gets 23:59:60 in its header.
    const EXT_TIME e = int_to_ext(t);
    if (k == 0) {
      v0seed::detail::write_record_head(rec, *h, e, extra, n, first_data_first);
      w.first_data.push_back(first_data_first);
    } else if (k == 1) {
      h->seq_no = c.seq + 1;
      v0seed::detail::write_record_head(rec, *h, e, nullptr, n, first_data_rest);
      w.first_data.push_back(first_data_rest);
    } else {
      // Only the header and blockettes are copied, from the second record, which has no blockette
      // 1001. The copy has to come before put_record_fields, which then replaces the sequence
      // number, time and sample count; in the other order the copy would wipe them out.
      std::memcpy(rec, rec - length, first_data_rest);
      v0seed::detail::put_record_fields(rec, c.seq + 2, e, n, c.big);
      w.first_data.push_back(first_data_rest);
    }
    w.header_times.push_back(t);
    w.samples.push_back(n);
    // The next start is reckoned from the full time, not the one cut to 100 us in the header, so
    // nothing is lost from record to record.
    t = plus_usec(t, n * c.usec_per_sample);
  }
  return w;
}

TEST_F(FixedHeader, RecordsTheWriterMakesReadBackWithTheFieldsThatWentIn) {
  // The leap-second cases fix exact times. Fifty samples of 10 ms from 23:59:60.25 put the second
  // record at 23:59:60.75, and its 49 samples put the third at 00:00:00.24 of 2017. A correction
  // of 0.6 s to 23:59:59.5 gives 23:59:60.1; without the table entry it would land in the new
  // year.
  const Case cases[] = {
      {"big_endian_512",
       "STA",
       "00",
       "HNZ",
       "XX",
       2014,
       7,
       4,
       5,
       6,
       123400,
       100,
       100,
       1,
       10000,
       9,
       true,
       0,
       0,
       false,
       1,
       "2014.007 04:05:06.123400"},
      {"little_endian_4096_with_blockette_1001",
       "ABCDE",
       "10",
       "HN1",
       "CE",
       2014,
       7,
       4,
       5,
       6,
       123456,
       100,
       100,
       1,
       10000,
       12,
       false,
       0,
       0,
       true,
       41,
       "2014.007 04:05:06.123456"},
      {"starts_in_an_inserted_leap_second_and_crosses_new_year",
       "ST",
       "",
       "HNE",
       "C",
       2016,
       366,
       23,
       59,
       60,
       250000,
       50,
       100,
       1,
       10000,
       8,
       true,
       0,
       0,
       false,
       7,
       "2016.366 23:59:60.250000"},
      {"little_endian_inside_the_leap_second_with_blockette_1001",
       "LEAP",
       "01",
       "HNN",
       "NZ",
       2016,
       366,
       23,
       59,
       60,
       990007,
       3,
       200,
       1,
       5000,
       9,
       false,
       0,
       0,
       true,
       1,
       "2016.366 23:59:60.990007"},
      {"time_correction_not_yet_applied_moves_into_the_leap_second",
       "COR",
       "00",
       "HNZ",
       "XX",
       2016,
       366,
       23,
       59,
       59,
       500000,
       100,
       100,
       1,
       10000,
       9,
       false,
       6000,
       0,
       false,
       1,
       "2016.366 23:59:60.100000"},
      {"negative_time_correction_not_yet_applied",
       "COR",
       "00",
       "HNZ",
       "XX",
       2014,
       7,
       4,
       5,
       6,
       0,
       100,
       100,
       1,
       10000,
       9,
       true,
       -5,
       0,
       false,
       1,
       "2014.007 04:05:05.999500"},
      {"time_correction_applied_already",
       "COR",
       "00",
       "HNZ",
       "XX",
       2014,
       7,
       4,
       5,
       6,
       0,
       100,
       100,
       1,
       10000,
       9,
       true,
       12345,
       fixed_header::kCorrectionApplied,
       true,
       1,
       "2014.007 04:05:06.000000"},
      {"a_period_of_ten_seconds",
       "SLOW",
       "00",
       "LHZ",
       "XX",
       2014,
       365,
       23,
       59,
       0,
       0,
       4,
       -10,
       1,
       10000000,
       9,
       true,
       0,
       0,
       false,
       1,
       "2014.365 23:59:00.000000"},
      {"rate_multiplier_that_divides",
       "DIV",
       "00",
       "BHZ",
       "XX",
       2014,
       7,
       4,
       5,
       6,
       0,
       10,
       20,
       -2,
       100000,
       10,
       false,
       0,
       0,
       false,
       1,
       "2014.007 04:05:06.000000"},
      {"sequence_numbers_past_six_digits",
       "SEQ",
       "00",
       "HNZ",
       "XX",
       2014,
       7,
       4,
       5,
       6,
       0,
       100,
       100,
       1,
       10000,
       9,
       true,
       0,
       0,
       false,
       999999,
       "2014.007 04:05:06.000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Written w = write_records(c);
    // Fails when no header could be made; the code below would otherwise read records that do not
    // exist.
    ASSERT_EQ(w.header_times.size(), 3u);
    const std::size_t length = std::size_t{1} << c.exponent;

    std::vector<v0seed::RecordSpan> spans;
    std::string why;
    ASSERT_TRUE(v0seed::index_records(w.bytes.data(), w.bytes.size(), &spans, &why)) << why;
    ASSERT_EQ(spans.size(), 3u);
    // True when index_records still has to add the correction, because the activity flag does not
    // say the header time has it. With a correction of 0 it makes no difference.
    const bool corrected = (c.activity & fixed_header::kCorrectionApplied) == 0;
    // Compared with text written out by hand, so that this start does not rest on the same time
    // arithmetic as the ones worked out below.
    EXPECT_EQ(text(spans[0].start), c.first_start);

    for (std::size_t k = 0; k < 3; ++k) {
      SCOPED_TRACE("record " + std::to_string(k));
      const unsigned char* rec = w.bytes.data() + k * length;
      const v0seed::RecordSpan& r = spans[k];
      // Finding the second and third record at these offsets depends on the length exponent read
      // from blockette 1000, the only place a record states its length.
      EXPECT_EQ(r.offset, k * length);
      EXPECT_EQ(r.length, length);
      EXPECT_EQ(r.station, c.station);
      EXPECT_EQ(r.location, c.location);
      EXPECT_EQ(r.channel, c.channel);
      EXPECT_EQ(r.network, c.network);
      // A record without blockette 1001 keeps the ten-thousandths of its
      // header time only.
      const bool with_1001 = k == 0 && c.b1001;
      INT_TIME header = w.header_times[k];
      // 123456 us reads back as 123400 when no blockette carries the last two digits.
      if (!with_1001) header.usec -= header.usec % 100;
      const INT_TIME start = corrected ? plus_usec(header, int64_t{c.correction} * 100) : header;
      EXPECT_EQ(text(r.start), text(start));
      // The end is the time of the sample that would follow the last one: 100 samples of 10 ms end
      // a full second after the start, not 0.99 s.
      EXPECT_EQ(text(r.end), text(plus_usec(start, w.samples[k] * c.usec_per_sample)));
      EXPECT_TRUE(r.has_samples);

      const bool big = c.big;
      const int seq = c.seq + static_cast<int>(k);
      // In the case starting at 999999 the second and third records both read "100000", the first
      // six digits of 1000000 and 1000001.
      EXPECT_EQ(get_text(rec, fixed_header::kSequenceNumber), sequence_text(seq));
      EXPECT_EQ(get(rec, fixed_header::kQuality, big), 'D');
      EXPECT_EQ(get(rec, fixed_header::kReserved, big), ' ');
      EXPECT_EQ(get_text(rec, fixed_header::kStation), c.station);
      EXPECT_EQ(get_text(rec, fixed_header::kLocation), c.location);
      EXPECT_EQ(get_text(rec, fixed_header::kChannel), c.channel);
      EXPECT_EQ(get_text(rec, fixed_header::kNetwork), c.network);
      // The header must hold the time as it went in, with no correction added, even where the
      // index reports a corrected start.
      const EXT_TIME e = int_to_ext(w.header_times[k]);
      EXPECT_EQ(get(rec, fixed_header::kYear, big), e.year);
      EXPECT_EQ(get(rec, fixed_header::kDayOfYear, big), e.doy);
      EXPECT_EQ(get(rec, fixed_header::kHour, big), e.hour);
      EXPECT_EQ(get(rec, fixed_header::kMinute, big), e.minute);
      EXPECT_EQ(get(rec, fixed_header::kSecond, big), e.second);
      EXPECT_EQ(get(rec, fixed_header::kTimeUnused, big), 0);
      EXPECT_EQ(get(rec, fixed_header::kFraction, big), e.usec / 100);
      EXPECT_EQ(get(rec, fixed_header::kSampleCount, big), w.samples[k]);
      EXPECT_EQ(get(rec, fixed_header::kRateFactor, big), c.rate);
      EXPECT_EQ(get(rec, fixed_header::kRateMultiplier, big), c.rate_mult);
      EXPECT_EQ(get(rec, fixed_header::kActivityFlags, big), c.activity);
      EXPECT_EQ(get(rec, fixed_header::kIoFlags, big), 0);
      EXPECT_EQ(get(rec, fixed_header::kQualityFlags, big), 0);
      // Blockette 1000 is in each record and 1001 in the first at most. A count of 2 in a later
      // record would mean that the first record's header had been carried over.
      EXPECT_EQ(get(rec, fixed_header::kBlocketteCount, big), with_1001 ? 2 : 1);
      EXPECT_EQ(get(rec, fixed_header::kTimeCorrection, big), c.correction);
      EXPECT_EQ(std::size_t{get(rec, fixed_header::kDataOffset, big)}, w.first_data[k]);
      EXPECT_EQ(std::size_t{get(rec, fixed_header::kFirstBlockette, big)}, fixed_header::kBytes);

      const unsigned char* b = rec + fixed_header::kBytes;
      EXPECT_EQ(get(b, blockette::kType, big), blockette_1000::kNumber);
      // The link counts from the start of the record, not from this blockette: 48 + 8 = 56 leads
      // to blockette 1001, and 0 ends the chain.
      EXPECT_EQ(std::size_t{get(b, blockette::kNext, big)},
                with_1001 ? fixed_header::kBytes + blockette_1000::kBytes : 0u);
      EXPECT_EQ(get(b, blockette_1000::kEncoding, big), STEIM2);
      // The order of the data words, big-endian in all cases, is independent of the header's
      // order, which changes from case to case.
      EXPECT_EQ(get(b, blockette_1000::kWordOrder, big), 1);
      EXPECT_EQ(get(b, blockette_1000::kLengthExponent, big), c.exponent);
      if (with_1001) {
        // Blockette 1001 follows directly after 1000, at the offset the link above gave, and
        // closes the chain with a link of 0.
        const unsigned char* b2 = b + blockette_1000::kBytes;
        EXPECT_EQ(get(b2, blockette::kType, big), blockette_1001::kNumber);
        EXPECT_EQ(get(b2, blockette::kNext, big), 0);
        EXPECT_EQ(get(b2, blockette_1001::kMicroseconds, big), c.usec % 100);
      }
    }
  }
}

// The getters read records written from the layout without them.
TEST_F(FixedHeader, GettersReadRecordsWrittenByteByByte) {
  // The same fields in both orders: a getter that ignored its order argument would fail one of the
  // two rounds.
  for (const bool little : {false, true}) {
    SCOPED_TRACE(little ? "little-endian" : "big-endian");
    writer_test::RecordFields s;
    s.seq = "004711";
    s.quality = 'Q';
    s.station = "ABCDE";
    s.location = "10";
    s.channel = "HN2";
    s.network = "CE";
    s.year = 2016;
    s.doy = 366;
    s.hour = 23;
    s.minute = 59;
    s.second = 60;
    s.fraction = 9876;
    s.samples = 321;
    // Negative factor and multiplier show whether the 16-bit fields are read as signed; read as
    // unsigned, -10 would come back as 65526.
    s.factor = -10;
    s.multiplier = -3;
    s.activity = 0x06;
    // Too large for 16 bits, so the getter has to read all four bytes in the right order and keep
    // the sign.
    s.correction = -123456;
    s.exponent = 12;
    s.little = little;
    s.b1001 = true;
    // The microseconds are a signed byte; read as unsigned, -42 would come back as 214.
    s.usec = -42;
    const std::vector<unsigned char> bytes = writer_test::make_record(s);
    const unsigned char* rec = bytes.data();
    const bool big = !little;
    EXPECT_EQ(get_text(rec, fixed_header::kSequenceNumber), s.seq);
    EXPECT_EQ(get(rec, fixed_header::kQuality, big), 'Q');
    EXPECT_EQ(get_text(rec, fixed_header::kStation), s.station);
    EXPECT_EQ(get_text(rec, fixed_header::kLocation), s.location);
    EXPECT_EQ(get_text(rec, fixed_header::kChannel), s.channel);
    EXPECT_EQ(get_text(rec, fixed_header::kNetwork), s.network);
    EXPECT_EQ(get(rec, fixed_header::kYear, big), s.year);
    EXPECT_EQ(get(rec, fixed_header::kDayOfYear, big), s.doy);
    EXPECT_EQ(get(rec, fixed_header::kHour, big), s.hour);
    EXPECT_EQ(get(rec, fixed_header::kMinute, big), s.minute);
    EXPECT_EQ(get(rec, fixed_header::kSecond, big), s.second);
    EXPECT_EQ(get(rec, fixed_header::kFraction, big), s.fraction);
    EXPECT_EQ(get(rec, fixed_header::kSampleCount, big), s.samples);
    EXPECT_EQ(get(rec, fixed_header::kRateFactor, big), s.factor);
    EXPECT_EQ(get(rec, fixed_header::kRateMultiplier, big), s.multiplier);
    EXPECT_EQ(get(rec, fixed_header::kActivityFlags, big), s.activity);
    EXPECT_EQ(get(rec, fixed_header::kBlocketteCount, big), 2);
    EXPECT_EQ(get(rec, fixed_header::kTimeCorrection, big), s.correction);
    // From here on offsets and numbers are written as plain figures, not as the header's
    // constants, so a wrong constant cannot agree with itself. The blockettes sit at 48 and 56,
    // and the data begins at 64.
    EXPECT_EQ(get(rec, fixed_header::kDataOffset, big), 64);
    EXPECT_EQ(get(rec, fixed_header::kFirstBlockette, big), 48);
    const unsigned char* b = rec + 48;
    EXPECT_EQ(get(b, blockette::kType, big), 1000);
    EXPECT_EQ(get(b, blockette::kNext, big), 56);
    // 11 is the SEED encoding code for Steim2, 1 below it means big-endian data words, and the
    // exponent 12 stands for 2^12 = 4096 bytes.
    EXPECT_EQ(get(b, blockette_1000::kEncoding, big), 11);
    EXPECT_EQ(get(b, blockette_1000::kWordOrder, big), 1);
    EXPECT_EQ(get(b, blockette_1000::kLengthExponent, big), 12);
    const unsigned char* b2 = rec + 56;
    EXPECT_EQ(get(b2, blockette::kType, big), 1001);
    EXPECT_EQ(get(b2, blockette_1001::kTimingQuality, big), 100);
    EXPECT_EQ(get(b2, blockette_1001::kMicroseconds, big), -42);
    // Neither this count nor the timing quality of 100 is set above; both are values make_record
    // puts in by itself, so a change there has to be followed here.
    EXPECT_EQ(get(b2, blockette_1001::kFrameCount, big), 7);
  }
}

}  // namespace
