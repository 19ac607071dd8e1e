// v0stationxml's archive outputs run as a process: the FDSN station text read
// back by Debian's mseed2sac into the SAC headers of v0seed's channels, and
// the SAC pole-zero files, each value against the header text of the
// recordings (the generated ones, and the real ones when at hand), computed
// here independently.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "recordings.h"
#include "run_v0seed.h"
#include "sac_header.h"
#include "stationxml_run.h"
#include "third_party_skip.h"

namespace stationxml_test {
namespace {

using namespace v0seed_test;  // the SAC header and its word names

using e2e::fixture;
using e2e::TempDir;
using v0seed_test::Recording;

// The recordings of real size and shape, generated or real, then the
// generated recording of sensors in a structure.
std::vector<std::string> inputs(bool real) {
  std::vector<std::string> files;
  for (const Recording& r : v0seed_test::recordings(real)) files.push_back(r.path());
  files.push_back(v0seed_test::structure_relative().path());
  return files;
}

std::vector<HeaderChannel> all_header_channels(bool real) {
  std::vector<HeaderChannel> all;
  for (const std::string& f : inputs(real)) {
    for (const HeaderChannel& h : header_channels(f)) all.push_back(h);
  }
  return all;
}

// Each test below on the generated recordings, and on the real ones when at
// hand.
class StationText : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    for (const Recording& r : v0seed_test::recordings(GetParam())) V0SEED_NEED_RECORDING(r);
  }
};
class SacPoleZeros : public StationText {};

std::string kind_name(const testing::TestParamInfo<bool>& i) {
  return i.param ? "real" : "generated";
}

std::string id(const HeaderChannel& h) {
  return h.network + "." + h.station + "." + h.location + "." + h.channel;
}

std::vector<std::string> split(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, sep)) out.push_back(field);
  if (!line.empty() && line.back() == sep) out.push_back("");
  return out;
}

// The table v0stationxml writes for the files, as text.
TEST_P(StationText, OneLinePerEpochWithTheHeaderValues) {
  TempDir dir;
  std::vector<std::string> args = {"--format", "text"};
  for (const std::string& f : inputs(GetParam())) args.push_back(f);
  const e2e::RunResult run = run_stationxml(args, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = split_lines(run.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0],
            "#Network|Station|Location|Channel|Latitude|Longitude|Elevation|Depth|Azimuth|Dip|"
            "SensorDescription|Scale|ScaleFreq|ScaleUnits|SampleRate|StartTime|EndTime");
  std::map<std::string, std::vector<std::string>> rows;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::vector<std::string> f = split(lines[i], '|');
    ASSERT_EQ(f.size(), 17u) << lines[i];
    rows[f[0] + "." + f[1] + "." + f[2] + "." + f[3]] = f;
  }
  const std::vector<HeaderChannel> headers = all_header_channels(GetParam());
  EXPECT_EQ(rows.size(), headers.size());
  EXPECT_EQ(lines.size(), headers.size() + 1);
  for (const HeaderChannel& h : headers) {
    SCOPED_TRACE(id(h));
    ASSERT_EQ(rows.count(id(h)), 1u);
    const std::vector<std::string>& f = rows[id(h)];
    EXPECT_LT(rel(std::stod(f[4]), *h.latitude), 1e-12);
    EXPECT_LT(rel(std::stod(f[5]), *h.longitude), 1e-12);
    EXPECT_LT(rel(std::stod(f[6]), *h.elevation), 1e-12);
    EXPECT_EQ(f[7], "0");
    EXPECT_EQ(std::stod(f[8]), *h.azimuth);
    EXPECT_EQ(std::stod(f[9]), *h.dip);
    EXPECT_LT(rel(std::stod(f[11]), h.sensor_gain * h.digitizer_gain), 1e-12);
    EXPECT_EQ(f[12], "1");
    EXPECT_EQ(f[13], "m/s**2");
    EXPECT_EQ(std::stoi(f[14]), h.rate);
    // Times as the XML gives them, without the zone letter.
    EXPECT_EQ(f[15] + "Z", iso_date(h.start_ms));
    EXPECT_EQ(f[16] + "Z", iso_date(h.end_ms));
  }
}

// Unknown values are empty fields (no response), except an unknown latitude,
// longitude or elevation, written 0 as in the document: ObsPy's station-text
// reader takes these three as numbers and refuses an empty field.
TEST(StationTextOfSmallFixture, UnknownValuesAreEmptyFields) {
  TempDir dir;
  // The fixture gives its coordinates on text line 6 only; without them the
  // latitude and longitude are unknown too.
  std::string no_coordinates = v0seed_test::read_fixture(fixture("small_two_channels.v0"));
  const std::string coords = "Coords: 37.8632 -122.2769  Site Geology:";
  for (std::size_t at = no_coordinates.find(coords); at != std::string::npos;
       at = no_coordinates.find(coords, at)) {
    no_coordinates.replace(at, coords.size(), "Coords:                    Site Geology:");
  }
  e2e::write_file(dir.path() / "no_coordinates.v0", no_coordinates);
  const struct {
    std::string input;
    const char* latitude;
    const char* longitude;
  } cases[] = {{fixture("small_two_channels.v0"), "37.8632", "-122.2769"},
               {"no_coordinates.v0", "0", "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const e2e::RunResult run = run_stationxml({"--format", "text", c.input}, dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = split_lines(run.out);
    ASSERT_EQ(lines.size(), 3u);
    for (size_t i = 1; i < lines.size(); ++i) {
      SCOPED_TRACE(lines[i]);
      const std::vector<std::string> f = split(lines[i], '|');
      ASSERT_EQ(f.size(), 17u);
      EXPECT_EQ(f[4], c.latitude);
      EXPECT_EQ(f[5], c.longitude);
      EXPECT_EQ(f[6], "0") << "unknown elevation";
      EXPECT_EQ(f[11], "") << "no response: no scale";
      EXPECT_EQ(f[12], "");
      EXPECT_EQ(f[13], "");
    }
  }
}

// mseed2sac -m puts the table's values into the SAC header of every channel
// v0seed wrote: SCALE, the coordinates, CMPAZ and CMPINC (the dip plus 90)
// and KINST (the sensor's first 8 characters). The recordings of real length
// only: Debian's mseed2sac 2.3 matched a line to a trace of a few seconds (as
// those of structure_relative_orientation.v0) only when the line's StartTime
// lay some 45 seconds or more before the trace, whatever its EndTime. The
// open epochs of --epochs open, without EndTime, match as well.
class StationTextEpochs : public testing::TestWithParam<std::tuple<bool, const char*>> {
 protected:
  void SetUp() override {
    for (const Recording& r : v0seed_test::recordings(real())) V0SEED_NEED_RECORDING(r);
  }
  bool real() const { return std::get<0>(GetParam()); }
  const char* rule() const { return std::get<1>(GetParam()); }
};

TEST_P(StationTextEpochs, Mseed2sacReadsItIntoTheSacHeaders) {
  const std::vector<std::string> real = {inputs(this->real())[0], inputs(this->real())[1]};
  TempDir converted;
  const e2e::RunResult conversion = run_converter(real, converted.path());
  ASSERT_EQ(conversion.status, 0) << conversion.err;
  std::vector<std::string> args = {"--format", "text", "--epochs", rule(), "-o", "stations.txt"};
  args.insert(args.end(), real.begin(), real.end());
  const e2e::RunResult run = run_stationxml(args, converted.path());
  ASSERT_EQ(run.status, 0) << run.err;

  std::vector<HeaderChannel> headers;
  for (const std::string& f : real) {
    for (const HeaderChannel& h : header_channels(f)) headers.push_back(h);
  }
  std::map<std::string, std::string> sensors;
  for (const Recording& r : v0seed_test::recordings(this->real())) {
    sensors[r.station] = r.sensor.substr(0, 8);
  }
  size_t checked = 0;
  for (const std::string& ms : e2e::files_in(converted.path())) {
    if (ms.size() < 3 || ms.substr(ms.size() - 3) != ".ms") continue;
    SCOPED_TRACE(ms);
    TempDir sac;
    e2e::RunOptions o;
    o.cwd = sac.path();
    o.program = V0SEED_MSEED2SAC;
    o.argv0 = "mseed2sac";
    o.wrap = false;
    const e2e::RunResult m = e2e::run_v0seed({"-m", (converted.path() / "stations.txt").string(),
                                              "-f", "4", (converted.path() / ms).string()},
                                             o);
    ASSERT_EQ(m.status, 0) << m.err;
    const std::set<std::string> written = e2e::files_in(sac.path());
    ASSERT_EQ(written.size(), 1u);
    const SacHeader sh(e2e::read_file(sac.path() / *written.begin()));
    ASSERT_TRUE(sh.complete());
    const std::string name = sh.text(kSacKnetwk) + "." + sh.text(kSacKstnm) + "." +
                             (sh.text(kSacKhole) == "-12345" ? std::string() : sh.text(kSacKhole)) +
                             "." + sh.text(kSacKcmpnm);
    const HeaderChannel* h = nullptr;
    for (const HeaderChannel& c : headers) {
      if (id(c) == name) h = &c;
    }
    ASSERT_NE(h, nullptr) << name;
    EXPECT_NE(sh.real(kSacScale), kSacUndefined) << "the table did not match";
    EXPECT_LT(rel(sh.real(kSacScale), h->sensor_gain * h->digitizer_gain), 1e-6);
    EXPECT_LT(rel(sh.real(kSacStla), *h->latitude), 1e-6);
    EXPECT_LT(rel(sh.real(kSacStlo), *h->longitude), 1e-6);
    EXPECT_LT(rel(sh.real(kSacStel), *h->elevation), 1e-6);
    EXPECT_EQ(sh.real(kSacStdp), 0.0f);
    EXPECT_EQ(sh.real(kSacCmpaz), *h->azimuth);
    EXPECT_EQ(sh.real(kSacCmpinc), *h->dip + 90.0);
    EXPECT_EQ(sh.text(kSacKinst), sensors[h->station]);
    ++checked;
  }
  EXPECT_EQ(checked, headers.size());
}

INSTANTIATE_TEST_SUITE_P(OfRealSizeAndShape, StationTextEpochs,
                         testing::Combine(testing::Values(false, true),
                                          testing::Values("recording", "open")),
                         [](const testing::TestParamInfo<std::tuple<bool, const char*>>& i) {
                           return std::string(std::get<0>(i.param) ? "real_" : "generated_") +
                                  std::get<1>(i.param);
                         });

// One pole-zero block per channel, the layout's comment lines, two zeros at
// the origin, the accelerometer's poles and CONSTANT = A0 x sensitivity, all
// computed from the header values.
TEST_P(SacPoleZeros, EveryChannelFromItsHeaderValues) {
  TempDir dir;
  std::vector<std::string> args = {"--format", "sacpz"};
  for (const std::string& f : inputs(GetParam())) args.push_back(f);
  const e2e::RunResult run = run_stationxml(args, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;

  // The blocks, each from its first comment line to CONSTANT.
  struct Block {
    std::map<std::string, std::string> comments;
    std::vector<std::string> body;
  };
  std::vector<Block> blocks;
  bool in_comments = false;
  for (const std::string& line : split_lines(run.out)) {
    if (line.empty()) continue;
    if (line[0] == '*') {
      if (!in_comments) blocks.emplace_back();
      in_comments = true;
      const size_t colon = line.find(':');
      if (colon != std::string::npos) {
        blocks.back().comments[trim(line.substr(2, colon - 2))] = trim(line.substr(colon + 1));
      }
      continue;
    }
    in_comments = false;
    ASSERT_FALSE(blocks.empty()) << line;
    blocks.back().body.push_back(line);
  }
  const std::vector<HeaderChannel> headers = all_header_channels(GetParam());
  ASSERT_EQ(blocks.size(), headers.size());
  for (const HeaderChannel& h : headers) {
    SCOPED_TRACE(id(h));
    const Block* b = nullptr;
    for (const Block& c : blocks) {
      if (c.comments.at("NETWORK   (KNETWK)") == h.network &&
          c.comments.at("STATION    (KSTNM)") == h.station &&
          c.comments.at("LOCATION   (KHOLE)") == h.location &&
          c.comments.at("CHANNEL   (KCMPNM)") == h.channel) {
        b = &c;
      }
    }
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->comments.at("START") + "Z", iso_date(h.start_ms));
    EXPECT_EQ(b->comments.at("END") + "Z", iso_date(h.end_ms));
    EXPECT_EQ(b->comments.at("INPUT UNIT"), "M");
    EXPECT_EQ(b->comments.at("OUTPUT UNIT"), "COUNTS");
    EXPECT_EQ(b->comments.at("CREATED"), "2023-11-14T22:13:20.000");
    EXPECT_EQ(std::stod(b->comments.at("AZIMUTH")), *h.azimuth);
    EXPECT_EQ(std::stod(b->comments.at("DIP")), *h.dip + 90.0);

    const std::vector<std::string> want_heads = {"ZEROS\t2", "", "",        "POLES\t2",
                                                 "",         "", "CONSTANT"};
    ASSERT_EQ(b->body.size(), want_heads.size());
    double values[6][2] = {};
    for (size_t i = 0; i < 6; ++i) {
      if (!want_heads[i].empty()) {
        EXPECT_EQ(b->body[i], want_heads[i]);
      } else {
        std::istringstream in(b->body[i]);
        ASSERT_TRUE(in >> values[i][0] >> values[i][1]) << b->body[i];
      }
    }
    for (int i : {1, 2}) {
      EXPECT_EQ(values[i][0], 0.0);
      EXPECT_EQ(values[i][1], 0.0);
    }
    const std::complex<double> p0(values[4][0], values[4][1]), p1(values[5][0], values[5][1]);
    EXPECT_LT(std::abs(p0 - h.pole) / std::abs(h.pole), 1e-6);
    EXPECT_LT(std::abs(p1 - std::conj(h.pole)) / std::abs(h.pole), 1e-6);
    std::istringstream constant(b->body[6]);
    std::string word;
    double c = 0;
    ASSERT_TRUE(constant >> word >> c);
    EXPECT_LT(rel(c, h.a0 * h.sensor_gain * h.digitizer_gain), 1e-6);
  }
}

// Only channels with a response get a block.
TEST(SacPoleZerosOfSmallFixture, ChannelsWithoutResponseHaveNone) {
  TempDir dir;
  const e2e::RunResult run = run_stationxml({"--format", "sacpz", fixture("small_two_channels.v0"),
                                             v0seed_test::full_width_negatives(false).path()},
                                            dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  size_t blocks = 0;
  for (const std::string& line : split_lines(run.out)) {
    if (line.rfind("CONSTANT", 0) == 0) ++blocks;
    EXPECT_EQ(line.find("(KSTNM): XX"), std::string::npos) << line;
  }
  EXPECT_EQ(blocks, 3u);
}

INSTANTIATE_TEST_SUITE_P(OfRealSizeAndShape, StationText, testing::Values(false, true), kind_name);
INSTANTIATE_TEST_SUITE_P(OfRealSizeAndShape, SacPoleZeros, testing::Values(false, true), kind_name);

}  // namespace
}  // namespace stationxml_test
