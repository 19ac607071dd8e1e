// Tests that describe channels convert times: they run on an empty
// leap-second table, loaded once before the suite so that no warning about a
// missing table lands in the standard error a test captures.
#ifndef V0SEED_TESTS_STATIONXML_QUIET_TIME_SCALE_H
#define V0SEED_TESTS_STATIONXML_QUIET_TIME_SCALE_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include "v0seed/timescale.h"

class EmptyLeapTable : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    wavepack_op_mode = 1;
    reset_leap_second_table();
    setenv("LEAPSECONDS", "/dev/null", 1);
    init_leap_second_table();
  }
};

#endif  // V0SEED_TESTS_STATIONXML_QUIET_TIME_SCALE_H
