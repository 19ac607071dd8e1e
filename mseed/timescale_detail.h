// Calendar arithmetic and table queries shared by the time-scale sources.
// Private to the library: the public interface is v0seed/timescale.h.
#ifndef V0SEED_TIMESCALE_DETAIL_H
#define V0SEED_TIMESCALE_DETAIL_H

#include <cstdint>

#include "v0seed/timescale.h"

namespace v0seed_timescale {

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

// Sum of leap_value over the loaded entries whose inttime.year lies in
// [from, to). Does not load the table.
int64_t table_leaps_in_years(int64_t from, int64_t to);

// Seconds of the internal scale from 1 January of `from` to 1 January of
// `to` (leap seconds of the table included); negative when to < from.
int64_t seconds_between_years(int64_t from, int64_t to);

// Loads the leap-second table if nobody has yet.
void ensure_leap_second_table();

// normalize_time on wide fields: carries usec into second and second into
// year. A year that would leave the int range stops at its end: the time
// saturates at the first instant of year INT_MIN or the last microsecond of
// year INT_MAX.
INT_TIME normalize_wide(int64_t year, int64_t second, int64_t usec);

}  // namespace v0seed_timescale

#endif  // V0SEED_TIMESCALE_DETAIL_H
