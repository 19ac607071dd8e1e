// The Steim2 word chooser and frame layout, on the frames of one record.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "steim.h"

namespace {

using v0seed::steim::Scheme;

// 7 frames of 64 bytes make 448 bytes, what a 512-byte record has left after a 64-byte header
// area. Every packed result below is therefore 7 x 16 = 112 words.
constexpr int kFrames = 7;

struct Packed {
  std::vector<uint32_t> words;  // 7 frames x 16 words, read big-endian
  std::size_t packed;
  bool too_wide;
};

// Packs samples (the sample before them taken as prev) into 7 frames.
Packed pack(const std::vector<int32_t>& samples, int32_t prev = 0, Scheme scheme = Scheme::steim2) {
  // The work arrays run kPadding entries past the samples and start out filled with junk, so a
  // result that leans on an entry form_differences did not set shows up as a wrong word or count.
  const std::size_t n = samples.size();
  std::vector<int32_t> diffs(n + v0seed::steim::kPadding, 12345);
  std::vector<uint8_t> fits(n + v0seed::steim::kPadding, 0xAA);
  std::vector<uint8_t> counts(n + v0seed::steim::kPadding, 0xAA);
  v0seed::steim::form_differences(scheme, samples.data(), n, prev, diffs.data(), fits.data(),
                                  counts.data());
  // Filled with 0xEE so that a word pack_frames leaves unwritten cannot pass for the zero the
  // tests expect in unused words.
  std::vector<unsigned char> out(kFrames * 64, 0xEE);
  const auto r = v0seed::steim::pack_frames(scheme, samples.data(), diffs.data(), counts.data(), 0,
                                            n, out.data(), kFrames, 1);
  Packed p{{}, r.packed, r.too_wide};
  // Each word is put together byte by byte, most significant first, so the expected values hold on
  // a host of either byte order.
  for (std::size_t i = 0; i < out.size(); i += 4) {
    p.words.push_back(uint32_t{out[i]} << 24 | uint32_t{out[i + 1]} << 16 |
                      uint32_t{out[i + 2]} << 8 | out[i + 3]);
  }
  return p;
}

// Samples whose differences from 0 onward are the given ones.
std::vector<int32_t> integrate(const std::vector<int64_t>& diffs) {
  // The running sum is kept in 64 bits, but every partial sum must fit an int32_t to survive the
  // cast. {1, -8, 7} becomes 1, -7, 0; packed with prev 0, those samples give back exactly the
  // differences listed.
  std::vector<int32_t> out;
  int64_t x = 0;
  for (int64_t d : diffs) {
    x += d;
    out.push_back(static_cast<int32_t>(x));
  }
  return out;
}

// A frame's word 0 holds sixteen 2-bit codes, one per word of the frame, the code of word 0 in the
// top bits. Word 3 is shifted down by 30 - 6 = 24 bits; word must be 0 to 15.
uint32_t nibble(uint32_t control, int word) {
  return (control >> (30 - 2 * word)) & 3u;
}

// The smallest record. Words 1 and 2 hold the first and last sample, both 100, and the data starts
// at word 3. A lone difference takes the 30-bit form: form bits 01 above the value give
// 0x40000064, and code 2 for word 3 is 2 << 24 = 0x02000000 in the control word.
TEST(SteimFrames, OneSampleOfHundred) {
  const Packed p = pack({100});
  EXPECT_EQ(p.packed, 1u);
  EXPECT_FALSE(p.too_wide);
  std::vector<uint32_t> expected(kFrames * 16, 0);
  expected[0] = 0x02000000u;
  expected[1] = 100;
  expected[2] = 100;
  expected[3] = 0x40000064u;
  EXPECT_EQ(p.words, expected);
}

// More samples than fit, so the frames fill up. Frame 0 has 13 data words and the other six have
// 15 each: 103 words of 7 differences, hence 721 of the 800 samples. The control words differ
// because words 1 and 2 of frame 0 hold samples and keep code 0.
TEST(SteimFrames, FullRecordOfZerosUsesSevenFourBitWordsEverywhere) {
  const Packed p = pack(std::vector<int32_t>(800, 0));
  EXPECT_EQ(p.packed, 721u);
  for (int f = 0; f < kFrames; ++f) {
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
  // Expected from word 3 of frame 0 on, the first word after the control word and the two samples.
  std::vector<uint32_t> words;
  // One code per entry of words; the test reads both lists with the same index, so they must be
  // equally long.
  std::vector<uint32_t> nibbles;
};

class SteimWordForms : public ::testing::TestWithParam<WordCase> {};

TEST_P(SteimWordForms, ChoosesTheFirstFittingForm) {
  const WordCase& c = GetParam();
  const std::vector<int32_t> samples = integrate(c.diffs);
  const Packed p = pack(samples);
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
  EXPECT_EQ(p.words[2], static_cast<uint32_t>(samples.back()));
}

// The form bits of a word sit above its differences. In seven_4bit, 10 is followed by 1, 8 (-8 in
// 4 bits), 7, 0, 0, 0, 3, giving 0x81870003. A form needs its full number of differences, so six
// zeros go out as 6x5. In wide_fourth_of_four_gives_3x10 the 200 rules out both 5x6 and 4x8, so 1,
// 2, 3 go out as 3x10 and 200, 0 as 2x15.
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
  // Had prev been ignored, the difference would be 1001 and the word 0x400003E9.
  EXPECT_EQ(p.words[3], 0x40000001u);
  EXPECT_EQ(p.words[1], 1001u);
}

// 536870912 is 2^29, one more than the 30-bit form holds. The zero before it is still packed, so
// packed counts the samples ahead of the one that stopped the packer.
TEST(SteimFrames, StopsAtADifferenceWiderThanThirtyBits) {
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
  // bottom - top is -4294967295, which is 1 modulo 2^32.
  const int32_t bottom = std::numeric_limits<int32_t>::min();
  const Packed p = pack({bottom}, top);
  EXPECT_TRUE(p.too_wide);
  EXPECT_EQ(p.packed, 0u);
}

TEST(SteimFrames, DifferencesAreClampedToThirtyTwoBits) {
  const int32_t top = std::numeric_limits<int32_t>::max();
  const int32_t bottom = std::numeric_limits<int32_t>::min();
  const std::vector<int32_t> samples = {bottom, top, 5};
  std::vector<int32_t> diffs(samples.size() + v0seed::steim::kPadding);
  std::vector<uint8_t> fits(diffs.size());
  std::vector<uint8_t> counts(diffs.size(), 0xAA);
  v0seed::steim::form_differences(Scheme::steim2, samples.data(), samples.size(), top, diffs.data(),
                                  fits.data(), counts.data());
  // The true differences are -(2^32 - 1) and 2^32 - 1, held at the int32_t limits. The third, 5 -
  // top = -2147483642, fits an int32_t as it is but is still far beyond 30 bits.
  EXPECT_EQ(diffs[0], bottom);
  EXPECT_EQ(diffs[1], top);
  EXPECT_EQ(diffs[2], 5 - top);
  // None of them fits a word, not even alone.
  EXPECT_EQ(counts[0], 0);
  EXPECT_EQ(counts[1], 0);
  EXPECT_EQ(counts[2], 0);
  // The entries past the last sample must be set too: a count of 0 there keeps a look ahead from
  // taking them for samples.
  for (std::size_t i = samples.size(); i < diffs.size(); ++i) {
    EXPECT_EQ(diffs[i], 0);
    EXPECT_EQ(counts[i], 0);
  }
}

// 300 is 0x012C and -300 is 0xFED4, sharing word 4; 70000 needs a word of its own. The codes 1, 2
// and 3 for words 3, 4 and 5 land at shifts 24, 22 and 20, which add up to 0x01B00000.
TEST(SteimFrames, Steim1ChoosesFourBytesThenHalfwordsThenWords) {
  const std::vector<int32_t> samples = integrate({1, 2, 3, 4, 300, -300, 70000});
  const Packed p = pack(samples, 0, Scheme::steim1);
  EXPECT_EQ(p.packed, samples.size());
  EXPECT_EQ(p.words[3], 0x01020304u);
  EXPECT_EQ(p.words[4], 0x012CFED4u);
  EXPECT_EQ(p.words[5], 70000u);
  EXPECT_EQ(p.words[0], 0x01B00000u);
}

}  // namespace
