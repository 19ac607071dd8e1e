// One channel described from its parsed V0 entry, one header value changed at
// a time: orientation, coordinates and the unknown markers, the values of the
// response, the instruments, the times, and the channels v0seed refuses.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "captured_messages.h"
#include "quiet_time_scale.h"
#include "v0_test_entry.h"
#include "v0seed/stationxml.h"
#include "v0seed/xml_text.h"

// The library under test.
using namespace v0seed;

namespace {

// The outcome of one describe() call. The defaults stand when the entry does not parse: ok is
// false and err is empty, whereas a channel that describe_channel refuses has ok false with its
// message in err.
struct Described {
  bool ok = false;
  ChannelDescription c;
  std::string err;  // what describe_channel wrote to standard error
};

// Builds the entry from the layout, runs describe_channel on it under the file name test.v0, which
// the expected messages begin with, and returns its result together with its messages. The capture
// starts only after parsing, so err holds nothing that parse_ok may have written, and tests can
// compare err as a whole.
Described describe(const EntryLayout& layout) {
  Described d;
  const std::unique_ptr<v0_cosmos> entry = parse_ok(layout);
  if (!entry) return d;
  v0seed_test::CapturedMessages captured;
  d.ok = describe_channel(entry.get(), "test.v0", &d.c);
  d.err = captured.text();
  return d;
}

// The template entry (station CE.EX01 from text line 5, no SCNL tag,
// orientation 90) with a complete response.
EntryLayout with_response() {
  // The values are header text, not numbers, so a test can replace one with any spelling, such as
  // "1e-320" or "-999.0". These values give a sensor gain of 1.25 * 2.0 / 9.80665, about 0.2549 V
  // per m/s^2, and describe_channel reports nothing about them, which lets other tests expect an
  // empty err.
  EntryLayout s;
  s.reals[0] = "34.0522";
  s.reals[1] = "-118.2437";
  s.reals[2] = "89.0";
  s.reals[21] = "0.238419";  // digitizer LSB, microvolts
  s.reals[39] = "100.0";     // natural frequency, Hz
  s.reals[40] = "0.7";       // damping
  s.reals[41] = "1.25";      // sensitivity, V/g
  s.reals[46] = "2.0";       // gain
  return s;
}

// Adds nothing to its base; it gives the tests that go through describe() a common fixture. The
// equipment test calls its function directly and does without it.
class ChannelDescriptionTest : public EmptyLeapTable {};

TEST_F(ChannelDescriptionTest, OrientationGivesAzimuthAndDip) {
  // Codes 1 to 360 are azimuths with dip 0, and 360 comes out as 0. Codes 400 and 402 give dip -90
  // and 401 gives dip 90, each with azimuth 0. For the other codes both angles are absent, written
  // {}, which differs from 0: an azimuth of 0 is a real direction.
  const struct {
    int orientation;
    std::optional<double> azimuth, dip;
  } cases[] = {
      {90, 90, 0},   {360, 0, 0},   {1, 1, 0},     {359, 359, 0}, {180, 180, 0},
      {400, 0, -90}, {401, 0, 90},  {402, 0, -90}, {0, {}, {}},   {-999, {}, {}},
      {380, {}, {}}, {500, {}, {}}, {700, {}, {}}, {361, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.orientation);
    EntryLayout s;
    s.ints[53] = c.orientation;
    // The tag supplies the channel code, so each row has one whatever its orientation. HNZ beside
    // azimuth 90 also shows that the angles follow integer value 53 and not the last letter of the
    // code.
    s.comments = {"|<SCNL>EX01.HNZ.CE.00    <AUTH> 2024/03/15 09:00:00.000"};
    const Described d = describe(s);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.c.azimuth, c.azimuth);
    EXPECT_EQ(d.c.dip, c.dip);
  }
}

// A channel in a structure: no code in integer value 53, its angle from the
// structure's reference direction in value 54, the reference direction in
// value 19, else 20. Azimuth (reference + angle) mod 360, dip 0; any code in
// value 53 decides alone.
TEST_F(ChannelDescriptionTest, OrientationRelativeToTheStructure) {
  const std::string declared =
      "Values used when parameter of data value is unknown/unspecified: -9999, -9999.000";
  // The sum wraps at 360: reference 45 and angle 350 make 395, hence 35, and 90 + 270 makes 360,
  // hence 0. The two inputs have different ranges: a reference of 0 is valid, but an angle of 0
  // counts as none, as does 361. A reference of 361 in value 19 is passed over for value 20, so
  // 200 + 90 gives 290.
  const struct {
    const char* name;
    int code, relative, ref19, ref20;
    std::optional<double> azimuth, dip;
    // Last and with a default, so that only the row that needs the -9999 line has to name it; the
    // other rows keep the template's own line.
    bool declared_markers = false;
  } cases[] = {
      {"the building of the real recording", -999, 90, -999, 360, 90, 0},
      {"reference in value 19", -999, 90, 30, -999, 120, 0},
      {"value 19 before value 20", -999, 90, 30, 200, 120, 0},
      {"value 19 out of range, value 20", -999, 90, 361, 200, 290, 0},
      {"past north", -999, 350, 45, -999, 35, 0},
      {"to north exactly", -999, 270, 90, -999, 0, 0},
      {"reference 0", -999, 360, 0, -999, 0, 0},
      {"code 0 is no code", 0, 90, 10, -999, 100, 0},
      {"declared marker is no code", -9999, 90, -9999, 45, 135, 0, true},
      {"no reference", -999, 90, -999, -999, {}, {}},
      {"no angle", -999, -999, 30, 360, {}, {}},
      {"angle 0", -999, 0, 30, 360, {}, {}},
      {"angle 361", -999, 361, 30, 360, {}, {}},
      {"negative reference", -999, 90, -10, -999, {}, {}},
      {"azimuth code wins", 180, 90, 30, 360, 180, 0},
      {"vertical code wins", 400, 90, 30, 360, 0, -90},
      {"longitudinal", 500, 90, 30, 360, {}, {}},
      {"transverse", 601, 90, 30, 360, {}, {}},
      {"other", 700, 90, 30, 360, {}, {}},
      {"H1", 2000, 90, 30, 360, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EntryLayout s;
    if (c.declared_markers) s.unknown_line = declared;
    // All four values are set in each row, so no orientation or reference value of the template
    // can leak into a result.
    s.ints[53] = c.code;
    s.ints[54] = c.relative;
    s.ints[19] = c.ref19;
    s.ints[20] = c.ref20;
    s.comments = {"|<SCNL>EX01.HNE.CE.00    <AUTH> 2024/03/15 09:00:00.000"};
    const Described d = describe(s);
    ASSERT_TRUE(d.ok) << d.err;
    EXPECT_EQ(d.c.azimuth, c.azimuth);
    EXPECT_EQ(d.c.dip, c.dip);
  }
}

// Unknown is the COSMOS marker -999, the markers the file declares on its
// 13th text line, or a latitude or longitude out of range. A latitude or
// longitude unknown in the real header comes from text line 6, when it gives
// one; a coordinate still unknown is reported, naming file and channel.
TEST_F(ChannelDescriptionTest, UnknownCoordinatesAreAbsent) {
  const std::string cosmos_markers =
      "Values used when parameter of data value is unknown/unspecified:  -999, -999.000";
  const std::string other_markers =
      "Values used when parameter of data value is unknown/unspecified: -9999, -9999.000";
  // Keeps the label but gives no numbers, so a coordinate missing from the real header has no
  // second source and must stay absent.
  const std::string no_coords = "Coords:                     Site Geology: alluvium";
  // These coordinates differ from the 34.0522 and -118.2437 of the real header, so the expected
  // number shows which source was used. In the row with only the longitude unknown, the result
  // mixes the two: 34.0522 with -122.2769.
  const std::string line6 = "Coords: 37.8632 -122.2769  Site Geology:";
  // The location code is empty here, hence the two dots in a row before HNE.
  const std::string report =
      "test.v0: CE.EX01..HNE: neither the real header nor text line 6 gives the ";
  const struct {
    const char* name;
    std::string markers, line6;
    const char *lat, *lon, *elev;
    std::optional<double> latitude, longitude, elevation;
    std::string err;
  } cases[] = {
      {"known", cosmos_markers, line6, "34.0522", "-118.2437", "89.0", 34.0522, -118.2437, 89.0,
       ""},
      {"all unknown",
       cosmos_markers,
       no_coords,
       "-999.0",
       "-999.0",
       "-999.0",
       {},
       {},
       {},
       report + "latitude, longitude and elevation; written as 0\n"},
      {"elevation unknown",
       cosmos_markers,
       line6,
       "34.0522",
       "-118.2437",
       "-999.0",
       34.0522,
       -118.2437,
       {},
       report + "elevation; written as 0\n"},
      {"below sea level", cosmos_markers, line6, "31.5", "35.5", "-430.0", 31.5, 35.5, -430.0, ""},
      {"latitude out of range",
       cosmos_markers,
       no_coords,
       "95.0",
       "-118.2437",
       "89.0",
       {},
       -118.2437,
       89.0,
       report + "latitude; written as 0\n"},
      {"longitude out of range",
       cosmos_markers,
       no_coords,
       "34.0522",
       "-181.0",
       "89.0",
       34.0522,
       {},
       89.0,
       report + "longitude; written as 0\n"},
      {"poles and date line", cosmos_markers, line6, "-90.0", "180.0", "0.0", -90.0, 180.0, 0.0,
       ""},
      {"declared markers",
       other_markers,
       no_coords,
       "-9999.0",
       "-118.2437",
       "-9999.0",
       {},
       -118.2437,
       {},
       report + "latitude and elevation; written as 0\n"},
      {"COSMOS marker beside declared ones",
       other_markers,
       line6,
       "34.0522",
       "-118.2437",
       "-999.0",
       34.0522,
       -118.2437,
       {},
       report + "elevation; written as 0\n"},
      // Text line 6 fills in what the real header leaves unknown, and only that.
      {"both from text line 6", cosmos_markers, line6, "-999.0", "-999.0", "29.0", 37.8632,
       -122.2769, 29.0, ""},
      {"longitude from text line 6", cosmos_markers, line6, "34.0522", "-999.0", "29.0", 34.0522,
       -122.2769, 29.0, ""},
      {"latitude out of range, text line 6", cosmos_markers, line6, "95.0", "-118.2437", "29.0",
       37.8632, -118.2437, 29.0, ""},
      {"text line 6 with the declared markers",
       other_markers,
       "Coords: -9999.0 -9999.0  Site Geology:",
       "-9999.0",
       "-9999.0",
       "29.0",
       {},
       {},
       29.0,
       report + "latitude and longitude; written as 0\n"},
      {"text line 6 out of range",
       cosmos_markers,
       "Coords: 91.5 -190.0",
       "-999.0",
       "-999.0",
       "29.0",
       {},
       {},
       29.0,
       report + "latitude and longitude; written as 0\n"},
      {"text line 6 with a latitude alone",
       cosmos_markers,
       "Coords: 37.8632",
       "-999.0",
       "-999.0",
       "29.0",
       37.8632,
       {},
       29.0,
       report + "longitude; written as 0\n"},
      {"text line 6 without numbers",
       cosmos_markers,
       "Coords: unknown -122.2769",
       "-999.0",
       "-999.0",
       "29.0",
       {},
       {},
       29.0,
       report + "latitude and longitude; written as 0\n"},
      {"text line 6 without its label",
       cosmos_markers,
       "37.8632 -122.2769",
       "-999.0",
       "-999.0",
       "29.0",
       {},
       {},
       29.0,
       report + "latitude and longitude; written as 0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from the complete response because err is compared in full: a message about a missing
    // sensitivity or digitizer value would otherwise join the one about coordinates.
    EntryLayout s = with_response();
    s.unknown_line = c.markers;
    s.line6 = c.line6;
    s.reals[0] = c.lat;
    s.reals[1] = c.lon;
    s.reals[2] = c.elev;
    const Described d = describe(s);
    ASSERT_TRUE(d.ok);
    // Comparing the optionals checks presence as well as value. Where the message says "written as
    // 0", the description itself must still hold no value, so an expected {} would not match a
    // stored 0.
    EXPECT_EQ(d.c.latitude, c.latitude);
    EXPECT_EQ(d.c.longitude, c.longitude);
    EXPECT_EQ(d.c.elevation, c.elevation);
    EXPECT_EQ(d.err, c.err);
  }
}

TEST_F(ChannelDescriptionTest, ResponseFromTheHeaderValues) {
  const Described d = describe(with_response());
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.err, "");
  // An assertion rather than an expectation, because the next line dereferences the optional.
  ASSERT_TRUE(d.c.response.has_value());
  const AccelerometerResponse& r = *d.c.response;
  // The expected poles come from the same function, so this checks that real values 39 and 40
  // reach it as frequency and damping, in that order; exact equality is right because the inputs
  // are the same.
  EXPECT_EQ(r.poles, accelerometer_poles(100.0, 0.7));
  EXPECT_DOUBLE_EQ(r.sensor_gain, 1.25 * 2.0 / 9.80665);
  // The least significant bit is in microvolts per count, so counts per volt is a million divided
  // by it: 1e6 / 0.238419, about 4.19 million.
  EXPECT_DOUBLE_EQ(r.digitizer_gain, 1e6 / 0.238419);
  EXPECT_EQ(r.sample_rate, 100.0);
  EXPECT_EQ(r.normalization_frequency, 1.0);
}

// What is missing decides between a response without poles, a gain of 1 and
// no response with a message that names the channel and the value.
TEST_F(ChannelDescriptionTest, MissingValuesOfTheResponse) {
  const std::string no_response = "test.v0: CE.EX01..HNE: the V0 header gives no ";
  const std::string tail = "; channel described without Response\n";
  const std::string sensitivity = "sensor sensitivity (V/g, real header value 41)";
  const std::string lsb = "digitizer least significant bit (microvolts, real header value 21)";
  // Sensitivity and least significant bit are indispensable: without either there is no response,
  // and if both are missing one message names both. A missing or zero gain counts as 1, which
  // halves the sensor gain from 2.5 / 9.80665 to 1.25 / 9.80665. Without natural frequency or
  // damping only the poles go. An unknown parameter type is accepted, but a known type other than
  // acceleration, here 2, rules out the response even though all its values are present.
  const struct {
    const char* name;
    std::map<int, std::string> reals;  // changes to with_response()
    std::map<int, int> ints;
    bool response;
    size_t poles;
    double sensor_gain;
    std::string err;
  } cases[] = {
      {"no sensitivity", {{41, "-999.0"}}, {}, false, 0, 0, no_response + sensitivity + tail},
      {"sensitivity 0", {{41, "0.0"}}, {}, false, 0, 0, no_response + sensitivity + tail},
      {"no LSB", {{21, "-999.0"}}, {}, false, 0, 0, no_response + lsb + tail},
      {"neither",
       {{21, "-999.0"}, {41, "-999.0"}},
       {},
       false,
       0,
       0,
       no_response + sensitivity + " and " + lsb + tail},
      {"no gain counts as 1", {{46, "-999.0"}}, {}, true, 2, 1.25 / 9.80665, ""},
      {"gain 0 counts as 1", {{46, "0.0"}}, {}, true, 2, 1.25 / 9.80665, ""},
      {"no natural frequency", {{39, "-999.0"}}, {}, true, 0, 2.5 / 9.80665, ""},
      {"no damping", {{40, "-999.0"}}, {}, true, 0, 2.5 / 9.80665, ""},
      {"overdamped", {{40, "1.5"}}, {}, true, 2, 2.5 / 9.80665, ""},
      {"parameter type unknown", {}, {{1, -999}}, true, 2, 2.5 / 9.80665, ""},
      {"velocity",
       {},
       {{1, 2}},
       false,
       0,
       0,
       "test.v0: CE.EX01..HNE: parameter type Velocity is not acceleration; channel described "
       "without Response\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EntryLayout s = with_response();
    for (const auto& [slot, v] : c.reals) s.reals[slot] = v;
    for (const auto& [slot, v] : c.ints) s.ints[slot] = v;
    const Described d = describe(s);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.err, c.err);
    ASSERT_EQ(d.c.response.has_value(), c.response);
    // Rows without a response carry 0 for poles and sensor gain merely to fill the columns;
    // stopping here keeps those from being compared and the empty optional from being read.
    if (!c.response) continue;
    EXPECT_EQ(d.c.response->poles.size(), c.poles);
    EXPECT_DOUBLE_EQ(d.c.response->sensor_gain, c.sensor_gain);
    if (c.poles == 0) {
      EXPECT_EQ(d.c.response->normalization_factor, 1.0);
    }
  }
}

// Header values that each pass as known and positive but together overflow
// or vanish: no response with an INF, NaN or 0 where a positive finite
// number belongs, but none at all, after a message naming the channel and
// the value.
TEST_F(ChannelDescriptionTest, ResponseValuesThatOverflowOrVanish) {
  const std::string head = "test.v0: CE.EX01..HNE: the header values make the ";
  const std::string tail = "; channel described without Response\n";
  const std::string positive = ", not a positive finite number" + tail;
  // Each row drives one result past the range of a double, whose largest value is about 1.8e308.
  // 1e300 * 1e300 overflows, and so does 1e6 / 1e-320. In the third row both gains are positive
  // and finite, about 2e-301 and 1e-294, but their product is too small and becomes 0. The
  // normalization factor grows with the square of the natural frequency, so 1e300 makes it INF and
  // 1e-310 makes it 0.
  const struct {
    const char* name;
    std::map<int, std::string> reals;  // changes to with_response()
    std::string err;
  } cases[] = {
      {"sensitivity and gain overflow",
       {{41, "1e300"}, {46, "1e300"}},
       head + "sensor gain (V per m/s**2) INF" + positive},
      {"tiny LSB", {{21, "1e-320"}}, head + "digitizer gain (count per V) INF" + positive},
      {"sensitivity vanishes",
       {{41, "1e-300"}, {21, "1e300"}},
       head + "overall sensitivity (count per m/s**2) 0" + positive},
      {"huge damping", {{40, "1e300"}}, head + "sensor pole 0 INF, not a finite number" + tail},
      {"huge natural frequency", {{39, "1e300"}}, head + "normalization factor INF" + positive},
      {"tiny natural frequency", {{39, "1e-310"}}, head + "normalization factor 0" + positive},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EntryLayout s = with_response();
    for (const auto& [slot, v] : c.reals) s.reals[slot] = v;
    const Described d = describe(s);
    // The channel is still described: unusable response values cost only the response.
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.err, c.err);
    EXPECT_FALSE(d.c.response.has_value());
  }
}

TEST(Equipment, TypeTextAndSerial) {
  // The text is split at the comma into model and manufacturer, and an underscore in the
  // manufacturer becomes a space. "Other" keeps its description but yields neither part, even with
  // a comma in it, while "Code not found" yields no description at all. Only the first word of the
  // serial counts, so "1234 ( 3" gives 1234, and question marks give none. A serial survives
  // without a known type.
  const struct {
    const char *type, *serial;
    Equipment want;
  } cases[] = {
      {"AC63, Geosig", "", {"AC63, Geosig", "Geosig", "AC63", ""}},
      {"Episensor ES-U, Kinemetrics",
       "5678",
       {"Episensor ES-U, Kinemetrics", "Kinemetrics", "Episensor ES-U", "5678"}},
      {"ADXL325, Analog_Devices",
       "?",
       {"ADXL325, Analog_Devices", "Analog Devices", "ADXL325", ""}},
      {"GMS-18, Geosig (NetQuakes)",
       "? ?",
       {"GMS-18, Geosig (NetQuakes)", "Geosig (NetQuakes)", "GMS-18", ""}},
      {"K2, Kinemetrics", "1234 ( 3", {"K2, Kinemetrics", "Kinemetrics", "K2", "1234"}},
      {"Other", "12", {"Other", "", "", "12"}},
      {"Other, Accelerometer", "", {"Other, Accelerometer", "", "", ""}},
      {"Code not found", "A-77", {"", "", "", "A-77"}},
      {"Code not found", "", {"", "", "", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const Equipment e = equipment(c.type, c.serial);
    EXPECT_EQ(e.description, c.want.description);
    EXPECT_EQ(e.manufacturer, c.want.manufacturer);
    EXPECT_EQ(e.model, c.want.model);
    EXPECT_EQ(e.serial_number, c.want.serial_number);
    EXPECT_EQ(e.empty(), c.want.empty());
  }
}

// The instruments of the template's header: K2 (code 108) with serial 1234
// and Episensor (code 20) with serial 5678, both from text line 7; a serial
// in the integer header wins.
TEST_F(ChannelDescriptionTest, InstrumentsFromTheTypeTablesAndSerials) {
  EntryLayout s;
  s.ints[29] = 108;
  s.ints[51] = 20;
  Described d = describe(s);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.c.datalogger.description, "K2, Kinemetrics");
  EXPECT_EQ(d.c.datalogger.serial_number, "1234");
  EXPECT_EQ(d.c.sensor.model, "Episensor");
  EXPECT_EQ(d.c.sensor.serial_number, "5678");

  s.ints[31] = 4321;
  s.ints[52] = 8765;
  d = describe(s);
  EXPECT_EQ(d.c.datalogger.serial_number, "4321");
  EXPECT_EQ(d.c.sensor.serial_number, "8765");
}

// A serial slot that holds the COSMOS marker -999 holds no serial number,
// also in a file that declares another marker: the serial of text line 7,
// if any, as for the declared marker.
TEST_F(ChannelDescriptionTest, SerialSlotWithTheUnknownMarkerIsNoSerial) {
  const std::string cosmos_markers =
      "Values used when parameter of data value is unknown/unspecified:  -999, -999.000";
  const std::string other_markers =
      "Values used when parameter of data value is unknown/unspecified: -9999, -9999.000";
  // No number stands between "serial" and the channel count, and the sensor has no serial either,
  // so there is nothing to fall back on.
  const std::string no_serials =
      "Recorder: K2  serial ( 3 Chns of   3 at Sta) Sensor: Episensor             ";
  // The fourth row is the strictest: -999 is not the marker this file declares and the text offers
  // no serial, so the result must be empty and not "-999".
  const struct {
    const char* name;
    std::string markers;
    bool text_serials;  // text line 7 gives 1234 and 5678
    int slot;           // both serial slots
    const char *datalogger, *sensor;
  } cases[] = {
      {"COSMOS marker", cosmos_markers, true, -999, "1234", "5678"},
      {"declared marker", other_markers, true, -9999, "1234", "5678"},
      {"COSMOS marker beside declared ones", other_markers, true, -999, "1234", "5678"},
      {"COSMOS marker beside declared ones, no text serials", other_markers, false, -999, "", ""},
      {"a serial number", other_markers, true, 42, "42", "42"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EntryLayout s;
    s.unknown_line = c.markers;
    if (!c.text_serials) s.line7 = no_serials;
    s.ints[31] = c.slot;
    s.ints[52] = c.slot;
    const Described d = describe(s);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.c.datalogger.serial_number, c.datalogger);
    EXPECT_EQ(d.c.sensor.serial_number, c.sensor);
  }
}

TEST_F(ChannelDescriptionTest, CodesSiteAndTimes) {
  // The end is the start plus the number of samples times the interval, one interval after the
  // last sample: 12 * 0.01 s takes 07.250 to 07.370, and 400 * 0.005 s takes it to 09.250. In the
  // last row {5} is a single sample of value 5, not five samples, so the end is 07.5833333,
  // rounded up to 07.584. The start stays the same although the tags carry other dates, so it does
  // not come from them.
  const struct {
    const char* name;
    std::vector<std::string> comments;
    std::string interval;
    std::vector<int> samples;
    std::string network, station, location, channel;
    int rate;
    std::string start, end;
  } cases[] = {
      {"no tag: line 5, orientation, empty location",
       {"| made for a test"},
       "0.01",
       std::vector<int>(12, 1),
       "CE",
       "EX01",
       "",
       "HNE",
       100,
       "2024-03-15T08:31:07.250Z",
       "2024-03-15T08:31:07.370Z"},
      {"tag with location --",
       {"|<SCNL>1795.HNN.NP.--    <AUTH> 2019/04/05 07:12:44.000"},
       "0.005",
       std::vector<int>(400, 1),
       "NP",
       "1795",
       "",
       "HNN",
       200,
       "2024-03-15T08:31:07.250Z",
       "2024-03-15T08:31:09.250Z"},
      // A third of a second per sample: the end on the next whole millisecond.
      {"end rounded up to the millisecond",
       {"|<SCNL>EX01.HNZ.CE.00    <AUTH> 2024/03/15 09:00:00.000"},
       "0.3333333",
       {5},
       "CE",
       "EX01",
       "00",
       "HNZ",
       3,
       "2024-03-15T08:31:07.250Z",
       "2024-03-15T08:31:07.584Z"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EntryLayout s;
    s.comments = c.comments;
    s.reals[33] = c.interval;
    s.samples = c.samples;
    const Described d = describe(s);
    ASSERT_TRUE(d.ok) << d.err;
    EXPECT_EQ(d.c.network, c.network);
    EXPECT_EQ(d.c.station, c.station);
    EXPECT_EQ(d.c.location, c.location);
    EXPECT_EQ(d.c.channel, c.channel);
    EXPECT_EQ(d.c.sample_rate, c.rate);
    EXPECT_EQ(xml_date(d.c.start), c.start);
    EXPECT_EQ(xml_date(d.c.end), c.end);
    EXPECT_EQ(d.c.site_name, "Test Hill Array");
  }
}

// The channels the converter refuses are not described, after its message.
TEST_F(ChannelDescriptionTest, ChannelsTheConverterRefuses) {
  EntryLayout slash;
  slash.line5 = "Statn No: 05-024601 Code:CE-a/b   CGS   Test Hill Array";
  slash.comments = {"| made for a test"};
  // One sample every 2 s is half a sample per second, which the message reports as 0, and a rate
  // has to be positive.
  EntryLayout slow;
  slow.reals[33] = "2.0";
  const struct {
    const char* name;
    EntryLayout layout;
    std::string err;
  } cases[] = {
      {"slash", slash,
       "test.v0: station code \"a/b\" contains '/' and would place the output outside the "
       "working directory; channel not written\n"},
      {"two seconds per sample", slow,
       "test.v0: sampling interval 2 s gives 0 samples per second, no positive sample rate; "
       "channel not written\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Described d = describe(c.layout);
    EXPECT_FALSE(d.ok);
    // The message is what proves the refusal: ok would also be false for an entry that did not
    // parse, but err would then be empty.
    EXPECT_EQ(d.err, c.err);
  }
}

}  // namespace
