// Epoch seconds to the internal time scale and back, on a given leap-second
// table: true epochs (counting leap seconds), nominal epochs (not counting
// them) and Unix time.
#include <cmath>
#include <cstdint>

#include "timescale_detail.h"
#include "v0seed/timescale.h"

namespace v0seed {
namespace detail {
namespace {

// Epochs beyond about 1.9e9 years from 1970 would carry the year out of the
// int range: they are clamped, and a NaN counts as 0.
constexpr double kEpochLimit = 6.0e16;

double clamp_epoch(double x) {
  if (std::isnan(x)) return 0.0;
  if (x > kEpochLimit) return kEpochLimit;
  if (x < -kEpochLimit) return -kEpochLimit;
  return x;
}

// Splits epoch seconds into a year and the seconds into it (with a fraction),
// stepping year by year with `per_year` seconds. The steps start one year
// before the nominal year of x, so only a few are taken; the subtraction of
// whole seconds is exact, so the result is that of stepping from 1970.
template <typename PerYear, typename Between>
INT_TIME split_epoch(double x, PerYear per_year, Between between) {
  x = clamp_epoch(x);
  const int64_t days = static_cast<int64_t>(std::floor(x / 86400.0));
  int64_t year = 1970 + floor_div(days * 400, kDaysPer400Years);
  while (days_between_years(1970, year) > days) --year;
  while (days_between_years(1970, year + 1) <= days) ++year;
  --year;
  x -= static_cast<double>(between(year));
  while (x < 0) x += per_year(static_cast<int>(--year));
  while (x >= per_year(static_cast<int>(year))) x -= per_year(static_cast<int>(year++));
  const int second = static_cast<int>(x);
  return INT_TIME{static_cast<int>(year), second, roundoff((x - second) * 1e6)};
}

}  // namespace

INT_TIME tepoch_to_int(const LEAPSECOND_TABLE& table, double epoch) {
  const INT_TIME t = split_epoch(
      epoch, [&table](int year) { return sec_per_year(table, year); },
      [&table](int64_t year) { return seconds_between_years(table, 1970, year); });
  return normalize_wide(table, t.year, t.second, t.usec);
}

INT_TIME nepoch_to_int(const LEAPSECOND_TABLE& table, double epoch) {
  INT_TIME t = split_epoch(epoch, nsec_per_year, [](int64_t year) {
    return days_between_years(1970, year) * kSecondsPerDay;
  });
  t = normalize_wide(table, t.year, t.second, t.usec);
  int64_t leaps = prior_leaps_in_int_time(table, t);
  if (const LEAPSECOND_ENTRY* lp = lp_leap_second(table, t)) leaps += lp->leap_value;
  return normalize_wide(table, t.year, t.second + leaps, t.usec);
}

int64_t unix_time_from_int_time(const LEAPSECOND_TABLE& table, INT_TIME t) {
  return unix_time_from_ext_time(int_to_ext(table, t));
}

}  // namespace detail
}  // namespace v0seed

int64_t unix_time_from_ext_time(EXT_TIME t) {
  // The UTC calendar counted without leap seconds, from year and day of year,
  // independent of the local time zone; second 60 counts as 59.
  const int64_t days = v0seed::detail::days_between_years(1970, t.year) + t.doy - 1;
  const int64_t second = t.second > 59 ? 59 : t.second;
  return days * v0seed::detail::kSecondsPerDay + int64_t{t.hour} * 3600 + int64_t{t.minute} * 60 +
         second;
}
