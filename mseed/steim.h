// Steim1 and Steim2 frame packing: the compression step of the record encoder.
//
// A channel's samples are turned once into first differences and, beside
// them, one byte per difference that tells which Steim word forms can hold it.
// The record loop then packs the differences of one record after another into
// 64-byte frames, choosing for each data word the first form (in the order of
// preference of the scheme) whose differences all fit and are all present.
#ifndef V0SEED_MSEED_STEIM_H
#define V0SEED_MSEED_STEIM_H

#include <cstddef>
#include <cstdint>

#include "v0seed/isa.h"

namespace v0seed {

enum class SteimScheme { steim1, steim2 };

// Elements past the last difference that the packer may read: the lookahead
// of one word (at most 7 differences) never reaches past this padding.
constexpr std::size_t kSteimPadding = 8;

constexpr int kSteimFrameBytes = 64;
constexpr int kSteimFrameWords = 16;

// Forms the differences of n samples: d[i] = samples[i] - samples[i - 1],
// with d[0] = samples[0] - prev. Steim2 differences are formed in 64 bits
// and clamped to the 32-bit range; a difference outside that range never fits
// a Steim2 word anyway. Steim1 keeps the 32-bit difference modulo 2^32, which
// integrates back to the same 32-bit samples. counts[i] receives the number of
// differences of the data word that would start at difference i: the first
// form, in the scheme's order of preference, whose differences are all present
// and all fit (0 when not even d[i] alone fits a Steim2 word). fits is the
// per-difference work memory of that choice; on return it holds the pair
// totals that pack_frames takes: at position i the differences of the word
// there and of the word after it (counts[i] + counts[i + counts[i]]; 0 where
// counts[i] is 0). Each of diffs, fits and counts must hold n + kSteimPadding
// elements; the padding is written as 0.
void form_differences(SteimScheme scheme, const int32_t* samples, std::size_t n, int32_t prev,
                      int32_t* diffs, uint8_t* fits, uint8_t* counts);
// The same with the loops of a given instruction set (isa_available(isa));
// the functions without an Isa argument use active_isa().
void form_differences(Isa isa, SteimScheme scheme, const int32_t* samples, std::size_t n,
                      int32_t prev, int32_t* diffs, uint8_t* fits, uint8_t* counts);

// Result of packing one record's frames.
struct FramesResult {
  std::size_t packed;  // differences (and samples) packed
  bool too_wide;       // stopped at a Steim2 difference wider than 30 bits
};

// Packs differences first.. of n (as formed by form_differences, with the
// pair totals it left in fits as pairs) into nframes
// frames at out (nframes * 64 bytes, written in full: unused words and frames
// are zero). Frame 0 carries X0 = samples[first] and Xn = the last sample
// packed. Words are stored with the data byte order `wordorder` (1
// big-endian, 0 little). Packing stops at the end of the differences or when
// the frames are full. With too_wide set, nothing from the offending
// difference on was packed and the frames are not a valid record.
//
// The counts of positions first .. first + 7 * 16 * nframes must have been
// formed with all the differences they look at present: either n reaches
// the channel's end, or n - first >= 7 * 16 * nframes + kSteimPadding.
FramesResult pack_frames(SteimScheme scheme, const int32_t* samples, const int32_t* diffs,
                         const uint8_t* counts, const uint8_t* pairs, std::size_t first,
                         std::size_t n, unsigned char* out, int nframes, int wordorder);
// The same with the loops of a given instruction set (isa_available(isa)).
FramesResult pack_frames(Isa isa, SteimScheme scheme, const int32_t* samples, const int32_t* diffs,
                         const uint8_t* counts, const uint8_t* pairs, std::size_t first,
                         std::size_t n, unsigned char* out, int nframes, int wordorder);

}  // namespace v0seed

#endif  // V0SEED_MSEED_STEIM_H
