// The V0 entries built as text are in the tests' support library
// (tests/support/v0_test_entry.cpp). This file stays, empty, while the build
// of tests/stationxml still names it among its sources.
