// Line reading, column slicing and number conversion for the V0 parser.
#include "v0_fields.h"

#include <cstdlib>
#include <cstring>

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

// The decimal conversion shared by the header integers and the samples. The
// magnitude stops growing once it is past the 32-bit range, so it cannot
// overflow, and the result is clamped to that range.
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

// Eight-column fields, the width of (10I8) data lines, converted eight bytes
// at a time: blanks, an optional sign, then digits up to the end of the
// field. Anything else (other white space, text after the digits) is left to
// decimal(); the result is the same either way.
inline bool eight_columns(const char* p, std::int32_t* out) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  std::uint64_t v;
  std::memcpy(&v, p, 8);  // first column in the lowest byte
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

}  // namespace

v0_line_reader::v0_line_reader(std::FILE* f) : f_(f) {}

v0_line_reader::v0_line_reader(std::FILE* f, std::size_t block_size)
    : f_(f),
      block_(new char[block_size < 4096 ? 4096 : block_size]),
      cap_(block_size < 4096 ? 4096 : block_size) {}

void v0_line_reader::find_nul() {
  const void* z = std::memchr(block_.get() + pos_, '\0', end_ - pos_);
  nul_ = z ? static_cast<std::size_t>(static_cast<const char*>(z) - block_.get()) : end_;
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
  find_nul();
  return got > 0;
}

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
  const void* nl = std::memchr(s, '\n', avail);
  const std::size_t take =
      nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - s) + 1 : avail;
  const std::size_t start = pos_;
  pos_ += take;
  line_ = s;
  len_ = take;
  // A NUL byte ends the line's text, as it does for a line read by fgets.
  if (nul_ < pos_) {
    len_ = nul_ - start;
    find_nul();
  }
  return true;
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

double v0_real(std::string_view s) {
  char buf[V0_MAX_LINE_CHARS + 3];
  const std::size_t n = s.size() < sizeof buf - 1 ? s.size() : sizeof buf - 1;
  if (n > 0) std::memcpy(buf, s.data(), n);
  buf[n] = '\0';
  return std::strtod(buf, nullptr);
}

void v0_split_decimal(const char* line, std::size_t len, std::size_t w, std::size_t count,
                      std::int32_t* out) {
  std::size_t b = 0;
  std::size_t j = 0;
  if (w == 8) {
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

void v0_split_real(const char* line, std::size_t len, std::size_t w, std::size_t count,
                   double* out) {
  for (std::size_t j = 0; j < count; ++j) {
    out[j] = v0_real(v0_columns(line, len, j * w, w));
  }
}
