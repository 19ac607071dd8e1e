// The time scale's conversions on a given leap-second table, and the calendar
// arithmetic under them. Private to the library: the public interface is
// v0seed/timescale.h, whose functions load the process-wide table once and
// then convert on it with these.
//
// The layers, each calling only the ones below it:
//   timescale.cpp    the public functions: load the table once, then convert
//   leapseconds.cpp  the process-wide table and its loader (which converts
//                    each entry line on the entries loaded so far)
//   calendar.cpp, epoch_time.cpp, parse_date.cpp
//                    conversions on the table they are given; never load
#ifndef V0SEED_TIMESCALE_DETAIL_H
#define V0SEED_TIMESCALE_DETAIL_H

#include <cstdint>

#include "v0seed/timescale.h"

namespace v0seed {
namespace detail {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kUsecPerSecond = 1000000;
// Days of a 400-year Gregorian cycle: the leap-year pattern repeats after it.
constexpr int64_t kDaysPer400Years = 146097;

// Division and remainder rounding towards minus infinity (b > 0).
inline int64_t floor_div(int64_t a, int64_t b) {
  return a / b - ((a % b != 0) && (a < 0));
}
inline int64_t floor_mod(int64_t a, int64_t b) {
  return a - floor_div(a, b) * b;
}

inline bool is_leap_year(int64_t year) {
  return (year % 400 == 0) || (year % 4 == 0 && year % 100 != 0);
}
inline int days_in_year(int64_t year) {
  return is_leap_year(year) ? 366 : 365;
}

// Days from 1 January of `from` to 1 January of `to`; negative when to < from.
int64_t days_between_years(int64_t from, int64_t to);

// Sum of leap_value over the table's entries whose inttime.year lies in
// [from, to).
int64_t table_leaps_in_years(const LEAPSECOND_TABLE& table, int64_t from, int64_t to);

// Seconds of the internal scale from 1 January of `from` to 1 January of
// `to` (leap seconds of the table included); negative when to < from.
int64_t seconds_between_years(const LEAPSECOND_TABLE& table, int64_t from, int64_t to);

// normalize_time on wide fields: carries usec into second and second into
// year. A year that would leave the int range stops at its end: the time
// saturates at the first instant of year INT_MIN or the last microsecond of
// year INT_MAX.
INT_TIME normalize_wide(const LEAPSECOND_TABLE& table, int64_t year, int64_t second, int64_t usec);

// The public conversions of v0seed/timescale.h, on the given table as it
// stands (none of them loads anything).
int sec_per_year(const LEAPSECOND_TABLE& table, int year);
int prior_leaps_in_int_time(const LEAPSECOND_TABLE& table, INT_TIME t);
const LEAPSECOND_ENTRY* lp_leap_second(const LEAPSECOND_TABLE& table, INT_TIME t);
EXT_TIME normalize_ext(const LEAPSECOND_TABLE& table, EXT_TIME t);
INT_TIME ext_to_int(const LEAPSECOND_TABLE& table, EXT_TIME t);
EXT_TIME int_to_ext(const LEAPSECOND_TABLE& table, INT_TIME t);
INT_TIME add_time(const LEAPSECOND_TABLE& table, INT_TIME t, int seconds, int usecs);
double tdiff(const LEAPSECOND_TABLE& table, INT_TIME a, INT_TIME b);
INT_TIME tepoch_to_int(const LEAPSECOND_TABLE& table, double epoch);
INT_TIME nepoch_to_int(const LEAPSECOND_TABLE& table, double epoch);
int64_t unix_time_from_int_time(const LEAPSECOND_TABLE& table, INT_TIME t);
// A date text to internal time; false when the text is no date.
bool parse_date(const LEAPSECOND_TABLE& table, const char* str, INT_TIME* out);

}  // namespace detail
}  // namespace v0seed

#endif  // V0SEED_TIMESCALE_DETAIL_H
