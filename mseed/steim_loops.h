// The Steim differencing and packing loops that every instruction set's
// build shares: the word forms, the per-difference "fits" bytes, the word
// counts and the record packer, as inline code that each build compiles for
// its own instruction set. Private to the encoder (steim.cpp, steim_avx2.cpp).
//
// Each difference gets a "fits" byte: bit k is set when the difference fits
// the width of word form k, forms numbered in the scheme's order of
// preference (Steim2: 7x4, 6x5, 5x6, 4x8, 3x10, 2x15, 1x30 bits; Steim1: 4x8,
// 2x16, 1x32 bits). The bytes past the last difference are 0, so no form
// that would reach past the end is ever chosen. Form k can start a word at
// position i when bit k is set in the fits bytes of its differences i ..
// i + count - 1; a per-position constant sets bit k where form k does not
// reach. The AND of the seven bytes leaves the possible forms, and since a
// possible form makes every later (wider, shorter) form possible too, their
// number says how many differences the chosen form takes. That count is
// worked out for every position in one pass that vectorizes; the packer then
// only follows the counts from word to word, and builds each word without
// branches from a per-form table of masks and shifts, stored with a byte swap.
//
// The loops are built twice: in plain C++, which the compiler vectorizes for
// the baseline instruction set, and for AVX2, where the Steim2 differences
// and counts are written with AVX2 intrinsics (eight differences, 32 counts
// a step) and each word is built from eight differences in one register.
// steim.cpp holds the portable build and chooses a build by Isa; the AVX2
// build is in steim_avx2.cpp. Both give the same bytes.
#ifndef V0SEED_MSEED_STEIM_LOOPS_H
#define V0SEED_MSEED_STEIM_LOOPS_H

#include <cstring>
#include <limits>

#include "steim.h"
#include "v0seed/byte_order.h"
#include "v0seed/isa.h"

namespace v0seed {
namespace detail {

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

inline uint32_t bswap32(uint32_t v) {
  return __builtin_bswap32(v);
}

// Stores a 32-bit value with the most significant byte first (order 1) or
// last (order 0).
template <int Order>
inline void store_word(unsigned char* p, uint32_t v, bool host_little) {
  const bool swap = (Order == 1) == host_little;
  const uint32_t s = swap ? bswap32(v) : v;
  std::memcpy(p, &s, sizeof s);
}

// The forms indexed by the number of differences they take (null where no
// form takes that many).
struct FormsByCount {
  const Form* by_count[8];
};

constexpr FormsByCount kSteim2ByCount = {{nullptr, &kSteim2Forms[6], &kSteim2Forms[5],
                                          &kSteim2Forms[4], &kSteim2Forms[3], &kSteim2Forms[2],
                                          &kSteim2Forms[1], &kSteim2Forms[0]}};
constexpr FormsByCount kSteim1ByCount = {{nullptr, &kSteim1Forms[2], &kSteim1Forms[1], nullptr,
                                          &kSteim1Forms[0], nullptr, nullptr, nullptr}};

template <SteimScheme S>
struct Traits;

template <>
struct Traits<SteimScheme::steim2> {
  static constexpr const FormsByCount& forms = kSteim2ByCount;
  static constexpr int max_count = 7;
};

template <>
struct Traits<SteimScheme::steim1> {
  static constexpr const FormsByCount& forms = kSteim1ByCount;
  static constexpr int max_count = 4;
};

// Builds one data word from the differences at d with a form: the form's
// head bits, then each difference masked to its width at its shift.
template <int MaxCount>
struct ScalarWords {
  static inline uint32_t build(const Form& form, const int32_t* d) {
    uint32_t word = form.head;
    for (int j = 0; j < MaxCount; ++j) {
      word |= (static_cast<uint32_t>(d[j]) & form.mask[j]) << form.shift[j];
    }
    return word;
  }
  // Two words, the one of form a from da in the high half.
  static inline uint64_t build_pair(const Form& a, const int32_t* da, const Form& b,
                                    const int32_t* db) {
    return uint64_t{build(a, da)} << 32 | build(b, db);
  }
};

template <SteimScheme S, int Order, typename Words>
__attribute__((always_inline)) inline FramesResult pack_impl(
    const int32_t* samples, const int32_t* diffs, const uint8_t* counts, const uint8_t* pairs,
    std::size_t first, std::size_t n, unsigned char* out, int nframes) {
  using T = Traits<S>;
  const bool little = !kHostBigEndian;

  std::size_t i = first;
  bool too_wide = false;
  int f = 0;
  int w = kSteimFrameWords;  // where the last frame entered stopped
  for (; f < nframes && i < n && !too_wide; ++f) {
    unsigned char* frame = out + static_cast<std::size_t>(f) * kSteimFrameBytes;
    uint32_t control = 0;
    const auto put = [&](std::size_t at, unsigned count, int slot) {
      const Form& form = *T::forms.by_count[count];
      const uint32_t word = Words::build(form, diffs + at);
      unsigned char* dst = frame + 4 * slot;
      if (Order == 1 || form.storage == 0) {
        store_word<Order>(dst, word, little);
      } else if (form.storage == 1) {
        // Byte differences stand in sample order whatever the word order.
        store_word<1>(dst, word, little);
      } else {
        // Halfword differences stand in sample order, each in the word order.
        store_word<Order>(dst, (word << 16) | (word >> 16), little);
      }
      control |= form.nibble << (30 - 2 * slot);
    };
    // Two words a step while the frame has room for two: the pair total
    // moves on to the third word at once, so the next step need not wait
    // for the count of the second.
    bool stopped = false;
    for (w = (f == 0 ? 3 : 1); w + 1 < kSteimFrameWords && i < n;) {
      const unsigned total = pairs[i];
      const unsigned first_count = counts[i];
      if (first_count == 0) {
        too_wide = true;
        stopped = true;
        break;
      }
      const std::size_t second = i + first_count;
      const unsigned second_count = total - first_count;
      if (second >= n || second_count == 0) {
        // The differences end after the first word, or the second is too wide.
        put(i, first_count, w);
        ++w;
        too_wide = second < n;
        i = second;
        stopped = true;
        break;
      }
      if (Order == 1) {
        // Two big-endian words side by side: built together, stored as one
        // 64-bit value with the first word in its high half.
        const Form& a = *T::forms.by_count[first_count];
        const Form& b = *T::forms.by_count[second_count];
        const uint64_t both = Words::build_pair(a, diffs + i, b, diffs + second);
        const uint64_t stored = little ? __builtin_bswap64(both) : both;
        std::memcpy(frame + 4 * w, &stored, sizeof stored);
        control |= a.nibble << (30 - 2 * w) | b.nibble << (28 - 2 * w);
      } else {
        put(i, first_count, w);
        put(second, second_count, w + 1);
      }
      w += 2;
      i += total;
    }
    // The frame's last word.
    if (!stopped && w < kSteimFrameWords && i < n) {
      const unsigned count = counts[i];
      if (count == 0) {
        too_wide = true;
      } else {
        put(i, count, w);
        ++w;
        i += count;
      }
    }
    store_word<Order>(frame, control, little);
  }
  const std::size_t packed = i - first;
  // Every word up to where packing stopped has been written (frame 0's X0
  // and Xn just below); the rest of the frames is zero. Nothing is cleared
  // ahead of the words that are about to be written over it.
  const std::size_t total = static_cast<std::size_t>(nframes) * kSteimFrameBytes;
  const std::size_t stop = packed == 0 ? 0
                                       : static_cast<std::size_t>(f - 1) * kSteimFrameBytes +
                                             4 * static_cast<std::size_t>(w);
  if (stop < total) std::memset(out + stop, 0, total - stop);
  if (packed > 0) {
    store_word<Order>(out + 4, static_cast<uint32_t>(samples[first]), little);
    store_word<Order>(out + 8, static_cast<uint32_t>(samples[i - 1]), little);
  }
  return FramesResult{packed, too_wide};
}

// The magnitude bits of a 32-bit difference: d itself or -d - 1, never
// negative.
inline int32_t magnitude(int32_t d) {
  return d < 0 ? ~d : d;
}

// The 32-bit two's complement value of a - b.
inline int32_t wrapped_difference(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// One Steim2 difference a - b, clamped to 32 bits, and its fits byte: bit k
// set when the difference fits form k (0 when it does not fit 32 bits, so no
// form takes it). The narrow widths are compared on the magnitude saturated
// to 16 bits, which lets the loop run on eight 16-bit lanes at a time.
inline void steim2_difference(int32_t a, int32_t b, int32_t* diff, uint8_t* fits) {
  const int32_t d = wrapped_difference(a, b);
  // The subtraction overflowed when a and b differ in sign and the wrapped
  // result's sign differs from a's; the true difference then has a's sign.
  const int32_t overflow = ((a ^ b) & (a ^ d)) < 0 ? -1 : 0;
  const int32_t clamped =
      a < 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
  const int32_t m = magnitude(d);
  const int16_t m16 = static_cast<int16_t>(m < 32767 ? m : 32767);
  const int narrow = (m16 < 8 ? 1 : 0) | (m16 < 16 ? 2 : 0) | (m16 < 32 ? 4 : 0) |
                     (m16 < 128 ? 8 : 0) | (m16 < 512 ? 16 : 0) | (m16 < 16384 ? 32 : 0);
  const int wide = m < 536870912 ? 64 : 0;
  *fits = static_cast<uint8_t>((narrow | wide) & ~overflow);
  *diff = (d & ~overflow) | (clamped & overflow);
}

inline uint8_t steim1_fits(int32_t m) {
  return static_cast<uint8_t>((m < 128 ? 1 : 0) | (m < 32768 ? 2 : 0) | 4);
}

inline void steim1_difference(int32_t a, int32_t b, int32_t* diff, uint8_t* fits) {
  const int32_t d = wrapped_difference(a, b);
  *diff = d;
  *fits = steim1_fits(magnitude(d));
}

// Number of differences of the word that starts at each position: the
// number of forms whose differences all fit (0: not even one fits).
__attribute__((always_inline)) inline void steim2_counts(const uint8_t* fits, std::size_t from,
                                                         std::size_t n, uint8_t* counts) {
  for (std::size_t i = from; i < n; ++i) {
    const uint8_t v = static_cast<uint8_t>(
        (fits[i] | 0x80) & (fits[i + 1] | 0xC0) & (fits[i + 2] | 0xE0) & (fits[i + 3] | 0xF0) &
        (fits[i + 4] | 0xF8) & (fits[i + 5] | 0xFC) & (fits[i + 6] | 0xFE));
    counts[i] = static_cast<uint8_t>((v & 1) + ((v >> 1) & 1) + ((v >> 2) & 1) + ((v >> 3) & 1) +
                                     ((v >> 4) & 1) + ((v >> 5) & 1) + ((v >> 6) & 1));
  }
}

// Steim1: 4 when four bytes fit, else 2 when two halfwords fit, else 1.
__attribute__((always_inline)) inline void steim1_counts(const uint8_t* fits, std::size_t n,
                                                         uint8_t* counts) {
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t v = static_cast<uint8_t>((fits[i] | 0xF8) & (fits[i + 1] | 0xFC) &
                                           (fits[i + 2] | 0xFE) & (fits[i + 3] | 0xFE));
    counts[i] = static_cast<uint8_t>(1 + ((v >> 1) & 1) + ((v & 1) << 1));
  }
}

// Differences first .. n - 1 of a channel window (first >= 1).
template <SteimScheme S>
__attribute__((always_inline)) inline void differences(const int32_t* samples, std::size_t first,
                                                       std::size_t n, int32_t* diffs,
                                                       uint8_t* fits) {
  for (std::size_t i = first; i < n; ++i) {
    if (S == SteimScheme::steim2) {
      steim2_difference(samples[i], samples[i - 1], &diffs[i], &fits[i]);
    } else {
      steim1_difference(samples[i], samples[i - 1], &diffs[i], &fits[i]);
    }
  }
}

// Pair totals from position from on: the differences of the word at i and
// of the word after it, counts[i] + counts[i + counts[i]] (0 where counts[i]
// is 0; counts are padded past n, and never reach beyond it).
__attribute__((always_inline)) inline void pair_totals(const uint8_t* counts, std::size_t from,
                                                       std::size_t n, uint8_t* pairs) {
  for (std::size_t i = from; i < n; ++i) {
    const uint8_t c = counts[i];
    uint8_t next = 0;
    for (uint8_t k = 1; k <= 7; ++k)
      next = static_cast<uint8_t>(next | (c == k ? counts[i + k] : 0));
    pairs[i] = static_cast<uint8_t>(c + next);
  }
}

__attribute__((always_inline)) inline void pad(std::size_t n, int32_t* diffs, uint8_t* fits,
                                               uint8_t* counts) {
  for (std::size_t i = n; i < n + kSteimPadding; ++i) {
    diffs[i] = 0;
    fits[i] = 0;
    counts[i] = 0;
  }
}

// The whole differencing step in plain C++: the compiler vectorizes the
// loops for whatever instruction set the function is built for.
__attribute__((always_inline)) inline void form_plain(SteimScheme scheme, const int32_t* samples,
                                                      std::size_t n, int32_t prev, int32_t* diffs,
                                                      uint8_t* fits, uint8_t* counts) {
  if (n > 0) {
    if (scheme == SteimScheme::steim2) {
      steim2_difference(samples[0], prev, &diffs[0], &fits[0]);
      differences<SteimScheme::steim2>(samples, 1, n, diffs, fits);
    } else {
      steim1_difference(samples[0], prev, &diffs[0], &fits[0]);
      differences<SteimScheme::steim1>(samples, 1, n, diffs, fits);
    }
  }
  pad(n, diffs, fits, counts);
  if (scheme == SteimScheme::steim2) {
    steim2_counts(fits, 0, n, counts);
  } else {
    steim1_counts(fits, n, counts);
  }
  // The fits are spent: their memory takes the pair totals.
  pair_totals(counts, 0, n, fits);
}

// The builds of the loops for one instruction set: the differencing step,
// and the frame packers by scheme (0 Steim1, 1 Steim2) and word order (0
// little-endian, 1 big-endian).
using FramesPacker = FramesResult (*)(const int32_t* samples, const int32_t* diffs,
                                      const uint8_t* counts, const uint8_t* pairs,
                                      std::size_t first, std::size_t n, unsigned char* out,
                                      int nframes);
struct SteimBuild {
  void (*form)(SteimScheme scheme, const int32_t* samples, std::size_t n, int32_t prev,
               int32_t* diffs, uint8_t* fits, uint8_t* counts);
  FramesPacker pack[2][2];
};

extern const SteimBuild kSteimPortable;  // steim.cpp
#ifdef V0SEED_X86_64_BUILDS
extern const SteimBuild kSteimAvx2;  // steim_avx2.cpp
#endif

}  // namespace detail
}  // namespace v0seed

#endif  // V0SEED_MSEED_STEIM_LOOPS_H
