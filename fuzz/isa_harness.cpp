// Differential checks of the vectorized loops: every instruction set the
// build and the processor offer must give what the portable loops give, and
// the field conversion what the plain conversion gives.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <vector>

#include "harness.h"
#include "scratch_dir.h"
#include "steim.h"
#include "v0_fields.h"

namespace {

using v0seed_fuzz::fuzz_check;

constexpr std::size_t kMaxLine = 255;
constexpr int kFrames = 7;

// Converts the line's eight-column and w-column fields with every available
// instruction set and compares each field with v0_decimal on its columns, and
// the same fields as samples with v0_sample.
void check_line(const char* line, std::size_t len, std::size_t w) {
  constexpr std::size_t kMaxFields = 12;
  for (v0seed::Isa isa : {v0seed::Isa::portable, v0seed::Isa::sse2, v0seed::Isa::avx2}) {
    if (!v0seed::isa_available(isa)) continue;
    for (std::size_t count = 1; count <= kMaxFields; ++count) {
      std::int32_t out[kMaxFields + 1];
      std::fill(std::begin(out), std::end(out), 0x5A5A5A5A);
      v0_split_decimal(isa, line, len, w, count, out);
      for (std::size_t f = 0; f < count; ++f) {
        fuzz_check(out[f] == v0_decimal(v0_columns(line, len, f * w, w)),
                   "a split field differs from the plain conversion");
      }
      fuzz_check(out[count] == 0x5A5A5A5A, "the field split wrote past its count");
    }
  }
  // The data array's split: the fast road for narrow fields must give what
  // the sample conversion gives.
  for (std::size_t count = 1; count <= kMaxFields; ++count) {
    std::int32_t out[kMaxFields + 1];
    std::fill(std::begin(out), std::end(out), 0x5A5A5A5A);
    v0_split_sample(line, len, w, count, out);
    for (std::size_t f = 0; f < count; ++f) {
      fuzz_check(out[f] == v0_sample(v0_columns(line, len, f * w, w)),
                 "a split sample differs from the sample conversion");
    }
    fuzz_check(out[count] == 0x5A5A5A5A, "the sample split wrote past its count");
  }
}

// The frames of all the samples, record after record of kFrames frames,
// packed with the loops of one instruction set.
std::vector<unsigned char> frames_of(v0seed::Isa isa, v0seed::SteimScheme scheme,
                                     const std::int32_t* samples, std::size_t n) {
  std::vector<std::int32_t> diffs(n + v0seed::kSteimPadding);
  std::vector<std::uint8_t> fits(diffs.size());
  std::vector<std::uint8_t> counts(diffs.size());
  v0seed::form_differences(isa, scheme, samples, n, 0, diffs.data(), fits.data(), counts.data());
  std::vector<unsigned char> all;
  std::vector<unsigned char> out(kFrames * v0seed::kSteimFrameBytes);
  std::size_t done = 0;
  while (done < n) {
    const auto r = v0seed::pack_frames(isa, scheme, samples, diffs.data(), counts.data(),
                                       fits.data(), done, n, out.data(), kFrames, 1);
    all.insert(all.end(), out.begin(), out.end());
    if (r.too_wide || r.packed == 0) break;
    done += r.packed;
  }
  return all;
}

}  // namespace

void fuzz_isa_one(const std::uint8_t* data, std::size_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  // Lines as the reader cuts them: up to a newline or 255 characters.
  for (std::size_t pos = 0; pos < size;) {
    const std::size_t reach = std::min(size - pos, kMaxLine);
    const std::string_view rest(text + pos, reach);
    const std::size_t nl = rest.find('\n');
    const std::size_t len = nl == std::string_view::npos ? reach : nl + 1;
    check_line(text + pos, len, 8);
    check_line(text + pos, len, 1 + static_cast<std::size_t>(data[pos]) % 16);
    pos += len;
  }

  // The bytes as 32-bit samples through both packing schemes: groups of
  // eight steps of one width (chosen by the group's first byte among the
  // word forms' widths and their neighbours), so that runs of narrow
  // differences fill whole words, and now and then a sample taken whole, so
  // that differences overflow 32 bits too.
  constexpr std::uint32_t kWidths[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 30};
  const std::size_t n = size / sizeof(std::int32_t);
  std::vector<std::int32_t> samples(n);
  std::uint32_t width = 32;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint8_t* b = data + 4 * i;
    const std::uint32_t raw =
        static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
        static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    if (i % 8 == 0) width = b[3] >= 0xF0 ? 32 : kWidths[b[0] % std::size(kWidths)];
    if (width == 32) {
      samples[i] = static_cast<std::int32_t>(raw);
    } else {
      // The low width bits of raw as a signed step, taken backwards where it
      // would leave the 32-bit range, so that only whole samples overflow.
      const std::int64_t step = static_cast<std::int32_t>(raw << (32 - width)) >> (32 - width);
      const std::int64_t prev = i == 0 ? 0 : samples[i - 1];
      const std::int64_t next = prev + step;
      samples[i] =
          static_cast<std::int32_t>(next > INT32_MAX || next < INT32_MIN ? prev - step : next);
    }
  }
  for (auto scheme : {v0seed::SteimScheme::steim2, v0seed::SteimScheme::steim1}) {
    const std::vector<unsigned char> portable =
        frames_of(v0seed::Isa::portable, scheme, samples.data(), n);
    if (v0seed::isa_available(v0seed::Isa::avx2)) {
      fuzz_check(frames_of(v0seed::Isa::avx2, scheme, samples.data(), n) == portable,
                 "the AVX2 frames differ from the portable frames");
    }
  }
}
