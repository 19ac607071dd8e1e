// libFuzzer entry point of the leap-second and date-text target.
#include <cstddef>
#include <cstdint>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_leapseconds_one(data, size);
  return 0;
}
