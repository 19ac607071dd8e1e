// v0seed::index_records: the records of an existing file, their codes and the
// time span of each, read from headers written here byte by byte; and bytes
// that are not such records, refused without a read past the buffer (the
// bytes end where an unreadable page begins).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "leap_file_fixture.h"
#include "record_bytes.h"
#include "times.h"
#include "v0seed/record_index.h"
#include "v0seed/timescale.h"

namespace {

using writer_test::concat;
using writer_test::GuardedBytes;
using writer_test::make_record;
using writer_test::RecordFields;

// The arguments are a day of the year and clock fields, so at(2014, 7, 4, 5, 6, 0) is 04:05:06 on
// day 7 of 2014, not a date in July.
INT_TIME at(int year, int doy, int hour, int minute, int second, int usec) {
  return v0seed_test::make_time(year, doy, hour, minute, second, usec);
}

// Comparing times as text makes a failed check print a date such as 2016.366 23:59:60.250000, with
// all microseconds.
std::string text(const INT_TIME& t) {
  return v0seed_test::time_text(t);
}

class RecordIndex : public LeapFileTest {
 protected:
  // This hides the base SetUp, which therefore has to be called here. With the empty table a day
  // has 86400 seconds, and the expected spans follow from plain addition.
  void SetUp() override {
    LeapFileTest::SetUp();
    load_empty_table();
  }
};

// One header and what index_records must report for it. The end lies one sample interval after the
// last sample, at start plus samples divided by rate: 100 samples at 100 per second from second 6
// end at second 7, not at 6.99.
struct GoodCase {
  const char* name;
  RecordFields fields;
  // Expected span and codes.
  INT_TIME start, end;
  // False when the sample count or the rate is zero; the span then has no duration and end equals
  // start.
  bool has_samples;
  std::string network, station, location, channel;
};

// Applies one change to a default record, so a row states only the fields it is about. The
// parameter is a plain function pointer, which takes a lambda only if it captures nothing.
RecordFields fields_of(void (*change)(RecordFields&)) {
  RecordFields s;
  change(s);
  return s;
}

TEST_F(RecordIndex, OneRecordGivesItsCodesAndTheSpanOfItsSamples) {
  const GoodCase cases[] = {
      {"big_endian_100_samples_at_100_per_second", RecordFields{}, at(2014, 7, 4, 5, 6, 0),
       at(2014, 7, 4, 5, 7, 0), true, "XX", "STA", "00", "HNZ"},
      {"fraction_and_blockette_1001_microseconds", fields_of([](RecordFields& s) {
         // The header fraction counts units of 100 microseconds and blockette 1001 adds single
         // ones: 1234 * 100 + 56 = 123456.
         s.fraction = 1234;
         s.b1001 = true;
         s.usec = 56;
       }),
       at(2014, 7, 4, 5, 6, 123456), at(2014, 7, 4, 5, 7, 123456), true, "XX", "STA", "00", "HNZ"},
      {"negative_blockette_1001_microseconds", fields_of([](RecordFields& s) {
         // The microseconds of blockette 1001 are signed: 1 * 100 - 7 = 93.
         s.fraction = 1;
         s.b1001 = true;
         s.usec = -7;
       }),
       at(2014, 7, 4, 5, 6, 93), at(2014, 7, 4, 5, 7, 93), true, "XX", "STA", "00", "HNZ"},
      {"time_correction_not_yet_applied_moves_the_start",
       fields_of([](RecordFields& s) { s.correction = 12345; }), at(2014, 7, 4, 5, 7, 234500),
       at(2014, 7, 4, 5, 8, 234500), true, "XX", "STA", "00", "HNZ"},
      {"negative_time_correction_not_yet_applied",
       fields_of([](RecordFields& s) { s.correction = -5; }), at(2014, 7, 4, 5, 5, 999500),
       at(2014, 7, 4, 5, 6, 999500), true, "XX", "STA", "00", "HNZ"},
      {"time_correction_applied_already_is_not_applied_again", fields_of([](RecordFields& s) {
         // Bit 0x02 of the activity flags says that the start time already includes the
         // correction, so 12345 units of 0.0001 seconds must leave it at second 6. With the bit
         // clear, as in the two rows above, the same value moves the start to 7.2345, and -5 moves
         // it back to 5.9995.
         s.activity = 0x02;
         s.correction = 12345;
       }),
       at(2014, 7, 4, 5, 6, 0), at(2014, 7, 4, 5, 7, 0), true, "XX", "STA", "00", "HNZ"},
      {"little_endian_header", fields_of([](RecordFields& s) {
         // Fraction, microseconds and correction add up: 0.1234 + 0.000056 + 10000 * 0.0001 =
         // 1.123456 seconds after second 6.
         s.little = true;
         s.fraction = 1234;
         s.b1001 = true;
         s.usec = 56;
         s.correction = 10000;
       }),
       at(2014, 7, 4, 5, 7, 123456), at(2014, 7, 4, 5, 8, 123456), true, "XX", "STA", "00", "HNZ"},
      // A little-endian header of 2050-001 reads as a date of year 520 and
      // day 256 in the other order; only the little-endian reading is a
      // record with blockette 1000.
      {"little_endian_header_of_2050_day_1", fields_of([](RecordFields& s) {
         s.little = true;
         s.year = 2050;
         s.doy = 1;
       }),
       at(2050, 1, 4, 5, 6, 0), at(2050, 1, 4, 5, 7, 0), true, "XX", "STA", "00", "HNZ"},
      {"negative_rate_factor_is_a_period", fields_of([](RecordFields& s) {
         // A negative factor is seconds per sample: 3 samples of 10 seconds last 30 seconds, from
         // second 6 to second 36.
         s.samples = 3;
         s.factor = -10;
         s.multiplier = 1;
       }),
       at(2014, 7, 4, 5, 6, 0), at(2014, 7, 4, 5, 36, 0), true, "XX", "STA", "00", "HNZ"},
      {"negative_multiplier_divides", fields_of([](RecordFields& s) {
         // A negative multiplier is a divisor: 20 / 2 = 10 samples per second, so 10 samples last
         // one second.
         s.samples = 10;
         s.factor = 20;
         s.multiplier = -2;
       }),
       at(2014, 7, 4, 5, 6, 0), at(2014, 7, 4, 5, 7, 0), true, "XX", "STA", "00", "HNZ"},
      {"no_sample_rate", fields_of([](RecordFields& s) { s.factor = 0; }), at(2014, 7, 4, 5, 6, 0),
       at(2014, 7, 4, 5, 6, 0), false, "XX", "STA", "00", "HNZ"},
      {"no_samples", fields_of([](RecordFields& s) { s.samples = 0; }), at(2014, 7, 4, 5, 6, 0),
       at(2014, 7, 4, 5, 6, 0), false, "XX", "STA", "00", "HNZ"},
      {"span_across_the_end_of_a_year", fields_of([](RecordFields& s) {
         // Day 365 is the last of 2014, so one second from 23:59:59.5 ends on day 1 of the next
         // year at 00:00:00.5.
         s.year = 2014;
         s.doy = 365;
         s.hour = 23;
         s.minute = 59;
         s.second = 59;
         s.fraction = 5000;
       }),
       at(2014, 365, 23, 59, 59, 500000), at(2015, 1, 0, 0, 0, 500000), true, "XX", "STA", "00",
       "HNZ"},
      {"blank_padded_codes_and_empty_location", fields_of([](RecordFields& s) {
         // These codes are shorter than their header fields. The index must give them back without
         // the filling blanks, and an all-blank location as an empty string.
         s.station = "AB";
         s.location = "";
         s.channel = "HN";
         s.network = "N";
       }),
       at(2014, 7, 4, 5, 6, 0), at(2014, 7, 4, 5, 7, 0), true, "N", "AB", "", "HN"},
      {"record_of_4096_bytes", fields_of([](RecordFields& s) { s.exponent = 12; }),
       at(2014, 7, 4, 5, 6, 0), at(2014, 7, 4, 5, 7, 0), true, "XX", "STA", "00", "HNZ"},
  };
  for (const GoodCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<unsigned char> bytes = make_record(c.fields);
    const GuardedBytes guarded(bytes);
    std::vector<v0seed::RecordSpan> spans;
    std::string why;
    // Both checks are fatal, because after a refusal or with no span spans[0] below would read
    // outside the vector.
    ASSERT_TRUE(v0seed::index_records(guarded.data(), guarded.size(), &spans, &why)) << why;
    ASSERT_EQ(spans.size(), 1u);
    const v0seed::RecordSpan& r = spans[0];
    EXPECT_EQ(r.offset, 0u);
    // The length comes from the exponent in blockette 1000 and must cover the whole buffer: 4096
    // bytes for exponent 12, 512 in the other rows.
    EXPECT_EQ(r.length, bytes.size());
    EXPECT_EQ(r.network, c.network);
    EXPECT_EQ(r.station, c.station);
    EXPECT_EQ(r.location, c.location);
    EXPECT_EQ(r.channel, c.channel);
    EXPECT_EQ(text(r.start), text(c.start));
    EXPECT_EQ(text(r.end), text(c.end));
    EXPECT_EQ(r.has_samples, c.has_samples);
  }
}

// The next record is found by the length the current one states. The default of 512 bytes, 2^12 =
// 4096 and 2^8 = 256 put the three records at 0, 512 and 512 + 4096 = 4608.
TEST_F(RecordIndex, RecordsOfSeveralLengthsFollowEachOther) {
  RecordFields a, b, c;
  b.exponent = 12;
  b.station = "B";
  c.exponent = 8;
  c.station = "C";
  const std::vector<unsigned char> bytes = concat({make_record(a), make_record(b), make_record(c)});
  const GuardedBytes guarded(bytes);
  std::vector<v0seed::RecordSpan> spans;
  std::string why;
  ASSERT_TRUE(v0seed::index_records(guarded.data(), guarded.size(), &spans, &why)) << why;
  ASSERT_EQ(spans.size(), 3u);
  EXPECT_EQ(spans[0].offset, 0u);
  EXPECT_EQ(spans[1].offset, 512u);
  EXPECT_EQ(spans[1].length, 4096u);
  EXPECT_EQ(spans[1].station, "B");
  EXPECT_EQ(spans[2].offset, 4608u);
  EXPECT_EQ(spans[2].length, 256u);
  EXPECT_EQ(spans[2].station, "C");
}

// No bytes at all is a success with an empty list, while a single byte is refused in the table
// below.
TEST_F(RecordIndex, EmptyFileHoldsNoRecords) {
  const GuardedBytes guarded({});
  std::vector<v0seed::RecordSpan> spans;
  std::string why;
  EXPECT_TRUE(v0seed::index_records(guarded.data(), 0, &spans, &why)) << why;
  EXPECT_TRUE(spans.empty());
}

struct BadCase {
  const char* name;
  std::vector<unsigned char> bytes;
  // Where the piece that is not a record starts; the reason names an offset
  // past the first record.
  std::size_t bad_at;
};

// Keeps the first n bytes. n has to stay within the size, since resize would fill a longer result
// with zeros.
std::vector<unsigned char> cut(std::vector<unsigned char> b, std::size_t n) {
  b.resize(n);
  return b;
}

// A record with bytes of its header overwritten.
std::vector<unsigned char> patched(RecordFields s,
                                   std::vector<std::pair<std::size_t, unsigned>> bytes) {
  // Each pair is a byte offset from 0 and its new value. A two-byte field needs two pairs, high
  // byte first in a big-endian record, and nothing else in the record is adjusted to match.
  std::vector<unsigned char> b = make_record(s);
  for (const auto& p : bytes) b[p.first] = static_cast<unsigned char>(p.second);
  return b;
}

// Two rows put a blockette at the very end of 512 bytes: 0x01FD = 509 leaves 3 bytes, too few for
// a type and a next offset of two bytes each, and 0x01F9 = 505 leaves 7, one short of the eight of
// a blockette 1000. Chains that find no 1000 must end too: 56 to itself, 56 back to 8, and 56 to
// 64 to 56.
TEST_F(RecordIndex, BytesThatAreNotRecordsAreRefusedWithoutAReadPastTheEnd) {
  const std::vector<unsigned char> good = make_record(RecordFields{});
  // Blockette 1001 sits at byte 56, behind the 1000 at 48. Rows that set bytes 46 and 47 to 56
  // make the header skip the 1000, so the chain no longer leads to a record length.
  RecordFields with_1001;
  with_1001.b1001 = true;
  // 600 letters are more than a 512-byte record, so the refusal has to come from the content and
  // not from a shortage of bytes.
  const std::string words(600, 'x');
  // Offsets that the patches use: 2 is in the sequence number, 6 is the quality indicator, 22 and
  // 23 the day, 24 the hour, 26 the second, and 46 and 47 the offset of the first blockette. Byte
  // 54 is the length exponent in the blockette 1000 at 48; 58 and 59 are the next offset in the
  // 1001 at 56.
  const BadCase cases[] = {
      {"one_byte", {'0'}, 0},
      {"a_header_cut_at_47_bytes", cut(good, 47), 0},
      {"a_header_alone_whose_blockette_lies_beyond_the_end", cut(good, 48), 0},
      {"a_header_and_half_a_blockette_1000", cut(good, 52), 0},
      {"a_record_cut_after_its_blockette_1000", cut(good, 56), 0},
      {"a_record_cut_at_511_bytes", cut(good, 511), 0},
      {"a_good_record_then_100_bytes_of_another", concat({good, cut(good, 100)}), 512},
      {"a_good_record_then_text", concat({good, std::vector<unsigned char>(100, 'x')}), 512},
      {"text", std::vector<unsigned char>(words.begin(), words.end()), 0},
      {"zeros", std::vector<unsigned char>(512, 0), 0},
      {"letters_in_the_sequence_number", patched(RecordFields{}, {{2, 'A'}}), 0},
      {"an_unknown_quality_indicator", patched(RecordFields{}, {{6, 'X'}}), 0},
      {"day_of_year_0_in_either_order", patched(RecordFields{}, {{22, 0}, {23, 0}}), 0},
      {"hour_24", patched(RecordFields{}, {{24, 24}}), 0},
      {"second_61", patched(RecordFields{}, {{26, 61}}), 0},
      {"no_blockette_at_all", patched(RecordFields{}, {{46, 0}, {47, 0}}), 0},
      {"first_blockette_inside_the_fixed_header", patched(RecordFields{}, {{46, 0}, {47, 40}}), 0},
      {"first_blockette_far_beyond_the_record", patched(RecordFields{}, {{46, 0xFF}, {47, 0xFF}}),
       0},
      {"first_blockette_in_the_last_three_bytes", patched(RecordFields{}, {{46, 0x01}, {47, 0xFD}}),
       0},
      {"first_blockette_in_the_last_seven_bytes_with_type_1000",
       patched(RecordFields{}, {{46, 0x01}, {47, 0xF9}, {505, 0x03}, {506, 0xE8}}), 0},
      {"blockette_1001_alone", patched(with_1001, {{46, 0}, {47, 56}}), 0},
      {"blockette_1001_pointing_at_itself", patched(with_1001, {{46, 0}, {47, 56}, {59, 56}}), 0},
      {"blockette_1001_pointing_back_at_the_header",
       patched(with_1001, {{46, 0}, {47, 56}, {59, 8}}), 0},
      {"blockettes_pointing_at_each_other_without_1000",
       patched(with_1001,
               {{46, 0}, {47, 56}, {58, 0}, {59, 64}, {64, 0x03}, {65, 0xE9}, {66, 0}, {67, 56}}),
       0},
      {"length_exponent_0", patched(RecordFields{}, {{54, 0}}), 0},
      {"length_exponent_6", patched(RecordFields{}, {{54, 6}}), 0},
      {"length_exponent_21", patched(RecordFields{}, {{54, 21}}), 0},
      {"length_exponent_255", patched(RecordFields{}, {{54, 255}}), 0},
      {"length_exponent_20_in_a_file_of_512_bytes", patched(RecordFields{}, {{54, 20}}), 0},
      {"length_exponent_10_in_a_file_of_512_bytes", patched(RecordFields{}, {{54, 10}}), 0},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    const GuardedBytes guarded(c.bytes);
    std::vector<v0seed::RecordSpan> spans;
    std::string why;
    // A refusal returns false and gives a reason as well. What spans holds afterwards is left open
    // here.
    EXPECT_FALSE(v0seed::index_records(guarded.data(), guarded.size(), &spans, &why));
    EXPECT_FALSE(why.empty());
    // Rows with 0 skip this check, as the digit 0 also occurs in numbers like 1000 and would prove
    // nothing. The rows with 512 require an offset counted from the start of the file.
    if (c.bad_at > 0) {
      EXPECT_NE(why.find(std::to_string(c.bad_at)), std::string::npos) << why;
    }
  }
}

// A blockette chain that loops back to blockette 1000 still ends, and the
// record is read.
TEST_F(RecordIndex, BlocketteChainLoopingBackEndsTheWalk) {
  RecordFields s;
  s.b1001 = true;
  // Bytes 58 and 59 send the 1001 at 56 back to 48, for a chain of 48, 56, 48. In self, bytes 50
  // and 51 make the 1000 at 48 its own successor.
  const std::vector<unsigned char> looped = patched(s, {{58, 0}, {59, 48}});
  const std::vector<unsigned char> self = patched(RecordFields{}, {{50, 0}, {51, 48}});
  for (const auto& bytes : {looped, self}) {
    const GuardedBytes guarded(bytes);
    std::vector<v0seed::RecordSpan> spans;
    std::string why;
    ASSERT_TRUE(v0seed::index_records(guarded.data(), guarded.size(), &spans, &why)) << why;
    ASSERT_EQ(spans.size(), 1u);
    // The header leads to the 1000 first, so its length counts although the chain has no end of
    // its own.
    EXPECT_EQ(spans[0].length, 512u);
  }
}

// Only the first blockette 1000 of a chain gives the record length; a later
// one (another length) is not the record's.
TEST_F(RecordIndex, TheFirstOfTwoBlockettes1000GivesTheLength) {
  struct Case {
    const char* name;
    int second_exponent;  // what the second blockette 1000 says
    bool little;
    std::size_t records;  // records of 512 bytes in the file
  };
  // A wrong choice would show in different ways. With 256 bytes the second step would land inside
  // the first record. With 1024 the two records would pass as one that fills the file, and only
  // the number of spans gives it away.
  const Case cases[] = {
      {"second_says_256_bytes", 8, false, 3},
      {"second_says_1024_bytes", 10, false, 2},
      {"second_says_256_bytes_little_endian", 8, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordFields s;
    s.b1001 = true;  // a second blockette after the first, at byte 56
    s.little = c.little;
    std::vector<unsigned char> record = make_record(s);
    // The blockette at 56 made a 1000 saying another length.
    record[56] = c.little ? 0xE8 : 0x03;
    // 1000 is 0x03E8, stored as 03 E8 in a big-endian record and as E8 03 in a little-endian one.
    record[57] = c.little ? 0x03 : 0xE8;
    // The exponent lies 6 bytes into a blockette 1000, at 62 for the one at 56 as at 54 for the
    // one at 48. Being a single byte, it has no byte order.
    record[62] = static_cast<unsigned char>(c.second_exponent);
    const std::vector<unsigned char> bytes =
        concat(std::vector<std::vector<unsigned char>>(c.records, record));
    const GuardedBytes guarded(bytes);
    std::vector<v0seed::RecordSpan> spans;
    std::string why;
    ASSERT_TRUE(v0seed::index_records(guarded.data(), guarded.size(), &spans, &why)) << why;
    ASSERT_EQ(spans.size(), c.records);
    for (std::size_t k = 0; k < c.records; ++k) {
      EXPECT_EQ(spans[k].offset, 512 * k);
      EXPECT_EQ(spans[k].length, 512u);
    }
  }
}

// A table with the leap second inserted at the end of 2016.
class RecordIndexAcrossALeapSecond : public LeapFileTest {
 protected:
  void SetUp() override {
    LeapFileTest::SetUp();
    // A fatal failure in SetUp keeps the test body from running, so no test goes on without the
    // leap second.
    ASSERT_EQ(load_text("# VALID TO 2100-01-01\n"
                        "Leap 2016 Dec 31 23:59:60 + S\n"),
              0)
        << messages_;
  }
};

// A day file whose records go on through an inserted leap second: the record
// that starts in it (second 60) is read, and starts there.
TEST_F(RecordIndexAcrossALeapSecond, ARecordStartingInTheLeapSecondIsRead) {
  std::vector<std::vector<unsigned char>> records;
  // Day 366 of 2016 is the 31st of December, and its last minute has seconds 0 to 60. The
  // one-second records start at 58.25, 59.25 and 60.25.
  const int seconds[] = {58, 59, 60};
  for (const int second : seconds) {
    RecordFields s;
    s.year = 2016;
    s.doy = 366;
    s.hour = 23;
    s.minute = 59;
    s.second = second;
    s.fraction = 2500;
    records.push_back(make_record(s));
  }
  const std::vector<unsigned char> bytes = concat(records);
  const GuardedBytes guarded(bytes);
  std::vector<v0seed::RecordSpan> spans;
  std::string why;
  ASSERT_TRUE(v0seed::index_records(guarded.data(), guarded.size(), &spans, &why)) << why;
  ASSERT_EQ(spans.size(), 3u);
  // One second after 59.25 is still in the old year. A minute of 60 seconds would give 00:00:00.25
  // of 2017, one record too early.
  EXPECT_EQ(text(spans[1].end), "2016.366 23:59:60.250000");
  EXPECT_EQ(text(spans[2].start), "2016.366 23:59:60.250000");
  EXPECT_EQ(text(spans[2].end), "2017.001 00:00:00.250000");
  // Neighbouring records meet without gap or overlap inside the leap second too.
  EXPECT_EQ(text(spans[2].start), text(spans[1].end));
}

}  // namespace
