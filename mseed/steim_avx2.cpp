// The AVX2 build of the Steim loops. The Steim2 differences and word counts
// are written with AVX2 intrinsics (eight differences, 32 counts a step); the
// fits byte of a difference comes from the bit length of its magnitude, read
// off the exponent of its conversion to float; each data word is built from
// eight differences in one register. Functions carry the target attribute,
// so this file is compiled with the ordinary flags and runs only where
// isa_available(Isa::avx2) says so.
#include "steim_loops.h"

#ifdef V0SEED_X86_64_BUILDS

#include <immintrin.h>

namespace v0seed {
namespace detail {
namespace {

// AVX2 build. Steim2 differences eight at a time, from position first on
// while 32 remain; returns where it stopped. The fits byte comes from the
// bit length of the magnitude, read off the exponent of its conversion to
// float (exact below 2^24; any longer magnitude fits the 30-bit form or
// none), through a 16-entry table.
__attribute__((target("avx2"))) inline std::size_t steim2_differences_avx2(
    const int32_t* samples, std::size_t first, std::size_t n, int32_t* diffs, uint8_t* fits) {
  const __m256i int_max = _mm256_set1_epi32(std::numeric_limits<int32_t>::max());
  const __m256i exponent_of_one = _mm256_set1_epi32(126);  // float exponent of 1, less 1
  const __m256i longest = _mm256_set1_epi32(15);
  const __m256i widest_30 = _mm256_set1_epi32((1 << 29) - 1);
  const __m256i none = _mm256_set1_epi32(0x80);  // a table index that reads as 0
  // Fits byte by bit length 0 .. 15 (15: 15 to 29 bits, the 30-bit form only).
  const __m256i by_length =
      _mm256_setr_epi8(0x7F, 0x7F, 0x7F, 0x7F, 0x7E, 0x7C, 0x78, 0x78, 0x70, 0x70, 0x60, 0x60, 0x60,
                       0x60, 0x60, 0x40, 0x7F, 0x7F, 0x7F, 0x7F, 0x7E, 0x7C, 0x78, 0x78, 0x70, 0x70,
                       0x60, 0x60, 0x60, 0x60, 0x60, 0x40);
  // The packs leave the bytes of four vectors in lane order; this restores
  // sample order.
  const __m256i sample_order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  std::size_t i = first;
  for (; i + 32 <= n; i += 32) {
    __m256i index[4];
    for (int k = 0; k < 4; ++k) {
      const std::size_t j = i + 8 * static_cast<std::size_t>(k);
      const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + j));
      const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + j - 1));
      const __m256i d = _mm256_sub_epi32(a, b);
      const __m256i overflow =
          _mm256_srai_epi32(_mm256_and_si256(_mm256_xor_si256(a, b), _mm256_xor_si256(a, d)), 31);
      const __m256i clamped = _mm256_xor_si256(_mm256_srai_epi32(a, 31), int_max);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(diffs + j),
                          _mm256_blendv_epi8(d, clamped, overflow));
      const __m256i m = _mm256_xor_si256(d, _mm256_srai_epi32(d, 31));
      const __m256i exponent = _mm256_srli_epi32(_mm256_castps_si256(_mm256_cvtepi32_ps(m)), 23);
      const __m256i length =
          _mm256_min_epu16(_mm256_subs_epu16(exponent, exponent_of_one), longest);
      const __m256i no_fit = _mm256_or_si256(overflow, _mm256_cmpgt_epi32(m, widest_30));
      index[k] = _mm256_or_si256(length, _mm256_and_si256(no_fit, none));
    }
    const __m256i bytes =
        _mm256_permutevar8x32_epi32(_mm256_packus_epi16(_mm256_packus_epi32(index[0], index[1]),
                                                        _mm256_packus_epi32(index[2], index[3])),
                                    sample_order);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(fits + i),
                        _mm256_shuffle_epi8(by_length, bytes));
  }
  return i;
}

// The fits bytes of 32 positions, with the bits of the forms that do not
// reach them set.
__attribute__((target("avx2"))) inline __m256i reach(const uint8_t* fits, int beyond) {
  const __m256i f = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(fits));
  return _mm256_or_si256(f, _mm256_set1_epi8(static_cast<char>(beyond)));
}

// Steim2 word counts, 32 positions at a time while 32 remain (the fits bytes
// are padded past n); returns where it stopped.
__attribute__((target("avx2"))) inline std::size_t steim2_counts_avx2(const uint8_t* fits,
                                                                      std::size_t n,
                                                                      uint8_t* counts) {
  const __m256i low_nibble = _mm256_set1_epi8(0x0F);
  const __m256i low_three = _mm256_set1_epi8(0x07);
  const __m256i bits_in_nibble = _mm256_setr_epi8(0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4, 0,
                                                  1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4);
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_and_si256(
        _mm256_and_si256(_mm256_and_si256(reach(fits + i, 0x80), reach(fits + i + 1, 0xC0)),
                         _mm256_and_si256(reach(fits + i + 2, 0xE0), reach(fits + i + 3, 0xF0))),
        _mm256_and_si256(_mm256_and_si256(reach(fits + i + 4, 0xF8), reach(fits + i + 5, 0xFC)),
                         reach(fits + i + 6, 0xFE)));
    // Bits 0 .. 6 counted; bit 7 is set in every term.
    const __m256i low = _mm256_and_si256(v, low_nibble);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(v, 4), low_three);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(counts + i),
                        _mm256_add_epi8(_mm256_shuffle_epi8(bits_in_nibble, low),
                                        _mm256_shuffle_epi8(bits_in_nibble, high)));
  }
  return i;
}

// Pair totals, 32 positions at a time while 32 remain (the counts are
// padded past n); returns where it stopped.
__attribute__((target("avx2"))) inline std::size_t pair_totals_avx2(const uint8_t* counts,
                                                                    std::size_t n, uint8_t* pairs) {
  std::size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(counts + i));
    __m256i total = c;
    for (int k = 1; k <= 7; ++k) {
      const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(counts + i + k));
      total = _mm256_add_epi8(
          total,
          _mm256_and_si256(_mm256_cmpeq_epi8(c, _mm256_set1_epi8(static_cast<char>(k))), next));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pairs + i), total);
  }
  return i;
}

__attribute__((target("avx2"), flatten)) void form_avx2(SteimScheme scheme, const int32_t* samples,
                                                        std::size_t n, int32_t prev, int32_t* diffs,
                                                        uint8_t* fits, uint8_t* counts) {
  if (scheme != SteimScheme::steim2 || n == 0) {
    form_plain(scheme, samples, n, prev, diffs, fits, counts);
    return;
  }
  steim2_difference(samples[0], prev, &diffs[0], &fits[0]);
  const std::size_t formed = steim2_differences_avx2(samples, 1, n, diffs, fits);
  differences<SteimScheme::steim2>(samples, formed, n, diffs, fits);
  pad(n, diffs, fits, counts);
  steim2_counts(fits, steim2_counts_avx2(fits, n, counts), n, counts);
  pair_totals(counts, pair_totals_avx2(counts, n, fits), n, fits);
}

// The same word built from eight differences at once: mask, shift and OR
// across the lanes.
struct Avx2Words {
  __attribute__((target("avx2"))) static inline uint32_t build(const Form& form, const int32_t* d) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
    const __m256i m = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(form.mask));
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(form.shift));
    const __m256i t = _mm256_sllv_epi32(_mm256_and_si256(v, m), s);
    __m128i o = _mm_or_si128(_mm256_castsi256_si128(t), _mm256_extracti128_si256(t, 1));
    o = _mm_or_si128(o, _mm_shuffle_epi32(o, 0x4E));
    o = _mm_or_si128(o, _mm_shuffle_epi32(o, 0xB1));
    return form.head | static_cast<uint32_t>(_mm_cvtsi128_si32(o));
  }
  // Two words, the one of form a from da in the high half: their differences
  // masked and shifted in two registers, then ORed across the lanes of both
  // at once (the low 128-bit lanes side by side, then the high ones).
  __attribute__((target("avx2"))) static inline uint64_t build_pair(const Form& a,
                                                                    const int32_t* da,
                                                                    const Form& b,
                                                                    const int32_t* db) {
    const __m256i ta = _mm256_sllv_epi32(
        _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(da)),
                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.mask))),
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.shift)));
    const __m256i tb = _mm256_sllv_epi32(
        _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(db)),
                         _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.mask))),
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.shift)));
    // Lane 0: the four ORs of a, lane 1: those of b.
    __m256i o = _mm256_or_si256(_mm256_permute2x128_si256(ta, tb, 0x20),
                                _mm256_permute2x128_si256(ta, tb, 0x31));
    o = _mm256_or_si256(o, _mm256_shuffle_epi32(o, 0x4E));
    o = _mm256_or_si256(o, _mm256_shuffle_epi32(o, 0xB1));
    // b's word (element 4) then a's (element 0) in the low 64 bits.
    const __m256i ordered =
        _mm256_permutevar8x32_epi32(o, _mm256_setr_epi32(4, 0, 0, 0, 0, 0, 0, 0));
    const uint64_t words =
        static_cast<uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(ordered)));
    return words | (uint64_t{a.head} << 32 | b.head);
  }
};

template <SteimScheme S, int Order>
__attribute__((target("avx2"), flatten)) FramesResult pack_avx2(
    const int32_t* samples, const int32_t* diffs, const uint8_t* counts, const uint8_t* pairs,
    std::size_t first, std::size_t n, unsigned char* out, int nframes) {
  return pack_impl<S, Order, Avx2Words>(samples, diffs, counts, pairs, first, n, out, nframes);
}

}  // namespace

const SteimBuild kSteimAvx2 = {
    form_avx2,
    {{pack_avx2<SteimScheme::steim1, 0>, pack_avx2<SteimScheme::steim1, 1>},
     {pack_avx2<SteimScheme::steim2, 0>, pack_avx2<SteimScheme::steim2, 1>}}};

}  // namespace detail
}  // namespace v0seed

#endif  // V0SEED_X86_64_BUILDS
