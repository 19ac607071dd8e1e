// libFuzzer entry point of the existing-file target.
#include <cstddef>
#include <cstdint>

#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_record_index_one(data, size);
  return 0;
}
