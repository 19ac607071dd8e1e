// Packing speed of the record encoder and of libmseed's msr_pack on the same
// strong-motion samples: the three channels of the generated
// three_entries_scnl_in_second_comment.v0 one after another (of the real
// NCC031-n.711.v0c instead when V0SEED_REAL_FIXTURES names its folder),
// Steim2, 512-byte big-endian records. Also the encoder on a
// channel of the synthetic large file (a random walk of 1,000,000 samples),
// and the Steim2 loops alone on it for each instruction set.
#include <benchmark/benchmark.h>
#include <libmseed.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "large_v0.h"
#include "steim.h"
#include "v0_text.h"
#include "v0seed/mseed.h"
#include "v0seed/timescale.h"

namespace {

const std::vector<int>& recording_samples() {
  static const std::vector<int> samples = [] {
    const char* real = std::getenv("V0SEED_REAL_FIXTURES");
    const std::string path =
        real != nullptr && real[0] != '\0'
            ? std::string(real) + "/NCC031-n.711.v0c"
            : v0seed_test::generated_fixture("three_entries_scnl_in_second_comment.v0");
    std::fprintf(stderr, "BM_ms_pack_data, BM_libmseed_msr_pack: the samples of %s\n",
                 path.c_str());
    std::vector<int> all;
    for (const auto& entry : v0seed_test::read_v0_samples(path)) {
      all.insert(all.end(), entry.begin(), entry.end());
    }
    return all;
  }();
  return samples;
}

// A header for one channel as the channel writer fills it: codes, rate,
// start 2014 day 236 10:20:21 plus usec, Steim2, 512-byte records.
DataHdrPtr channel_header(const char* station, const char* network, int rate, int usec) {
  init_wavepack(1);
  set_hdr_wordorder(1);
  set_data_wordorder(1);
  EXT_TIME e{};
  e.year = 2014;
  e.doy = 236;
  e.hour = 10;
  e.minute = 20;
  e.second = 21;
  e.usec = usec;
  DataHdrPtr hdr(new_data_hdr());
  std::snprintf(hdr->station_id, sizeof hdr->station_id, "%s", station);
  std::snprintf(hdr->network_id, sizeof hdr->network_id, "%s", network);
  std::snprintf(hdr->channel_id, sizeof hdr->channel_id, "HNE");
  std::snprintf(hdr->location_id, sizeof hdr->location_id, "01");
  hdr->sample_rate = rate;
  hdr->begtime = hdr->hdrtime = ext_to_int(e);
  hdr->data_type = STEIM2;
  hdr->blksize = 512;
  return hdr;
}

void BM_ms_pack_data(benchmark::State& state) {
  std::vector<int> samples = recording_samples();
  if (samples.empty()) {
    state.SkipWithError("no fixture samples");
    return;
  }
  DataHdrPtr hdr = channel_header("C031", "NC", 200, 187530);
  int records = 0;
  for (auto _ : state) {
    hdr->xm1 = 0;
    char* buffer = nullptr;
    const int n = ms_pack_data(hdr.get(), nullptr, static_cast<int>(samples.size()), samples.data(),
                               &records, &buffer, 0, nullptr);
    MsBufferPtr owned(buffer);
    if (n != static_cast<int>(samples.size())) state.SkipWithError("packing failed");
    benchmark::DoNotOptimize(owned.get());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
  state.counters["records"] = records;
}
BENCHMARK(BM_ms_pack_data);

// The first channel of the synthetic large file (1,000,000 samples of a
// random walk with steps of up to 3000 counts), packed the same way.
const std::vector<int>& walk_samples() {
  static const std::vector<int> samples = [] {
    std::vector<int> all;
    const std::string text = v0seed_test::make_large_v0(v0seed_test::LargeV0Shape{});
    // The data lines of the first entry: after its data header line.
    std::size_t pos = text.find("Format=(10I8)");
    pos = text.find('\n', pos) + 1;
    while (all.size() < 1000000 && pos < text.size()) {
      for (int f = 0; f < 10 && all.size() < 1000000; ++f) {
        all.push_back(
            static_cast<int>(std::strtol(text.substr(pos + 8 * f, 8).c_str(), nullptr, 10)));
      }
      pos = text.find('\n', pos) + 1;
    }
    return all;
  }();
  return samples;
}

void BM_ms_pack_data_walk(benchmark::State& state) {
  const std::vector<int>& source = walk_samples();
  std::vector<int> samples = source;
  DataHdrPtr hdr = channel_header("BNCH", "XX", 100, 0);
  // One record buffer for every iteration, as the channel writer keeps one.
  const int capacity = static_cast<int>((samples.size() / 64 + 1) * 512);
  char* kept = static_cast<char*>(std::malloc(static_cast<std::size_t>(capacity)));
  int records = 0;
  for (auto _ : state) {
    hdr->xm1 = 0;
    char* buffer = kept;
    const int n = ms_pack_data(hdr.get(), nullptr, static_cast<int>(samples.size()), samples.data(),
                               &records, &buffer, capacity, nullptr);
    kept = buffer;
    if (n != static_cast<int>(samples.size())) state.SkipWithError("packing failed");
    benchmark::DoNotOptimize(kept);
    benchmark::ClobberMemory();
  }
  std::free(kept);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
  state.counters["records"] = records;
}
BENCHMARK(BM_ms_pack_data_walk)->Unit(benchmark::kMillisecond);

// The Steim2 differencing and frame packing alone on the same channel, with
// the loops of the instruction set given by the argument: what a processor
// without AVX2 gets, beside what AVX2 gives.
void BM_steim2_frames_walk(benchmark::State& state) {
  using v0seed::Isa;
  const Isa isa = static_cast<Isa>(state.range(0));
  if (!v0seed::isa_available(isa)) {
    state.SkipWithError("instruction set not available here");
    return;
  }
  const std::vector<int>& samples = walk_samples();
  const std::size_t n = samples.size();
  std::vector<std::int32_t> diffs(n + v0seed::kSteimPadding);
  std::vector<std::uint8_t> fits(diffs.size());
  std::vector<std::uint8_t> counts(diffs.size());
  constexpr int kFrames = 7;  // a 512-byte record after its 64 header bytes
  std::vector<unsigned char> out(kFrames * v0seed::kSteimFrameBytes);
  for (auto _ : state) {
    v0seed::form_differences(isa, v0seed::SteimScheme::steim2, samples.data(), n, 0, diffs.data(),
                             fits.data(), counts.data());
    for (std::size_t done = 0; done < n;) {
      const auto r =
          v0seed::pack_frames(isa, v0seed::SteimScheme::steim2, samples.data(), diffs.data(),
                              counts.data(), fits.data(), done, n, out.data(), kFrames, 1);
      if (r.too_wide || r.packed == 0) {
        state.SkipWithError("packing failed");
        return;
      }
      done += r.packed;
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
}
BENCHMARK(BM_steim2_frames_walk)
    ->ArgName("isa")
    ->Arg(static_cast<int>(v0seed::Isa::portable))
    ->Arg(static_cast<int>(v0seed::Isa::avx2))
    ->Unit(benchmark::kMillisecond);

struct RecordSink {
  std::vector<char> records;
  std::size_t used = 0;
};

void keep_record(char* record, int reclen, void* handlerdata) {
  auto* sink = static_cast<RecordSink*>(handlerdata);
  if (sink->used + static_cast<std::size_t>(reclen) > sink->records.size()) {
    sink->records.resize(sink->used + static_cast<std::size_t>(reclen) + (1 << 20));
  }
  std::memcpy(sink->records.data() + sink->used, record, static_cast<std::size_t>(reclen));
  sink->used += static_cast<std::size_t>(reclen);
}

void BM_libmseed_msr_pack(benchmark::State& state) {
  std::vector<int> samples = recording_samples();
  if (samples.empty()) {
    state.SkipWithError("no fixture samples");
    return;
  }
  RecordSink sink;
  sink.records.resize(samples.size() * 4);
  int64_t records = 0;
  for (auto _ : state) {
    MSRecord* msr = msr_init(nullptr);
    std::snprintf(msr->network, sizeof msr->network, "NC");
    std::snprintf(msr->station, sizeof msr->station, "C031");
    std::snprintf(msr->location, sizeof msr->location, "01");
    std::snprintf(msr->channel, sizeof msr->channel, "HNE");
    msr->dataquality = 'D';
    msr->starttime = ms_time2hptime(2014, 236, 10, 20, 21, 187530);
    msr->samprate = 200.0;
    msr->reclen = 512;
    msr->encoding = DE_STEIM2;
    msr->byteorder = 1;
    msr->datasamples = samples.data();
    msr->numsamples = static_cast<int64_t>(samples.size());
    msr->sampletype = 'i';
    sink.used = 0;
    int64_t packed = 0;
    records = msr_pack(msr, keep_record, &sink, &packed, 1, 0);
    msr->datasamples = nullptr;
    msr_free(&msr);
    if (packed != static_cast<int64_t>(samples.size())) state.SkipWithError("packing failed");
    benchmark::DoNotOptimize(sink.records.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(samples.size()));
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_libmseed_msr_pack);

}  // namespace

BENCHMARK_MAIN();
