// Record start times stepped by the record clock equal the time scale's own
// add_time and int_to_ext, in years with and without leap seconds of the
// table, across New Year and through inserted and removed seconds.
#include "record_clock.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "leap_file_fixture.h"
#include "v0seed/timescale.h"

namespace {

constexpr int kDay = 86400;

// An inserted second at the end of 2016, a removed one at the end of June
// 2030 (a table may hold either kind).
const char kTable[] =
    "# VALID TO: 2100-01-01\n"
    "Leap 2016 Dec 31 23:59:60 + S\n"
    "Leap 2030 Jun 30 23:59:59 - S\n";

void expect_same_steps(INT_TIME t, int records, int seconds, int usecs) {
  v0seed::detail::RecordClock clock;
  INT_TIME plain = t;
  for (int r = 0; r < records; ++r) {
    SCOPED_TRACE(testing::Message() << "record " << r << " at " << plain.year << " second "
                                    << plain.second << " usec " << plain.usec);
    const EXT_TIME want = int_to_ext(plain);
    const EXT_TIME got = clock.header_time(t);
    EXPECT_EQ(got.year, want.year);
    EXPECT_EQ(got.doy, want.doy);
    EXPECT_EQ(got.hour, want.hour);
    EXPECT_EQ(got.minute, want.minute);
    EXPECT_EQ(got.second, want.second);
    EXPECT_EQ(got.usec, want.usec);
    plain = add_time(plain, seconds, usecs);
    t = clock.add(t, seconds, usecs);
    ASSERT_EQ(t.year, plain.year);
    ASSERT_EQ(t.second, plain.second);
    ASSERT_EQ(t.usec, plain.usec);
  }
}

}  // namespace

using RecordClockTest = LeapFileTest;

TEST_F(RecordClockTest, StepsLikeTheTimeScaleAcrossLeapSecondsAndNewYear) {
  ASSERT_EQ(load_text(kTable), 0);
  struct Case {
    INT_TIME start;
    int records, seconds, usecs;
  };
  const Case cases[] = {
      // Through the inserted second and on into 2017, in steps below a second.
      {INT_TIME{2016, 365 * kDay + 23 * 3600 + 59 * 60 + 50, 0}, 400, 0, 37500},
      // Steps of whole seconds and a microsecond carry (usecs of 1000000).
      {INT_TIME{2016, 365 * kDay + 23 * 3600 + 59 * 60 + 40, 999999}, 60, 1, 1000000},
      // Through the removed second of 2030.
      {INT_TIME{2030, 180 * kDay + 23 * 3600 + 59 * 60 + 40, 500000}, 80, 0, 431000},
      // Across New Year of a year without leap seconds, into a leap year.
      {INT_TIME{2019, 364 * kDay + 23 * 3600 + 59 * 60, 0}, 100, 1, 250000},
      // Long steps that cross several years at once.
      {INT_TIME{2014, 0, 0}, 12, 31 * kDay, 0},
      // Backwards steps out of the year.
      {INT_TIME{2017, 5, 0}, 20, 0, -700000},
  };
  for (const Case& c : cases) expect_same_steps(c.start, c.records, c.seconds, c.usecs);
}

TEST_F(RecordClockTest, RandomStepsAgreeWithTheTimeScale) {
  ASSERT_EQ(load_text(kTable), 0);
  std::mt19937 rng(20261217);
  std::uniform_int_distribution<int> year(2014, 2032);
  std::uniform_int_distribution<int> second(0, 366 * kDay);
  std::uniform_int_distribution<int> usec(0, 999999);
  std::uniform_int_distribution<int> step(0, 3000000);
  for (int i = 0; i < 300; ++i) {
    const INT_TIME start = normalize_time(INT_TIME{year(rng), second(rng), usec(rng)});
    const int s = step(rng);
    expect_same_steps(start, 50, s / 1000000, s % 1000000);
  }
}

TEST_F(RecordClockTest, AnEmptyTableIsPlainEverywhere) {
  load_empty_table();
  expect_same_steps(INT_TIME{2016, 365 * kDay + 86000, 0}, 300, 2, 1);
}
