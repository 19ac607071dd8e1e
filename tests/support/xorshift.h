// The tests' one source of pseudo-random numbers for data they write:
// xorshift64*, the same sequence on every machine for a given seed.
#ifndef V0SEED_TESTS_SUPPORT_XORSHIFT_H
#define V0SEED_TESTS_SUPPORT_XORSHIFT_H

#include <cstdint>

namespace v0seed_test {

class XorShift64Star {
 public:
  // A seed of 0 would stay 0: the lowest bit is always set.
  explicit XorShift64Star(std::uint64_t seed) : state_(seed | 1) {}

  std::uint64_t next() {
    state_ ^= state_ >> 12;
    state_ ^= state_ << 25;
    state_ ^= state_ >> 27;
    return state_ * 0x2545F4914F6CDD1Dull;
  }

  // A whole number from -bound to bound (0 <= bound < 2^30).
  std::int32_t symmetric(std::int32_t bound) {
    const std::uint64_t span = 2 * static_cast<std::uint64_t>(bound) + 1;
    return static_cast<std::int32_t>((next() >> 33) % span) - bound;
  }

 private:
  std::uint64_t state_;
};

}  // namespace v0seed_test

#endif  // V0SEED_TESTS_SUPPORT_XORSHIFT_H
