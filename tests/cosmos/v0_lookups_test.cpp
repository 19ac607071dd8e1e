// Instrument and network lookups.
#include <gtest/gtest.h>

#include <string>

#include "v0_test_entry.h"

namespace {

// Builds a default entry layout, overwrites one header integer and runs the text through the
// parser, so a lookup is tested on a code that was read from a header, not set directly on the
// entry. The caller owns the parsed entry.
std::unique_ptr<v0_cosmos> entry_with_int(int slot, int value) {
  EntryLayout s;
  s.ints[slot] = value;
  return parse_ok(s);
}

struct CodeCase {
  int code;
  const char* text;
};

// Codes with no recorder behind them, such as 115 and 0, must give the fallback text. -108 must do
// so too, although 108 is a known code: the sign counts.
TEST(Lookups, RecorderTypes) {
  const CodeCase cases[] = {{108, "K2, Kinemetrics"},
                            {100, "DSA-1, Kinemetrics"},
                            {133, "Obsidian Multichannel, Kinemetrics"},
                            {550, "GMS-18, Geosig (NetQuakes)"},
                            {710, "148-01, Reftek"},
                            {1000, "Other"},
                            {115, "Code not found"},
                            {0, "Code not found"},
                            {-999, "Code not found"},
                            {-108, "Code not found"}};
  for (const auto& c : cases) {
    // The temporary entry lives until the end of this statement, so the returned text is compared
    // while its entry still exists.
    EXPECT_STREQ(entry_with_int(V0_INT_DLTYPE, c.code)->getDataloggerType(), c.text) << c.code;
  }
}

TEST(Lookups, SensorTypes) {
  const CodeCase cases[] = {{9000, "Other"},
                            {900, "Other, Accelerometer"},
                            {2, "FBA-1, Kinemetrics"},
                            {300, "ADXL325, Analog_Devices"},
                            {1301, "L22, Mark_Products"},
                            {1, "Code not found"},
                            {-999, "Code not found"}};
  for (const auto& c : cases) {
    EXPECT_STREQ(entry_with_int(V0_INT_SENSORTYPE, c.code)->getSensorType(), c.text) << c.code;
  }
}

// Codes 1 to 4 are known; 0 and 5 test the values just outside both ends.
TEST(Lookups, ParameterTypes) {
  const CodeCase cases[] = {{1, "Acceleration"},
                            {2, "Velocity"},
                            {3, "Displacement (absolute)"},
                            {4, "Displacement (relative)"},
                            {5, "Code not found"},
                            {0, "Code not found"}};
  for (const auto& c : cases) {
    EXPECT_STREQ(entry_with_int(V0_INT_PARAMETERTYPE, c.code)->getParameterType(), c.text)
        << c.code;
  }
}

TEST(Lookups, OwnerNetworkCodes) {
  const CodeCase cases[] = {{1, "C_"}, {4, "--"},  {30, "US"},  {35, "US"}, {110, "BO"},
                            {0, "??"}, {11, "??"}, {111, "??"}, {-1, "??"}, {-999, "??"}};
  for (const auto& c : cases) EXPECT_STREQ(_getNetCode(c.code), c.text) << c.code;
  // This compares addresses, not characters: the result is the shared buffer itself.
  EXPECT_EQ(_getNetCode(8), netcode_param);
  EXPECT_STREQ(entry_with_int(V0_INT_OWNERNETCODE, 2)->getOwnerNetworkCode(), "NP");
}

TEST(Lookups, ResultsShareOneBufferPerOperation) {
  auto a = entry_with_int(V0_INT_DLTYPE, 108);
  auto b = entry_with_int(V0_INT_DLTYPE, 109);
  // The pointer taken from a must come before the call on b. That call refills the same buffer, so
  // kept then reads as the text for 109, not 108; a caller that needs both texts has to copy the
  // first.
  const char* kept = a->getDataloggerType();
  EXPECT_EQ(kept, dl_type);
  EXPECT_EQ(b->getDataloggerType(), kept);
  EXPECT_STREQ(kept, "Etna, Kinemetrics");
}

TEST(Lookups, SerialNumbersPreferTheIntegerArray) {
  EntryLayout s;
  s.ints[V0_INT_DLSERIAL] = 4321;
  auto e = parse_ok(s);  // the recorder field of line 7 says 1234
  EXPECT_STREQ(e->getDataloggerSerial(), "4321");
  EXPECT_EQ(e->getDataloggerSerial(), loggerSerial);
  EXPECT_STREQ(e->getSensorSerial(), "5678");  // slot holds the marker: the parser's text
  EXPECT_EQ(e->getSensorSerial(), sensorSerial);

  EntryLayout none;
  none.line7 = "Recorder: K2  serial ( 3 Chns of   3 at Sta) Sensor: Episensor             ";
  none.ints[V0_INT_SENSORSERIAL] = -9999999;
  auto n = parse_ok(none);
  EXPECT_STREQ(n->getDataloggerSerial(), "");
  EXPECT_STREQ(n->getSensorSerial(), "-9999999");
}

// Orientations 1 to 360 are azimuths with dip 0. 400 and 402 give dip -90 and 401 gives 90, each
// with azimuth 0; the other values tried, such as 361 and -5, give 0 for both.
TEST(Lookups, AzimuthAndDipFromTheOrientation) {
  const struct {
    int orientation;
    int azimuth;
    int dip;
  } cases[] = {{360, 360, 0}, {1, 1, 0},     {0, 0, 0},   {-5, 0, 0},  {400, 0, -90},
               {401, 0, 90},  {402, 0, -90}, {380, 0, 0}, {361, 0, 0}, {700, 0, 0}};
  for (const auto& c : cases) {
    auto e = entry_with_int(V0_INT_SENSORAZI, c.orientation);
    EXPECT_EQ(e->getSensorAzimuth(), c.azimuth) << c.orientation;
    EXPECT_EQ(e->getSensorDip(), c.dip) << c.orientation;
  }
}

TEST(Lookups, InstrumentSlots) {
  EntryLayout s;
  s.ints[V0_INT_DLTOTALCHANS] = 6;
  s.ints[V0_INT_DLRECORDEDCHANS] = 3;
  s.ints[V0_INT_DLNUMBITS] = 24;
  // Each real pairs a slot number with its header text, so the getters below also depend on the
  // conversion from text.
  s.reals = {{21, "0.794729"}, {22, "2.5"}, {39, "200.0"}, {40, "0.7"},
             {41, "1.25"},     {42, "2.5"}, {43, "3.43"},  {46, "1.5"}};
  auto e = parse_ok(s);
  EXPECT_EQ(e->getDataloggerNumTotalChannels(), 6);
  EXPECT_EQ(e->getDataloggerNumRecordedChannels(), 3);
  EXPECT_EQ(e->getDataloggerDigitizerNumBits(), 24);
  EXPECT_DOUBLE_EQ(e->getDataloggerDigitizerLSB(), 0.794729);
  EXPECT_DOUBLE_EQ(e->getDataloggerDigitizerFullScale(), 2.5);
  EXPECT_DOUBLE_EQ(e->getSensorNaturalFrequency(), 200.0);
  EXPECT_DOUBLE_EQ(e->getSensorDamping(), 0.7);
  EXPECT_DOUBLE_EQ(e->getSensorSensitivity(), 1.25);
  EXPECT_DOUBLE_EQ(e->getSensorFullScaleV(), 2.5);
  EXPECT_DOUBLE_EQ(e->getSensorFullScaleG(), 3.43);
  EXPECT_DOUBLE_EQ(e->getSensorGain(), 1.5);
}

}  // namespace
