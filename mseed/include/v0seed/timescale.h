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
// expired validity date; -4: an invalid line (error mode 1), a word of an
// entry line longer than 15 characters included. A repeated call reads
// nothing and returns the status of the load that was made.
int init_leap_second_table();

// Forgets the loaded table: releases valid_to, empties lstable and clears the
// load status, so that the next conversion (or init_leap_second_table) loads
// the file again. The error mode is kept. For tests and fuzzing; the
// converter loads once per process.
void reset_leap_second_table();

INT_TIME ext_to_int(EXT_TIME t);
EXT_TIME int_to_ext(INT_TIME t);
EXT_TIME normalize_ext(EXT_TIME t);
INT_TIME normalize_time(INT_TIME t);
INT_TIME add_time(INT_TIME t, int seconds, int usecs);
int sec_per_year(int year);
int nsec_per_year(int year);
// a - b in microseconds.
double tdiff(INT_TIME a, INT_TIME b);
// Duration of n samples at SEED rate factor and multiplier.
void time_interval2(int n, int rate, int rate_mult, int* seconds, int* usecs);
double sps_rate(int rate, int rate_mult);
void dy_to_mdy(int doy, int year, int* month, int* day);
// A date text to internal time, in one process-wide result; null when invalid.
INT_TIME* parse_date(const char* str);
INT_TIME tepoch_to_int(double epoch);
INT_TIME nepoch_to_int(double epoch);
int64_t unix_time_from_int_time(INT_TIME t);
int64_t unix_time_from_ext_time(EXT_TIME t);
int prior_leaps_in_int_time(INT_TIME t);
// The table entry at t's year and second, searched from the last; null if none.
const LEAPSECOND_ENTRY* lp_leap_second(INT_TIME t);
// Nearest integer, halves away from zero.
int roundoff(double x);

#endif  // V0SEED_TIMESCALE_H
