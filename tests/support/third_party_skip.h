// Tests that read third-party files (the real recordings, the official
// schemas) from the folders CMake found: without the file the test is
// skipped, saying how to provide it, or fails under V0SEED_REQUIRE_REAL=1.
// GoogleTest programs only.
#ifndef V0SEED_TESTS_SUPPORT_THIRD_PARTY_SKIP_H
#define V0SEED_TESTS_SUPPORT_THIRD_PARTY_SKIP_H

#include <gtest/gtest.h>

#include <string>

#include "fixture_files.h"

// Ends the running test unless the real recording `name` can be read.
#define V0SEED_NEED_REAL_FIXTURE(name) \
  V0SEED_NEED_THIRD_PARTY(::v0seed_test::real_fixture_missing(name))

// Ends the running test when a recording (recordings.h) is a real one that
// is not at hand.
#define V0SEED_NEED_RECORDING(recording)                              \
  do {                                                                \
    if ((recording).real) V0SEED_NEED_REAL_FIXTURE((recording).file); \
  } while (false)

// Ends the running test unless the official schema `name` can be read.
#define V0SEED_NEED_SCHEMA(name) V0SEED_NEED_THIRD_PARTY(::v0seed_test::schema_missing(name))

#define V0SEED_NEED_THIRD_PARTY(missing_expression)                                     \
  do {                                                                                  \
    const std::string v0seed_missing_ = (missing_expression);                           \
    if (!v0seed_missing_.empty()) {                                                     \
      if (::v0seed_test::real_fixtures_required()) {                                    \
        FAIL() << v0seed_missing_ << " (V0SEED_REQUIRE_REAL=1: required, not skipped)"; \
      }                                                                                 \
      GTEST_SKIP() << v0seed_missing_;                                                  \
    }                                                                                   \
  } while (false)

#endif  // V0SEED_TESTS_SUPPORT_THIRD_PARTY_SKIP_H
