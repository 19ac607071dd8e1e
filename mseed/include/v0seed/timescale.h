// The time scale of the miniSEED output: UTC with leap seconds.
//
// A calendar time (EXT_TIME) converts to an internal time (INT_TIME: year,
// second of that year counting the leap seconds before the instant, and
// microseconds) and back, so that a record starting inside an inserted leap
// second shows second 60. The leap seconds come from a leap-second file named
// by the environment variable LEAPSECONDS, or found at a default path, loaded
// once per process. Everything here is process-wide and single-threaded.
#ifndef V0SEED_TIMESCALE_H
#define V0SEED_TIMESCALE_H

#include <cstdint>

// Calendar time; doy is the authoritative date field, month and day are derived.
struct EXT_TIME {
  int year;
  int doy;
  int month;
  int day;
  int hour;
  int minute;
  int second;  // 60 inside an inserted leap second
  int usec;
};

// Internal time: seconds since 1 January 00:00:00 of year, counting that
// year's leap seconds before the instant.
struct INT_TIME {
  int year;
  int second;
  int usec;
};

// Calendar tables.
extern const char* const MON[13];  // "Jan".."Dec", then null
extern const int DOY[13];          // days before each month of a common year, and 365
extern const int DPM[13];          // days per month of a common year, index 1..12

constexpr int MAX_LEAPSECONDS = 100;

struct LEAPSECOND_ENTRY {
  EXT_TIME exttime;  // the instant as written in the file
  INT_TIME inttime;  // the same instant on the internal scale
  int leap_value;    // +1 inserted, -1 removed
};

struct LEAPSECOND_TABLE {
  int initialized;   // set before the file is opened: the load happens once
  int nleapseconds;  // valid entries, 0..100
  // Text after "# VALID TO"; null without such a line. Points into a
  // process-wide string owned by the loader, valid until the next load or reset.
  const char* valid_to;
  int64_t expires;  // end of validity, seconds since 1970 without leap seconds
  LEAPSECOND_ENTRY entries[MAX_LEAPSECONDS];
};

// The process-wide leap-second table.
extern LEAPSECOND_TABLE lstable;

// Error mode of the output subsystem: 0 prints and exits with status 1,
// 1 prints and returns an error code.
extern int wavepack_op_mode;

// Sets the error mode (0 or 1; other values leave it) and loads the table.
// Returns the load's result when negative, else the error mode.
int init_wavepack(int mode);

// Loads the table once. 0: fine or no entries; 1: warning (unopenable, no
// validity line, or a LEAPSECONDS value longer than 4095 characters, which is
// refused like an unusable file); -1: invalid file type, read error, bad or
// expired validity date; -4: an invalid line (error mode 1). A word of an
// entry line longer than 15 characters, a month name that is not one of MON
// (case ignored), and a number or a day of year beyond the int range make the
// line invalid. A repeated call reads nothing and returns the status of the
// load that was made.
int init_leap_second_table();

// Calendar to internal time (month and day are not read). Loads the table
// first if nobody has.
INT_TIME ext_to_int(EXT_TIME t);
// Internal to calendar time; expects a normalised INT_TIME. Inside an
// inserted leap second the result shows second 60.
EXT_TIME int_to_ext(INT_TIME t);
// Brings every field into range; month and day are derived from year and doy.
EXT_TIME normalize_ext(EXT_TIME t);
// Brings usec and second into range, moving across years.
INT_TIME normalize_time(INT_TIME t);
// normalize_time of t with seconds and usecs added.
INT_TIME add_time(INT_TIME t, int seconds, int usecs);
// Seconds of the year, its leap seconds included. Loads the table if needed.
int sec_per_year(int year);
// Seconds of the year without leap seconds: 86400 x 365 or 366.
int nsec_per_year(int year);
// a - b in microseconds.
double tdiff(INT_TIME a, INT_TIME b);
// Duration of n samples at SEED rate factor and multiplier; usecs may come
// out as 1000000 (add both with add_time). A duration beyond the int range of
// seconds saturates at INT_MAX or INT_MIN seconds and 0 microseconds.
void time_interval2(int n, int rate, int rate_mult, int* seconds, int* usecs);
// Samples per second of a SEED rate factor and multiplier; 0.0 for factor 0.
double sps_rate(int rate, int rate_mult);
// Day of year to month and day. A day of year beyond the year gives a day
// beyond December; below 1 a day below 1 of January.
void dy_to_mdy(int doy, int year, int* month, int* day);
// A date text to internal time, in one process-wide result that the next call
// overwrites; null when invalid (or str is null). Epoch forms "<seconds>T"
// (counting leap seconds) and "<seconds>N" (not counting them); calendar
// forms such as 2021/06/28, 2021-06-28T12:00:00Z, 2021.179, 2021/179 12:30.
INT_TIME* parse_date(const char* str);
// Seconds since 1970-01-01 00:00:00 counting leap seconds (true epoch) and
// not counting them (nominal epoch) to internal time. A NaN counts as 0;
// epochs beyond +-6e16 s (about 1.9e9 years) are clamped to that limit.
INT_TIME tepoch_to_int(double epoch);
INT_TIME nepoch_to_int(double epoch);
// Seconds since 1970-01-01 00:00:00 UTC without leap seconds, independent of
// the local time zone; second 60 counts as 59 and microseconds are dropped.
// The date is taken from year and doy.
int64_t unix_time_from_int_time(INT_TIME t);
int64_t unix_time_from_ext_time(EXT_TIME t);
// Sum of leap_value over the entries of t's year before t's second.
int prior_leaps_in_int_time(INT_TIME t);
// The table entry at t's year and second, searched from the last; null if none.
const LEAPSECOND_ENTRY* lp_leap_second(INT_TIME t);
// Nearest integer, halves away from zero; a NaN gives 0, values beyond the
// int range give INT_MAX or INT_MIN.
int roundoff(double x);

// Years stay within the int range: a conversion or normalisation that would
// carry the year beyond it stops at the first instant of year INT_MIN or the
// last microsecond of year INT_MAX.

namespace v0seed {

// Whether a comes before b on the time scale, for normalised times (as every
// function above returns them): an unnormalised one (usec of a second or
// more, say) may be ordered wrongly. Needs no leap-second table.
bool earlier(const INT_TIME& a, const INT_TIME& b);

// The time of sample k of a series whose sample 0 lies at start, at SEED rate
// factor and multiplier as time_interval2 takes them: start plus k samples'
// duration, normalised (add_time of time_interval2). With k the number of
// samples it is the time after the last sample, where the series ends. Loads
// the table if nobody has.
INT_TIME sample_time(INT_TIME start, int rate, int rate_mult, int k);

}  // namespace v0seed

#endif  // V0SEED_TIMESCALE_H
