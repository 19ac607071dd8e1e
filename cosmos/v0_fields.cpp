// Line reading, column slicing and number conversion for the V0 parser.
#include "v0_fields.h"

#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#define V0_FIELDS_AVX2 1
#include <immintrin.h>
#endif

namespace {

// fgets without the per-call stream lock where the C library offers it; the
// converter runs on one thread.
char* read_line(char* buf, int size, std::FILE* f) {
#ifdef __GLIBC__
  return fgets_unlocked(buf, size, f);
#else
  return std::fgets(buf, size, f);
#endif
}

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

// Eight bytes as one little-endian number, the first byte the lowest, on a
// host of either byte order.
inline std::uint64_t load_little_endian_64(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap64(v);
#endif
  return v;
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

#if defined(__SSE2__)
// Eight-column fields sixteen columns (two fields) at a time with SSE2,
// which every x86-64 processor has, under the same rule: blanks, an optional
// sign and digits to the field's end.

// The classes of the characters of two fields.
struct field_pair {
  __m128i digits;  // digit values, 0 in the columns before the digits
  __m128i minus;   // 0xFF where a minus sign stands
  __m128i wrong;   // 0xFF where the rule is broken
};

inline field_pair classify(const char* p) {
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
  return field_pair{_mm_and_si128(d, digit), minus, wrong};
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
  const field_pair a = classify(p);
  const field_pair b = classify(p + 16);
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
  const field_pair a = classify(p);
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
#endif

}  // namespace

v0_line_reader::v0_line_reader(std::FILE* f) : f_(f) {}

void v0_line_reader::free_deleter::operator()(char* p) const {
  std::free(p);
}

v0_line_reader::spare_block& v0_line_reader::spare() {
  static spare_block s;
  return s;
}

v0_line_reader::v0_line_reader(std::FILE* f, std::size_t block_size) : f_(f) {
  // Past its capacity the block keeps room for the line scan's last 16-byte
  // load. The block of an earlier reader is taken when it is large enough:
  // its pages are in place already, where a fresh block costs a page fault
  // (and the clearing of a page) for every 4 KiB it is read into.
  const std::size_t want = block_size < 4096 ? 4096 : block_size;
  spare_block& s = spare();
  if (s.block && s.bytes >= want + k_scan_width) {
    block_ = std::move(s.block);
    block_bytes_ = s.bytes;
    s.bytes = 0;
  } else {
    block_.reset(static_cast<char*>(std::malloc(want + k_scan_width)));
    if (!block_) throw std::bad_alloc();
    block_bytes_ = want + k_scan_width;
  }
  cap_ = want;
}

v0_line_reader::~v0_line_reader() {
  spare_block& s = spare();
  if (block_ && block_bytes_ >= s.bytes) {
    s.block = std::move(block_);
    s.bytes = block_bytes_;
  }
}

bool v0_line_reader::refill() {
  const std::size_t rest = end_ - pos_;
  if (rest > 0 && pos_ > 0) std::memmove(block_.get(), block_.get() + pos_, rest);
  pos_ = 0;
  end_ = rest;
  const std::size_t want = cap_ - end_;
  const std::size_t got = std::fread(block_.get() + end_, 1, want, f_);
  end_ += got;
  if (got < want) eof_ = true;  // end of stream or read error: nothing more comes
  // The scan may load bytes past the end; they are defined, and never counted.
  std::memset(block_.get() + end_, 0, k_scan_width);
  return got > 0;
}

namespace {

// Offset of the first newline or NUL byte among the n characters at s, n if
// there is none. Up to 15 bytes past s + n are loaded but never counted.
inline std::size_t newline_or_nul(const char* s, std::size_t n) {
#if defined(__SSE2__)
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
#else
  for (std::size_t i = 0; i < n; ++i) {
    if (s[i] == '\n' || s[i] == '\0') return i;
  }
  return n;
#endif
}

}  // namespace

bool v0_line_reader::next() {
  if (!block_) {
    if (read_line(copy_, static_cast<int>(V0_MAX_LINE_CHARS + 1), f_) == nullptr) {
      line_ = nullptr;
      len_ = 0;
      return false;
    }
    line_ = copy_;
    len_ = std::strlen(copy_);
    return true;
  }
  if (end_ - pos_ < V0_MAX_LINE_CHARS && !eof_) refill();
  if (pos_ >= end_) {
    line_ = nullptr;
    len_ = 0;
    return false;
  }
  const char* s = block_.get() + pos_;
  const std::size_t avail = end_ - pos_ < V0_MAX_LINE_CHARS ? end_ - pos_ : V0_MAX_LINE_CHARS;
  const std::size_t k = newline_or_nul(s, avail);
  std::size_t take;
  if (k == avail) {
    take = len_ = avail;  // no newline within reach: a piece of a long line
  } else if (s[k] == '\n') {
    take = len_ = k + 1;
  } else {
    // A NUL byte ends the line's text, as it does for a line read by fgets;
    // the line itself still runs to its newline.
    const void* nl = std::memchr(s + k, '\n', avail - k);
    take = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - s) + 1 : avail;
    len_ = k;
  }
  pos_ += take;
  line_ = s;
  return true;
}

namespace {

// Converts consecutive lines of `fields` eight-column fields from s (avail
// bytes readable), at most count of them, as long as every field of a line
// keeps the rule of the wide conversion (blanks, an optional sign, digits to
// the field's end) and the line ends right after its fields, in a newline or
// in a carriage return and a newline. Such fields hold no newline and no NUL
// byte, and convert as v0_split_decimal converts them. Returns the bytes of
// the lines converted, their number in *lines; the line after them (if any
// is readable) is of another shape or has a field off the rule, and
// out[*lines * fields] on may have been written.
std::size_t rule_lines(const char* s, std::size_t avail, std::size_t fields, std::size_t count,
                       std::int32_t* out, std::size_t* lines);

// The length of a line of `chars` characters at p with its line end, a
// newline or a carriage return and a newline (avail bytes readable); 0 when
// the line does not end there. The characters themselves are not looked at.
inline std::size_t line_length(const char* p, std::size_t avail, std::size_t chars);

inline std::size_t line_length(const char* p, std::size_t avail, std::size_t chars) {
  if (avail > chars && p[chars] == '\n') return chars + 1;
  if (avail > chars + 1 && p[chars] == '\r' && p[chars + 1] == '\n') return chars + 2;
  return 0;
}

// Four lines of one eight-column field at p at once, each ending in a
// newline (stride 9) or in a carriage return and a newline (stride 10), with
// 4 * stride bytes readable; false, with nothing written, when one of them is
// of another shape or its field breaks the rule of the four-field conversion.
inline bool four_eight_column_lines(const char* p, std::size_t stride, std::int32_t* out) {
#if defined(__SSE2__)
  for (std::size_t k = 1; k <= 4; ++k) {
    if (p[k * stride - 1] != '\n' || (stride == 10 && p[k * stride - 2] != '\r')) return false;
  }
  char fields[32];
  for (std::size_t k = 0; k < 4; ++k) std::memcpy(fields + 8 * k, p + stride * k, 8);
  return thirty_two_columns(fields, out);
#else
  (void)p;
  (void)stride;
  (void)out;
  return false;
#endif
}

}  // namespace

std::size_t v0_line_reader::eight_column_lines(std::size_t fields, std::size_t count,
                                               std::int32_t* out) {
  if (!block_) return 0;
  line_ = nullptr;
  len_ = 0;
  const std::size_t chars = 8 * fields;
  if (fields == 0 || chars + 1 > V0_MAX_LINE_CHARS) return 0;
  std::size_t done = 0;
  for (;;) {
    if (end_ - pos_ < V0_MAX_LINE_CHARS && !eof_) refill();
    const char* const s = block_.get() + pos_;
    const std::size_t avail = end_ - pos_;
    std::size_t used = 0;
    while (done < count && avail - used >= chars + 1) {
      if (fields > 1) {
        std::size_t lines = 0;
        used +=
            rule_lines(s + used, avail - used, fields, count - done, out + done * fields, &lines);
        done += lines;
        if (done == count || avail - used < chars + 1) break;
      }
      const char* const p = s + used;
      const std::size_t n = line_length(p, avail - used, chars);
      if (n == 0) break;
      if (fields == 1 && count - done >= 4 && avail - used >= 4 * n &&
          four_eight_column_lines(p, n, out + done)) {
        used += 4 * n;
        done += 4;
        continue;
      }
      if (fields == 1) {
        // A field eight_columns takes holds only blanks, signs and digits. A
        // NUL byte would end the line's text, but the conversion stops at it
        // just the same.
        if (!eight_columns(p, out + done)) {
          if (std::memchr(p, '\n', 8) != nullptr) break;  // a shorter line
          out[done] = decimal(p, p + 8);
        }
      } else {
        // A field off the rule: a NUL byte would end the line's text before
        // its last fields.
        if (newline_or_nul(p, chars) != chars) break;
        v0_split_decimal(p, n, 8, fields, out + done * fields);
      }
      used += n;
      ++done;
    }
    pos_ += used;
    // Done, a line of another shape, or the end of the stream: the rest is
    // for next().
    if (done == count || avail - used >= chars + 1 || eof_) return done;
  }
}

const char* v0_line_reader::terminated() {
  if (line_ == nullptr) {
    copy_[0] = '\0';
    return copy_;
  }
  if (line_ != copy_) {
    std::memcpy(copy_, line_, len_);
    line_ = copy_;
  }
  copy_[len_] = '\0';
  return copy_;
}

std::int32_t v0_decimal(std::string_view s) {
  return decimal(s.data(), s.data() + s.size());
}

std::int32_t v0_sample(std::string_view s) {
  return sample(s.data(), s.data() + s.size());
}

namespace {

// The powers of ten a double holds exactly.
constexpr double k_exact_powers_of_ten[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                            1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                            1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Plain decimals ("  -999.000000", "37.746639"): white space, a sign, digits
// with or without a fraction, then the end of the text, a NUL or white
// space. When all the digits make an integer m of at most 2^53 and the
// fraction has at most 22 digits, m and 10^digits are exact doubles and their
// quotient is the correctly rounded value, which is what strtod gives too.
// False for anything else.
bool plain_decimal(std::string_view s, double* out) {
  const char* p = s.data();
  const char* const e = p + s.size();
  while (p < e && is_c_space(*p)) ++p;
  bool neg = false;
  if (p < e && (*p == '-' || *p == '+')) neg = *p++ == '-';
  std::uint64_t m = 0;
  int digits = 0;
  int fraction = 0;
  bool point = false;
  for (; p < e; ++p) {
    const unsigned d = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
    if (d <= 9) {
      if (++digits > 19) return false;
      m = m * 10 + d;
      fraction += point ? 1 : 0;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0 || m > (std::uint64_t{1} << 53) || fraction > 22) return false;
  if (p < e && *p != '\0' && !is_c_space(*p)) return false;
  const double v = static_cast<double>(m) / k_exact_powers_of_ten[fraction];
  *out = neg ? -v : v;
  return true;
}

}  // namespace

double v0_real(std::string_view s) {
  double v;
  if (plain_decimal(s, &v)) return v;
  char buf[V0_MAX_LINE_CHARS + 3];
  const std::size_t n = s.size() < sizeof buf - 1 ? s.size() : sizeof buf - 1;
  if (n > 0) std::memcpy(buf, s.data(), n);
  buf[n] = '\0';
  return std::strtod(buf, nullptr);
}

namespace {

// Fields j .. count - 1, the first of them at column b: eight-column fields
// two and one at a time, then any width with the plain conversion.
__attribute__((noinline)) void split_decimal_rest(const char* line, std::size_t len, std::size_t w,
                                                  std::size_t count, std::int32_t* out,
                                                  std::size_t j, std::size_t b) {
  if (w == 8) {
#if defined(__SSE2__)
    for (; j + 2 <= count && b + 16 <= len; j += 2, b += 16) {
      if (sixteen_columns(line + b, out + j)) continue;
      for (std::size_t k = 0; k < 2; ++k) {
        const char* f = line + b + 8 * k;
        if (!eight_columns(f, out + j + k)) out[j + k] = decimal(f, f + 8);
      }
    }
#endif
    for (; j < count && b + 8 <= len; ++j, b += 8) {
      if (!eight_columns(line + b, out + j)) out[j] = decimal(line + b, line + b + 8);
    }
  }
  for (; j < count; ++j, b += w) {
    if (b >= len) {
      out[j] = 0;
      continue;
    }
    const std::size_t e = (len - b < w) ? len : b + w;
    out[j] = decimal(line + b, line + e);
  }
}

// The splitting loop, with the conversion of four eight-column fields at a
// time given by Four (false when one of them breaks the rule). One to three
// fields left after the last four are converted with the three fields before
// them, which get the same values again, so that a (10I8) line takes three
// steps. Whatever the four-field steps leave goes to split_decimal_rest.
template <typename Four>
__attribute__((always_inline)) inline void split_decimal(const char* line, std::size_t len,
                                                         std::size_t w, std::size_t count,
                                                         std::int32_t* out) {
  std::size_t j = 0;
  std::size_t b = 0;
  if (w == 8) {
    for (; j + 4 <= count && b + 32 <= len; j += 4, b += 32) {
      if (!Four::convert(line + b, out + j)) break;
    }
    const std::size_t left = count - j;
    if (left > 0 && left < 4 && j >= 4 - left && b + 8 * left <= len &&
        Four::convert(line + b - 8 * (4 - left), out + j - (4 - left))) {
      return;
    }
  }
  if (j < count) split_decimal_rest(line, len, w, count, out, j, b);
}

struct FourPortable {
  static bool convert(const char* p, std::int32_t* out) {
#if defined(__SSE2__)
    return thirty_two_columns(p, out);
#else
    (void)p;
    (void)out;
    return false;
#endif
  }
};

void split_decimal_portable(const char* line, std::size_t len, std::size_t w, std::size_t count,
                            std::int32_t* out) {
  split_decimal<FourPortable>(line, len, w, count, out);
}

#ifdef V0_FIELDS_AVX2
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
  split_decimal<FourAvx2>(line, len, w, count, out);
}
#endif

// The fields of one line for rule_lines, four at a time with Four; the last
// one to three fields are converted with the fields before them.
template <typename Four>
__attribute__((always_inline)) inline bool rule_fields(const char* p, std::size_t fields,
                                                       std::int32_t* out) {
  if (fields < 4) {
    for (std::size_t j = 0; j < fields; ++j) {
      if (!eight_columns(p + 8 * j, out + j)) return false;
    }
    return true;
  }
  std::size_t j = 0;
  for (; j + 4 <= fields; j += 4) {
    if (!Four::convert(p + 8 * j, out + j)) return false;
  }
  return j == fields || Four::convert(p + 8 * (fields - 4), out + fields - 4);
}

template <typename Four>
__attribute__((always_inline)) inline std::size_t rule_lines_with(const char* s, std::size_t avail,
                                                                  std::size_t fields,
                                                                  std::size_t count,
                                                                  std::int32_t* out,
                                                                  std::size_t* lines) {
  const std::size_t chars = 8 * fields;
  std::size_t used = 0;
  std::size_t done = 0;
  while (done < count) {
    const std::size_t n = line_length(s + used, avail - used, chars);
    if (n == 0 || !rule_fields<Four>(s + used, fields, out + done * fields)) break;
    used += n;
    ++done;
  }
  *lines = done;
  return used;
}

#ifdef V0_FIELDS_AVX2
__attribute__((target("avx2"), flatten)) std::size_t rule_lines_avx2(
    const char* s, std::size_t avail, std::size_t fields, std::size_t count, std::int32_t* out,
    std::size_t* lines) {
  return rule_lines_with<FourAvx2>(s, avail, fields, count, out, lines);
}
#endif

std::size_t rule_lines(const char* s, std::size_t avail, std::size_t fields, std::size_t count,
                       std::int32_t* out, std::size_t* lines) {
#ifdef V0_FIELDS_AVX2
  static const bool avx2 = v0_isa_available(v0_isa::avx2);
  if (avx2) return rule_lines_avx2(s, avail, fields, count, out, lines);
#endif
  return rule_lines_with<FourPortable>(s, avail, fields, count, out, lines);
}

}  // namespace

bool v0_isa_available(v0_isa isa) {
  switch (isa) {
    case v0_isa::portable:
      return true;
    case v0_isa::avx2:
#ifdef V0_FIELDS_AVX2
      return __builtin_cpu_supports("avx2");
#else
      return false;
#endif
  }
  return false;
}

void v0_split_decimal(v0_isa isa, const char* line, std::size_t len, std::size_t w,
                      std::size_t count, std::int32_t* out) {
#ifdef V0_FIELDS_AVX2
  if (isa == v0_isa::avx2) {
    split_decimal_avx2(line, len, w, count, out);
    return;
  }
#else
  (void)isa;
#endif
  split_decimal_portable(line, len, w, count, out);
}

void v0_split_decimal(const char* line, std::size_t len, std::size_t w, std::size_t count,
                      std::int32_t* out) {
  // One value a line ((1I8) data lines): the field alone, without the loops
  // over a line's fields.
  if (count == 1 && w == 8 && len >= 8) {
    if (!eight_columns(line, out)) *out = decimal(line, line + 8);
    return;
  }
  static const v0_isa fastest = v0_isa_available(v0_isa::avx2) ? v0_isa::avx2 : v0_isa::portable;
  v0_split_decimal(fastest, line, len, w, count, out);
}

void v0_split_sample(const char* line, std::size_t len, std::size_t w, std::size_t count,
                     std::int32_t* out) {
  // Nine digits and a sign at most: within the 32-bit range, where both
  // conversions agree.
  if (w <= 9) {
    v0_split_decimal(line, len, w, count, out);
    return;
  }
  for (std::size_t j = 0; j < count; ++j) {
    const std::string_view field = v0_columns(line, len, j * w, w);
    out[j] = sample(field.data(), field.data() + field.size());
  }
}

void v0_split_real(const char* line, std::size_t len, std::size_t w, std::size_t count,
                   double* out) {
  for (std::size_t j = 0; j < count; ++j) {
    out[j] = v0_real(v0_columns(line, len, j * w, w));
  }
}
