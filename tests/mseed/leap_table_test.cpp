// Conversions on a time scale with leap seconds from small tables.
#include <gtest/gtest.h>

#include <string>

#include "leap_file_fixture.h"
#include "leap_table_reset.h"
#include "v0seed/timescale.h"

namespace {

// Runs calendar times, internal times (year, second of the year, microsecond) and epoch values
// through the conversions and compares exact results. The expected numbers depend on which leap
// seconds are in the global lstable, so a test first loads a small table or points LEAPSECONDS at
// one. An internal second counts the seconds inserted earlier in its year and leaves out the
// removed ones; expected values are therefore written as whole days plus or minus the corrections
// passed so far. ext builds the calendar inputs, and expect_round_trips checks lists of pairs in
// both directions.
constexpr int kDay = 86400;

// Month and day stay 0, so a conversion of the result has to work from doy alone.
EXT_TIME ext(int year, int doy, int hour, int minute, int second, int usec = 0) {
  return EXT_TIME{year, doy, 0, 0, hour, minute, second, usec};
}

const char kTable1972[] =
    "# two inserted seconds\n"
    "# VALID TO: 2100-01-01\n"
    "Leap 1972 Jun 30 23:59:60 + S\n"
    "Leap 1972 Dec 31 23:59:60 + S\n";

// The internal second starts at 0 with the year: day 182 of 1972 at 23:59:59 is 181 * 86400 +
// 86399 = 182 * kDay - 1. The separate month and day are what int_to_ext must work out, since
// calendar holds zeros there.
struct Conversion {
  EXT_TIME calendar;
  INT_TIME internal;
  int month, day;
};

// Each calendar time converts to its internal time and back to itself.
void expect_round_trips(const Conversion* cases, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    const Conversion& c = cases[i];
    SCOPED_TRACE(testing::Message()
                 << c.calendar.year << " day " << c.calendar.doy << " " << c.calendar.hour << ":"
                 << c.calendar.minute << ":" << c.calendar.second);
    const INT_TIME t = ext_to_int(c.calendar);
    EXPECT_EQ(t.year, c.internal.year);
    EXPECT_EQ(t.second, c.internal.second);
    EXPECT_EQ(t.usec, c.internal.usec);
    // Starts from the expected internal time and not from t, so the two directions are checked
    // independently.
    const EXT_TIME back = int_to_ext(c.internal);
    EXPECT_EQ(back.year, c.calendar.year);
    EXPECT_EQ(back.doy, c.calendar.doy);
    EXPECT_EQ(back.month, c.month);
    EXPECT_EQ(back.day, c.day);
    EXPECT_EQ(back.hour, c.calendar.hour);
    EXPECT_EQ(back.minute, c.calendar.minute);
    EXPECT_EQ(back.second, c.calendar.second);
    EXPECT_EQ(back.usec, c.calendar.usec);
  }
}

}  // namespace

using LeapTableTest = LeapFileTest;

TEST_F(LeapTableTest, TwoInsertedSecondsIn1972) {
  ASSERT_EQ(load_text(kTable1972), 0);
  EXPECT_EQ(messages_, "");
  // Fatal on a mismatch, because the next lines index both entries.
  ASSERT_EQ(lstable.nleapseconds, 2);
  EXPECT_EQ(lstable.entries[0].inttime.second, 182 * kDay);
  // December 31 at 23:59:60 is 365 * 86400 + 86400, plus 1 for the June second already passed.
  EXPECT_EQ(lstable.entries[1].inttime.second, 366 * kDay + 1);
  EXPECT_EQ(sec_per_year(1972), 366 * kDay + 2);
  EXPECT_EQ(sec_per_year(1973), 365 * kDay);
  // The nominal length leaves the inserted seconds out.
  EXPECT_EQ(nsec_per_year(1972), 366 * kDay);

  // After June 30 the internal second runs one ahead of the plain count, which is why 23:59:59 on
  // December 31 is 366 * kDay and not 366 * kDay - 1.
  const Conversion cases[] = {
      {ext(1972, 182, 23, 59, 59), {1972, 182 * kDay - 1, 0}, 6, 30},
      {ext(1972, 182, 23, 59, 60, 250000), {1972, 182 * kDay, 250000}, 6, 30},
      {ext(1972, 183, 0, 0, 0), {1972, 182 * kDay + 1, 0}, 7, 1},
      {ext(1972, 366, 23, 59, 59), {1972, 366 * kDay, 0}, 12, 31},
      {ext(1972, 366, 23, 59, 60), {1972, 366 * kDay + 1, 0}, 12, 31},
      {ext(1973, 1, 0, 0, 0), {1973, 0, 0}, 1, 1},
      {ext(1971, 365, 23, 59, 59), {1971, 365 * kDay - 1, 0}, 12, 31},
  };
  expect_round_trips(cases, sizeof cases / sizeof cases[0]);

  // 1972 has 366 * kDay + 2 seconds numbered from 0, so this is its last one and one more gives
  // second 0 of 1973. Two seconds back from there must step over the inserted second to 23:59:59.
  const INT_TIME next = add_time(INT_TIME{1972, 366 * kDay + 1, 0}, 1, 0);
  EXPECT_EQ(next.year, 1973);
  EXPECT_EQ(next.second, 0);
  const INT_TIME back = add_time(INT_TIME{1973, 0, 0}, -2, 0);
  EXPECT_EQ(back.year, 1972);
  EXPECT_EQ(back.second, 366 * kDay);

  // A second 60 survives normalisation only where the table inserts one.
  const EXT_TIME kept = normalize_ext(ext(1972, 182, 23, 59, 60));
  EXPECT_EQ(kept.doy, 182);
  EXPECT_EQ(kept.second, 60);
  const EXT_TIME carried = normalize_ext(ext(1972, 100, 23, 59, 60));
  EXPECT_EQ(carried.doy, 101);
  EXPECT_EQ(carried.second, 0);

  EXPECT_DOUBLE_EQ(tdiff(INT_TIME{1973, 0, 0}, INT_TIME{1972, 0, 0}), (366.0 * kDay + 2) * 1e6);
  // Negative because the first time is the earlier one. The span covers 1971, 1972 and 1973, with
  // both inserted seconds of 1972.
  EXPECT_DOUBLE_EQ(tdiff(INT_TIME{1971, 0, 0}, INT_TIME{1974, 0, 0}),
                   -((366.0 + 365 + 365) * kDay + 2) * 1e6);
  // An inserted second does not count itself: at the December entry only the June one is prior.
  // The next value lies past the last second of the year and counts both.
  EXPECT_EQ(prior_leaps_in_int_time(INT_TIME{1972, 366 * kDay + 1, 0}), 1);
  EXPECT_EQ(prior_leaps_in_int_time(INT_TIME{1972, 366 * kDay + 2, 0}), 2);
  // The lookup goes by the whole second, so 999 microseconds into it still find the entry.
  EXPECT_EQ(lp_leap_second(INT_TIME{1972, 182 * kDay, 999}), &lstable.entries[0]);
  EXPECT_EQ(lp_leap_second(INT_TIME{1972, 182 * kDay + 1, 0}), nullptr);
}

TEST_F(LeapTableTest, EpochsCountOrSkipTheLeapSeconds) {
  ASSERT_EQ(load_text(kTable1972), 0);
  // 1972-07-01 00:00:00 UTC is Unix time 78796800.
  const INT_TIME nominal = nepoch_to_int(78796800.0);
  // 78796800 / 86400 is 912 days: 730 for 1970 and 1971, and 182 in 1972. The nominal epoch skips
  // the June insertion, so the internal second is one higher than 182 * kDay.
  EXPECT_EQ(nominal.year, 1972);
  EXPECT_EQ(nominal.second, 182 * kDay + 1);
  const INT_TIME inserted = tepoch_to_int(78796800.0);  // the 78796800th true second: 23:59:60
  // With inserted seconds counted, 78796800 - 730 * 86400 = 182 * kDay is the inserted second
  // itself, and midnight comes one later.
  EXPECT_EQ(inserted.second, 182 * kDay);
  EXPECT_EQ(tepoch_to_int(78796801.0).second, 182 * kDay + 1);
  // Unix time has no number of its own for an inserted second, so it shares that of 23:59:59.
  EXPECT_EQ(unix_time_from_int_time(INT_TIME{1972, 182 * kDay, 0}), 78796799);
  EXPECT_EQ(unix_time_from_int_time(INT_TIME{1972, 182 * kDay + 1, 0}), 78796800);
  // 1973-01-01 00:00:00 counting both inserted seconds.
  const INT_TIME year_start = tepoch_to_int(94694400.0 + 2);
  EXPECT_EQ(year_start.year, 1973);
  EXPECT_EQ(year_start.second, 0);
  EXPECT_EQ(nepoch_to_int(94694400.0).year, 1973);
  EXPECT_EQ(nepoch_to_int(94694400.0).second, 0);
}

TEST_F(LeapTableTest, RemovedSecondSharesItsValueWithTheNextDay) {
  ASSERT_EQ(load_text("# VALID TO 2100-01-01\n"
                      "Leap 1990 Jun 30 23:59:59 - S\n"
                      "Leap 1990 Dec 31 23:59:59 - S\n"),
            0);
  EXPECT_EQ(sec_per_year(1990), 365 * kDay - 2);
  // The removed 23:59:59 still converts, to 180 * 86400 + 86399 = 181 * kDay - 1. Midnight of day
  // 182 would be 181 * kDay but loses 1 for the removal, so the two get the same value.
  const INT_TIME removed = ext_to_int(ext(1990, 181, 23, 59, 59));
  EXPECT_EQ(removed.second, 181 * kDay - 1);
  EXPECT_EQ(ext_to_int(ext(1990, 182, 0, 0, 0)).second, 181 * kDay - 1);
  // The way back must choose the time that exists, midnight. The removed second therefore cannot
  // go through expect_round_trips.
  const EXT_TIME shared = int_to_ext(removed);
  EXPECT_EQ(shared.doy, 182);
  EXPECT_EQ(shared.hour, 0);
  EXPECT_EQ(shared.second, 0);
  // The last second of 1990 is December 31 at 23:59:58: 364 * 86400 + 86398, less 1 for June, is
  // 365 * kDay - 3.
  const Conversion cases[] = {
      {ext(1990, 181, 23, 59, 58), {1990, 181 * kDay - 2, 0}, 6, 30},
      {ext(1990, 182, 0, 0, 1), {1990, 181 * kDay, 0}, 7, 1},
      {ext(1990, 365, 23, 59, 58), {1990, 365 * kDay - 3, 0}, 12, 31},
      {ext(1991, 1, 0, 0, 0), {1991, 0, 0}, 1, 1},
  };
  expect_round_trips(cases, sizeof cases / sizeof cases[0]);
  // The second removed in December gets 365 * kDay - 2, which equals the length of the year, and
  // so becomes second 0 of 1991.
  EXPECT_EQ(ext_to_int(ext(1990, 365, 23, 59, 59)).year, 1991);
  EXPECT_DOUBLE_EQ(tdiff(INT_TIME{1991, 0, 0}, INT_TIME{1990, 0, 0}), (365.0 * kDay - 2) * 1e6);
}

TEST_F(LeapTableTest, ConversionsLoadTheTableThemselves) {
  setenv("LEAPSECONDS", write_file("leapseconds", kTable1972).c_str(), 1);
  // The table must still be unloaded here, or the next line would not show that the conversion
  // loads it.
  EXPECT_EQ(lstable.initialized, 0);
  EXPECT_EQ(ext_to_int(ext(1972, 183, 0, 0, 0)).second, 182 * kDay + 1);
  EXPECT_EQ(lstable.initialized, 1);
  EXPECT_EQ(lstable.nleapseconds, 2);
  reset_leap_second_table();
  // After the reset sec_per_year has to load the table again; with no entries it would give 366 *
  // kDay.
  EXPECT_EQ(sec_per_year(1972), 366 * kDay + 2);
}

TEST_F(LeapTableTest, SystemTableHasTheLeapSecondOf2016) {
  const std::string path = "/usr/share/zoneinfo/leapseconds";
  // Status 1 is only a warning about the validity line, and the entries are used all the same.
  EXPECT_EQ(load_from(path), 1);
  EXPECT_EQ(messages_, "Warning:  Leap second file missing '# VALID TO' line: " + path + "\n");
  // A lower bound, so that a system file with further entries passes too.
  EXPECT_GE(lstable.nleapseconds, 27);
  EXPECT_EQ(sec_per_year(2016), 366 * kDay + 1);
  EXPECT_EQ(sec_per_year(2015), 365 * kDay + 1);
  EXPECT_EQ(sec_per_year(2017), 365 * kDay);
  const INT_TIME t = ext_to_int(ext(2016, 366, 23, 59, 60, 500000));
  EXPECT_EQ(t.year, 2016);
  EXPECT_EQ(t.second, 366 * kDay);
  const EXT_TIME e = int_to_ext(t);
  EXPECT_EQ(e.month, 12);
  EXPECT_EQ(e.day, 31);
  EXPECT_EQ(e.hour, 23);
  EXPECT_EQ(e.minute, 59);
  EXPECT_EQ(e.second, 60);
  EXPECT_EQ(e.usec, 500000);
  const EXT_TIME after = int_to_ext(add_time(t, 1, 0));
  EXPECT_EQ(after.year, 2017);
  EXPECT_EQ(after.doy, 1);
  EXPECT_EQ(after.second, 0);
  // 27 inserted seconds from 1972 to 2017, 10 of them in 1972..1979.
  EXPECT_DOUBLE_EQ(tdiff(INT_TIME{2017, 0, 0}, INT_TIME{1972, 0, 0}),
                   ((2017.0 - 1972) * 365 * kDay + 12.0 * kDay + 27) * 1e6);
}

TEST_F(LeapTableTest, UncheckedFieldsOfAnEntryCarryWithoutOverflow) {
  // An hour of 2e9 is 83333333 days and 8 hours: from 1972 day 182 that is
  // 570 Gregorian cycles (228000 years) and 58224 days after 1972-01-01,
  // i.e. day 151 of year 230131.
  ASSERT_EQ(load_text("# VALID TO 2100-01-01\nLeap 1972 Jun 30 2000000000:59:60 + S\n"), 0);
  ASSERT_EQ(lstable.nleapseconds, 1);
  EXPECT_EQ(lstable.entries[0].inttime.year, 230131);
  // Day 151 means 150 full days, the hours left over are 8, and 59:60 is added as it stands. The
  // hour field alone is 7.2e12 seconds, far beyond a 32-bit int.
  EXPECT_EQ(lstable.entries[0].inttime.second, 150 * kDay + 8 * 3600 + 59 * 60 + 60);
  const EXT_TIME e = int_to_ext(lstable.entries[0].inttime);
  EXPECT_EQ(e.hour, 2000000000);  // the entry's own fields, as written
  EXPECT_EQ(e.second, 60);
}

// The time of sample k and the order of two times count the inserted seconds:
// k samples after start, with k the number of samples, is the time after the
// last sample.
TEST_F(LeapTableTest, SampleTimesAndTheirOrderCountTheLeapSeconds) {
  ASSERT_EQ(load_text(kTable1972), 0);
  const INT_TIME june_59 = ext_to_int(ext(1972, 182, 23, 59, 59));
  const INT_TIME december_55 = ext_to_int(ext(1972, 366, 23, 59, 55));
  // A negative rate is a period in seconds and a negative multiplier divides: 20 with -2 is 10
  // samples a second, so 25 samples take 2.5 seconds. With -10, one sample takes 10 seconds. From
  // 23:59:55, internal 366 * kDay - 4, that gives 366 * kDay + 6, and less the 366 * kDay + 2
  // seconds of 1972 it is second 4 of 1973.
  const struct {
    const char* name;
    INT_TIME start;
    int rate, rate_mult, k;
    INT_TIME expected;
  } cases[] = {
      {"sample_0_is_the_start", june_59, 2, 1, 0, {1972, 182 * kDay - 1, 0}},
      {"into_the_inserted_second", june_59, 2, 1, 2, {1972, 182 * kDay, 0}},
      {"after_four_samples_across_it", june_59, 2, 1, 4, {1972, 182 * kDay + 1, 0}},
      {"a_period_across_the_second_and_new_year", december_55, -10, 1, 1, {1973, 4, 0}},
      {"a_multiplier_that_divides", {1972, 0, 0}, 20, -2, 25, {1972, 2, 500000}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const INT_TIME t = v0seed::sample_time(c.start, c.rate, c.rate_mult, c.k);
    EXPECT_EQ(t.year, c.expected.year);
    EXPECT_EQ(t.second, c.expected.second);
    EXPECT_EQ(t.usec, c.expected.usec);
  }

  // Strictly ascending by year, second and microsecond, so the positions alone give the expected
  // answers.
  const INT_TIME order[] = {
      {1971, 365 * kDay - 1, 999999}, {1972, 0, 0}, {1972, 0, 1}, {1972, 182 * kDay, 0},
      {1972, 366 * kDay + 1, 999999}, {1973, 0, 0}};
  const std::size_t n = sizeof order / sizeof order[0];
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = 0; j < n; ++j) {
      SCOPED_TRACE(testing::Message() << i << " before " << j);
      // Also compares each time with itself, where the answer must be false.
      EXPECT_EQ(v0seed::earlier(order[i], order[j]), i < j);
    }
  }
}
