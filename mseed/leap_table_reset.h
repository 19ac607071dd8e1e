// Forgetting the loaded leap-second table, for tests and fuzzing only: the
// programs load the table once per process. Private to the library and its
// tests (v0seed_mseed_private); not installed.
#ifndef V0SEED_MSEED_LEAP_TABLE_RESET_H
#define V0SEED_MSEED_LEAP_TABLE_RESET_H

// Forgets the loaded table: releases valid_to, empties lstable and clears the
// load status, so that the next conversion (or init_leap_second_table) loads
// the file again. The error mode is kept.
void reset_leap_second_table();

#endif  // V0SEED_MSEED_LEAP_TABLE_RESET_H
