// The calendar and the internal time scale on a given leap-second table:
// conversions between calendar time (EXT_TIME) and internal time (INT_TIME),
// normalisation, time arithmetic and sample-rate arithmetic. Nothing here
// loads the table; the public functions in timescale.cpp do that first.
#include <climits>
#include <cmath>
#include <cstdint>

#include "timescale_detail.h"
#include "v0seed/timescale.h"

const char* const MON[13] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",  "Jul",
                             "Aug", "Sep", "Oct", "Nov", "Dec", nullptr};
const int DOY[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
const int DPM[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

int roundoff(double x) {
  if (std::isnan(x)) return 0;
  const double whole = std::floor(std::fabs(x) + 0.5);
  if (x > 0) return whole >= static_cast<double>(INT_MAX) ? INT_MAX : static_cast<int>(whole);
  return whole >= 2147483648.0 ? INT_MIN : -static_cast<int>(whole);
}

int nsec_per_year(int year) {
  return v0seed::detail::days_in_year(year) * static_cast<int>(v0seed::detail::kSecondsPerDay);
}

void dy_to_mdy(int doy, int year, int* month, int* day) {
  const int leap = v0seed::detail::is_leap_year(year) ? 1 : 0;
  // Days before month m (1-based) of this year; after February a leap year has one more.
  auto before = [leap](int m) { return DOY[m - 1] + (m > 2 ? leap : 0); };
  int m = 1;
  while (m < 12 && doy > before(m + 1)) ++m;
  *month = m;
  *day = doy - before(m);
}

double sps_rate(int rate, int rate_mult) {
  if (rate != 0 && rate_mult == 0) rate_mult = 1;
  if (rate == 0 || rate_mult == 0) return 0.0;
  const double r = rate;
  const double m = rate_mult;
  if (rate > 0 && rate_mult > 0) return r * m;
  if (rate > 0) return -r / m;
  if (rate_mult > 0) return -m / r;
  return 1.0 / (r * m);
}

void time_interval2(int n, int rate, int rate_mult, int* seconds, int* usecs) {
  const double r = sps_rate(rate, rate_mult);
  if (r == 0.0) {
    *seconds = 0;
    *usecs = 0;
    return;
  }
  const double d = n / r;
  // A duration beyond the int range of seconds saturates at its end.
  if (d >= 2147483648.0 || d <= -2147483649.0) {
    *seconds = d > 0 ? INT_MAX : INT_MIN;
    *usecs = 0;
    return;
  }
  const int whole = static_cast<int>(d);
  *seconds = whole;
  *usecs = roundoff((d - whole) * 1e6);
}

namespace v0seed {

bool earlier(const INT_TIME& a, const INT_TIME& b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.second != b.second) return a.second < b.second;
  return a.usec < b.usec;
}

namespace detail {

namespace {
// Leap years in [0, year) of the proleptic Gregorian calendar, year 0 included.
int64_t leap_years_before(int64_t year) {
  return floor_div(year + 3, 4) - floor_div(year + 99, 100) + floor_div(year + 399, 400);
}
}  // namespace

int64_t days_between_years(int64_t from, int64_t to) {
  return 365 * (to - from) + leap_years_before(to) - leap_years_before(from);
}

int64_t table_leaps_in_years(const LEAPSECOND_TABLE& table, int64_t from, int64_t to) {
  int64_t leaps = 0;
  for (int i = 0; i < table.nleapseconds; ++i) {
    const int year = table.entries[i].inttime.year;
    if (year >= from && year < to) leaps += table.entries[i].leap_value;
  }
  return leaps;
}

int64_t seconds_between_years(const LEAPSECOND_TABLE& table, int64_t from, int64_t to) {
  if (to >= from)
    return days_between_years(from, to) * kSecondsPerDay + table_leaps_in_years(table, from, to);
  return -(days_between_years(to, from) * kSecondsPerDay + table_leaps_in_years(table, to, from));
}

int sec_per_year(const LEAPSECOND_TABLE& table, int year) {
  return nsec_per_year(year) +
         static_cast<int>(table_leaps_in_years(table, year, int64_t{year} + 1));
}

int prior_leaps_in_int_time(const LEAPSECOND_TABLE& table, INT_TIME t) {
  int leaps = 0;
  for (int i = 0; i < table.nleapseconds; ++i) {
    const INT_TIME& it = table.entries[i].inttime;
    if (it.year == t.year && it.second < t.second) leaps += table.entries[i].leap_value;
  }
  return leaps;
}

const LEAPSECOND_ENTRY* lp_leap_second(const LEAPSECOND_TABLE& table, INT_TIME t) {
  for (int i = table.nleapseconds - 1; i >= 0; --i) {
    const INT_TIME& it = table.entries[i].inttime;
    if (it.year == t.year && it.second == t.second) return &table.entries[i];
  }
  return nullptr;
}

INT_TIME normalize_wide(const LEAPSECOND_TABLE& table, int64_t year, int64_t second, int64_t usec) {
  second += floor_div(usec, kUsecPerSecond);
  usec = floor_mod(usec, kUsecPerSecond);
  if (year < INT_MIN) return INT_TIME{INT_MIN, 0, 0};
  if (year > INT_MAX) return INT_TIME{INT_MAX, sec_per_year(table, INT_MAX) - 1, 999999};
  // Far from the year: skip whole 400-year cycles at once. A cycle holds at
  // most this many seconds (the table has at most 100 leap seconds), so the
  // remainder keeps its sign and the year steps below take few turns.
  constexpr int64_t kCycleMax = kDaysPer400Years * kSecondsPerDay + MAX_LEAPSECONDS;
  if (second >= kCycleMax) {
    const int64_t years = 400 * (second / kCycleMax);
    if (year + years > INT_MAX) {
      return INT_TIME{INT_MAX, sec_per_year(table, INT_MAX) - 1, 999999};
    }
    second -= seconds_between_years(table, year, year + years);
    year += years;
  } else if (second <= -kCycleMax) {
    const int64_t years = 400 * (-second / kCycleMax);
    if (year - years < INT_MIN) return INT_TIME{INT_MIN, 0, 0};
    second += seconds_between_years(table, year - years, year);
    year -= years;
  }
  while (second < 0) {
    if (year == INT_MIN) return INT_TIME{INT_MIN, 0, 0};
    --year;
    second += sec_per_year(table, static_cast<int>(year));
  }
  for (;;) {
    const int spy = sec_per_year(table, static_cast<int>(year));
    if (second < spy) break;
    if (year == INT_MAX) return INT_TIME{INT_MAX, spy - 1, 999999};
    second -= spy;
    ++year;
  }
  return INT_TIME{static_cast<int>(year), static_cast<int>(second), static_cast<int>(usec)};
}

EXT_TIME normalize_ext(const LEAPSECOND_TABLE& table, EXT_TIME t) {
  int64_t minute = t.minute;
  int64_t hour = t.hour + floor_div(minute, 60);
  minute = floor_mod(minute, 60);
  int64_t doy = t.doy + floor_div(hour, 24);
  hour = floor_mod(hour, 24);
  int64_t year = t.year;
  if (doy > kDaysPer400Years) {
    const int64_t cycles = (doy - 1) / kDaysPer400Years;
    year += 400 * cycles;
    doy -= kDaysPer400Years * cycles;
  }
  while (doy > days_in_year(year)) doy -= days_in_year(year++);
  if (doy <= -kDaysPer400Years) {
    const int64_t cycles = -doy / kDaysPer400Years;
    year -= 400 * cycles;
    doy += kDaysPer400Years * cycles;
  }
  while (doy <= 0) doy += days_in_year(--year);

  EXT_TIME out{};
  if (year > INT_MAX) {  // beyond the representable years: the last instant
    out = EXT_TIME{INT_MAX, days_in_year(INT_MAX), 12, 31, 23, 59, 59, 999999};
    return out;
  }
  if (year < INT_MIN) {
    out = EXT_TIME{INT_MIN, 1, 1, 1, 0, 0, 0, 0};
    return out;
  }
  out.year = static_cast<int>(year);
  out.doy = static_cast<int>(doy);
  out.hour = static_cast<int>(hour);
  out.minute = static_cast<int>(minute);
  dy_to_mdy(out.doy, out.year, &out.month, &out.day);
  if (t.second == 0 && t.usec == 0) return out;
  // Seconds and microseconds out of range are carried through the internal
  // scale, so a second 60 survives only inside an inserted leap second.
  return int_to_ext(table, add_time(table, ext_to_int(table, out), t.second, t.usec));
}

INT_TIME ext_to_int(const LEAPSECOND_TABLE& table, EXT_TIME t) {
  const EXT_TIME n = normalize_ext(table, t);
  int64_t leaps = 0;
  for (int i = 0; i < table.nleapseconds; ++i) {
    const EXT_TIME& e = table.entries[i].exttime;
    if (e.year != n.year) continue;
    const bool before = e.doy != n.doy         ? e.doy < n.doy
                        : e.hour != n.hour     ? e.hour < n.hour
                        : e.minute != n.minute ? e.minute < n.minute
                                               : e.second < n.second;
    if (before) leaps += table.entries[i].leap_value;
  }
  const int64_t second = (int64_t{n.doy} - 1) * kSecondsPerDay + int64_t{n.hour} * 3600 +
                         int64_t{n.minute} * 60 + n.second + leaps;
  return normalize_wide(table, n.year, second, n.usec);
}

EXT_TIME int_to_ext(const LEAPSECOND_TABLE& table, INT_TIME t) {
  EXT_TIME e{};
  e.year = t.year;
  e.usec = t.usec;
  int64_t s = int64_t{t.second} - prior_leaps_in_int_time(table, t);
  const LEAPSECOND_ENTRY* lp = lp_leap_second(table, t);
  if (lp != nullptr && lp->leap_value > 0) {
    // Inside an inserted second: the time as the table writes it (second 60).
    e.doy = lp->exttime.doy;
    e.hour = lp->exttime.hour;
    e.minute = lp->exttime.minute;
    e.second = lp->exttime.second;
  } else {
    if (lp != nullptr) s += 1;  // a removed second shares its value with the next one
    e.doy = static_cast<int>(floor_div(s, kSecondsPerDay) + 1);
    const int64_t r = floor_mod(s, kSecondsPerDay);
    e.hour = static_cast<int>(r / 3600);
    e.minute = static_cast<int>(r % 3600 / 60);
    e.second = static_cast<int>(r % 60);
  }
  dy_to_mdy(e.doy, e.year, &e.month, &e.day);
  return e;
}

INT_TIME add_time(const LEAPSECOND_TABLE& table, INT_TIME t, int seconds, int usecs) {
  return normalize_wide(table, t.year, int64_t{t.second} + seconds, int64_t{t.usec} + usecs);
}

double tdiff(const LEAPSECOND_TABLE& table, INT_TIME a, INT_TIME b) {
  const bool a_later = earlier(b, a);
  const INT_TIME& l = a_later ? a : b;
  const INT_TIME& e = a_later ? b : a;
  const double sign = a_later ? 1.0 : -1.0;
  const int64_t acc = int64_t{l.second} + seconds_between_years(table, e.year, l.year);
  return sign * (static_cast<double>(acc - e.second) * 1e6 +
                 static_cast<double>(int64_t{l.usec} - e.usec));
}

}  // namespace detail
}  // namespace v0seed
