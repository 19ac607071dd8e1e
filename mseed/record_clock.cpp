// Record start times with a shortcut inside years without leap seconds.
#include "record_clock.h"

#include "timescale_detail.h"

namespace v0seed {
namespace detail {

bool RecordClock::plain_year(int year) {
  if (known_ && year == year_) return plain_;
  // sec_per_year loads the table first if nobody has; without an entry in
  // the year it is the calendar's 365 or 366 days.
  const int seconds = ::sec_per_year(year);
  bool plain = true;
  for (int i = 0; plain && i < lstable.nleapseconds; ++i) {
    if (lstable.entries[i].inttime.year == year) plain = false;
  }
  known_ = true;
  year_ = year;
  plain_ = plain;
  year_seconds_ = seconds;
  return plain;
}

INT_TIME RecordClock::add(INT_TIME t, int seconds, int usecs) {
  int64_t usec = int64_t{t.usec} + usecs;
  const int64_t second = int64_t{t.second} + seconds + floor_div(usec, kUsecPerSecond);
  usec = floor_mod(usec, kUsecPerSecond);
  if (second >= 0 && plain_year(t.year) && second < year_seconds_) {
    return INT_TIME{t.year, static_cast<int>(second), static_cast<int>(usec)};
  }
  return ::add_time(t, seconds, usecs);
}

EXT_TIME RecordClock::header_time(INT_TIME t) {
  EXT_TIME e{};
  if (t.second >= 0 && t.usec >= 0 && t.usec < kUsecPerSecond && plain_year(t.year) &&
      t.second < year_seconds_) {
    e.year = t.year;
    e.usec = t.usec;
    e.doy = t.second / static_cast<int>(kSecondsPerDay) + 1;
    const int r = t.second % static_cast<int>(kSecondsPerDay);
    e.hour = r / 3600;
    e.minute = r % 3600 / 60;
    e.second = r % 60;
    return e;
  }
  e = ::int_to_ext(t);
  e.month = 0;
  e.day = 0;
  return e;
}

}  // namespace detail
}  // namespace v0seed
