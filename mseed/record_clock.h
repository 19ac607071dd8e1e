// Start times of a channel's records, one record after another: add_time and
// int_to_ext of the time scale, with a shortcut inside years in which the
// leap-second table has no entry. There a year's internal seconds are plain
// calendar seconds, so a time that stays in its year needs neither the
// table's search nor a year step; anywhere else (a year with a leap second,
// a step across New Year) the time scale's own functions are used. Both
// ways give the same times.
#ifndef V0SEED_MSEED_RECORD_CLOCK_H
#define V0SEED_MSEED_RECORD_CLOCK_H

#include <cstdint>

#include "v0seed/timescale.h"

namespace v0seed {
namespace detail {

class RecordClock {
 public:
  // add_time(t, seconds, usecs) for a normalised t.
  INT_TIME add(INT_TIME t, int seconds, int usecs);
  // int_to_ext(t) for a normalised t, without month and day (left 0).
  EXT_TIME header_time(INT_TIME t);

 private:
  // Whether the table has no entry in year; loads the table if nobody has.
  bool plain_year(int year);

  bool known_ = false;
  int year_ = 0;
  bool plain_ = false;
  int64_t year_seconds_ = 0;  // seconds of year_ when it is plain
};

}  // namespace detail
}  // namespace v0seed

#endif  // V0SEED_MSEED_RECORD_CLOCK_H
