// libFuzzer entry point of the V0 reader target.
#include <cstddef>
#include <cstdint>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_v0_reader_one(data, size);
  return 0;
}
