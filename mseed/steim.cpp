// Steim1 and Steim2 frame packing.
//
// Each difference carries a "fits" byte: bit k is set when the difference fits
// the width of word form k, forms numbered in the scheme's order of
// preference (Steim2: 7x4, 6x5, 5x6, 4x8, 3x10, 2x15, 1x30 bits; Steim1: 4x8,
// 2x16, 1x32 bits). The bytes past the last difference are 0, so no form
// that would reach past the end is ever chosen. Choosing the form of the next
// word is then one 8-byte load and a horizontal AND: form k is possible when
// bit k is set in the fits byte of each of its differences; a per-scheme
// constant sets bit k for the positions that form k does not cover. The
// lowest set bit left is the form. The word itself is built without branches
// from a per-form table of masks and shifts and stored with a byte swap.
#include "steim.h"

#include <cstring>
#include <limits>

namespace v0seed {
namespace steim {
namespace {

// One word form: the bits above the differences (Steim2 dnib), the control
// nibble, and for each of up to 8 positions the mask and shift of the
// difference in the word (mask 0 for positions the form does not use).
struct Form {
  uint32_t head;
  uint32_t nibble;
  int count;
  int storage;  // how a little-endian record stores it: 0 word, 1 bytes, 2 halfwords
  uint32_t mask[8];
  uint32_t shift[8];
};

constexpr Form make_form(uint32_t head, uint32_t nibble, int count, int bits, int storage) {
  Form f{head, nibble, count, storage, {}, {}};
  const uint32_t m = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
  for (int j = 0; j < count; ++j) {
    f.mask[j] = m;
    f.shift[j] = static_cast<uint32_t>(bits * (count - 1 - j));
  }
  return f;
}

// Steim2, in order of preference. dnib 10/01/00 with nibble 11; 01 for bytes;
// dnib 11/10/01 with nibble 10.
constexpr Form kSteim2Forms[7] = {
    make_form(0x80000000u, 3, 7, 4, 0),  make_form(0x40000000u, 3, 6, 5, 0),
    make_form(0x00000000u, 3, 5, 6, 0),  make_form(0x00000000u, 1, 4, 8, 1),
    make_form(0xC0000000u, 2, 3, 10, 0), make_form(0x80000000u, 2, 2, 15, 0),
    make_form(0x40000000u, 2, 1, 30, 0),
};

constexpr Form kSteim1Forms[3] = {
    make_form(0, 1, 4, 8, 1),
    make_form(0, 2, 2, 16, 2),
    make_form(0, 3, 1, 32, 0),
};

// Byte j: the form bits that position j does not constrain (forms of fewer
// than j + 1 differences, and the bits above the scheme's forms).
constexpr unsigned char kSteim2Free[8] = {0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE, 0xFF};
constexpr unsigned char kSteim1Free[8] = {0xF8, 0xFC, 0xFE, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF};

uint64_t load_free(const unsigned char (&bytes)[8]) {
  uint64_t v;
  std::memcpy(&v, bytes, sizeof v);
  return v;
}

inline uint32_t bswap32(uint32_t v) {
  return __builtin_bswap32(v);
}

inline bool host_is_little() {
  const uint16_t probe = 1;
  unsigned char first;
  std::memcpy(&first, &probe, 1);
  return first == 1;
}

// Stores a 32-bit value with the most significant byte first (order 1) or
// last (order 0).
template <int Order>
inline void store_word(unsigned char* p, uint32_t v, bool host_little) {
  const bool swap = (Order == 1) == host_little;
  const uint32_t s = swap ? bswap32(v) : v;
  std::memcpy(p, &s, sizeof s);
}

template <Scheme S>
struct Traits;

template <>
struct Traits<Scheme::steim2> {
  static constexpr const Form* forms = kSteim2Forms;
  static constexpr unsigned form_bits = 0x7F;
  static constexpr int max_count = 7;
};

template <>
struct Traits<Scheme::steim1> {
  static constexpr const Form* forms = kSteim1Forms;
  static constexpr unsigned form_bits = 0x07;
  static constexpr int max_count = 4;
};

template <Scheme S, int Order>
FramesResult pack_impl(const int32_t* samples, const int32_t* diffs, const uint8_t* fits,
                       std::size_t first, std::size_t n, unsigned char* out, int nframes) {
  using T = Traits<S>;
  const uint64_t free_bits = load_free(S == Scheme::steim2 ? kSteim2Free : kSteim1Free);
  const bool little = host_is_little();
  std::memset(out, 0, static_cast<std::size_t>(nframes) * kFrameBytes);

  std::size_t i = first;
  bool too_wide = false;
  for (int f = 0; f < nframes && i < n && !too_wide; ++f) {
    unsigned char* frame = out + static_cast<std::size_t>(f) * kFrameBytes;
    uint32_t control = 0;
    for (int w = (f == 0 ? 3 : 1); w < kFrameWords && i < n; ++w) {
      uint64_t m;
      std::memcpy(&m, fits + i, sizeof m);
      m |= free_bits;
      m &= m >> 32;
      m &= m >> 16;
      m &= m >> 8;
      const unsigned possible = static_cast<unsigned>(m) & T::form_bits;
      if (possible == 0) {
        too_wide = true;
        break;
      }
      const int k = __builtin_ctz(possible);
      const Form& form = T::forms[k];
      uint32_t word = form.head;
      for (int j = 0; j < T::max_count; ++j) {
        word |= (static_cast<uint32_t>(diffs[i + j]) & form.mask[j]) << form.shift[j];
      }
      unsigned char* dst = frame + 4 * w;
      if (Order == 1 || form.storage == 0) {
        store_word<Order>(dst, word, little);
      } else if (form.storage == 1) {
        // Byte differences stand in sample order whatever the word order.
        store_word<1>(dst, word, little);
      } else {
        // Halfword differences stand in sample order, each in the word order.
        store_word<Order>(dst, (word << 16) | (word >> 16), little);
      }
      control |= form.nibble << (30 - 2 * w);
      i += static_cast<std::size_t>(form.count);
    }
    store_word<Order>(frame, control, little);
  }
  const std::size_t packed = i - first;
  if (packed > 0) {
    store_word<Order>(out + 4, static_cast<uint32_t>(samples[first]), little);
    store_word<Order>(out + 8, static_cast<uint32_t>(samples[i - 1]), little);
  }
  return FramesResult{packed, too_wide};
}

}  // namespace

void form_differences(Scheme scheme, const int32_t* samples, std::size_t n, int32_t prev,
                      int32_t* diffs, uint8_t* fits) {
  if (scheme == Scheme::steim2) {
    int64_t before = prev;
    for (std::size_t i = 0; i < n; ++i) {
      const int64_t x = samples[i];
      const int64_t d = x - before;
      before = x;
      // The magnitude bits of d: d itself when non-negative, -d - 1 otherwise.
      const int64_t u = d < 0 ? ~d : d;
      fits[i] = static_cast<uint8_t>((u < 8) | (u < 16) << 1 | (u < 32) << 2 | (u < 128) << 3 |
                                     (u < 512) << 4 | (u < 16384) << 5 | (u < 536870912) << 6);
      const int64_t lo = std::numeric_limits<int32_t>::min();
      const int64_t hi = std::numeric_limits<int32_t>::max();
      diffs[i] = static_cast<int32_t>(d < lo ? lo : (d > hi ? hi : d));
    }
  } else {
    uint32_t before = static_cast<uint32_t>(prev);
    for (std::size_t i = 0; i < n; ++i) {
      const uint32_t x = static_cast<uint32_t>(samples[i]);
      const uint32_t wrapped = x - before;
      before = x;
      // Two's complement reading of the wrapped difference, without a
      // conversion that depends on the implementation.
      const int64_t d =
          wrapped > 0x7FFFFFFFu ? static_cast<int64_t>(wrapped) - 4294967296LL : wrapped;
      const int64_t u = d < 0 ? ~d : d;
      fits[i] = static_cast<uint8_t>((u < 128) | (u < 32768) << 1 | 4);
      diffs[i] = static_cast<int32_t>(d);
    }
  }
  for (std::size_t i = n; i < n + kPadding; ++i) {
    diffs[i] = 0;
    fits[i] = 0;
  }
}

FramesResult pack_frames(Scheme scheme, const int32_t* samples, const int32_t* diffs,
                         const uint8_t* fits, std::size_t first, std::size_t n, unsigned char* out,
                         int nframes, int wordorder) {
  if (scheme == Scheme::steim2) {
    return wordorder == 0
               ? pack_impl<Scheme::steim2, 0>(samples, diffs, fits, first, n, out, nframes)
               : pack_impl<Scheme::steim2, 1>(samples, diffs, fits, first, n, out, nframes);
  }
  return wordorder == 0
             ? pack_impl<Scheme::steim1, 0>(samples, diffs, fits, first, n, out, nframes)
             : pack_impl<Scheme::steim1, 1>(samples, diffs, fits, first, n, out, nframes);
}

}  // namespace steim
}  // namespace v0seed
