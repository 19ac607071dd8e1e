// The scalar conversions of V0 text to numbers that every build of the field
// conversion shares: plain decimal integers (header integers, samples of
// narrow fields), samples of wide fields, and eight-column fields eight bytes
// at a time. Private to the V0 reader.
#ifndef V0SEED_COSMOS_V0_NUMBERS_H
#define V0SEED_COSMOS_V0_NUMBERS_H

#include <cstdint>

#include "v0seed/byte_order.h"

namespace v0seed {
namespace detail {

// White space as the C library's isspace sees it in the "C" locale.
inline bool is_c_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The decimal conversion of the header integers, and of samples in fields
// too narrow to leave the 32-bit range. The magnitude stops growing once it
// is past that range, so it cannot overflow, and the result is clamped to it.
inline std::int32_t decimal(const char* p, const char* e) {
  while (p < e && is_c_space(*p)) ++p;
  bool neg = false;
  if (p < e && (*p == '-' || *p == '+')) {
    neg = (*p == '-');
    ++p;
  }
  std::uint64_t v = 0;
  for (; p < e; ++p) {
    const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
    if (d > 9) break;
    if (v <= 0xFFFFFFFFu) v = v * 10 + d;
  }
  if (neg) {
    return v >= 0x80000000u ? INT32_MIN : -static_cast<std::int32_t>(v);
  }
  return v > 0x7FFFFFFFu ? INT32_MAX : static_cast<std::int32_t>(v);
}

// The sample conversion: the same text as decimal(), read as a long integer
// that saturates at LONG_MAX and LONG_MIN as strtol does, of which the low 32
// bits are kept. The magnitude stops at the long range, so it cannot overflow.
inline std::int32_t sample(const char* p, const char* e) {
  while (p < e && is_c_space(*p)) ++p;
  bool neg = false;
  if (p < e && (*p == '-' || *p == '+')) {
    neg = (*p == '-');
    ++p;
  }
  constexpr std::uint64_t kLongMax = 0x7FFFFFFFFFFFFFFFu;
  const std::uint64_t limit = neg ? kLongMax + 1 : kLongMax;  // magnitude of LONG_MIN, LONG_MAX
  std::uint64_t v = 0;
  for (; p < e; ++p) {
    const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
    if (d > 9) break;
    v = v > (limit - d) / 10 ? limit : v * 10 + d;
  }
  // The low 32 bits of the long, -v for a negative one.
  const std::uint32_t low = static_cast<std::uint32_t>(v);
  return static_cast<std::int32_t>(neg ? 0u - low : low);
}

// Eight-column fields, the width of (10I8) data lines, converted eight bytes
// at a time: blanks, an optional sign, then digits up to the end of the
// field. Anything else (other white space, text after the digits) is left to
// decimal(); the result is the same either way.
//
// The digit check and the conversion of eight digits in three multiplications
// are the technique of fast_float (Daniel Lemire and contributors, Apache 2.0,
// MIT or Boost licence: is_made_of_eight_digits_fast and
// parse_eight_digits_unrolled), written here for blank-padded, signed fields.
inline bool eight_columns(const char* p, std::int32_t* out) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  std::uint64_t v = load_little_endian_64(p);  // first column in the lowest byte
  const std::uint64_t not_blank = v ^ (ones * ' ');
  if (not_blank == 0) {
    *out = 0;
    return true;
  }
  unsigned start = static_cast<unsigned>(__builtin_ctzll(not_blank)) / 8;  // leading blanks
  // Signs vary from sample to sample, so they are handled without branches.
  const unsigned first = static_cast<unsigned>(v >> (8 * start)) & 0xFF;
  const unsigned minus = first == '-';
  start += minus | (first == '+');
  if (start >= 8) return false;
  // Columns before the digits become '0', so the field reads as eight digits.
  const std::uint64_t before = (std::uint64_t{1} << (8 * start)) - 1;
  v = (v & ~before) | (ones * '0' & before);
  const std::uint64_t high = ones * 0xF0;
  if (((v & high) | (((v + ones * 0x06) & high) >> 4)) != ones * 0x33) return false;
  v -= ones * '0';
  v = (v * 10) + (v >> 8);
  v = (((v & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
       (((v >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
      32;
  const std::uint32_t magnitude = static_cast<std::uint32_t>(v);  // at most 99999999
  *out = static_cast<std::int32_t>((magnitude ^ (0u - minus)) + minus);
  return true;
}

}  // namespace detail
}  // namespace v0seed

#endif  // V0SEED_COSMOS_V0_NUMBERS_H
