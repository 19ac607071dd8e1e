// v0seed::day_parts: a channel's samples split at the first sample at or
// after each UTC midnight, with a leap-second table whose inserted seconds
// lengthen their days to 86,401 s (samples inside 23:59:60 stay in the day
// that ends with it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "leap_file_fixture.h"
#include "times.h"
#include "v0seed/output_layout.h"
#include "v0seed/record_index.h"
#include "v0seed/timescale.h"

namespace {

// The two long days of the cases are 2015 day 181 and 2016 day 366. The end of 2012 is not listed,
// so that day has 86,400 s here.
const char* const kTable =
    "# VALID TO 2099-12-31\n"
    "Leap\t2015\tJun\t30\t23:59:60\t+\tS\n"
    "Leap\t2016\tDec\t31\t23:59:60\t+\tS\n";

struct When {
  int year, doy, hour, minute, second, usec;
};

// The result depends on the leap-second table loaded at the time of the call, so it is used in the
// test body, after SetUp. The cases hold plain calendar fields for the same reason.
INT_TIME to_int(const When& w) {
  return v0seed_test::make_time(w.year, w.doy, w.hour, w.minute, w.second, w.usec);
}

// Comparing times as text makes a failure show calendar times.
std::string text(const INT_TIME& t) {
  return v0seed_test::time_text(t);
}

struct Part {
  int count;
  When start;  // of its first sample
};

// The counts of the parts must add up to n, which the test checks through the running total.
struct DayCase {
  const char* name;
  When start;
  int rate;
  int n;
  std::vector<Part> parts;  // in order; each part's day is the day of its start
};

class DayParts : public LeapFileTest {
 protected:
  void SetUp() override {
    // The base goes first: it makes the folder that load_text writes the table into, and forgets
    // any earlier table.
    LeapFileTest::SetUp();
    ASSERT_EQ(load_text(kTable), 0) << messages_;
  }
};

TEST_F(DayParts, SamplesSplitAtTheFirstSampleAtOrAfterEachMidnight) {
  // At 200 samples a second from 23:59:59.997, samples are 5 ms apart: the second falls 2 ms past
  // midnight, giving parts of 1 and 399. With a leap second midnight comes 1.003 s after the
  // start, so samples 0 to 200 stay in the old day: 201 and 199. From 23:59:60.5 at 2 a second,
  // midnight is one step away and the first part holds a single sample.
  const DayCase cases[] = {
      {"inside_one_day",
       {2014, 7, 4, 5, 6, 500000},
       100,
       1000,
       {{1000, {2014, 7, 4, 5, 6, 500000}}}},
      {"one_sample", {2014, 7, 23, 59, 59, 999999}, 200, 1, {{1, {2014, 7, 23, 59, 59, 999999}}}},
      {"a_sample_on_midnight_opens_the_new_day",
       {2014, 7, 23, 59, 59, 0},
       100,
       300,
       {{100, {2014, 7, 23, 59, 59, 0}}, {200, {2014, 8, 0, 0, 0, 0}}}},
      {"samples_off_the_second_grid",
       {2014, 7, 23, 59, 59, 997000},
       200,
       400,
       {{1, {2014, 7, 23, 59, 59, 997000}}, {399, {2014, 8, 0, 0, 0, 2000}}}},
      {"last_sample_just_before_midnight",
       {2014, 7, 23, 59, 59, 0},
       100,
       100,
       {{100, {2014, 7, 23, 59, 59, 0}}}},
      {"end_of_a_common_year",
       {2014, 365, 23, 59, 58, 0},
       1,
       4,
       {{2, {2014, 365, 23, 59, 58, 0}}, {2, {2015, 1, 0, 0, 0, 0}}}},
      {"end_of_a_leap_year_without_a_leap_second",
       {2012, 366, 23, 59, 59, 500000},
       2,
       3,
       {{1, {2012, 366, 23, 59, 59, 500000}}, {2, {2013, 1, 0, 0, 0, 0}}}},
      {"leap_second_at_the_end_of_2016",
       {2016, 366, 23, 59, 59, 0},
       100,
       300,
       {{200, {2016, 366, 23, 59, 59, 0}}, {100, {2017, 1, 0, 0, 0, 0}}}},
      {"leap_second_samples_off_the_second_grid",
       {2016, 366, 23, 59, 59, 997000},
       200,
       400,
       {{201, {2016, 366, 23, 59, 59, 997000}}, {199, {2017, 1, 0, 0, 0, 2000}}}},
      {"starting_inside_the_leap_second",
       {2016, 366, 23, 59, 60, 500000},
       2,
       3,
       {{1, {2016, 366, 23, 59, 60, 500000}}, {2, {2017, 1, 0, 0, 0, 0}}}},
      {"leap_second_in_the_middle_of_2015",
       {2015, 181, 23, 59, 59, 500000},
       10,
       30,
       {{15, {2015, 181, 23, 59, 59, 500000}}, {15, {2015, 182, 0, 0, 0, 0}}}},
      {"a_whole_day_of_86401_seconds",
       {2016, 366, 0, 0, 0, 0},
       1,
       86402,
       {{86401, {2016, 366, 0, 0, 0, 0}}, {1, {2017, 1, 0, 0, 0, 0}}}},
      {"three_days_and_two_midnights",
       {2014, 7, 12, 0, 0, 0},
       1,
       3 * 86400,
       {{43200, {2014, 7, 12, 0, 0, 0}},
        {86400, {2014, 8, 0, 0, 0, 0}},
        {86400, {2014, 9, 0, 0, 0, 0}},
        {43200, {2014, 10, 0, 0, 0, 0}}}},
  };
  for (const DayCase& c : cases) {
    SCOPED_TRACE(c.name);
    const INT_TIME start = to_int(c.start);
    const std::vector<v0seed::ChannelPart> parts = v0seed::day_parts(start, c.rate, c.n);
    // Stops the case on a wrong number of parts, since the loop uses the same index in both lists.
    ASSERT_EQ(parts.size(), c.parts.size());
    int first = 0;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      SCOPED_TRACE("part " + std::to_string(i));
      const v0seed::ChannelPart& p = parts[i];
      // The running total of earlier counts must equal each part's first index, so a gap or an
      // overlap between parts fails here.
      EXPECT_EQ(p.first, first);
      EXPECT_EQ(p.count, c.parts[i].count);
      EXPECT_EQ(text(p.start), text(to_int(c.parts[i].start)));
      // Year and day are checked apart from the start time, because a part that starts inside
      // 23:59:60 still belongs to the day that second ends: 2016 day 366, not 2017 day 1.
      EXPECT_EQ(p.year, c.parts[i].start.year);
      EXPECT_EQ(p.doy, c.parts[i].start.doy);
      // The part's first sample is where the channel's clock puts it.
      EXPECT_EQ(text(p.start), text(v0seed::sample_time(start, c.rate, 1, p.first)));
      first += p.count;
    }
    // Catches samples lost or added at the end, which the comparison of first indexes cannot see.
    EXPECT_EQ(first, c.n);
  }
}

}  // namespace
