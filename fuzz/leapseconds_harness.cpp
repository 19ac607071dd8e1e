// The leap-second target: the bytes as a leap-second file loaded into a fresh
// table, conversions with the table, and the bytes as a date text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "leap_table_reset.h"
#include "scratch_dir.h"
#include "v0seed/timescale.h"

namespace {

using v0seed_fuzz::fuzz_check;

// Writes the input to a scratch file, points LEAPSECONDS at it and loads it with init_wavepack
// into the emptied lstable. It then runs time conversions around fixed instants and around the
// table's own entries, feeding the results into sink and checking that add_time stays normalised.
// The same bytes go through parse_date as text last. Since lstable is shared by the whole process,
// it is reset before the load and again at the end.
constexpr const char* kTableName = "leapseconds.input";

// Keeps the values computed alive; unsigned, so the sums simply wrap.
volatile std::uint64_t sink;

void use(std::int64_t v) {
  sink = sink + static_cast<std::uint64_t>(v);
}
// NaN (the one value that differs from itself) and values of 9e18 or more in size count as 0,
// because converting a double outside the 64-bit range is undefined.
void use(double v) {
  use(static_cast<std::int64_t>(v == v && v > -9e18 && v < 9e18 ? v : 0));
}
void use(const INT_TIME& t) {
  use(std::int64_t{t.year});
  use(std::int64_t{t.second});
  use(std::int64_t{t.usec});
}
void use(const EXT_TIME& t) {
  for (int v : {t.year, t.doy, t.month, t.day, t.hour, t.minute, t.second, t.usec}) {
    use(std::int64_t{v});
  }
}

bool normalised(const INT_TIME& t) {
  return t.usec >= 0 && t.usec < 1000000 && t.second >= 0;
}

// Conversions around one calendar instant.
void exercise(EXT_TIME t) {
  const INT_TIME i = ext_to_int(t);
  use(i);
  const EXT_TIME back = int_to_ext(normalize_time(i));
  use(back);
  use(ext_to_int(back));
  use(normalize_ext(t));
  const INT_TIME later = add_time(i, 1, 0);
  fuzz_check(normalised(later), "add_time gave a time out of range");
  use(int_to_ext(later));
  // Both parts are negative, so usec must borrow from second: 00:00:00 on 1 January 1970 less 2.5
  // s has to come out in 1969 with usec 500000, not -500000.
  const INT_TIME earlier = add_time(i, -2, -500000);
  fuzz_check(normalised(earlier), "add_time gave a time out of range");
  use(int_to_ext(earlier));
  use(tdiff(later, earlier));
  use(std::int64_t{sec_per_year(t.year)});
  use(std::int64_t{nsec_per_year(t.year)});
  use(std::int64_t{prior_leaps_in_int_time(i)});
  use(std::int64_t{lp_leap_second(i) != nullptr ? 1 : 0});
  use(unix_time_from_int_time(i));
  use(unix_time_from_ext_time(back));
  int month = 0;
  int day = 0;
  dy_to_mdy(t.doy, t.year, &month, &day);
  use(std::int64_t{month});
  use(std::int64_t{day});
  int seconds = 0;
  int usecs = 0;
  // Day, hour and minute serve here as sample count, rate and multiplier, so a time at midnight
  // tries a rate of 0.
  time_interval2(t.doy, t.hour, t.minute, &seconds, &usecs);
  use(add_time(i, seconds, usecs));
}

void exercise_table() {
  static const EXT_TIME fixed[] = {
      {1970, 1, 1, 1, 0, 0, 0, 0},
      {1972, 182, 6, 30, 23, 59, 59, 999999},
      {2016, 366, 12, 31, 23, 59, 60, 500000},
      {2021, 179, 6, 28, 12, 0, 0, 0},
      {1900, 60, 3, 1, 0, 0, 0, 0},
      {2147483647, 365, 12, 31, 23, 59, 59, 999999},
  };
  for (const EXT_TIME& t : fixed) exercise(t);
  // Each entry's own instant and the seconds around it.
  for (int k = 0; k < lstable.nleapseconds && k < MAX_LEAPSECONDS; ++k) {
    const LEAPSECOND_ENTRY& e = lstable.entries[k];
    exercise(e.exttime);
    EXT_TIME before = e.exttime;
    before.second = 58;
    exercise(before);
    use(int_to_ext(normalize_time(e.inttime)));
    use(add_time(e.inttime, 1, 0));
  }
  // strlen runs to the terminator, so a text that lacks one shows up under a sanitizer.
  if (lstable.valid_to != nullptr) use(static_cast<std::int64_t>(std::strlen(lstable.valid_to)));
}

void exercise_date_text(const std::uint8_t* data, std::size_t size) {
  // The input has no terminating zero, which the copy supplies; a zero byte inside the input ends
  // the date text early.
  std::string text(reinterpret_cast<const char*>(data), size);
  const INT_TIME* t = parse_date(text.c_str());
  if (t == nullptr) return;
  const INT_TIME copy = *t;
  use(copy);
  use(int_to_ext(normalize_time(copy)));
  use(unix_time_from_int_time(normalize_time(copy)));
  use(tdiff(copy, INT_TIME{1970, 0, 0}));
}

}  // namespace

void fuzz_leapseconds_one(const std::uint8_t* data, std::size_t size) {
  // The first call loads the default table and points LEAPSECONDS at it, so it has to come before
  // the reset and the setenv below, which replace both.
  v0seed_fuzz::scratch_dir();
  const std::string path = v0seed_fuzz::write_scratch_file(kTableName, data, size);
  reset_leap_second_table();
  setenv("LEAPSECONDS", path.c_str(), 1);
  // A refused file is an ordinary outcome: the table is exercised after each of these statuses,
  // whatever the load left in it.
  const int status = init_wavepack(1);
  fuzz_check(status == 1 || status == 0 || status == -1 || status == -4,
             "init_wavepack returned an unknown status");
  fuzz_check(lstable.nleapseconds >= 0 && lstable.nleapseconds <= MAX_LEAPSECONDS,
             "the table holds an impossible number of entries");
  exercise_table();
  exercise_date_text(data, size);
  // Later inputs (of either target) start from the default table again.
  reset_leap_second_table();
  v0seed_fuzz::clean_scratch_dir();
}
