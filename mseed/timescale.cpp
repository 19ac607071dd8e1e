// The public time-scale functions: each loads the process-wide leap-second
// table if nobody has yet, then converts on it (calendar.cpp, epoch_time.cpp,
// parse_date.cpp).
#include "v0seed/timescale.h"
#include "timescale_detail.h"

namespace {

const LEAPSECOND_TABLE& loaded_table() {
  if (!lstable.initialized) init_leap_second_table();
  return lstable;
}

INT_TIME parsed_date;  // parse_date's one result, overwritten by the next call

}  // namespace

int sec_per_year(int year) {
  return v0seed::detail::sec_per_year(loaded_table(), year);
}

int prior_leaps_in_int_time(INT_TIME t) {
  return v0seed::detail::prior_leaps_in_int_time(loaded_table(), t);
}

const LEAPSECOND_ENTRY* lp_leap_second(INT_TIME t) {
  return v0seed::detail::lp_leap_second(loaded_table(), t);
}

EXT_TIME normalize_ext(EXT_TIME t) {
  // Whole minutes need no leap second, and do not load the table.
  const bool whole_minute = t.second == 0 && t.usec == 0;
  return v0seed::detail::normalize_ext(whole_minute ? lstable : loaded_table(), t);
}

INT_TIME ext_to_int(EXT_TIME t) {
  return v0seed::detail::ext_to_int(loaded_table(), t);
}

EXT_TIME int_to_ext(INT_TIME t) {
  return v0seed::detail::int_to_ext(loaded_table(), t);
}

INT_TIME normalize_time(INT_TIME t) {
  return v0seed::detail::normalize_wide(loaded_table(), t.year, t.second, t.usec);
}

INT_TIME add_time(INT_TIME t, int seconds, int usecs) {
  return v0seed::detail::add_time(loaded_table(), t, seconds, usecs);
}

double tdiff(INT_TIME a, INT_TIME b) {
  return v0seed::detail::tdiff(loaded_table(), a, b);
}

INT_TIME tepoch_to_int(double epoch) {
  return v0seed::detail::tepoch_to_int(loaded_table(), epoch);
}

INT_TIME nepoch_to_int(double epoch) {
  return v0seed::detail::nepoch_to_int(loaded_table(), epoch);
}

int64_t unix_time_from_int_time(INT_TIME t) {
  return v0seed::detail::unix_time_from_int_time(loaded_table(), t);
}

INT_TIME* parse_date(const char* str) {
  if (str == nullptr) return nullptr;
  return v0seed::detail::parse_date(loaded_table(), str, &parsed_date) ? &parsed_date : nullptr;
}

namespace v0seed {

INT_TIME sample_time(INT_TIME start, int rate, int rate_mult, int k) {
  int seconds = 0, usecs = 0;
  time_interval2(k, rate, rate_mult, &seconds, &usecs);
  return add_time(start, seconds, usecs);
}

}  // namespace v0seed
