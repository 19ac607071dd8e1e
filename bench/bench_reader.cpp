// Throughput of the V0 reader on the synthetic large file (three entries of
// 1,000,000 samples in (10I8) lines, about 24 MB): the whole reader
// (v0_multiplexor over a file in a memory-backed folder), the line reader
// alone, and the conversion of the data lines' fields alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "large_v0.h"
#include "v0_fields.h"
#include "v0seed/v0_multiplexor.h"

namespace {

const std::string& large_text() {
  static const std::string text = v0seed_test::make_large_v0(v0seed_test::LargeV0Shape{});
  return text;
}

// The large file written once per process into /dev/shm (else TMPDIR or
// /tmp) and removed at exit.
class LargeFile {
 public:
  LargeFile() {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    path_ = std::string(dir != nullptr ? dir : "/tmp") + "/v0seed-bench-XXXXXX";
    const int fd = mkstemp(&path_[0]);
    if (fd < 0) {
      path_.clear();
      return;
    }
    const std::string& text = large_text();
    std::size_t done = 0;
    while (done < text.size()) {
      const ssize_t n = write(fd, text.data() + done, text.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(fd);
    if (done != text.size()) {
      unlink(path_.c_str());
      path_.clear();
    }
  }
  ~LargeFile() {
    if (!path_.empty()) unlink(path_.c_str());
  }
  LargeFile(const LargeFile&) = delete;
  LargeFile& operator=(const LargeFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

const LargeFile& large_file() {
  static const LargeFile f;
  return f;
}

void BM_multiplexor_large_file(benchmark::State& state) {
  if (large_file().path().empty()) {
    state.SkipWithError("cannot write the large file");
    return;
  }
  std::string name = large_file().path();
  std::int64_t samples = 0;
  for (auto _ : state) {
    v0_multiplexor vmx(&name[0]);
    samples = 0;
    while (v0_cosmos* entry = vmx.getNext()) {
      benchmark::DoNotOptimize(entry->getData());
      samples += entry->getNumSamples();
    }
  }
  if (samples != 3000000) state.SkipWithError("unexpected sample count");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(large_text().size()));
  state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(BM_multiplexor_large_file)->Unit(benchmark::kMillisecond);

void BM_line_reader_large_file(benchmark::State& state) {
  if (large_file().path().empty()) {
    state.SkipWithError("cannot write the large file");
    return;
  }
  std::int64_t lines = 0;
  for (auto _ : state) {
    std::FILE* f = std::fopen(large_file().path().c_str(), "r");
    if (f == nullptr) {
      state.SkipWithError("cannot open the large file");
      return;
    }
    {
      v0_line_reader reader(f, std::size_t{1} << 18);
      lines = 0;
      while (reader.next()) {
        benchmark::DoNotOptimize(reader.text());
        ++lines;
      }
    }
    std::fclose(f);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(large_text().size()));
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_line_reader_large_file)->Unit(benchmark::kMillisecond);

// The (10I8) data lines of the first entry, converted in memory, with the
// conversion of the fastest instruction set (as the reader does) or of the
// one given by the benchmark's argument.
void BM_split_decimal_10I8(benchmark::State& state) {
  const bool fastest = state.range(0) < 0;
  const v0seed::Isa isa = static_cast<v0seed::Isa>(fastest ? 0 : state.range(0));
  if (!fastest && !v0seed::isa_available(isa)) {
    state.SkipWithError("instruction set not available here");
    return;
  }
  const std::string& text = large_text();
  std::vector<std::pair<std::size_t, std::size_t>> lines;  // offset, length with newline
  for (std::size_t pos = 0; pos < text.size() && lines.size() < 100000;) {
    const std::size_t nl = text.find('\n', pos);
    const std::size_t end = nl == std::string::npos ? text.size() : nl + 1;
    if (end - pos == 81 && text[pos + 79] != ' ' && text[pos] != '|')
      lines.emplace_back(pos, end - pos);
    pos = end;
  }
  std::vector<std::int32_t> out(10);
  for (auto _ : state) {
    for (const auto& l : lines) {
      if (fastest) {
        v0_split_decimal(text.data() + l.first, l.second, 8, 10, out.data());
      } else {
        v0_split_decimal(isa, text.data() + l.first, l.second, 8, 10, out.data());
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()) * 10);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(lines.size()) * 81);
}
BENCHMARK(BM_split_decimal_10I8)
    ->ArgName("isa")
    ->Arg(-1)  // the fastest available
    ->Arg(static_cast<int>(v0seed::Isa::portable))
    ->Arg(static_cast<int>(v0seed::Isa::sse2))
    ->Arg(static_cast<int>(v0seed::Isa::avx2));

}  // namespace

BENCHMARK_MAIN();
