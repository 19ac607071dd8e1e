// Tests that describe channels convert times: they run on an empty
// leap-second table, loaded once before the suite so that no warning about a
// missing table lands in the messages a test captures.
#ifndef V0SEED_TESTS_STATIONXML_QUIET_TIME_SCALE_H
#define V0SEED_TESTS_STATIONXML_QUIET_TIME_SCALE_H

#include <gtest/gtest.h>

#include "leap_table.h"
#include "v0seed/timescale.h"

class EmptyLeapTable : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One empty table for the whole test process.
    static const v0seed_test::LeapTable table(v0seed_test::kEmptyLeapTable);
    table.reload();
    wavepack_op_mode = 1;
    init_leap_second_table();
  }
};

#endif  // V0SEED_TESTS_STATIONXML_QUIET_TIME_SCALE_H
