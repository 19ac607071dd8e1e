// Calendar, normalisation and rate arithmetic on a time scale without leap
// seconds (an empty table).
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "leap_file_fixture.h"
#include "v0seed/timescale.h"

namespace {

EXT_TIME ext(int year, int doy, int hour, int minute, int second, int usec = 0) {
  EXT_TIME e{};
  e.year = year;
  e.doy = doy;
  e.month = -99;  // never read: doy is the date
  e.day = -99;
  e.hour = hour;
  e.minute = minute;
  e.second = second;
  e.usec = usec;
  return e;
}

// A mismatch is reported at a line in this helper, not at the caller's, so loops over cases need a
// SCOPED_TRACE to tell which case failed.
void expect_ext(const EXT_TIME& e, int year, int doy, int month, int day, int hour, int minute,
                int second, int usec) {
  EXPECT_EQ(e.year, year);
  EXPECT_EQ(e.doy, doy);
  EXPECT_EQ(e.month, month);
  EXPECT_EQ(e.day, day);
  EXPECT_EQ(e.hour, hour);
  EXPECT_EQ(e.minute, minute);
  EXPECT_EQ(e.second, second);
  EXPECT_EQ(e.usec, usec);
}

// An INT_TIME counts seconds from the start of its year, so midnight of day n is second (n - 1) *
// 86400 when no leap second comes before it.
void expect_int(const INT_TIME& t, int year, int second, int usec) {
  EXPECT_EQ(t.year, year);
  EXPECT_EQ(t.second, second);
  EXPECT_EQ(t.usec, usec);
}

constexpr int kDay = 86400;

}  // namespace

// The tables are indexed differently: DPM by month number with an unused 0 in front, MON and DOY
// from 0 for January. DOY holds the days before each month of a common year, so summing DPM must
// reproduce it up to 365 at index 12. MON ends with a null pointer.
TEST(CalendarTables, MonthNamesDaysBeforeAndDaysPerMonth) {
  const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  int before = 0;
  for (int m = 1; m <= 12; ++m) {
    EXPECT_STREQ(MON[m - 1], names[m - 1]);
    EXPECT_EQ(DOY[m - 1], before);
    before += DPM[m];
  }
  EXPECT_EQ(MON[12], nullptr);
  EXPECT_EQ(DOY[12], 365);
  EXPECT_EQ(DPM[0], 0);
}

// Day 60 is 29 February in 2012 but 1 March in 2014. The century rule shows in 2000, a leap year
// with 1 March on day 61, against 1900, where it falls on day 60.
TEST(DayOfYear, ToMonthAndDay) {
  struct Case {
    int doy, year, month, day;
  } cases[] = {
      {60, 2012, 2, 29}, {60, 2014, 3, 1},  {1, 2014, 1, 1},     {31, 2014, 1, 31},
      {32, 2014, 2, 1},  {59, 2014, 2, 28}, {365, 2014, 12, 31}, {366, 2012, 12, 31},
      {61, 2000, 3, 1},  {60, 1900, 3, 1},  {182, 1972, 6, 30},  {183, 1972, 7, 1},
  };
  for (const Case& c : cases) {
    int month = 0, day = 0;
    dy_to_mdy(c.doy, c.year, &month, &day);
    EXPECT_EQ(month, c.month) << c.year << " day " << c.doy;
    EXPECT_EQ(day, c.day) << c.year << " day " << c.doy;
  }
}

// Values outside the range of int stop at its limits and NaN gives 0, where a plain cast would be
// undefined. 999999.5 microseconds become 1000000, a whole second the caller has to carry.
TEST(Roundoff, HalvesAwayFromZero) {
  struct Case {
    double x;
    int expected;
  } cases[] = {{2.5, 3},        {-2.5, -3},       {0.49, 0},  {-0.49, 0},
               {0.0, 0},        {1.4999, 1},      {-1.5, -2}, {999999.5, 1000000},
               {1e12, INT_MAX}, {-1e12, INT_MIN}, {NAN, 0},   {INFINITY, INT_MAX}};
  for (const Case& c : cases) EXPECT_EQ(roundoff(c.x), c.expected) << c.x;
}

// A positive factor is samples per second, a negative one seconds per sample; a positive
// multiplier multiplies, a negative one divides, and 0 counts as 1. So -4 with -5 is 1/4/5 = 0.05,
// and a factor of 0 means no rate.
TEST(SampleRate, SeedFactorAndMultiplierSigns) {
  struct Case {
    int rate, mult;
    double sps;
  } cases[] = {
      {100, 1, 100.0}, {200, 0, 200.0}, {0, 5, 0.0},   {0, 0, 0.0},    {25, 4, 100.0},
      {100, -4, 25.0}, {-10, 1, 0.1},   {-10, 0, 0.1}, {-4, -5, 0.05}, {-10, 3, 0.3},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(sps_rate(c.rate, c.mult), c.sps) << c.rate << " x " << c.mult;
  }
}

TEST(SampleRate, DurationOfSamples) {
  struct Case {
    int n, rate, mult, seconds, usecs;
  } cases[] = {
      {100, 3, 1, 33, 333333},  // a third of a second rounded down
      {200, 3, 1, 66, 666667},  // two thirds rounded up
      {1000, 200, 1, 5, 0},
      {3, -10, 1, 30, 0},  // one sample every 10 s
      {7, 0, 1, 0, 0},     // no rate: no duration
      {1, 3, 1, 0, 333333},
      {2, 3, 1, 0, 666667},
      {INT_MAX, -10000, 1, INT_MAX, 0},  // saturates instead of overflowing
  };
  for (const Case& c : cases) {
    // Starting at -1 makes an output that is not written fail, even in the cases where 0 is
    // expected.
    int seconds = -1, usecs = -1;
    time_interval2(c.n, c.rate, c.mult, &seconds, &usecs);
    EXPECT_EQ(seconds, c.seconds) << c.n << " samples at " << c.rate;
    EXPECT_EQ(usecs, c.usecs) << c.n << " samples at " << c.rate;
  }
}

class CalendarTest : public LeapFileTest {
 protected:
  // The base set-up has to run first, then the empty table is loaded. With it every day has
  // exactly 86400 seconds, on which the expected values of all the tests using this fixture rest.
  void SetUp() override {
    LeapFileTest::SetUp();
    load_empty_table();
  }
};

TEST_F(CalendarTest, YearLengthsWithoutLeapSeconds) {
  EXPECT_EQ(sec_per_year(2014), 365 * kDay);
  EXPECT_EQ(sec_per_year(2012), 366 * kDay);
  EXPECT_EQ(sec_per_year(1900), 365 * kDay);
  EXPECT_EQ(sec_per_year(2000), 366 * kDay);
  EXPECT_EQ(nsec_per_year(2016), 366 * kDay);
}

// The day of the year counts from 1 while the seconds count from 0, so day 7 begins after 6 *
// kDay.
TEST_F(CalendarTest, CalendarToInternalIn2014) {
  expect_int(ext_to_int(ext(2014, 7, 4, 5, 6, 789)), 2014, 6 * kDay + 4 * 3600 + 5 * 60 + 6, 789);
  // Second 60 outside a leap second is the first second of the next minute.
  const INT_TIME t = ext_to_int(ext(2014, 7, 23, 59, 60));
  expect_int(t, 2014, 7 * kDay, 0);
  expect_ext(int_to_ext(t), 2014, 8, 1, 8, 0, 0, 0, 0);
}

// Fields out of range in either direction carry into the next larger one. 3661 s with 2500000 us
// is 01:01:01 plus 2.5 s, hence 01:01:03.5; day 0 is the last day of the year before. Month and
// day go in as -99, so the expected ones can come only from the day of the year.
TEST_F(CalendarTest, NormalizeCarriesEveryField) {
  struct Case {
    EXT_TIME in;
    int year, doy, month, day, hour, minute, second, usec;
  } cases[] = {
      {ext(2014, 1, 0, 61, 0), 2014, 1, 1, 1, 1, 1, 0, 0},
      {ext(2014, 1, -1, 0, 0), 2013, 365, 12, 31, 23, 0, 0, 0},
      {ext(2014, 1, 0, -1, 0), 2013, 365, 12, 31, 23, 59, 0, 0},
      {ext(2014, 366, 0, 0, 0), 2015, 1, 1, 1, 0, 0, 0, 0},
      {ext(2012, 366, 0, 0, 0), 2012, 366, 12, 31, 0, 0, 0, 0},
      {ext(2013, 0, 0, 0, 0), 2012, 366, 12, 31, 0, 0, 0, 0},
      {ext(2014, 1, 0, 0, -1), 2013, 365, 12, 31, 23, 59, 59, 0},
      {ext(2014, 1, 0, 0, 0, -1), 2013, 365, 12, 31, 23, 59, 59, 999999},
      {ext(2014, 1, 0, 0, 3661, 2500000), 2014, 1, 1, 1, 1, 1, 3, 500000},
      {ext(2014, 1, 48, 0, 0), 2014, 3, 1, 3, 0, 0, 0, 0},
      {ext(2000, 1 + 146097, 0, 0, 0), 2400, 1, 1, 1, 0, 0, 0, 0},  // 400 years of days
      {ext(2000, 1 - 146097, 0, 0, 0), 1600, 1, 1, 1, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in.year << " " << c.in.doy << " " << c.in.hour << ":"
                                    << c.in.minute << ":" << c.in.second << "." << c.in.usec);
    expect_ext(normalize_ext(c.in), c.year, c.doy, c.month, c.day, c.hour, c.minute, c.second,
               c.usec);
  }
}

// Each year crossed must count with its own length. From 2011, 3 * 365 + 1 days pass 2011, 2012
// (366 days) and 2013 and end at the start of 2014. A microsecond before 2013 borrows from a
// second, which in turn borrows from the 366-day year 2012.
TEST_F(CalendarTest, NormalizeInternalTimeAcrossYears) {
  expect_int(normalize_time(INT_TIME{2014, 365 * kDay, 0}), 2015, 0, 0);
  expect_int(normalize_time(INT_TIME{2014, -1, 0}), 2013, 365 * kDay - 1, 0);
  expect_int(normalize_time(INT_TIME{2013, 0, -1}), 2012, 366 * kDay - 1, 999999);
  expect_int(normalize_time(INT_TIME{2014, 0, 2000001}), 2014, 2, 1);
  expect_int(normalize_time(INT_TIME{2011, 3 * 365 * kDay + kDay, 5}), 2014, 0, 5);
  expect_int(add_time(INT_TIME{2014, 365 * kDay - 1, 999999}, 0, 1), 2015, 0, 0);
  expect_int(add_time(INT_TIME{2015, 0, 0}, -1, 0), 2014, 365 * kDay - 1, 0);
  expect_int(add_time(INT_TIME{2014, 10, 500000}, 3, 1000000), 2014, 14, 500000);
}

// The result is the first time minus the second, in microseconds. In the third case 2011 and 2012
// give 365 + 366 days, less 2 s because second 5 is set against second 7, less the 250 us.
TEST_F(CalendarTest, DifferenceAcrossYears) {
  struct Case {
    INT_TIME a, b;
    double usec;
  } cases[] = {
      {{2015, 0, 0}, {2014, 0, 0}, 365.0 * kDay * 1e6},
      {{2014, 0, 0}, {2015, 0, 0}, -365.0 * kDay * 1e6},
      {{2013, 5, 0}, {2011, 7, 250}, ((365.0 + 366.0) * kDay - 2) * 1e6 - 250},
      {{2014, 100, 10}, {2014, 100, 10}, 0.0},
      {{2014, 100, 10}, {2014, 99, 20}, 999990.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(tdiff(c.a, c.b), c.usec) << c.a.year << "/" << c.b.year;
  }
}

TEST_F(CalendarTest, UnixTimeIsUtcWithoutTheLocalZone) {
  // A zone hours away from UTC makes a conversion that goes through local time miss by those
  // hours.
  setenv("TZ", "America/Los_Angeles", 1);
  tzset();
  EXPECT_EQ(unix_time_from_ext_time(ext(1970, 1, 0, 0, 0)), 0);
  EXPECT_EQ(unix_time_from_ext_time(ext(2021, 179, 12, 0, 0)), 1624881600);  // 2021-06-28
  // One second before the epoch is -1, here a proper result and not an error mark.
  EXPECT_EQ(unix_time_from_ext_time(ext(1969, 365, 23, 59, 59)), -1);
  EXPECT_EQ(unix_time_from_int_time(INT_TIME{2000, 59 * kDay, 0}), 951782400);  // 2000-02-29
  // The zone belongs to the whole process, so it is taken out again before another test runs in
  // it.
  unsetenv("TZ");
  tzset();
}

// Times before 1970 round down to the second so that usec stays positive: -1.5 is second -2 plus
// 500000 us. 0.9999996 rounds to 1000000 us and must carry to second 1 rather than leave usec out
// of range.
TEST_F(CalendarTest, EpochsWithoutLeapSeconds) {
  expect_int(tepoch_to_int(0.0), 1970, 0, 0);
  expect_int(tepoch_to_int(1624881600.25), 2021, 178 * kDay + 12 * 3600, 250000);
  expect_int(nepoch_to_int(1624881600.25), 2021, 178 * kDay + 12 * 3600, 250000);
  expect_int(tepoch_to_int(-1.5), 1969, 365 * kDay - 2, 500000);
  expect_int(tepoch_to_int(0.9999996), 1970, 1, 0);
}

// Years beyond int stop at the last or first moment that can be held. INT_MAX, 2147483647, is not
// divisible by 4, so its last second is 365 * kDay - 1.
TEST_F(CalendarTest, ExtremeFieldsSaturateInsteadOfOverflowing) {
  expect_int(ext_to_int(ext(INT_MAX, 400, 0, 0, 0)), INT_MAX, 365 * kDay - 1, 999999);
  expect_int(ext_to_int(ext(INT_MIN, -5, 0, 0, 0)), INT_MIN, 0, 0);
  expect_int(add_time(INT_TIME{INT_MAX, INT_MAX, 999999}, INT_MAX, INT_MAX), INT_MAX,
             365 * kDay - 1, 999999);
  // With every field at its limit the test asks only for a later year and a second within that
  // year, not for one exact time.
  const INT_TIME far = ext_to_int(ext(2014, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX));
  EXPECT_GT(far.year, 2014);
  EXPECT_GE(far.second, 0);
  EXPECT_LT(far.second, sec_per_year(far.year));
  EXPECT_EQ(tepoch_to_int(NAN).year, 1970);
  EXPECT_GT(tepoch_to_int(INFINITY).year, 1900000000);
}
