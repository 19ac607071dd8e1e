// Eight-column fields with SSE2, which every x86-64 processor has: four
// fields (32 columns) and two fields (16 columns) at a time, and the line
// reader's scan for a newline or a NUL byte. Private to the builds of the
// field conversion for SSE2 and AVX2.
#ifndef V0SEED_COSMOS_V0_FIELDS_SSE2_H
#define V0SEED_COSMOS_V0_FIELDS_SSE2_H

#include "v0seed/isa.h"

#ifdef V0SEED_X86_64_BUILDS

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>

namespace v0seed {
namespace detail {

// The rule of the wide conversions: blanks, an optional sign and digits to
// the field's end.

// The classes of the characters of two fields.
struct FieldPair {
  __m128i digits;  // digit values, 0 in the columns before the digits
  __m128i minus;   // 0xFF where a minus sign stands
  __m128i wrong;   // 0xFF where the rule is broken
};

inline FieldPair classify(const char* p) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i d = _mm_sub_epi8(x, _mm_set1_epi8('0'));
  const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(d, _mm_set1_epi8(9)), d);
  const __m128i blank = _mm_cmpeq_epi8(x, _mm_set1_epi8(' '));
  const __m128i minus = _mm_cmpeq_epi8(x, _mm_set1_epi8('-'));
  const __m128i sign = _mm_or_si128(minus, _mm_cmpeq_epi8(x, _mm_set1_epi8('+')));
  // Each field is one 64-bit lane: the next column's digit flag, nothing
  // beyond the field's last column.
  const __m128i next_digit = _mm_srli_epi64(digit, 8);
  const __m128i last_column = _mm_set1_epi64x(static_cast<long long>(0xFF00000000000000u));
  // Wrong: a character of no class, a digit followed by a non-digit, a sign
  // not followed by a digit (blanks after a sign or a digit are caught so).
  const __m128i other =
      _mm_andnot_si128(_mm_or_si128(_mm_or_si128(blank, digit), sign), _mm_set1_epi8(-1));
  const __m128i wrong = _mm_or_si128(
      _mm_or_si128(other, _mm_andnot_si128(_mm_or_si128(next_digit, last_column), digit)),
      _mm_andnot_si128(next_digit, sign));
  return FieldPair{_mm_and_si128(d, digit), minus, wrong};
}

// The two fields' magnitudes as 16-bit groups of four digits: high, low
// group of the first field, then of the second, in 32-bit lanes.
inline __m128i groups_of_four(__m128i digits) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i tens = _mm_set1_epi32(0x0001000A);  // 10, 1 in 16-bit lanes
  const __m128i pairs0 = _mm_madd_epi16(_mm_unpacklo_epi8(digits, zero), tens);
  const __m128i pairs1 = _mm_madd_epi16(_mm_unpackhi_epi8(digits, zero), tens);
  return _mm_madd_epi16(_mm_packs_epi32(pairs0, pairs1), _mm_set1_epi32(0x00010064));
}

// Four fields (32 columns). False, with nothing written, when one of them
// breaks the rule.
inline bool thirty_two_columns(const char* p, std::int32_t* out) {
  const FieldPair a = classify(p);
  const FieldPair b = classify(p + 16);
  if (_mm_movemask_epi8(_mm_or_si128(a.wrong, b.wrong)) != 0) return false;
  const __m128i zero = _mm_setzero_si128();
  const __m128i magnitudes =
      _mm_madd_epi16(_mm_packs_epi32(groups_of_four(a.digits), groups_of_four(b.digits)),
                     _mm_set1_epi32(0x00012710));  // 10000, 1
  // Per field the sum of its minus flags, one 32-bit lane each.
  const __m128i minus_count =
      _mm_packs_epi32(_mm_sad_epu8(a.minus, zero), _mm_sad_epu8(b.minus, zero));
  const __m128i negative = _mm_cmpgt_epi32(minus_count, zero);
  const __m128i values = _mm_sub_epi32(_mm_xor_si128(magnitudes, negative), negative);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), values);
  return true;
}

// Two fields (16 columns), the same way.
inline bool sixteen_columns(const char* p, std::int32_t* out) {
  const FieldPair a = classify(p);
  if (_mm_movemask_epi8(a.wrong) != 0) return false;
  const __m128i zero = _mm_setzero_si128();
  const __m128i quads = groups_of_four(a.digits);
  const __m128i magnitudes =
      _mm_madd_epi16(_mm_packs_epi32(quads, quads), _mm_set1_epi32(0x00012710));
  const __m128i minus_count = _mm_packs_epi32(_mm_sad_epu8(a.minus, zero), zero);
  const __m128i negative = _mm_cmpgt_epi32(minus_count, zero);
  const __m128i values = _mm_sub_epi32(_mm_xor_si128(magnitudes, negative), negative);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), values);
  return true;
}

// The line scan (see V0FieldsBuild::newline_or_nul), sixteen bytes at a time.
struct ScanSse2 {
  static std::size_t newline_or_nul(const char* s, std::size_t n) {
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i zero = _mm_setzero_si128();
    for (std::size_t off = 0; off < n; off += 16) {
      const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + off));
      unsigned hits = static_cast<unsigned>(
          _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, newline), _mm_cmpeq_epi8(x, zero))));
      if (n - off < 16) hits &= (1u << (n - off)) - 1u;
      if (hits != 0) return off + static_cast<std::size_t>(__builtin_ctz(hits));
    }
    return n;
  }
};

// The four- and two-field steps of the builds (see v0_fields_loops.h).
struct FourSse2 {
  static bool convert(const char* p, std::int32_t* out) { return thirty_two_columns(p, out); }
};
struct TwoSse2 {
  static constexpr bool kHas = true;
  static bool convert(const char* p, std::int32_t* out) { return sixteen_columns(p, out); }
};

}  // namespace detail
}  // namespace v0seed

#endif  // V0SEED_X86_64_BUILDS
#endif  // V0SEED_COSMOS_V0_FIELDS_SSE2_H
