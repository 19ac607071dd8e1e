// v0stationxml run as a process: recordings of real size and shape (the
// generated ones, and the real ones when at hand) described with the values
// of their headers (read here from the file text and computed
// independently), the same channels as v0seed writes, the same walk
// messages, reproducible bytes, atomic output and the exit statuses; every
// document valid against the official schema when it is at hand.
#include <gtest/gtest.h>

#include <cstdlib>

#include <cmath>
#include <complex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "recordings.h"
#include "run_v0seed.h"
#include "stationxml_run.h"
#include "third_party_skip.h"
#include "v0_text.h"

namespace stationxml_test {
namespace {

using e2e::fixture;
using e2e::TempDir;
using e2e::fs::path;
using v0seed_test::Recording;

const std::string kExample = std::string(V0SEED_EXAMPLES) + "/example.v0";
const std::string kNoSensorSerial = "sensor serial number not found in char header line 7";

// ---------------------------------------------------------------------------
// Recordings of real size and shape.

std::string recording_name(const Recording& r) {
  return r.kind() + "_" + r.file.substr(0, r.file.find_first_of(".-"));
}

// The paths of the generated recordings or of the real ones.
std::vector<std::string> recording_paths(bool real) {
  std::vector<std::string> paths;
  for (const Recording& r : v0seed_test::recordings(real)) paths.push_back(r.path());
  return paths;
}

class RecordingHeaders : public testing::TestWithParam<Recording> {};

// Every channel of the file, each value as the header text gives it.
TEST_P(RecordingHeaders, EveryChannelCarriesItsHeaderValues) {
  const Recording& f = GetParam();
  V0SEED_NEED_RECORDING(f);
  const std::string input = f.path();
  const std::vector<v0seed_test::V0TextEntry> entries = v0seed_test::slice_v0_text(input);
  const std::vector<HeaderChannel> headers = header_channels(input);
  ASSERT_EQ(headers.size(), f.channels.size());

  TempDir dir;
  const e2e::RunResult run = run_stationxml({input}, dir.path());
  ASSERT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0);
  // Only the reader's warnings: every channel has its coordinates and response.
  EXPECT_EQ(run.err, e2e::lines(std::vector<std::string>(f.channels.size(), kNoSensorSerial)));
  const Document doc = read_document(run.out);
  ASSERT_TRUE(doc.parsed) << doc.problems;

  std::set<std::string> expected_channels;
  for (const HeaderChannel& h : headers) {
    const std::string node = h.node();
    expected_channels.insert(node);
    SCOPED_TRACE(node);

    EXPECT_EQ(doc.at(node, "@code"), h.channel);
    EXPECT_EQ(doc.at(node, "@locationCode"), h.location);
    EXPECT_EQ(doc.at(node, "@endDate"), iso_date(h.end_ms));
    ASSERT_TRUE(h.latitude && h.longitude && h.elevation);
    EXPECT_LT(rel(doc.number(node, "Latitude"), *h.latitude), 1e-12);
    EXPECT_LT(rel(doc.number(node, "Longitude"), *h.longitude), 1e-12);
    EXPECT_LT(rel(doc.number(node, "Elevation"), *h.elevation), 1e-12);
    EXPECT_EQ(doc.at(node, "Depth"), "0");
    EXPECT_EQ(doc.number(node, "SampleRate"), h.rate);

    ASSERT_TRUE(h.azimuth && h.dip);
    EXPECT_EQ(doc.number(node, "Azimuth"), *h.azimuth);
    EXPECT_EQ(doc.number(node, "Dip"), *h.dip);

    EXPECT_EQ(doc.at(node, "Sensor/Description"), f.sensor);
    EXPECT_EQ(doc.at(node, "DataLogger/Description"), f.datalogger);
    EXPECT_FALSE(doc.has(node, "Sensor/SerialNumber")) << "s/n ? is no serial number";
    EXPECT_FALSE(doc.has(node, "DataLogger/SerialNumber"));

    // The response, all at 1 Hz.
    const std::string pz = "Response/Stage[1]/PolesZeros/";
    for (int i = 0; i < 2; ++i) {
      const std::string pole = pz + "Pole[" + std::to_string(i) + "]/";
      const std::complex<double> got(doc.number(node, pole + "Real"),
                                     doc.number(node, pole + "Imaginary"));
      const std::complex<double> want = i == 0 ? h.pole : std::conj(h.pole);
      EXPECT_LT(std::abs(got - want) / std::abs(want), 1e-6) << pole;
    }
    EXPECT_FALSE(doc.has(node, pz + "Pole[2]/Real"));
    EXPECT_FALSE(doc.has(node, pz + "Zero[0]/Real"));
    EXPECT_LT(rel(doc.number(node, pz + "NormalizationFactor"), h.a0), 1e-9);
    EXPECT_EQ(doc.at(node, pz + "NormalizationFrequency"), "1");
    EXPECT_LT(rel(doc.number(node, "Response/Stage[1]/StageGain/Value"), h.sensor_gain), 1e-12);
    EXPECT_LT(rel(doc.number(node, "Response/Stage[2]/StageGain/Value"), h.digitizer_gain), 1e-12);
    EXPECT_LT(rel(doc.number(node, "Response/InstrumentSensitivity/Value"),
                  h.sensor_gain * h.digitizer_gain),
              1e-12);
    EXPECT_EQ(doc.at(node, "Response/InstrumentSensitivity/Frequency"), "1");
    EXPECT_EQ(doc.number(node, "Response/Stage[2]/Decimation/InputSampleRate"), h.rate);
    EXPECT_EQ(doc.at(node, "Response/Stage[2]/Decimation/Factor"), "1");
  }
  const std::vector<std::string> channels = doc.channels();
  EXPECT_EQ(std::set<std::string>(channels.begin(), channels.end()), expected_channels);

  // One station, at the first channel's place, named after text line 5; the
  // network spanning it.
  ASSERT_EQ(doc.stations().size(), 1u);
  const std::string station = doc.stations()[0];
  EXPECT_EQ(doc.at(station, "Site/Name"), trim(entries[0].text[4].substr(40)));
  EXPECT_LT(rel(doc.number(station, "Latitude"), *headers[0].latitude), 1e-12);
  EXPECT_LT(rel(doc.number(station, "Longitude"), *headers[0].longitude), 1e-12);
  EXPECT_EQ(doc.at(headers[0].network, "@startDate"), doc.at(station, "@startDate"));
  EXPECT_EQ(doc.at(headers[0].network, "@endDate"), doc.at(station, "@endDate"));
  EXPECT_EQ(doc.at(station, "@startDate"), iso_date(headers[0].start_ms));
}

INSTANTIATE_TEST_SUITE_P(
    Headers, RecordingHeaders,
    testing::Values(v0seed_test::several_entries(false), v0seed_test::full_width_negatives(false),
                    // Sensors in a structure (orientation relative to it)
                    // without coordinates in the real header: azimuths 90
                    // and 210, coordinates of text line 6.
                    v0seed_test::structure_relative(), v0seed_test::several_entries(true),
                    v0seed_test::full_width_negatives(true)),
    [](const testing::TestParamInfo<Recording>& i) { return recording_name(i.param); });

// The figure a user can check by hand: 3.3333 V/g, gain 1, 1.324547 uV per
// count, in the generated recording as in the real one it stands for.
class RecordingSensitivity : public testing::TestWithParam<Recording> {};

TEST_P(RecordingSensitivity, HNEIsAbout2566e5CountsPerMetrePerSecondSquared) {
  const Recording& f = GetParam();
  V0SEED_NEED_RECORDING(f);
  TempDir dir;
  const e2e::RunResult run = run_stationxml({f.path()}, dir.path());
  const Document doc = read_document(run.out);
  const std::string node =
      f.network + "." + f.station + "." + f.location_code() + ".HNE@" +
      iso_date(ms_since_1970(f.year, f.doy, f.hour, f.minute, f.second * 1000LL + f.usec / 1000));
  const double s = doc.number(node, "Response/InstrumentSensitivity/Value");
  EXPECT_NEAR(s, 2.566e5, 0.001 * 2.566e5) << node;
}

INSTANTIATE_TEST_SUITE_P(OfRealSizeAndShape, RecordingSensitivity,
                         testing::Values(v0seed_test::several_entries(false),
                                         v0seed_test::several_entries(true)),
                         [](const testing::TestParamInfo<Recording>& i) {
                           return recording_name(i.param);
                         });

// The documents of the recordings, the example and the small fixtures are
// valid against the official StationXML schema as published (the schema
// kept beside the tests is the project's own subset of it; read_document
// holds every document to both when the official one is at hand).
TEST(OfficialSchema, AcceptsTheDocumentOfEveryKindOfInput) {
  V0SEED_NEED_SCHEMA(kOfficialStationXmlSchema);
  TempDir dir;
  const std::vector<std::string> args = {"-o",
                                         "stations.xml",
                                         v0seed_test::several_entries(false).path(),
                                         v0seed_test::full_width_negatives(false).path(),
                                         v0seed_test::structure_relative().path(),
                                         kExample,
                                         fixture("small_two_channels.v0"),
                                         fixture("six_digit_station_number.v0"),
                                         fixture("duplicate_channel.v0"),
                                         fixture("start_year_below_1000.v0")};
  const e2e::RunResult run = run_stationxml(args, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string document = (dir.path() / "stations.xml").string();
  const e2e::RunResult valid = validate_with_xmllint(document, official_stationxml_schema());
  ASSERT_TRUE(valid.exited);
  EXPECT_EQ(valid.status, 0) << valid.err;
  EXPECT_EQ(valid.err, document + " validates\n");
}

// ---------------------------------------------------------------------------
// The same channels as the converter, and the same walk.

// The tests below on the generated recordings, and on the real ones when at
// hand.
class SameChannelsAsTheConverter : public testing::TestWithParam<bool> {};

// Every file v0seed writes is one channel of the document, with the codes and
// start minute of its name, and nothing else is.
TEST_P(SameChannelsAsTheConverter, CodesAndStartMinutesOfTheWrittenFiles) {
  for (const Recording& r : v0seed_test::recordings(GetParam())) V0SEED_NEED_RECORDING(r);
  std::vector<std::string> inputs = recording_paths(GetParam());
  for (const std::string& other :
       {kExample, fixture("small_two_channels.v0"), fixture("start_year_below_1000.v0"),
        fixture("duplicate_channel.v0"), v0seed_test::structure_relative().path()}) {
    inputs.push_back(other);
  }
  TempDir converted, described;
  const e2e::RunResult conversion = run_converter(inputs, converted.path());
  ASSERT_EQ(conversion.status, 0) << conversion.err;
  std::set<std::string> from_files;
  for (const std::string& name : e2e::files_in(converted.path())) {
    // STA.NET.CHA.LOC.D.YYYY.DDD.HHMM.ms; a year below 1000 is blank-padded.
    std::vector<std::string> f;
    std::istringstream parts(name);
    for (std::string p; std::getline(parts, p, '.');) f.push_back(p);
    ASSERT_EQ(f.size(), 9u) << name;
    char when[32];
    std::snprintf(when, sizeof when, "%04d.%s.%s", std::stoi(f[5]), f[6].c_str(), f[7].c_str());
    from_files.insert(f[1] + "." + f[0] + "." + f[3] + "." + f[2] + " " + when);
  }

  const e2e::RunResult run = run_stationxml(inputs, described.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const Document doc = read_document(run.out);
  ASSERT_TRUE(doc.parsed) << doc.problems;
  std::set<std::string> from_document;
  for (const std::string& node : doc.channels()) {
    const size_t at = node.find('@');
    from_document.insert(node.substr(0, at) + " " + year_doy_hhmm(node.substr(at + 1)));
  }
  EXPECT_EQ(from_document, from_files);
  // Two entries of duplicate_channel.v0 start in the same minute (seconds 1
  // and 30) with the same description: one file, and one epoch spanning both.
  EXPECT_TRUE(doc.has("XX.DUP.00.HNZ@2014-01-07T04:05:01.000Z", "@code"));
  EXPECT_FALSE(doc.has("XX.DUP.00.HNZ@2014-01-07T04:05:30.000Z", "@code"));
  EXPECT_TRUE(e2e::files_in(described.path()).empty()) << "nothing but standard output";
}

// The codes of the document are those the records carry, read from the
// fixed header of each file's first record (station 5 characters, location
// 2, channel 3, network 2, blank-padded), not those of the file names: a
// six-digit station number is cut to five characters in both.
TEST_P(SameChannelsAsTheConverter, CodesOfTheRecordHeaders) {
  for (const Recording& r : v0seed_test::recordings(GetParam())) V0SEED_NEED_RECORDING(r);
  std::vector<std::string> inputs = recording_paths(GetParam());
  for (const std::string& other :
       {kExample, fixture("small_two_channels.v0"), fixture("six_digit_station_number.v0")}) {
    inputs.push_back(other);
  }
  TempDir converted, described;
  const e2e::RunResult conversion = run_converter(inputs, converted.path());
  ASSERT_EQ(conversion.status, 0) << conversion.err;
  const auto field = [](const std::string& record, size_t at, size_t width) {
    const std::string f = record.substr(at, width);
    return f.substr(0, f.find_last_not_of(' ') + 1);
  };
  std::set<std::string> from_records;
  for (const std::string& name : e2e::files_in(converted.path())) {
    const std::string record = e2e::read_file(converted.path() / name);
    ASSERT_GE(record.size(), 512u) << name;
    from_records.insert(field(record, 18, 2) + "." + field(record, 8, 5) + "." +
                        field(record, 13, 2) + "." + field(record, 15, 3));
  }
  EXPECT_EQ(from_records.count("XX.12345..HNE"), 1u);

  const e2e::RunResult run = run_stationxml(inputs, described.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const Document doc = read_document(run.out);
  ASSERT_TRUE(doc.parsed) << doc.problems;
  std::set<std::string> from_document;
  for (const std::string& node : doc.channels())
    from_document.insert(node.substr(0, node.find('@')));
  EXPECT_EQ(from_document, from_records);
  EXPECT_TRUE(doc.has("XX.12345", "@code"));
}

INSTANTIATE_TEST_SUITE_P(OfRealSizeAndShape, SameChannelsAsTheConverter,
                         testing::Values(false, true), [](const testing::TestParamInfo<bool>& i) {
                           return std::string(i.param ? "real" : "generated");
                         });

// A malformed file among good ones, a file that cannot be opened, dataless
// and other-stage entries: the converter's lines, word for word and in the
// same order, and every other channel described.
TEST(SameWalkAsTheConverter, SkipsAreReportedInTheSameWordsAndTheRestIsDescribed) {
  const std::vector<std::string> inputs = {kExample, fixture("second_entry_malformed.v0"),
                                           "no_such_file.v0", fixture("dataless_then_valid.v0"),
                                           fixture("other_stage_then_valid.v0")};
  TempDir converted, described;
  const e2e::RunResult conversion = run_converter(inputs, converted.path());
  const e2e::RunResult run = run_stationxml(inputs, described.path());
  ASSERT_EQ(run.status, 0);

  // The fixtures' channels have no sensitivity, no LSB and no elevation: two
  // lines each.
  std::vector<std::string> walk_lines;
  std::vector<std::string> response_lines;
  std::vector<std::string> coordinate_lines;
  for (const std::string& l : split_lines(run.err)) {
    if (l.find("channel described without Response") != std::string::npos) {
      response_lines.push_back(l);
    } else if (l.find("gives the elevation; written as 0") != std::string::npos) {
      coordinate_lines.push_back(l);
    } else {
      walk_lines.push_back(l);
    }
  }
  EXPECT_EQ(coordinate_lines.size(), 3u);
  EXPECT_EQ(coordinate_lines.front(),
            fixture("second_entry_malformed.v0") +
                ": XX.MF1.00.HNZ: neither the real header nor text line 6 gives the elevation; "
                "written as 0");
  EXPECT_EQ(e2e::lines(walk_lines), conversion.err);
  EXPECT_NE(conversion.err.find("Format Exception Caught with file"), std::string::npos);
  EXPECT_NE(conversion.err.find("is dataless"), std::string::npos);
  EXPECT_NE(conversion.err.find("not a stage V0 file"), std::string::npos);
  EXPECT_NE(conversion.err.find("Problem attempting to read from file no_such_file.v0"),
            std::string::npos);
  EXPECT_EQ(response_lines.size(), 3u);
  EXPECT_EQ(response_lines.front(),
            fixture("second_entry_malformed.v0") +
                ": XX.MF1.00.HNZ: the V0 header gives no sensor sensitivity (V/g, real header "
                "value 41) and digitizer least significant bit (microvolts, real header value "
                "21); channel described without Response");

  const Document doc = read_document(run.out);
  ASSERT_TRUE(doc.parsed) << doc.problems;
  std::set<std::string> stations;
  for (const auto& s : doc.stations()) stations.insert(s);
  EXPECT_EQ(stations, (std::set<std::string>{"CE.EX01", "XX.MF1", "XX.DL2", "XX.ST2"}));
  EXPECT_EQ(doc.channels().size(), 6u);
  EXPECT_FALSE(doc.has("XX.MF1.00.HNZ@2014-01-07T04:05:06.500Z", "Response/Stage[1]/@number"));
}

// A channel the converter refuses is reported in its words and left out; the
// run goes on and succeeds.
TEST(SameWalkAsTheConverter, RefusedChannelsAreLeftOut) {
  for (const char* refused : {"station_code_with_slash.v0", "sample_interval_zero.v0"}) {
    SCOPED_TRACE(refused);
    TempDir converted, described;
    const e2e::RunResult conversion = run_converter({fixture(refused)}, converted.path());
    ASSERT_EQ(conversion.status, 1);
    const std::string refusal = split_lines(conversion.err).front();
    const e2e::RunResult run = run_stationxml({fixture(refused), kExample}, described.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(split_lines(run.err).front(), refusal);
    const Document doc = read_document(run.out);
    EXPECT_EQ(doc.stations(), std::vector<std::string>{"CE.EX01"});
  }
}

// The bundled example's three entries split over two files: one Station with
// the three channels, the very document of the whole file; the same file
// given twice describes each channel once.
TEST(Grouping, TwoFilesOfOneStationAndTheSameFileTwice) {
  TempDir dir;
  const std::string text = e2e::read_file(kExample);
  const size_t first_end = text.find('\n', text.find("End-of-data")) + 1;
  e2e::write_file(dir.path() / "first.v0", text.substr(0, first_end));
  e2e::write_file(dir.path() / "rest.v0", text.substr(first_end));

  const e2e::RunResult whole = run_stationxml({kExample}, dir.path());
  const e2e::RunResult split = run_stationxml({"rest.v0", "first.v0"}, dir.path());
  const e2e::RunResult twice = run_stationxml({kExample, kExample}, dir.path());
  ASSERT_EQ(whole.status, 0);
  EXPECT_EQ(split.status, 0);
  EXPECT_EQ(twice.status, 0);
  const Document doc = read_document(split.out);
  ASSERT_TRUE(doc.parsed) << doc.problems;
  EXPECT_EQ(doc.stations(), std::vector<std::string>{"CE.EX01"});
  EXPECT_EQ(doc.channels().size(), 3u);
  EXPECT_EQ(split.out, whole.out);
  EXPECT_EQ(twice.out, whole.out);
  EXPECT_EQ(twice.err, "") << "an identical channel again is no news";
}

// ---------------------------------------------------------------------------
// Epochs of an archive.

// The example's first entry (CE.EX01.00.HNE, 300 samples at 100 per second)
// as a recording of its own: start minute (integer value 44) and second (real
// value 29) and sensor sensitivity (real value 41, V/g) as given.
std::string example_recording(int minute, double second, double volts_per_g) {
  const std::string text = e2e::read_file(kExample);
  std::vector<std::string> lines = split_lines(text.substr(0, text.find("End-of-data")));
  lines.push_back("End-of-data for EX01.HNE.CE.00 acceleration");
  const auto line_after = [&lines](const std::string& head) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].find(head) != std::string::npos) return i + 1;
    }
    ADD_FAILURE() << "no line " << head;
    return lines.size();
  };
  const size_t ints = line_after("Integer-header values follow");
  const size_t reals = line_after("Real-header values follow");
  char field[32];
  std::snprintf(field, sizeof field, "%8d", minute);
  lines[ints + 44 / 10].replace(44 % 10 * 8, 8, field);
  std::snprintf(field, sizeof field, "%15.6f", second);
  lines[reals + 29 / 5].replace(29 % 5 * 15, 15, field);
  std::snprintf(field, sizeof field, "%15.6f", volts_per_g);
  lines[reals + 41 / 5].replace(41 % 5 * 15, 15, field);
  return e2e::lines(lines);
}

// Recordings of one channel with descriptions A A A B A B, the last two
// overlapping: three epochs of A and B merged as far as no other description
// starts between them, the overlapping one cut where the next starts with a
// message naming both files, the same document and messages in either order
// of the files.
TEST(Epochs, AnArchiveOfOneChannel) {
  TempDir dir;
  const struct {
    const char* file;
    int minute;
    double second;
    char description;  // A: 1.25 V/g, B: 2.5 V/g
  } recordings[] = {{"a1.v0", 31, 7.25, 'A'}, {"a2.v0", 35, 7.25, 'A'}, {"a3.v0", 40, 7.25, 'A'},
                    {"b4.v0", 45, 7.25, 'B'}, {"a5.v0", 50, 7.25, 'A'}, {"b6.v0", 50, 8.25, 'B'}};
  std::vector<std::string> names;
  for (const auto& r : recordings) {
    e2e::write_file(dir.path() / r.file,
                    example_recording(r.minute, r.second, r.description == 'A' ? 1.25 : 2.5));
    names.push_back(r.file);
  }
  const e2e::RunResult forward = run_stationxml(names, dir.path());
  const e2e::RunResult backward =
      run_stationxml(std::vector<std::string>(names.rbegin(), names.rend()), dir.path());
  ASSERT_EQ(forward.status, 0) << forward.err;
  EXPECT_EQ(backward.out, forward.out);
  EXPECT_EQ(backward.err, forward.err);
  EXPECT_EQ(forward.err,
            "a5.v0: CE.EX01.00.HNE: the epoch from 2024-03-15T08:50:07.250Z to "
            "2024-03-15T08:50:10.250Z overlaps the one from 2024-03-15T08:50:08.250Z described in "
            "b6.v0 with other values; the earlier epoch now ends at 2024-03-15T08:50:08.250Z\n");

  const Document doc = read_document(forward.out);
  ASSERT_TRUE(doc.parsed) << doc.problems;
  // 1.25 or 2.5 V/g, gain 1 (real value 46), LSB 0.238419 microvolts.
  const double a = 1.25 / 9.80665 * 1e6 / 0.238419, b = 2 * a;
  const struct {
    const char* start;
    const char* end;
    double sensitivity;
  } epochs[] = {{"08:31:07.250", "08:40:10.250", a},
                {"08:45:07.250", "08:45:10.250", b},
                {"08:50:07.250", "08:50:08.250", a},
                {"08:50:08.250", "08:50:11.250", b}};
  std::set<std::string> expected;
  for (const auto& e : epochs) {
    const std::string node = std::string("CE.EX01.00.HNE@2024-03-15T") + e.start + "Z";
    SCOPED_TRACE(node);
    expected.insert(node);
    EXPECT_EQ(doc.at(node, "@endDate"), std::string("2024-03-15T") + e.end + "Z");
    EXPECT_LT(rel(doc.number(node, "Response/InstrumentSensitivity/Value"), e.sensitivity), 1e-12);
  }
  const std::vector<std::string> channels = doc.channels();
  EXPECT_EQ(std::set<std::string>(channels.begin(), channels.end()), expected);
  EXPECT_EQ(doc.at("CE.EX01", "@startDate"), "2024-03-15T08:31:07.250Z");
  EXPECT_EQ(doc.at("CE.EX01", "@endDate"), "2024-03-15T08:50:11.250Z");

  // --epochs open: each epoch lasts until the next configuration starts, the
  // last has no end, and neither have the station and the network; the
  // same message, and the validator's date rules still hold.
  std::vector<std::string> open_args = {"--epochs", "open"};
  open_args.insert(open_args.end(), names.begin(), names.end());
  const e2e::RunResult open = run_stationxml(open_args, dir.path());
  ASSERT_EQ(open.status, 0) << open.err;
  EXPECT_EQ(open.err, forward.err);
  const Document open_doc = read_document(open.out);
  ASSERT_TRUE(open_doc.parsed) << open_doc.problems;
  const struct {
    const char* start;
    const char* end;  // null: open
  } open_epochs[] = {{"08:31:07.250", "08:45:07.250"},
                     {"08:45:07.250", "08:50:07.250"},
                     {"08:50:07.250", "08:50:08.250"},
                     {"08:50:08.250", nullptr}};
  for (const auto& e : open_epochs) {
    const std::string node = std::string("CE.EX01.00.HNE@2024-03-15T") + e.start + "Z";
    SCOPED_TRACE(node);
    ASSERT_TRUE(open_doc.has(node, "@startDate"));
    if (e.end != nullptr) {
      EXPECT_EQ(open_doc.at(node, "@endDate"), std::string("2024-03-15T") + e.end + "Z");
    } else {
      EXPECT_FALSE(open_doc.has(node, "@endDate"));
    }
  }
  EXPECT_EQ(open_doc.channels().size(), 4u);
  EXPECT_EQ(open_doc.at("CE.EX01", "@startDate"), "2024-03-15T08:31:07.250Z");
  EXPECT_FALSE(open_doc.has("CE.EX01", "@endDate"));
  EXPECT_EQ(open_doc.at("CE", "@startDate"), "2024-03-15T08:31:07.250Z");
  EXPECT_FALSE(open_doc.has("CE", "@endDate"));
  // The station text of the open epochs: the last without EndTime.
  open_args.insert(open_args.begin(), {"--format", "text"});
  const std::vector<std::string> text = split_lines(run_stationxml(open_args, dir.path()).out);
  ASSERT_EQ(text.size(), 5u);
  EXPECT_EQ(text[3].substr(text[3].size() - 48),
            "|2024-03-15T08:50:07.250|2024-03-15T08:50:08.250");
  EXPECT_EQ(text[4].substr(text[4].size() - 25), "|2024-03-15T08:50:08.250|");
}

// Open epochs (no endDate on the last epoch, its station and its network)
// are valid by the official schema too.
TEST(StationXmlSchema, OfficialSchemaTakesOpenEpochs) {
  V0SEED_NEED_SCHEMA(kOfficialStationXmlSchema);
  TempDir dir;
  const e2e::RunResult run = run_stationxml({"--epochs", "open", kExample}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const Document doc = read_document(run.out);
  EXPECT_TRUE(doc.parsed) << doc.problems;
}

// ---------------------------------------------------------------------------
// Reproducible bytes and the output file.

TEST(Reproducible, SameInputsGiveTheSameBytesInAnyOrder) {
  TempDir dir;
  const std::vector<std::string> inputs = {v0seed_test::several_entries(false).path(),
                                           v0seed_test::full_width_negatives(false).path(),
                                           kExample};
  const e2e::RunResult first = run_stationxml(inputs, dir.path());
  const e2e::RunResult second = run_stationxml(inputs, dir.path());
  const e2e::RunResult reversed = run_stationxml({inputs[2], inputs[1], inputs[0]}, dir.path());
  ASSERT_EQ(first.status, 0);
  ASSERT_FALSE(first.out.empty());
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(first.out, reversed.out);
  EXPECT_EQ(read_document(first.out).at("", "Created"), "2023-11-14T22:13:20.000Z");

  // Without SOURCE_DATE_EPOCH the creation time is now: a date of this century.
  const e2e::RunResult now = run_stationxml(inputs, dir.path(), std::nullopt);
  const std::string created = read_document(now.out).at("", "Created");
  EXPECT_EQ(created.substr(0, 2), "20");
  EXPECT_NE(created, "2023-11-14T22:13:20.000Z");
}

TEST(OutputFile, WrittenWholeInPlaceOfAnEarlierFileAndNothingLeftBeside) {
  TempDir dir;
  const std::string input = v0seed_test::several_entries(false).path();
  const e2e::RunResult to_stdout = run_stationxml({input}, dir.path());
  e2e::write_file(dir.path() / "stations.xml", "an earlier document");
  const e2e::RunResult to_file = run_stationxml({"-o", "stations.xml", input}, dir.path());
  EXPECT_EQ(to_file.status, 0);
  EXPECT_EQ(to_file.out, "");
  EXPECT_EQ(e2e::read_file(dir.path() / "stations.xml"), to_stdout.out);
  EXPECT_EQ(e2e::files_in(dir.path()), (std::set<std::string>{"stations.xml"}));

  // "-o -" is standard output; -o may follow the operands.
  const e2e::RunResult dash = run_stationxml({input, "-o", "-"}, dir.path());
  EXPECT_EQ(dash.out, to_stdout.out);
}

// A name with a folder part is written in that folder, replacing an earlier
// document there, with nothing left beside it: with an unnamed file linked
// into place, and with the named temporary file (V0SEED_NO_TMPFILE) alike.
TEST(OutputFile, IntoAnotherFolderEitherWayOfWriting) {
  TempDir dir;
  const std::string input = v0seed_test::several_entries(false).path();
  const e2e::RunResult to_stdout = run_stationxml({input}, dir.path());
  e2e::fs::create_directory(dir.path() / "meta");
  for (const char* no_tmpfile : {"0", "1"}) {
    SCOPED_TRACE(std::string("V0SEED_NO_TMPFILE=") + no_tmpfile);
    ::setenv("V0SEED_NO_TMPFILE", no_tmpfile, 1);
    e2e::write_file(dir.path() / "meta" / "stations.xml", "an earlier document");
    const e2e::RunResult run = run_stationxml({"-o", "meta/stations.xml", input}, dir.path());
    ::unsetenv("V0SEED_NO_TMPFILE");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(e2e::read_file(dir.path() / "meta" / "stations.xml"), to_stdout.out);
    EXPECT_EQ(e2e::files_in(dir.path() / "meta"), (std::set<std::string>{"stations.xml"}));
    EXPECT_EQ(e2e::files_in(dir.path()), (std::set<std::string>{"meta"}));
  }
}

// A link is written through, never replaced: a link to /dev/stdout (the
// test's own, so that a fault cannot replace the system's), or to a file.
TEST(OutputFile, LinksAreWrittenThroughInPlace) {
  TempDir dir;
  const std::string input = v0seed_test::several_entries(false).path();
  const e2e::RunResult to_stdout = run_stationxml({input}, dir.path());
  e2e::fs::create_symlink("/dev/stdout", dir.path() / "stdout.xml");
  const e2e::RunResult dev_stdout = run_stationxml({"-o", "stdout.xml", input}, dir.path());
  EXPECT_EQ(dev_stdout.status, 0) << dev_stdout.err;
  EXPECT_EQ(dev_stdout.out, to_stdout.out);
  EXPECT_TRUE(e2e::fs::is_symlink(dir.path() / "stdout.xml"));
  e2e::fs::remove(dir.path() / "stdout.xml");

  e2e::write_file(dir.path() / "stations.xml", "an earlier document");
  e2e::fs::create_symlink("stations.xml", dir.path() / "link.xml");
  const e2e::RunResult through = run_stationxml({"-o", "link.xml", input}, dir.path());
  EXPECT_EQ(through.status, 0) << through.err;
  EXPECT_TRUE(e2e::fs::is_symlink(dir.path() / "link.xml"));
  EXPECT_EQ(e2e::read_file(dir.path() / "stations.xml"), to_stdout.out);
  EXPECT_EQ(e2e::files_in(dir.path()), (std::set<std::string>{"stations.xml", "link.xml"}));
}

TEST(OutputFile, ADocumentThatCannotBeWrittenLeavesEverythingAsItWas) {
  TempDir dir;
  const std::string input = v0seed_test::several_entries(false).path();
  e2e::fs::create_directory(dir.path() / "taken");
  const struct {
    const char* target;
    const char* reason;
  } cases[] = {{"missing/stations.xml", "No such file or directory"}, {"taken", "Is a directory"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const e2e::RunResult run = run_stationxml({"-o", c.target, input}, dir.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(std::string("Can't write the StationXML document to ") + c.target +
                           ": " + c.reason + "\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(e2e::files_in(dir.path()), (std::set<std::string>{"taken"}));
    EXPECT_TRUE(e2e::files_in(dir.path() / "taken").empty());
  }
}

// Past the file-size limit (RLIMIT_FSIZE) the run ends with status 1 and
// the reason, as v0seed's own files do, not by SIGXFSZ: on standard output,
// through -o, and through a link.
TEST(OutputFile, FileSizeLimitIsAWriteError) {
  const std::string input = v0seed_test::several_entries(false).path();
  const struct {
    std::vector<std::string> args;
    const char* where;
  } cases[] = {
      {{input}, "standard output"},
      {{"-o", "-", input}, "standard output"},
      {{"-o", "stations.xml", input}, "stations.xml"},
      {{"-o", "link.xml", input}, "link.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    TempDir dir;
    e2e::write_file(dir.path() / "stations.xml", "an earlier document");
    e2e::fs::create_symlink("stations.xml", dir.path() / "link.xml");
    e2e::RunOptions o;
    o.cwd = dir.path();
    o.file_size = 4096;
    const e2e::RunResult run = run_stationxml(c.args, o);
    EXPECT_TRUE(run.exited) << "signal " << run.signal;
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(std::string("Can't write the StationXML document to ") + c.where +
                           ": File too large\n"),
              std::string::npos)
        << run.err;
  }
}

// A delayed write error that close() reports (NFS, quotas checked at close)
// fails the document: status 1 with the reason, the earlier document kept,
// no other file left, on the unnamed-file path and the named-temporary one.
TEST(OutputFile, CloseThatReportsAWriteErrorKeepsTheEarlierDocument) {
  const std::string input = v0seed_test::several_entries(false).path();
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asan_options =
      "ASAN_OPTIONS=" + (asan != nullptr && asan[0] != '\0' ? std::string(asan) + ":" : "") +
      "verify_asan_link_order=0";
  const struct {
    const char* path;
    std::vector<std::string> env;
  } cases[] = {
      {"unnamed file", {"LD_PRELOAD=" V0SEED_FAILING_CLOSE, asan_options}},
      {"named temporary file",
       {"LD_PRELOAD=" V0SEED_FAILING_CLOSE, asan_options, "V0SEED_NO_TMPFILE=1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TempDir dir;
    e2e::write_file(dir.path() / "stations.xml", "an earlier document");
    e2e::RunOptions o;
    o.cwd = dir.path();
    o.env = c.env;
    // A statically linked v0stationxml never loads the preloaded library: the
    // build makes a dynamically linked one for this run.
    o.program = V0STATIONXML_PRELOADABLE_BINARY;
    const e2e::RunResult run = run_stationxml({"-o", "stations.xml", input}, o);
    EXPECT_TRUE(run.exited) << "signal " << run.signal;
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("Can't write the StationXML document to stations.xml: Input/output "
                           "error\n"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(e2e::read_file(dir.path() / "stations.xml"), "an earlier document");
    EXPECT_EQ(e2e::files_in(dir.path()), (std::set<std::string>{"stations.xml"}));
  }
}

// ---------------------------------------------------------------------------
// The end date counts leap seconds, as the records do.

TEST(LeapSeconds, EndDateCountsTheLeapSecondOfTheTable) {
  TempDir dir;
  e2e::write_file(dir.path() / "leapseconds", "Leap\t2016\tDec\t31\t23:59:60\t+\tS\n");
  // 800 samples at 100 per second from 2016-12-31 23:59:55: 8 s, one of them
  // the leap second.
  const std::string input = fixture("second_record_after_leap_second.v0");
  const std::string node = "XX.LS1.00.HNZ@2016-12-31T23:59:55.000Z";
  const Document with = read_document(
      run_stationxml({input}, dir.path(), "0", (dir.path() / "leapseconds").string()).out);
  EXPECT_EQ(with.at(node, "@endDate"), "2017-01-01T00:00:02.000Z");
  const Document without = read_document(run_stationxml({input}, dir.path()).out);
  EXPECT_EQ(without.at(node, "@endDate"), "2017-01-01T00:00:03.000Z");
}

// ---------------------------------------------------------------------------
// Exit statuses and what is printed.

TEST(CommandLine, UsageErrorsAndFailuresEndWithStatusOneAndNoDocument) {
  const std::string usage =
      "v0stationxml: Version 1.0.0\n"
      "v0stationxml: usage [-h] [-o FILE] [-F filelist | V0 file...]\n"
      " -h displays usage message like this\n"
      " -o FILE writes the document to FILE instead of standard output\n"
      " --format xml|text|sacpz writes StationXML (the default), the FDSN station text or SAC "
      "pole-zero files\n"
      " --source TEXT names the document's Source (default v0seed)\n"
      " --sender TEXT names the document's Sender (default none)\n"
      " --epochs recording|open ends each channel epoch with its last recording (the default) or "
      "with the next configuration's first\n"
      " --version prints the version and exits\n";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> epoch;
    int status;
    std::string err;
  } cases[] = {
      {"no arguments", {}, "0", 1, usage},
      {"help", {"-h"}, "0", 0, usage},
      {"question mark", {"-?"}, "0", 0, usage},
      {"unknown letter", {"-x", kExample}, "0", 1, "v0stationxml: invalid option -- 'x'\n" + usage},
      {"-o without value",
       {kExample, "-o"},
       "0",
       1,
       "v0stationxml: option requires an argument -- 'o'\n" + usage},
      {"-? after a long option", {"--format=text", "-?"}, "0", 0, usage},
      {"-? begins a group after a long option", {"--source", "--x", "-?h"}, "0", 0, usage},
      {"unknown long option",
       {"--bogus", kExample},
       "0",
       1,
       "v0stationxml: unrecognized option '--bogus'\n" + usage},
      {"unknown long option before -?",
       {"--bogus", "-?"},
       "0",
       1,
       "v0stationxml: unrecognized option '--bogus'\n" + usage},
      {"ambiguous long option",
       {"--s", "x", kExample},
       "0",
       1,
       "v0stationxml: option '--s' is ambiguous; possibilities: '--source' '--sender'\n" + usage},
      {"--format without value",
       {kExample, "--format"},
       "0",
       1,
       "v0stationxml: option '--format' requires an argument\n" + usage},
      {"unknown format",
       {"--format", "json", kExample},
       "0",
       1,
       "v0stationxml: --format json is not one of xml, text, sacpz\n" + usage},
      {"unknown epoch rule",
       {"--epochs", "recordings", kExample},
       "0",
       1,
       "v0stationxml: --epochs recordings is not one of recording, open\n" + usage},
      {"no input", {"-o", "x.xml"}, "0", 1, usage},
      {"only --", {"--"}, "0", 1, usage},
      {"nothing to describe",
       {"no_such_file.v0"},
       "0",
       1,
       "file IO exception: Read problem\n"
       "Problem attempting to read from file no_such_file.v0\n"
       "Skipping this file.\n"
       "v0stationxml: no channel to describe; no document written\n"},
      {"list that cannot be opened",
       {"-F", "no_such_list"},
       "0",
       1,
       "Could not open list file no_such_list: No such file or directory\n"
       "v0stationxml: the input list is incomplete; no document written\n"},
      {"malformed SOURCE_DATE_EPOCH",
       {kExample},
       "17e8",
       1,
       "SOURCE_DATE_EPOCH \"17e8\" is not a whole number of seconds since 1970; no document "
       "written\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const e2e::RunResult run = run_stationxml(c.args, dir.path(), c.epoch);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(e2e::files_in(dir.path()).empty());
  }
}

// --version on both programs: the name and version on standard output,
// status 0, nothing read (no input, not the leap-second table, whose
// warning would show) unless an option before it ends the scan first. A
// diagnostic of the scanner names the program, whatever argv[0] holds.
TEST(CommandLine, VersionAloneAndDiagnosticsNamedByTheProgram) {
  const std::string version = V0SEED_TEST_VERSION;
  const std::string missing_table = "Warning: unable to open leap second file: /no/such/table\n";
  const struct {
    const char* name;
    std::string program;  // empty: v0seed
    std::string argv0;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err_begins;  // standard error; without a version line, before the usage
  } cases[] = {
      {"v0seed", "", "v0seed", {"--version"}, 0, "v0seed " + version + "\n", ""},
      {"v0seed, after operands that are never read",
       "",
       "v0seed",
       {"no_such.v0", "--version", "also_missing.v0"},
       0,
       "v0seed " + version + "\n",
       ""},
      {"v0seed, before -h", "", "v0seed", {"--version", "-h"}, 0, "v0seed " + version + "\n", ""},
      {"v0seed, -h first", "", "v0seed", {"-h", "--version"}, 0, "", missing_table},
      {"v0seed, an unknown option first",
       "",
       "/opt/bin/v0seed",
       {"--bogus", "--version"},
       1,
       "",
       missing_table + "v0seed: unrecognized option '--bogus'\n"},
      {"v0stationxml",
       V0STATIONXML_BINARY,
       "v0stationxml",
       {"--version"},
       0,
       "v0stationxml " + version + "\n",
       ""},
      {"v0stationxml, after operands that are never read",
       V0STATIONXML_BINARY,
       "v0stationxml",
       {kExample, "-o", "out.xml", "--version"},
       0,
       "v0stationxml " + version + "\n",
       ""},
      {"v0stationxml, an unknown option",
       V0STATIONXML_BINARY,
       "/opt/bin/v0stationxml",
       {"--bogus", kExample},
       1,
       "",
       missing_table + "v0stationxml: unrecognized option '--bogus'\n"},
      {"v0stationxml, an unknown letter",
       V0STATIONXML_BINARY,
       "/opt/bin/v0stationxml",
       {"-x", kExample},
       1,
       "",
       missing_table + "v0stationxml: invalid option -- 'x'\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (e2e::wrapped() && c.argv0.find('/') != std::string::npos) continue;
    TempDir dir;
    e2e::RunOptions o;
    o.cwd = dir.path();
    o.program = c.program;
    o.argv0 = c.argv0;
    o.leapseconds = "/no/such/table";
    const e2e::RunResult run = e2e::run_v0seed(c.args, o);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, c.out);
    if (!c.out.empty()) {
      EXPECT_EQ(run.err, c.err_begins);
    } else {
      EXPECT_EQ(run.err.rfind(c.err_begins, 0), 0u) << run.err;
      EXPECT_NE(run.err.find(": usage [-h]"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(e2e::files_in(dir.path()).empty());
  }
}

// --source and --sender name the document's Source and Sender; a later one
// replaces an earlier one, and the default Source stays v0seed.
TEST(CommandLine, SourceAndSender) {
  TempDir dir;
  const e2e::RunResult plain = run_stationxml({kExample}, dir.path());
  const Document p = read_document(plain.out);
  EXPECT_EQ(p.at("", "Source"), "v0seed");
  EXPECT_FALSE(p.has("", "Sender"));
  const e2e::RunResult named = run_stationxml(
      {"--source", "first", kExample, "--source=CE network & co", "--sender", "EX DMC"},
      dir.path());
  ASSERT_EQ(named.status, 0) << named.err;
  const Document n = read_document(named.out);
  ASSERT_TRUE(n.parsed) << n.problems;
  EXPECT_EQ(n.at("", "Source"), "CE network & co");
  EXPECT_EQ(n.at("", "Sender"), "EX DMC");
}

TEST(CommandLine, ListFileNamesTheInputs) {
  TempDir dir;
  const Recording& listed = v0seed_test::full_width_negatives(false);
  e2e::write_file(dir.path() / "list", kExample + "\n" + listed.path() + "\n");
  const e2e::RunResult run = run_stationxml({"-F", "list"}, dir.path());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_document(run.out).stations(),
            (std::vector<std::string>{"CE.EX01", listed.network + "." + listed.station}));
}

}  // namespace
}  // namespace stationxml_test
