// The AVX2 build of the field conversion: four eight-column fields (32
// columns) in one AVX2 register; the fields a line has left over go two at a
// time through the SSE2 step. The functions carry the target attribute, so
// the file is compiled with the ordinary flags and its code runs only where
// isa_available(Isa::avx2) says so.
#include "v0_fields_loops.h"
#include "v0_fields_sse2.h"

#ifdef V0SEED_X86_64_BUILDS

#include <immintrin.h>

namespace v0seed {
namespace detail {
namespace {

// Four eight-column fields (32 columns) in one AVX2 register, under the same
// rule as the SSE2 conversion.
struct FourAvx2 {
  __attribute__((target("avx2"))) static bool convert(const char* p, std::int32_t* out) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i d = _mm256_sub_epi8(x, _mm256_set1_epi8('0'));
    const __m256i digit = _mm256_cmpeq_epi8(_mm256_min_epu8(d, _mm256_set1_epi8(9)), d);
    const __m256i blank = _mm256_cmpeq_epi8(x, _mm256_set1_epi8(' '));
    const __m256i minus = _mm256_cmpeq_epi8(x, _mm256_set1_epi8('-'));
    const __m256i sign = _mm256_or_si256(minus, _mm256_cmpeq_epi8(x, _mm256_set1_epi8('+')));
    // Each field is one 64-bit lane, as in the SSE2 conversion.
    const __m256i next_digit = _mm256_srli_epi64(digit, 8);
    const __m256i last_column = _mm256_set1_epi64x(static_cast<long long>(0xFF00000000000000u));
    const __m256i other = _mm256_andnot_si256(_mm256_or_si256(_mm256_or_si256(blank, digit), sign),
                                              _mm256_set1_epi8(-1));
    const __m256i wrong = _mm256_or_si256(
        _mm256_or_si256(other,
                        _mm256_andnot_si256(_mm256_or_si256(next_digit, last_column), digit)),
        _mm256_andnot_si256(next_digit, sign));
    if (_mm256_movemask_epi8(wrong) != 0) return false;
    // Digit pairs (10, 1), groups of four (100, 1), fields (10000, 1): per
    // 128-bit lane the values of its two fields, twice.
    const __m256i pairs =
        _mm256_maddubs_epi16(_mm256_and_si256(d, digit), _mm256_set1_epi16(0x010A));
    const __m256i quads = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));
    const __m256i fields =
        _mm256_madd_epi16(_mm256_packs_epi32(quads, quads), _mm256_set1_epi32(0x00012710));
    const __m128i magnitudes = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(fields, _mm256_setr_epi32(0, 1, 4, 5, 0, 1, 4, 5)));
    // Per field the sum of its minus flags.
    const __m256i minus_sums = _mm256_sad_epu8(minus, _mm256_setzero_si256());
    const __m128i minus_count = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(minus_sums, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
    const __m128i negative = _mm_cmpgt_epi32(minus_count, _mm_setzero_si128());
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     _mm_sub_epi32(_mm_xor_si128(magnitudes, negative), negative));
    return true;
  }
};

__attribute__((target("avx2"), flatten)) void split_decimal_avx2(const char* line, std::size_t len,
                                                                 std::size_t w, std::size_t count,
                                                                 std::int32_t* out) {
  split_decimal<FourAvx2, TwoSse2>(line, len, w, count, out);
}

__attribute__((target("avx2"), flatten)) std::size_t rule_lines_avx2(
    const char* s, std::size_t avail, std::size_t fields, std::size_t count, std::int32_t* out,
    std::size_t* lines) {
  return rule_lines_with<FourAvx2>(s, avail, fields, count, out, lines);
}

__attribute__((target("avx2"), flatten)) bool four_one_field_lines_avx2(const char* p,
                                                                        std::size_t stride,
                                                                        std::int32_t* out) {
  return four_eight_column_lines<FourAvx2>(p, stride, out);
}

}  // namespace

// The line scan is the SSE2 build's: lines are short, and its 16-byte loads
// are what the reader's block leaves room for past its end.
const V0FieldsBuild kV0FieldsAvx2 = {split_decimal_avx2, rule_lines_avx2, four_one_field_lines_avx2,
                                     ScanSse2::newline_or_nul};

}  // namespace detail
}  // namespace v0seed

#endif  // V0SEED_X86_64_BUILDS
