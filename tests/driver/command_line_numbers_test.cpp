// The numbers the command line and the environment give: --jobs N and
// V0SEED_JOBS_FROM take decimal digits only, up to their bound.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "command_line.h"

namespace {

// One text and the bound it is read against; value is compared only where whole is true.
struct NumberCase {
  const char* text;
  std::uint64_t max;
  bool whole;
  std::uint64_t value;
};

TEST(CommandLineNumbers, WholeNumbersAreDigitsUpToTheirBound) {
  // The bound itself is accepted: 10 passes with max 10, 11 does not. 18446744073709551616 is
  // 2^64, which would wrap to 0 if overflow went unnoticed.
  const NumberCase cases[] = {
      {"0", 10, true, 0},
      {"10", 10, true, 10},
      {"007", 10, true, 7},
      {"11", 10, false, 0},
      {"", 10, false, 0},
      {"+1", 10, false, 0},
      {"-1", 10, false, 0},
      {" 1", 10, false, 0},
      {"1 ", 10, false, 0},
      {"1e1", 100, false, 0},
      {"18446744073709551615", UINT64_MAX, true, UINT64_MAX},
      {"18446744073709551616", UINT64_MAX, false, 0},
      {"99999999999999999999", UINT64_MAX, false, 0},
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\" up to " + std::to_string(c.max));
    // No case expects 12345, so a refused text that still stores something, even 0, shows up
    // below.
    std::uint64_t value = 12345;
    EXPECT_EQ(v0seed::whole_number(c.text, c.max, &value), c.whole);
    EXPECT_EQ(value, c.whole ? c.value : 12345u) << "left as it was when refused";
  }
}

TEST(CommandLineNumbers, JobsAreFromOneToTheMost) {
  int jobs = 0;
  EXPECT_TRUE(v0seed::parse_jobs("1", &jobs));
  EXPECT_EQ(jobs, 1);
  EXPECT_TRUE(v0seed::parse_jobs(std::to_string(v0seed::kMaxJobs).c_str(), &jobs));
  EXPECT_EQ(jobs, v0seed::kMaxJobs);
  // One check after the three refusals covers them all: a partial read of "2x" would leave 2 here.
  jobs = 3;
  EXPECT_FALSE(v0seed::parse_jobs("0", &jobs));
  EXPECT_FALSE(v0seed::parse_jobs(std::to_string(v0seed::kMaxJobs + 1).c_str(), &jobs));
  EXPECT_FALSE(v0seed::parse_jobs("2x", &jobs));
  EXPECT_EQ(jobs, 3);
}

// The count depends on the machine, so only its lower bound can be tested.
TEST(CommandLineNumbers, AtLeastOneProcessor) {
  EXPECT_GE(v0seed::available_cores(), 1);
}

}  // namespace
