// libFuzzer entry point of the compressed input target.
#include <cstddef>
#include <cstdint>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_compressed_input_one(data, size);
  return 0;
}
