// A large synthetic COSMOS V0 file for the throughput benchmarks and for the
// tests that need a long conversion: entries of many samples each, a random
// walk with steps of up to a few thousand counts, written as (10I8) data
// lines behind the header of a real recording.
#ifndef V0SEED_TESTS_SUPPORT_LARGE_V0_H
#define V0SEED_TESTS_SUPPORT_LARGE_V0_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace v0seed_test {

struct LargeV0Shape {
  int entries = 3;
  std::int32_t samples = 1000000;  // per entry
  std::int32_t max_step = 3000;    // largest step of the walk, in counts
  std::uint64_t seed = 20140824;
};

// The whole file as text (LF line ends). The same shape gives the same bytes.
std::string make_large_v0(const LargeV0Shape& shape);

}  // namespace v0seed_test

#endif  // V0SEED_TESTS_SUPPORT_LARGE_V0_H
