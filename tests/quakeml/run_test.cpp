// v0quakeml run as a process: the events of the real recordings and of the
// event fixtures against their header text (read here with the tests' own V0
// reader), recordings of one earthquake and of others, order-independence,
// unknown and hostile values, every document read back by Python's XML
// reader (check_quakeml.py) and validated against the official QuakeML
// schema, the event lines given to Debian's mseed2sac -E and read back from
// the SAC headers, and the command line.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "run_v0seed.h"
#include "sac_header.h"
#include "third_party_skip.h"
#include "v0_text.h"

namespace {

using e2e::fixture;
using e2e::real_fixture;
using e2e::RunResult;
using e2e::TempDir;
using e2e::fs::path;

const std::string kExample = std::string(V0SEED_EXAMPLES) + "/example.v0";
constexpr char kQuakemlSchema[] = "QuakeML-1.2.xsd";
constexpr char kQuakemlRelaxNg[] = "QuakeML-1.2.rng";

RunResult run_quakeml(const std::vector<std::string>& args, const path& cwd,
                      const char* epoch = "1700000000",
                      const std::string& leapseconds = "/dev/null") {
  e2e::RunOptions o;
  o.cwd = cwd;
  o.program = V0QUAKEML_BINARY;
  o.argv0 = "v0quakeml";
  o.leapseconds = leapseconds;
  if (epoch != nullptr) {
    ::setenv("SOURCE_DATE_EPOCH", epoch, 1);
  } else {
    ::unsetenv("SOURCE_DATE_EPOCH");
  }
  RunResult r = e2e::run_v0seed(args, o);
  ::unsetenv("SOURCE_DATE_EPOCH");
  return r;
}

RunResult run_tool(const char* program, const char* name, const std::vector<std::string>& args,
                   const path& cwd) {
  e2e::RunOptions o;
  o.cwd = cwd;
  o.program = program;
  o.argv0 = name;
  o.wrap = false;
  return e2e::run_v0seed(args, o);
}

// A QuakeML document as Python's reader sees it: event publicID ('' for
// eventParameters) -> path -> value.
struct Quakeml {
  bool valid = false;  // no fault found, and valid against the official schemas when there
  std::string problems;
  std::map<std::string, std::map<std::string, std::string>> nodes;
  std::string at(const std::string& node, const std::string& p) const {
    const auto n = nodes.find(node);
    if (n == nodes.end()) return "";
    const auto v = n->second.find(p);
    return v == n->second.end() ? "" : v->second;
  }
  double number(const std::string& node, const std::string& p) const {
    const std::string v = at(node, p);
    return v.empty() ? std::nan("") : std::strtod(v.c_str(), nullptr);
  }
  std::set<std::string> events() const {
    std::set<std::string> e;
    for (const auto& kv : nodes) {
      if (!kv.first.empty()) e.insert(kv.first);
    }
    return e;
  }
};

// Reads the document back, and validates it with xmllint against the
// official schema and its RelaxNG form (what ObsPy validates with) when the
// schemas' folder is there.
Quakeml read_quakeml(const std::string& xml) {
  TempDir dir;
  const path file = dir.path() / "events.xml";
  e2e::write_file(file, xml);
  const RunResult r =
      run_tool(V0SEED_PYTHON3, "python3", {QUAKEML_CHECKER, file.string()}, dir.path());
  Quakeml q;
  q.valid = r.exited && r.status == 0;
  q.problems = r.err;
  for (const auto& [name, option] :
       {std::pair(kQuakemlSchema, "--schema"), std::pair(kQuakemlRelaxNg, "--relaxng")}) {
    const std::string schema = v0seed_test::official_schema(name);
    if (schema.empty()) continue;
    const RunResult v =
        run_tool(V0SEED_XMLLINT, "xmllint", {"--noout", option, schema, file.string()}, dir.path());
    q.valid = q.valid && v.exited && v.status == 0;
    q.problems += v.err;
  }
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    const size_t t1 = line.find('\t');
    const size_t t2 = line.find('\t', t1 + 1);
    if (t1 == std::string::npos || t2 == std::string::npos) continue;
    q.nodes[line.substr(0, t1)][line.substr(t1 + 1, t2 - t1 - 1)] = line.substr(t2 + 1);
  }
  return q;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

TEST(QuakemlSchema, OfficialSchemasAreThere) {
  V0SEED_NEED_SCHEMA(kQuakemlSchema);
  V0SEED_NEED_SCHEMA(kQuakemlRelaxNg);
  // The schema refuses what the checker would: a publicID out of pattern.
  TempDir dir;
  const RunResult run = run_quakeml({fixture("event_american_canyon.v0")}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(read_quakeml(run.out).valid);
  std::string bad = run.out;
  bad.replace(bad.find("quakeml:nc.anss.org/Event"), 11, "quakeml:n/");
  const Quakeml q = read_quakeml(bad);
  EXPECT_FALSE(q.valid);
  EXPECT_NE(q.problems.find("is not accepted by the pattern"), std::string::npos) << q.problems;
}

// ---------------------------------------------------------------------------
// One event per recording of one earthquake, with the header's values.

struct Recording {
  const char* name;
  bool real;
  const char* public_id;
  const char* description;
  const char* agency;
  // Every magnitude as type=value(agency), in the document's order, and the
  // preferred one.
  std::vector<std::string> magnitudes;
  const char* preferred;
};

class OneEarthquake : public testing::TestWithParam<Recording> {};

// The values that the header text gives, read here independently: real
// values 9 to 11, else text line 3; the time of text line 4.
TEST_P(OneEarthquake, EventCarriesTheHeaderValues) {
  const Recording& c = GetParam();
  if (c.real) V0SEED_NEED_REAL_FIXTURE(c.name);
  const std::string input = c.real ? real_fixture(c.name) : fixture(c.name);
  const std::vector<v0seed_test::V0TextEntry> entries = v0seed_test::slice_v0_text(input);
  ASSERT_FALSE(entries.empty());
  const v0seed_test::V0TextEntry& h = entries[0];
  double lat = 0, lon = 0, depth = 0;
  ASSERT_EQ(std::sscanf(h.text[2].c_str(), "Hypocenter: %lf %lf H= %lfkm", &lat, &lon, &depth), 3);
  if (h.reals[9] != -999) lat = h.reals[9];
  if (h.reals[10] != -999) lon = h.reals[10];
  if (h.reals[11] != -999) depth = h.reals[11];
  int y, mo, d, hh, mi, ss;
  ASSERT_EQ(std::sscanf(h.text[3].c_str(), "Origin: %d/%d/%d %d:%d:%d", &y, &mo, &d, &hh, &mi, &ss),
            6);
  char time[64];
  std::snprintf(time, sizeof time, "%04d-%02d-%02dT%02d:%02d:%02dZ", y, mo, d, hh, mi, ss);

  TempDir dir;
  const RunResult run = run_quakeml({input}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const Quakeml q = read_quakeml(run.out);
  ASSERT_TRUE(q.valid) << q.problems << run.out;
  ASSERT_EQ(q.events(), std::set<std::string>{c.public_id}) << "one event for all channels";
  const std::string e = c.public_id;
  EXPECT_EQ(q.at(e, "type"), "earthquake");
  EXPECT_EQ(q.at(e, "description[0]/text"), c.description);
  EXPECT_EQ(q.at(e, "description[0]/type"), "earthquake name");
  EXPECT_EQ(q.at(e, "origin[1]/@publicID"), "") << "one origin";
  EXPECT_EQ(q.at(e, "preferredOriginID"), q.at(e, "origin[0]/@publicID"));
  EXPECT_EQ(q.at(e, "origin[0]/time/value"), time);
  EXPECT_EQ(q.number(e, "origin[0]/latitude/value"), lat);
  EXPECT_EQ(q.number(e, "origin[0]/longitude/value"), lon);
  EXPECT_EQ(q.number(e, "origin[0]/depth/value"), std::round(depth * 1e6) / 1e3);
  EXPECT_EQ(q.at(e, "origin[0]/creationInfo/agencyID"), c.agency);
  std::vector<std::string> magnitudes;
  std::string preferred;
  for (size_t i = 0;; ++i) {
    const std::string m = "magnitude[" + std::to_string(i) + "]/";
    if (q.at(e, m + "@publicID").empty()) break;
    const std::string text = q.at(e, m + "type") + "=" + q.at(e, m + "mag/value") + "(" +
                             q.at(e, m + "creationInfo/agencyID") + ")";
    magnitudes.push_back(text);
    EXPECT_EQ(q.at(e, m + "originID"), q.at(e, "origin[0]/@publicID"));
    if (q.at(e, m + "@publicID") == q.at(e, "preferredMagnitudeID")) preferred = text;
  }
  EXPECT_EQ(magnitudes, c.magnitudes);
  EXPECT_EQ(preferred, c.preferred);
  // The magnitudes of the real header's slots are its values.
  for (const auto& [slot, type] : {std::pair(12, "Mw"), std::pair(14, "ML")}) {
    if (h.reals[slot] == -999) continue;
    bool found = false;
    for (const std::string& m : magnitudes) {
      found = found || (m.rfind(std::string(type) + "=", 0) == 0 &&
                        std::strtod(m.c_str() + 3, nullptr) == h.reals[slot]);
    }
    EXPECT_TRUE(found) << type;
  }
  EXPECT_EQ(q.at("", "creationInfo/creationTime"), "2023-11-14T22:13:20.000Z");
  EXPECT_EQ(q.at("", "creationInfo/author"), "v0quakeml 1.0.0");
}

INSTANTIATE_TEST_SUITE_P(
    Headers, OneEarthquake,
    testing::Values(Recording{"NCC031-n.711.v0c",
                              true,
                              "quakeml:nc.anss.org/Event/NC/72282711",
                              "American Canyon",
                              "NCSN",
                              {"Mw=6.02()", "Md=5.9(NC)", "ML=5.61(NC)"},
                              "Mw=6.02()"},
                    Recording{"NP1795-n.305.v0c",
                              true,
                              "quakeml:nc.anss.org/Event/NC/73177305",
                              "Fort Bragg, CA",
                              "NCSN",
                              {"ML=3.33()", "Md=3.6(NC)"},
                              "ML=3.33()"},
                    // Made from the example with NCC031's event lines and values.
                    Recording{"event_american_canyon.v0",
                              false,
                              "quakeml:nc.anss.org/Event/NC/72282711",
                              "American Canyon",
                              "NCSN",
                              {"Mw=6.02()", "Md=5.9(NC)", "ML=5.61(NC)"},
                              "Mw=6.02()"}),
    [](const testing::TestParamInfo<Recording>& i) {
      std::string n = i.param.name;
      return n.substr(0, n.find_first_of(".-"));
    });

// ---------------------------------------------------------------------------
// Several earthquakes, several recordings.

// The event fixtures and the example in one folder, two recordings of
// American Canyon with NCC031's hypocentre and one with another: four
// events (American Canyon with two origins, its own preferred), the same
// document and final messages in either order of the inputs.
TEST(Events, RecordingsOfOneEarthquakeAndOfOthers) {
  TempDir dir;
  const std::string canyon = e2e::read_file(fixture("event_american_canyon.v0"));
  e2e::write_file(dir.path() / "a_canyon.v0", canyon);
  e2e::write_file(dir.path() / "b_canyon.v0", canyon);
  e2e::write_file(dir.path() / "c_other.v0",
                  e2e::read_file(fixture("event_american_canyon_other_hypocentre.v0")));
  e2e::write_file(dir.path() / "d_hostile.v0", e2e::read_file(fixture("event_hostile_name.v0")));
  e2e::write_file(dir.path() / "e_no_origin.v0",
                  e2e::read_file(fixture("event_without_origin.v0")));
  e2e::write_file(dir.path() / "f_example.v0", e2e::read_file(kExample));
  const std::vector<std::string> names = {"a_canyon.v0",  "b_canyon.v0",    "c_other.v0",
                                          "d_hostile.v0", "e_no_origin.v0", "f_example.v0"};
  const RunResult forward = run_quakeml(names, dir.path());
  const RunResult backward =
      run_quakeml(std::vector<std::string>(names.rbegin(), names.rend()), dir.path());
  ASSERT_EQ(forward.status, 0) << forward.err;
  EXPECT_EQ(backward.out, forward.out);
  EXPECT_EQ(forward.err,
            "e_no_origin.v0: event ci38457511: the V0 header gives no time, latitude and longitude "
            "of its origin; the event has no origin\n"
            "c_other.v0: event nc72282711: origin 2014-08-24T10:20:44 38.22 -122.313 10 km (NCSN) "
            "differs from the preferred origin 2014-08-24T10:20:44 38.2155 -122.311667 11.25 km "
            "(NCSN) of a_canyon.v0; written as a further origin\n");
  EXPECT_EQ(backward.err, forward.err);

  const Quakeml q = read_quakeml(forward.out);
  ASSERT_TRUE(q.valid) << q.problems;
  const std::string canyon_id = "quakeml:nc.anss.org/Event/NC/72282711";
  ASSERT_EQ(q.events().size(), 4u);
  EXPECT_EQ(q.events().count(canyon_id), 1u);
  EXPECT_EQ(q.events().count("quakeml:ce.anss.org/Event/CE/99123"), 1u);
  EXPECT_EQ(q.events().count("quakeml:ci.anss.org/Event/CI/38457511"), 1u);
  // Two origins, the one of two recordings preferred, each magnitude with
  // the origin of its recording.
  EXPECT_EQ(q.at(canyon_id, "origin[0]/latitude/value"), "38.2155");
  EXPECT_EQ(q.at(canyon_id, "origin[1]/latitude/value"), "38.22");
  EXPECT_EQ(q.at(canyon_id, "origin[1]/depth/value"), "10000");
  EXPECT_EQ(q.at(canyon_id, "preferredOriginID"), q.at(canyon_id, "origin[0]/@publicID"));
  const std::string preferred_magnitude = q.at(canyon_id, "preferredMagnitudeID");
  for (int i = 0; i < 6; ++i) {
    const std::string m = "magnitude[" + std::to_string(i) + "]/";
    ASSERT_NE(q.at(canyon_id, m + "@publicID"), "") << m;
    if (q.at(canyon_id, m + "@publicID") == preferred_magnitude) {
      EXPECT_EQ(q.at(canyon_id, m + "type"), "Mw");
      EXPECT_EQ(q.at(canyon_id, m + "originID"), q.at(canyon_id, "origin[0]/@publicID"));
    }
  }
  // The event without origin has its name and magnitude, and no origin.
  const std::string no_origin = "quakeml:ci.anss.org/Event/CI/38457511";
  EXPECT_EQ(q.at(no_origin, "description[0]/text"), "Nameless");
  EXPECT_EQ(q.at(no_origin, "origin[0]/@publicID"), "");
  EXPECT_EQ(q.at(no_origin, "magnitude[0]/mag/value"), "3.1");
  EXPECT_EQ(q.at(no_origin, "preferredOriginID"), "");

  // The same events as text, in the document's order: by origin time, the
  // event without origin last.
  std::vector<std::string> args = {"--format", "text"};
  args.insert(args.end(), names.begin(), names.end());
  const std::vector<std::string> text = lines_of(run_quakeml(args, dir.path()).out);
  ASSERT_EQ(text.size(), 5u);
  EXPECT_EQ(text[1],
            "nc72282711|2014-08-24T10:20:44|38.2155|-122.311667|11.25|NCSN|NC|NC|72282711|Mw|"
            "6.02||American Canyon");
  EXPECT_EQ(text[2].substr(0, 34), "ce99123|2024-03-15T08:31:02|34.2|-");
  EXPECT_EQ(text[3].substr(16), "|2024-03-15T08:31:02|34.1|-118.3|8|CGS||||ML|4.2|CE|Example Hills")
      << "the example: no RcrdId, its hypocentre from text line 3";
  EXPECT_EQ(text[4], "ci38457511||||||CI|CI|38457511|ML|3.1||Nameless");
}

// A name and agencies with markup characters, quotes, a '|' and a Latin-1
// byte: escaped and valid XML, UTF-8 in the document and in the text table,
// a blank for the '|' there.
TEST(Events, HostileTextEscapedAndStillValid) {
  TempDir dir;
  const std::string input = fixture("event_hostile_name.v0");
  const RunResult run = run_quakeml({input}, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;
  const Quakeml q = read_quakeml(run.out);
  ASSERT_TRUE(q.valid) << q.problems;
  const std::string e = "quakeml:ce.anss.org/Event/CE/99123";
  EXPECT_EQ(q.at(e, "description[0]/text"),
            "<Q&A> \"Hills\" 'Ridge' | Vall\xc3\xa9"
            "e");
  EXPECT_EQ(q.at(e, "origin[0]/creationInfo/agencyID"), "<CGS&\"x\">");
  EXPECT_EQ(q.at(e, "magnitude[0]/creationInfo/agencyID"), "<CE&>");
  const std::vector<std::string> text =
      lines_of(run_quakeml({"--format", "text", input}, dir.path()).out);
  ASSERT_EQ(text.size(), 2u);
  EXPECT_EQ(text[1].substr(text[1].rfind('|')),
            "|<Q&A> \"Hills\" 'Ridge'   Vall\xc3\xa9"
            "e");
}

// ---------------------------------------------------------------------------
// mseed2sac -E with our line: the SAC files hold the event.

class EventLine : public testing::TestWithParam<const char*> {};

TEST_P(EventLine, Mseed2sacFillsTheSacHeaderWithTheEvent) {
  const bool real = std::string(GetParam()).find("NCC031") == 0;
  if (real) V0SEED_NEED_REAL_FIXTURE(GetParam());
  const std::string input = real ? real_fixture(GetParam()) : fixture(GetParam());
  const v0seed_test::V0TextEntry h = v0seed_test::slice_v0_text(input).at(0);
  int y, mo, d, hh, mi, ss;
  ASSERT_EQ(std::sscanf(h.text[3].c_str(), "Origin: %d/%d/%d %d:%d:%d", &y, &mo, &d, &hh, &mi, &ss),
            6);
  TempDir converted;
  const RunResult conversion = e2e::run_v0seed({input}, {converted.path()});
  ASSERT_EQ(conversion.status, 0) << conversion.err;
  const RunResult line = run_quakeml({"--format", "mseed2sac", input}, converted.path());
  ASSERT_EQ(line.status, 0) << line.err;
  ASSERT_EQ(lines_of(line.out).size(), 1u);
  const std::string event = lines_of(line.out)[0];

  size_t checked = 0;
  for (const std::string& ms : e2e::files_in(converted.path())) {
    if (ms.size() < 3 || ms.substr(ms.size() - 3) != ".ms") continue;
    SCOPED_TRACE(ms);
    TempDir sac;
    const RunResult m =
        run_tool(V0SEED_MSEED2SAC, "mseed2sac",
                 {"-E", event, "-f", "4", (converted.path() / ms).string()}, sac.path());
    ASSERT_EQ(m.status, 0) << m.err;
    const std::set<std::string> written = e2e::files_in(sac.path());
    ASSERT_EQ(written.size(), 1u);
    const v0seed_test::SacHeader sh(e2e::read_file(sac.path() / *written.begin()));
    ASSERT_TRUE(sh.complete());
    EXPECT_FLOAT_EQ(sh.real(v0seed_test::kSacEvla), static_cast<float>(h.reals[9]));
    EXPECT_FLOAT_EQ(sh.real(v0seed_test::kSacEvlo), static_cast<float>(h.reals[10]));
    EXPECT_FLOAT_EQ(sh.real(v0seed_test::kSacEvdp), static_cast<float>(h.reals[11]));
    EXPECT_EQ(sh.text(v0seed_test::kSacKevnm, 16), "American Canyon");
    // O: the origin time in seconds after the reference time (the first
    // sample), both on one day of the same year here.
    ASSERT_EQ(sh.integer(v0seed_test::kSacNzyear), y);
    const int origin_day = std::stoi(event.substr(5, 3));
    const double origin = ((origin_day * 24.0 + hh) * 60 + mi) * 60 + ss;
    const double reference =
        ((sh.integer(v0seed_test::kSacNzjday) * 24.0 + sh.integer(v0seed_test::kSacNzhour)) * 60 +
         sh.integer(v0seed_test::kSacNzmin)) *
            60 +
        sh.integer(v0seed_test::kSacNzsec) + sh.integer(v0seed_test::kSacNzmsec) / 1000.0;
    EXPECT_NEAR(sh.real(v0seed_test::kSacO), origin - reference, 1e-3);
    EXPECT_GT(sh.real(v0seed_test::kSacO), 0.0f) << "the recording starts before the origin";
    ++checked;
  }
  EXPECT_EQ(checked, v0seed_test::slice_v0_text(input).size());
}

INSTANTIATE_TEST_SUITE_P(Recordings, EventLine,
                         testing::Values("event_american_canyon.v0", "NCC031-n.711.v0c"),
                         [](const testing::TestParamInfo<const char*>& i) {
                           const std::string n = i.param;
                           return n.substr(0, n.find_first_of(".-"));
                         });

// ---------------------------------------------------------------------------
// The command line.

TEST(CommandLine, UsageVersionAndFailures) {
  const std::string usage =
      "v0quakeml: Version 1.0.0\n"
      "v0quakeml: usage [-h] [--version] [-o FILE] [-F filelist | V0 file...]\n"
      " -h displays usage message like this\n"
      " -o FILE writes the document to FILE instead of standard output\n"
      " --format xml|text|mseed2sac writes QuakeML (the default), the FDSN event text or the "
      "event lines of mseed2sac -E\n"
      " --version prints the version and exits\n";
  TempDir inputs;
  // Entries that name no earthquake: neither RcrdId nor origin time.
  std::string nameless = e2e::read_file(kExample);
  for (size_t at = nameless.find("Origin: 2024"); at != std::string::npos;
       at = nameless.find("Origin: 2024")) {
    nameless.replace(at, 12, "Origin: ????");
  }
  e2e::write_file(inputs.path() / "nameless.v0", nameless);
  const std::string no_event = (inputs.path() / "nameless.v0").string();
  const struct {
    const char* name;
    std::vector<std::string> args;
    const char* epoch;
    int status;
    std::string err;
  } cases[] = {
      {"no arguments", {}, "0", 1, usage},
      {"help", {"-h"}, "0", 0, usage},
      {"unknown letter", {"-x", kExample}, "0", 1, "v0quakeml: invalid option -- 'x'\n" + usage},
      {"unknown format",
       {"--format", "json", kExample},
       "0",
       1,
       "v0quakeml: --format json is not one of xml, text, mseed2sac\n" + usage},
      {"unknown long option",
       {"--epochs", "open", kExample},
       "0",
       1,
       "v0quakeml: unrecognized option '--epochs'\n" + usage},
      {"no input", {"-o", "x.xml"}, "0", 1, usage},
      {"no event",
       {no_event},
       "0",
       1,
       no_event +
           ": the V0 header names no earthquake (no RcrdId event, no origin time and place); "
           "entry passed over\nv0quakeml: no event to describe; no document written\n"},
      {"no event with an origin for mseed2sac",
       {"--format", "mseed2sac", fixture("event_without_origin.v0")},
       "0",
       1,
       fixture("event_without_origin.v0") +
           ": event ci38457511: the V0 header gives no time, latitude and longitude of its "
           "origin; the event has no origin\n" +
           fixture("event_without_origin.v0") +
           ": event ci38457511 has no origin; no mseed2sac line for it\n"
           "v0quakeml: no event has an origin; no mseed2sac line written\n"},
      {"list that cannot be opened",
       {"-F", "no_such_list"},
       "0",
       1,
       "Could not open list file no_such_list: No such file or directory\n"
       "v0quakeml: the input list is incomplete; no document written\n"},
      {"malformed SOURCE_DATE_EPOCH",
       {kExample},
       "17e8",
       1,
       "SOURCE_DATE_EPOCH \"17e8\" is not a whole number of seconds since 1970; no document "
       "written\n"},
      {"output that cannot be written",
       {"-o", "no_such_folder/events.xml", kExample},
       "0",
       1,
       "Can't write the QuakeML document to no_such_folder/events.xml: No such file or "
       "directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const RunResult run = run_quakeml(c.args, dir.path(), c.epoch);
    ASSERT_TRUE(run.exited);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(e2e::files_in(dir.path()).empty());
  }
}

// --version prints the version on standard output and reads nothing, not
// even a leap-second file that the time scale would refuse.
TEST(CommandLine, VersionReadsNothing) {
  TempDir dir;
  e2e::write_file(dir.path() / "bad_leapseconds", "not a leap-second table\n");
  const std::string bad = (dir.path() / "bad_leapseconds").string();
  const RunResult version = run_quakeml({"--version", "no_such_file.v0"}, dir.path(), "0", bad);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "v0quakeml 1.0.0\n");
  EXPECT_EQ(version.err, "");
  // Nor does a run: origin times are civil times, without leap seconds.
  const RunResult run = run_quakeml({"--format", "mseed2sac", kExample}, dir.path(), "0", bad);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "2024,075,08:31:02/34.1/-118.3/8/Example Hills\n");
}

// -o FILE holds what standard output would, and the same inputs give the
// same bytes run after run; without SOURCE_DATE_EPOCH the creation time is now.
TEST(CommandLine, OutputFileAndReproducibleBytes) {
  TempDir dir;
  const RunResult to_file =
      run_quakeml({"-o", "events.xml", kExample, fixture("event_hostile_name.v0")}, dir.path());
  ASSERT_EQ(to_file.status, 0) << to_file.err;
  EXPECT_EQ(to_file.out, "");
  const RunResult to_stdout = run_quakeml({fixture("event_hostile_name.v0"), kExample}, dir.path());
  EXPECT_EQ(e2e::read_file(dir.path() / "events.xml"), to_stdout.out);
  EXPECT_EQ(e2e::files_in(dir.path()), std::set<std::string>{"events.xml"});
  const RunResult now = run_quakeml({kExample}, dir.path(), nullptr);
  const std::string created = read_quakeml(now.out).at("", "creationInfo/creationTime");
  EXPECT_EQ(created.substr(0, 2), "20");
  EXPECT_NE(created, "2023-11-14T22:13:20.000Z");
}

}  // namespace
