// The Steim2 word chooser and frame layout, on the frames of one record.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "steim.h"

namespace {

using v0seed::Isa;
using Scheme = v0seed::SteimScheme;

// The instruction sets this build and processor can run: every one of them
// must give the same bytes.
std::vector<Isa> available_isas() {
  // Portable comes first, so where tests compare the sets with the first entry, that is the
  // portable one whenever it is available.
  std::vector<Isa> out;
  for (Isa isa : {Isa::portable, Isa::sse2, Isa::avx2}) {
    if (v0seed::isa_available(isa)) out.push_back(isa);
  }
  return out;
}

using v0seed::isa_name;

// 7 frames of 64 bytes are 448, the data part of a 512-byte record with a 64-byte header. The
// totals expected below depend on it.
constexpr int kFrames = 7;

// The result of one pack_frames call. Word 0 of each frame is its control word. In the first frame
// words 1 and 2 hold the first and the last sample, so data starts at word 3 there and at word 1
// in the others.
struct Packed {
  std::vector<uint32_t> words;  // 7 frames x 16 words, read big-endian
  // Samples taken, fewer than given when the frames are full or a difference is too wide.
  std::size_t packed;
  bool too_wide;
};

// Packs samples (the sample before them taken as prev) into 7 frames.
Packed pack(const std::vector<int32_t>& samples, int32_t prev = 0, Scheme scheme = Scheme::steim2,
            Isa isa = v0seed::active_isa()) {
  const std::size_t n = samples.size();
  // The arrays are longer than the samples by kSteimPadding, because form_differences also writes
  // zeros behind the last difference. The fill values differ from those zeros, so an entry left
  // unwritten can be told apart.
  std::vector<int32_t> diffs(n + v0seed::kSteimPadding, 12345);
  std::vector<uint8_t> fits(n + v0seed::kSteimPadding, 0xAA);
  std::vector<uint8_t> counts(n + v0seed::kSteimPadding, 0xAA);
  v0seed::form_differences(isa, scheme, samples.data(), n, prev, diffs.data(), fits.data(),
                           counts.data());
  // With 0xEE everywhere, an unused word reads as zero only if pack_frames cleared it.
  std::vector<unsigned char> out(kFrames * 64, 0xEE);
  // The call starts at sample 0 and may take up to n. The final 1 asks for big-endian words, which
  // the loop below relies on.
  const auto r = v0seed::pack_frames(isa, scheme, samples.data(), diffs.data(), counts.data(),
                                     fits.data(), 0, n, out.data(), kFrames, 1);
  Packed p{{}, r.packed, r.too_wide};
  for (std::size_t i = 0; i < out.size(); i += 4) {
    // Each byte is widened before the shift: as a promoted int, a byte of 0x80 or more shifted by
    // 24 would reach the sign bit.
    p.words.push_back(uint32_t{out[i]} << 24 | uint32_t{out[i + 1]} << 16 |
                      uint32_t{out[i + 2]} << 8 | out[i + 3]);
  }
  return p;
}

// Samples whose differences from 0 onward are the given ones.
std::vector<int32_t> integrate(const std::vector<int64_t>& diffs) {
  std::vector<int32_t> out;
  // The sum starts at 0, the default prev of pack, so the first sample equals the first
  // difference. Each sum has to fit int32_t, or the cast would change the differences.
  int64_t x = 0;
  for (int64_t d : diffs) {
    x += d;
    out.push_back(static_cast<int32_t>(x));
  }
  return out;
}

// Two bits per word, with word 0 at the top. For word 3 the shift is 30 - 6 = 24, so 0x02000000
// gives 2.
uint32_t nibble(uint32_t control, int word) {
  return (control >> (30 - 2 * word)) & 3u;
}

TEST(SteimFrames, OneSampleOfHundred) {
  const Packed p = pack({100});
  EXPECT_EQ(p.packed, 1u);
  EXPECT_FALSE(p.too_wide);
  std::vector<uint32_t> expected(kFrames * 16, 0);
  // Only word 3 holds data, so only its nibble is set. The data word 0x40000064 has 01 in its top
  // two bits, the mark of one 30-bit difference, and 0x64 = 100 below them.
  expected[0] = 0x02000000u;
  expected[1] = 100;
  expected[2] = 100;
  expected[3] = 0x40000064u;
  EXPECT_EQ(p.words, expected);
}

TEST(SteimFrames, FullRecordOfZerosUsesSevenFourBitWordsEverywhere) {
  const Packed p = pack(std::vector<int32_t>(800, 0));
  // The first frame has 13 data words and the other six have 15 each: 13 + 6 * 15 = 103 words of 7
  // differences make 721, and 79 of the 800 samples stay unpacked.
  EXPECT_EQ(p.packed, 721u);
  for (int f = 0; f < kFrames; ++f) {
    // Each data word has nibble 3: 13 nibbles fill the low 26 bits, 15 the low 30. The words are
    // not zero, as 10 in the top bits marks seven 4-bit differences.
    EXPECT_EQ(p.words[f * 16], f == 0 ? 0x03FFFFFFu : 0x3FFFFFFFu) << "frame " << f;
    for (int w = (f == 0 ? 3 : 1); w < 16; ++w) EXPECT_EQ(p.words[f * 16 + w], 0x80000000u);
  }
  EXPECT_EQ(p.words[1], 0u);
  EXPECT_EQ(p.words[2], 0u);
}

// Each row: differences, then the expected first data words and their nibbles.
struct WordCase {
  const char* name;
  std::vector<int64_t> diffs;
  std::vector<uint32_t> words;
  std::vector<uint32_t> nibbles;
};

// Nibble 1 means four plain bytes. The other nibbles need the top two bits of the data word: for
// nibble 2, 01 is 1x30, 10 is 2x15 and 11 is 3x10; for nibble 3, 00 is 5x6, 01 is 6x5 and 10 is
// 7x4. So 0x1F810000 with nibble 3 reads 00 011111 100000 010000, which is 31, -32, 16 and two
// zeros.
class SteimWordForms : public ::testing::TestWithParam<WordCase> {};

void check_words(const WordCase& c, const std::vector<int32_t>& samples, const Packed& p);

TEST_P(SteimWordForms, ChoosesTheFirstFittingForm) {
  const WordCase& c = GetParam();
  const std::vector<int32_t> samples = integrate(c.diffs);
  for (Isa isa : available_isas()) {
    SCOPED_TRACE(isa_name(isa));
    check_words(c, samples, pack(samples, 0, Scheme::steim2, isa));
  }
}

void check_words(const WordCase& c, const std::vector<int32_t>& samples, const Packed& p) {
  // A fatal failure returns from this helper only, so the caller still checks the remaining
  // instruction sets.
  ASSERT_FALSE(p.too_wide);
  EXPECT_EQ(p.packed, samples.size());
  for (std::size_t i = 0; i < c.words.size(); ++i) {
    EXPECT_EQ(p.words[3 + i], c.words[i]) << "word " << 3 + i;
    EXPECT_EQ(nibble(p.words[0], static_cast<int>(3 + i)), c.nibbles[i]) << "word " << 3 + i;
  }
  // The rest of the frames is zero, control nibbles included.
  for (std::size_t w = 3 + c.words.size(); w < p.words.size(); ++w) {
    EXPECT_EQ(p.words[w], 0u) << "word " << w;
  }
  EXPECT_EQ(p.words[1], static_cast<uint32_t>(samples.front()));
  // Each row fits in the frames whole, so the last packed sample is the last one given.
  EXPECT_EQ(p.words[2], static_cast<uint32_t>(samples.back()));
}

// The last two rows show the choice at one position: six ones before 100 go as 6x5, since 100 does
// not fit 4 bits, and 1, 2, 3 before 200 go as 3x10, since a signed byte ends at 127. The row's
// name becomes part of the test name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Steim2, SteimWordForms,
    ::testing::Values(WordCase{"seven_4bit", {1, -8, 7, 0, 0, 0, 3}, {0x81870003u}, {3}},
                      WordCase{"six_5bit", {8, -16, 15, 0, 0, 0}, {0x51078000u}, {3}},
                      WordCase{"six_zeros_are_not_seven", {0, 0, 0, 0, 0, 0}, {0x40000000u}, {3}},
                      WordCase{"five_6bit", {31, -32, 16, 0, 0}, {0x1F810000u}, {3}},
                      WordCase{"four_8bit_bytes_in_order", {100, -100, 0, 1}, {0x649C0001u}, {1}},
                      WordCase{"three_10bit", {511, -512, 0}, {0xDFF80000u}, {2}},
                      WordCase{"two_15bit", {16383, -16384}, {0x9FFFC000u}, {2}},
                      WordCase{"one_30bit_max", {536870911}, {0x5FFFFFFFu}, {2}},
                      WordCase{"one_30bit_min", {-536870912}, {0x60000000u}, {2}},
                      WordCase{"lookahead_stops_at_seven",
                               {0, 0, 0, 0, 0, 0, 0, 100000},
                               {0x80000000u, 0x400186A0u},
                               {3, 2}},
                      WordCase{"wide_seventh_gives_six_5bit",
                               {1, 1, 1, 1, 1, 1, 100},
                               {0x42108421u, 0x40000064u},
                               {3, 2}},
                      WordCase{"wide_fourth_of_four_gives_3x10",
                               {1, 2, 3, 200, 0},
                               {0xC0100803u, 0x80640000u},
                               {2, 2}}),
    [](const ::testing::TestParamInfo<WordCase>& info) { return std::string(info.param.name); });

TEST(SteimFrames, PacksTheFirstDifferenceAgainstThePrecedingSample) {
  // prev 1000, first sample 1001: the first difference is 1 (one of 4 bits
  // and more to come would need 7; here a single difference is 1x30).
  const Packed p = pack({1001}, 1000);
  EXPECT_EQ(p.words[3], 0x40000001u);
  // Word 1 holds the sample itself; prev enters only the difference.
  EXPECT_EQ(p.words[1], 1001u);
}

TEST(SteimFrames, StopsAtADifferenceWiderThanThirtyBits) {
  // 536870912 is 2^29, one more than the largest signed 30-bit value. The sample before it is
  // still packed, so the count of 1 comes together with the flag.
  const Packed p = pack({0, 536870912});
  EXPECT_TRUE(p.too_wide);
  EXPECT_EQ(p.packed, 1u);
}

TEST(SteimFrames, FirstSampleBeyondThirtyBitsIsTooWide) {
  const Packed p = pack({536870912});
  EXPECT_TRUE(p.too_wide);
  EXPECT_EQ(p.packed, 0u);
}

TEST(SteimFrames, DifferencesAreFormedInSixtyFourBits) {
  // Wrapped to 32 bits this difference would be 1 and fit 4 bits.
  const int32_t top = std::numeric_limits<int32_t>::max();
  const int32_t bottom = std::numeric_limits<int32_t>::min();
  // The true difference is -2147483648 - 2147483647 = -4294967295, far outside 30 bits.
  const Packed p = pack({bottom}, top);
  EXPECT_TRUE(p.too_wide);
  EXPECT_EQ(p.packed, 0u);
}

TEST(SteimFrames, DifferencesAreClampedToThirtyTwoBits) {
  const int32_t top = std::numeric_limits<int32_t>::max();
  const int32_t bottom = std::numeric_limits<int32_t>::min();
  const std::vector<int32_t> samples = {bottom, top, 5};
  std::vector<int32_t> diffs(samples.size() + v0seed::kSteimPadding);
  std::vector<uint8_t> fits(diffs.size());
  std::vector<uint8_t> counts(diffs.size(), 0xAA);
  for (Isa isa : available_isas()) {
    SCOPED_TRACE(isa_name(isa));
    v0seed::form_differences(isa, Scheme::steim2, samples.data(), samples.size(), top, diffs.data(),
                             fits.data(), counts.data());
    // The first two differences, -4294967295 and 4294967295, are held at the ends of the int32_t
    // range. The third, -2147483642, needs no clamping but is still wider than 30 bits.
    EXPECT_EQ(diffs[0], bottom);
    EXPECT_EQ(diffs[1], top);
    EXPECT_EQ(diffs[2], 5 - top);
    // None of them fits a word, not even alone.
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[1], 0);
    EXPECT_EQ(counts[2], 0);
    // The zeros behind the last sample are part of what form_differences must deliver.
    for (std::size_t i = samples.size(); i < diffs.size(); ++i) {
      EXPECT_EQ(diffs[i], 0);
      EXPECT_EQ(counts[i], 0);
    }
  }
}

TEST(SteimFrames, Steim1ChoosesFourBytesThenHalfwordsThenWords) {
  const std::vector<int32_t> samples = integrate({1, 2, 3, 4, 300, -300, 70000});
  const Packed p = pack(samples, 0, Scheme::steim1);
  EXPECT_EQ(p.packed, samples.size());
  EXPECT_EQ(p.words[3], 0x01020304u);
  EXPECT_EQ(p.words[4], 0x012CFED4u);
  EXPECT_EQ(p.words[5], 70000u);
  // Nibbles 1, 2 and 3 for words 3, 4 and 5 add up as 0x01000000 + 0x00800000 + 0x00300000. In
  // Steim1 the nibble alone names the form, and the data word carries no mark.
  EXPECT_EQ(p.words[0], 0x01B00000u);
}

// The word chooser written out plainly, in 64-bit arithmetic: how many
// differences the word starting at position i takes (0 when d[i] fits no
// form), trying the forms in the scheme's order of preference.
std::vector<int> chosen_counts(const std::vector<int64_t>& d, Scheme scheme) {
  struct Choice {
    int count;
    int bits;
  };
  // Forms run from the most differences per word to a single one. The last Steim1 form spans 32
  // bits, so a wrapped difference always fits; in Steim2 one beyond 30 bits fits nothing and keeps
  // 0.
  const std::vector<Choice> steim2 = {{7, 4}, {6, 5}, {5, 6}, {4, 8}, {3, 10}, {2, 15}, {1, 30}};
  const std::vector<Choice> steim1 = {{4, 8}, {2, 16}, {1, 32}};
  const std::vector<Choice>& forms = scheme == Scheme::steim2 ? steim2 : steim1;
  std::vector<int> out(d.size(), 0);
  for (std::size_t i = 0; i < d.size(); ++i) {
    for (const Choice& f : forms) {
      // A form needs its full count of differences, so near the end a smaller one is tried: six
      // remaining zeros give 6, not 7.
      if (i + static_cast<std::size_t>(f.count) > d.size()) continue;
      // The signed range of the width: 4 bits give -8 to 7.
      const int64_t lo = -(int64_t{1} << (f.bits - 1));
      const int64_t hi = (int64_t{1} << (f.bits - 1)) - 1;
      bool fit = true;
      for (int j = 0; j < f.count; ++j) fit = fit && d[i + j] >= lo && d[i + j] <= hi;
      if (fit) {
        out[i] = f.count;
        break;
      }
    }
  }
  return out;
}

// Samples whose differences sit on and around every width boundary, with
// now and then a jump across the whole 32-bit range.
std::vector<int32_t> boundary_walk(std::size_t n, std::mt19937& rng) {
  // Mostly pairs of the largest value that fits a width and the next one: 7 and 8 for 4 bits, 511
  // and 512 for 10, 32767 and 32768 for the halfwords of Steim1.
  const int64_t edges[] = {0,
                           1,
                           7,
                           8,
                           15,
                           16,
                           31,
                           32,
                           127,
                           128,
                           511,
                           512,
                           16383,
                           16384,
                           (1 << 29) - 1,
                           1 << 29,
                           32767,
                           32768,
                           65535,
                           1 << 20,
                           1 << 24,
                           (1 << 24) + 1,
                           2147483647};
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(edges)) - 1);
  std::uniform_int_distribution<int> coin(0, 99);
  std::vector<int32_t> out;
  int64_t x = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // Roll 0 jumps to the minimum, 1 and 2 to the maximum, 3 to 59 give a step of at most 7 either
    // way, and the rest use the edge in full.
    const int roll = coin(rng);
    if (roll < 3) {
      x = roll == 0 ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int32_t>::max();
    } else {
      int64_t step = edges[pick(rng)];
      // A signed range reaches one further down than up, so about half of the negated steps go one
      // lower: 7 becomes -7 or -8, which is the last that fits 4 bits.
      if (coin(rng) < 50) step = -step - (coin(rng) < 50 ? 1 : 0);
      // Runs of small steps let the narrow forms take whole words.
      if (roll < 60) step %= 8;
      // Held within int32_t, so near the limits the real difference can be smaller than the step
      // drawn.
      x += step;
      x = std::max<int64_t>(std::numeric_limits<int32_t>::min(),
                            std::min<int64_t>(std::numeric_limits<int32_t>::max(), x));
    }
    out.push_back(static_cast<int32_t>(x));
  }
  return out;
}

TEST(SteimFrames, EveryInstructionSetFormsTheSameDifferencesAndWordsAsAPlainChooser) {
  std::mt19937 rng(20261216);
  std::vector<std::size_t> lengths;
  // Lengths from 0 to 80 give a loop that takes several samples at a time many different
  // remainders, the empty input included.
  for (std::size_t n = 0; n <= 80; ++n) lengths.push_back(n);
  for (std::size_t n : {127u, 128u, 129u, 1000u, 4099u}) lengths.push_back(n);
  for (Scheme scheme : {Scheme::steim2, Scheme::steim1}) {
    for (std::size_t n : lengths) {
      const std::vector<int32_t> samples = boundary_walk(n, rng);
      const int32_t prev = static_cast<int32_t>(rng());
      std::vector<int64_t> wide(n);
      std::vector<int64_t> wrapped(n);  // Steim1 keeps differences modulo 2^32
      for (std::size_t i = 0; i < n; ++i) {
        wide[i] = int64_t{samples[i]} - (i == 0 ? prev : samples[i - 1]);
        // Keeps the low 32 bits as a signed value, so -4294967295 becomes 1 and fits a byte.
        wrapped[i] = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide[i])));
      }
      // Steim2 is judged on the unwrapped difference, so that same -4294967295 must count as too
      // wide.
      const std::vector<int> expected =
          chosen_counts(scheme == Scheme::steim1 ? wrapped : wide, scheme);
      for (Isa isa : available_isas()) {
        SCOPED_TRACE(std::string(isa_name(isa)) +
                     (scheme == Scheme::steim2 ? " steim2" : " steim1") +
                     " n=" + std::to_string(n));
        std::vector<int32_t> diffs(n + v0seed::kSteimPadding, 12345);
        std::vector<uint8_t> fits(n + v0seed::kSteimPadding, 0xAA);
        std::vector<uint8_t> counts(n + v0seed::kSteimPadding, 0xAA);
        v0seed::form_differences(isa, scheme, samples.data(), n, prev, diffs.data(), fits.data(),
                                 counts.data());
        // Counts are compared at each position, not only where a word would start when packing.
        for (std::size_t i = 0; i < n; ++i) {
          // Clamping cannot make a wide difference look narrow: the int32_t limits do not fit 30
          // bits either, so its count stays 0.
          const int32_t want =
              scheme == Scheme::steim1
                  ? static_cast<int32_t>(wrapped[i])
                  : static_cast<int32_t>(std::max<int64_t>(
                        std::numeric_limits<int32_t>::min(),
                        std::min<int64_t>(std::numeric_limits<int32_t>::max(), wide[i])));
          ASSERT_EQ(diffs[i], want) << "difference " << i;
          ASSERT_EQ(counts[i], expected[i]) << "count at " << i << ", difference " << wide[i];
        }
        for (std::size_t i = n; i < n + v0seed::kSteimPadding; ++i) {
          ASSERT_EQ(diffs[i], 0);
          ASSERT_EQ(counts[i], 0);
        }
      }
    }
  }
}

TEST(SteimFrames, EveryInstructionSetPacksTheSameFrames) {
  const std::vector<Isa> isas = available_isas();
  std::mt19937 rng(7);
  for (Scheme scheme : {Scheme::steim2, Scheme::steim1}) {
    for (int order : {1, 0}) {
      // One call takes at most 721 samples in Steim2 and 103 * 4 = 412 in Steim1, so 2000 samples
      // need several calls in both.
      for (std::size_t n : {1u, 33u, 700u, 2000u}) {
        std::vector<int32_t> samples = boundary_walk(n, rng);
        // Steim2 stops at differences wider than 30 bits: keep them narrower.
        if (scheme == Scheme::steim2) {
          // Samples then lie between -268435456 and 268435455, so no difference exceeds 536870911
          // in size, the largest that 30 bits hold.
          for (auto& s : samples) s /= 8;
        }
        std::vector<std::vector<unsigned char>> frames;
        std::vector<std::size_t> packed;
        for (Isa isa : isas) {
          std::vector<int32_t> diffs(n + v0seed::kSteimPadding);
          std::vector<uint8_t> fits(diffs.size());
          std::vector<uint8_t> counts(diffs.size());
          // Differences are formed once for the whole input. Each pack_frames call goes on at
          // done, so the first difference of a later block still refers to the last sample of the
          // block before.
          v0seed::form_differences(isa, scheme, samples.data(), n, 0, diffs.data(), fits.data(),
                                   counts.data());
          std::vector<unsigned char> out(kFrames * 64, 0xEE);
          std::size_t done = 0;
          std::vector<unsigned char> all;
          while (done < n) {
            const auto r =
                v0seed::pack_frames(isa, scheme, samples.data(), diffs.data(), counts.data(),
                                    fits.data(), done, n, out.data(), kFrames, order);
            // A call that takes nothing would leave done unchanged and repeat for ever.
            if (r.too_wide || r.packed == 0) break;
            done += r.packed;
            // All 448 bytes are kept, so the comparison also covers how words behind the last
            // sample are filled.
            all.insert(all.end(), out.begin(), out.end());
          }
          frames.push_back(all);
          packed.push_back(done);
        }
        // The other sets are compared with the first; with a single one available nothing is
        // compared.
        for (std::size_t k = 1; k < isas.size(); ++k) {
          SCOPED_TRACE(std::string(isa_name(isas[k])) + " n=" + std::to_string(n) +
                       " order=" + std::to_string(order));
          EXPECT_EQ(packed[k], packed[0]);
          EXPECT_EQ(frames[k], frames[0]);
        }
      }
    }
  }
}

}  // namespace
