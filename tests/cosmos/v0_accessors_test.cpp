// Stream identity, sample rate and start time of a parsed entry.
#include <gtest/gtest.h>

#include <string>

#include "v0_test_entry.h"

namespace {

std::unique_ptr<v0_cosmos> entry_with_int(int slot, int value) {
  EntryLayout s;
  s.ints[slot] = value;
  return parse_ok(s);
}

// The value is passed as text so that spellings such as nan, inf or 1e300 go through the entry's
// own parsing instead of arriving as a ready double.
std::unique_ptr<v0_cosmos> entry_with_real(int slot, const std::string& text) {
  EntryLayout s;
  s.reals[slot] = text;
  return parse_ok(s);
}

// Neighbouring values pin the edges of the table: 45 gives HN2 but 46 gives HN3, and 402 is still
// HNZ while 403 has no code. An orientation without a code yields an empty string, not a null
// pointer.
TEST(ChannelCode, FollowsTheOrientationTable) {
  const struct {
    int orientation;
    const char* code;
  } cases[] = {
      {45, "HN2"},  {46, "HN3"},  {90, "HNE"},  {135, "HN3"}, {136, "HN2"}, {180, "HNN"},
      {225, "HN2"}, {226, "HN3"}, {270, "HNE"}, {315, "HN3"}, {316, "HN2"}, {360, "HNN"},
      {361, "HNZ"}, {402, "HNZ"}, {403, ""},    {1, "HN2"},   {359, "HN2"}, {0, ""},
      {-1, ""},     {500, ""},    {699, ""},    {700, "HNU"}, {701, "HNV"}, {702, ""},
  };
  for (const auto& c : cases) {
    auto e = entry_with_int(V0_INT_SENSORAZI, c.orientation);
    ASSERT_TRUE(e);
    EXPECT_STREQ(e->getChannelCode(), c.code) << c.orientation;
  }
}

// Orientation 0 derives an empty code, so this also covers keeping an empty result between calls.
TEST(ChannelCode, DerivedCodeIsKeptAndSetterReplacesIt) {
  auto e = entry_with_int(V0_INT_SENSORAZI, 0);
  const char* first = e->getChannelCode();
  EXPECT_STREQ(first, "");
  EXPECT_EQ(e->getChannelCode(), first);  // cached, the same text
  e->setChannelCode("HNX");
  EXPECT_STREQ(e->getChannelCode(), "HNX");
}

TEST(ChannelCode, SetterRefusesMoreThanThreeCharacters) {
  auto e = entry_with_int(V0_INT_SENSORAZI, 90);
  try {
    e->setChannelCode("HNZZ");
    ADD_FAILURE() << "no exception";
  } catch (const v0_cosmos::format_exception& ex) {
    // This compares pointers: the exception carries the address of the shared err_string buffer,
    // not its own copy, so the next message written there changes the text an earlier exception
    // shows.
    EXPECT_EQ(ex.err_string, err_string);
    EXPECT_STREQ(ex.err_string, "Error: channel code HNZZ is too long for the SEED convention");
  }
  EXPECT_STREQ(e->getChannelCode(), "HNE");  // the refused code leaves the code unchanged

  std::string huge(3000, 'C');
  EXPECT_THROW(e->setChannelCode(huge.c_str()), v0_cosmos::format_exception);
  EXPECT_EQ(std::string(err_string).size(), sizeof err_string - 1);  // cut to fit
}

// The tag's fields run station, channel, network, location, split by dots; nothing follows the
// last dot, so the location is empty rather than the "--" of an untagged entry. The orientation
// 400 lies in the range that gives HNZ, so HNE can only come from the tag.
TEST(StreamCodes, TagWinsOverTheFifthLineAndTheOrientation) {
  EntryLayout s;
  s.comments = {"|<SCNL>ABCD.HNE.XY. <AUTH>"};
  s.ints[53] = 400;
  auto e = parse_ok(s);
  EXPECT_STREQ(e->getStationCode(), "ABCD");
  EXPECT_STREQ(e->getChannelCode(), "HNE");
  EXPECT_STREQ(e->getNetworkCode(), "XY");
  EXPECT_STREQ(e->getLocationCode(), "");
  // The setters differ once a tag is present: the station code from the tag stays, while the
  // channel code is replaced.
  e->setStationCode("OTHER");
  EXPECT_STREQ(e->getStationCode(), "ABCD");
  e->setChannelCode("HNZ");
  EXPECT_STREQ(e->getChannelCode(), "HNZ");
}

// Zeros pad the number to at least five characters, so 42 becomes 00042. Five is a minimum, not a
// limit: -9999999 keeps all eight characters, sign included.
TEST(StreamCodes, StationNumberStandsInForABlankStationCode) {
  const struct {
    int number;
    const char* code;
  } cases[] = {{42, "00042"},
               {24601, "24601"},
               {123456, "123456"},
               {-99999, "-99999"},
               {-9999999, "-9999999"}};
  for (const auto& c : cases) {
    EntryLayout s;
    s.line5 = "Statn No: 05-024601 Code:CE-      CGS   Test Hill Array";
    s.ints[7] = c.number;
    auto e = parse_ok(s);
    const char* code = e->getStationCode();
    EXPECT_STREQ(code, c.code);
    EXPECT_EQ(e->getStationCode(), code);
    e->setStationCode("LONGER");
    EXPECT_STREQ(e->getStationCode(), "LONGER");
    // A null station code is ignored and the one set before it stays.
    e->setStationCode(nullptr);
    EXPECT_STREQ(e->getStationCode(), "LONGER");
  }
}

TEST(StreamCodes, EntriesWithoutTagShareTheConstantLocation) {
  auto a = parse_ok(EntryLayout());
  auto b = parse_ok(EntryLayout());
  EXPECT_STREQ(a->getLocationCode(), "--");
  // Equal addresses show that the text is shared by the entries and not stored in each.
  EXPECT_EQ(a->getLocationCode(), b->getLocationCode());
}

// Truncation is towards zero: 0.0050001 gives 199.996 and so 199, and 2.0 gives 0.5 and so 0. A
// reciprocal that no int can hold also becomes 0 and is not held to the range: 4.6566e-10 gives
// about 2147489585, just above the largest int.
TEST(SampleRate, IsTheTruncatedReciprocalOfTheInterval) {
  const struct {
    const char* interval;
    int rate;
  } cases[] = {
      {"0.005", 200}, {"0.0050001", 199}, {"0.999", 1},         {"2.0", 0}, {"-999.0", 0},
      {"-0.5", -2},   {"0", 0},           {"nan", 0},           {"inf", 0}, {"1e-300", 0},
      {"-1e-300", 0}, {"4.6566e-10", 0},  {"0.001953125", 512},
  };
  for (const auto& c : cases) {
    auto e = entry_with_real(V0_REAL_SRATE, c.interval);
    EXPECT_EQ(e->getSampleRate(), c.rate) << c.interval;
  }
}

// Rounding to microseconds comes first, then milliseconds are cut: 12.3456 is 12345600
// microseconds, so 12 and 345. Without the rounding 1.005, stored slightly low in binary, would
// give 4 milliseconds. Rounding may also reach a full minute: 59.9999996 gives 60 seconds, with no
// carry here. For -0.5 the milliseconds hold the sign, as the whole seconds are 0.
TEST(StartTime, SecondsAndMillisecondsComeFromTheRoundedMicrosecond) {
  const struct {
    const char* secs;
    int whole;
    int msecs;
  } cases[] = {
      {"12.3456", 12, 345},
      {"33.123", 33, 123},
      {"10.123", 10, 123},
      {"1.005", 1, 5},
      {"59.9995", 59, 999},
      {"21.187530", 21, 187},
      {"0.0009999", 0, 1},
      {"59.9999996", 60, 0},
      {"0", 0, 0},
      {"-0.5", 0, -500},
      // Values no int can hold are held to the int range; NaN counts as 0.
      {"1e300", 2147483647, 0},
      {"-1e300", -2147483647 - 1, 0},
      {"inf", 2147483647, 0},
      {"nan", 0, 0},
  };
  for (const auto& c : cases) {
    auto e = entry_with_real(V0_REAL_SECS, c.secs);
    EXPECT_EQ(e->getStartSecs(), c.whole) << c.secs;
    EXPECT_EQ(e->getStartMsecs(), c.msecs) << c.secs;
  }
}

TEST(PlainAccessors, ReturnTheirSlots) {
  EntryLayout s;
  s.ints = {{0, 0},  {3, 120}, {7, 77}, {39, 2019}, {40, 125},
            {41, 5}, {42, 5},  {43, 6}, {44, 47},   {49, 3}};
  s.reals = {{0, "37.746639"}, {1, "-122.386787"}, {2, "1.5"},       {62, "100.0"},
             {63, "985881.0"}, {64, "45.29"},      {29, "39.93249"}, {33, "0.005"}};
  auto e = parse_ok(s);
  EXPECT_EQ(e->getStageIndex(), 0);
  EXPECT_EQ(e->getCOSMOSversion(), 120);
  EXPECT_EQ(e->getStationNumber(), 77);
  EXPECT_EQ(e->getStartYear(), 2019);
  EXPECT_EQ(e->getStartYDay(), 125);
  EXPECT_EQ(e->getStartMonth(), 5);
  EXPECT_EQ(e->getStartMDay(), 5);
  EXPECT_EQ(e->getStartHour(), 6);
  EXPECT_EQ(e->getStartMin(), 47);
  EXPECT_EQ(e->getChannelNumber(), 3);
  EXPECT_DOUBLE_EQ(e->getStationLatitude(), 37.746639);
  EXPECT_DOUBLE_EQ(e->getStationLongitude(), -122.386787);
  EXPECT_DOUBLE_EQ(e->getStationElevation(), 1.5);
  EXPECT_DOUBLE_EQ(e->getDataLength(), 100.0);
  EXPECT_DOUBLE_EQ(e->getDataMaxValue(), 985881.0);
  EXPECT_DOUBLE_EQ(e->getDataTimeOfMax(), 45.29);
  // Both getters read slot 29: 39.93249 splits into 39 seconds and 932 milliseconds, and the last
  // 490 microseconds are dropped.
  EXPECT_EQ(e->getStartSecs(), 39);
  EXPECT_EQ(e->getStartMsecs(), 932);
}

TEST(Polarity, SwitchNegatesEverySampleAndTwiceRestores) {
  EntryLayout s;
  // The smallest int takes 11 characters, so a width of 12 leaves a blank between neighbouring
  // samples.
  s.sample_width = 12;
  s.samples = {5, -3, 0, 2147483647, -2147483647 - 1};
  s.reals[63] = "5.0";
  auto e = parse_ok(s);
  e->switchDataPolarity();
  const int* d = e->getData();
  // The smallest int has no positive counterpart in an int and is left as it is, which is also why
  // a second switch restores it.
  EXPECT_EQ(std::vector<int>(d, d + 5), (std::vector<int>{-5, 3, 0, -2147483647, -2147483647 - 1}));
  EXPECT_DOUBLE_EQ(e->getDataMaxValue(), 5.0);
  e->switchDataPolarity();
  // The pointer d was taken before this second switch, so the samples must be negated in place.
  EXPECT_EQ(std::vector<int>(d, d + 5), s.samples);

  // A default-constructed entry has no sample array, and the switch must accept that.
  v0_cosmos empty;
  empty.switchDataPolarity();
  EXPECT_EQ(empty.getData(), nullptr);
}

}  // namespace
