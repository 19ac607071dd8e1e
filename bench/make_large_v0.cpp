// make_large_v0 FILE [SAMPLES_PER_ENTRY]: writes the benchmarks' synthetic V0
// file (three entries, 1,000,000 samples each by default).
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "large_v0.h"

// Builds the complete text in memory before opening FILE, so a rejected argument leaves an
// existing file untouched. Exits with 2 for bad arguments and 1 for a failed write.
int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s FILE [SAMPLES_PER_ENTRY]\n", argv[0]);
    return 2;
  }
  v0seed_test::LargeV0Shape shape;
  if (argc == 3) {
    const long n = std::strtol(argv[2], nullptr, 10);
    // Text without a leading number parses as 0 and is refused here too.
    if (n < 1 || n > 100000000) {
      std::fprintf(stderr, "%s: samples per entry must be 1 .. 100000000\n", argv[0]);
      return 2;
    }
    shape.samples = static_cast<std::int32_t>(n);
  }
  const std::string text = v0seed_test::make_large_v0(shape);
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  std::unique_ptr<std::FILE, Closer> f(std::fopen(argv[1], "wb"));
  if (!f || std::fwrite(text.data(), 1, text.size(), f.get()) != text.size()) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  // Closed by hand because buffered bytes may fail to be written only now, and Closer drops that
  // result; release() prevents a second close.
  if (std::fclose(f.release()) != 0) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
    return 1;
  }
  return 0;
}
