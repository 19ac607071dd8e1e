// Times on the loaded time scale, built and shown for tests: the calendar
// fields a test names, and the text a failure message shows.
#ifndef V0SEED_TESTS_SUPPORT_TIMES_H
#define V0SEED_TESTS_SUPPORT_TIMES_H

#include <cstdio>
#include <string>

#include "v0seed/timescale.h"

namespace v0seed_test {

// The internal time of a calendar time (day of year; month and day are not
// needed), converted with the loaded leap-second table.
inline INT_TIME make_time(int year, int doy, int hour, int minute, int second, int usec) {
  EXT_TIME e{};
  e.year = year;
  e.doy = doy;
  e.hour = hour;
  e.minute = minute;
  e.second = second;
  e.usec = usec;
  return ext_to_int(e);
}

// YYYY.DDD hh:mm:ss.uuuuuu, second 60 inside an inserted leap second.
inline std::string time_text(const INT_TIME& t) {
  const EXT_TIME e = int_to_ext(t);
  char s[64];
  std::snprintf(s, sizeof s, "%04d.%03d %02d:%02d:%02d.%06d", e.year, e.doy, e.hour, e.minute,
                e.second, e.usec);
  return s;
}

}  // namespace v0seed_test

#endif  // V0SEED_TESTS_SUPPORT_TIMES_H
