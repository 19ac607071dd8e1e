// Running the built v0stationxml as a process, and reading its document back
// with Python's XML reader (check_stationxml.py), which also checks the
// element order and the value rules of the schema, and with xmllint against
// the schema kept beside the tests (fdsn-station-1.2.xsd, the project's own
// subset of the published one) and, when it is at hand, the official
// schema.
#ifndef V0SEED_TESTS_STATIONXML_RUN_H
#define V0SEED_TESTS_STATIONXML_RUN_H

#include <complex>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "run_v0seed.h"

namespace stationxml_test {

// Runs v0stationxml with args in cwd, with SOURCE_DATE_EPOCH set to epoch (or
// unset), LEAPSECONDS as given.
e2e::RunResult run_stationxml(const std::vector<std::string>& args, const e2e::fs::path& cwd,
                              const std::optional<std::string>& epoch = "1700000000",
                              const std::string& leapseconds = "/dev/null");

// The same with the further options of the run (its limits, its
// environment); argv0 is set here, and options.program when empty (the built
// v0stationxml).
e2e::RunResult run_stationxml(const std::vector<std::string>& args, e2e::RunOptions options,
                              const std::optional<std::string>& epoch = "1700000000");

// Runs v0seed with args in cwd (LEAPSECONDS=/dev/null).
e2e::RunResult run_converter(const std::vector<std::string>& args, const e2e::fs::path& cwd);

// A document as Python's reader sees it: node -> path -> value. Nodes are "" for
// the root, NET, NET.STA and NET.STA.LOC.CHA@startDate; paths are element
// paths below the node ("Response/Stage[1]/StageGain/Value"), "@name" for
// attributes.
struct Document {
  bool parsed = false;   // the reader ran and found no fault, and xmllint found it valid
                         // against every schema at hand
  std::string problems;  // what it reported
  std::map<std::string, std::map<std::string, std::string>> nodes;
  // The value at node and path; empty when there is none.
  std::string at(const std::string& node, const std::string& path) const;
  // Number of the value at node and path (NaN when there is none).
  double number(const std::string& node, const std::string& path) const;
  bool has(const std::string& node, const std::string& path) const;
  // The nodes of channels (those with '@' in their name).
  std::vector<std::string> channels() const;
  // The nodes of stations (NET.STA).
  std::vector<std::string> stations() const;
};

Document read_document(const std::string& xml);

// The official StationXML schema (the file of that name in the folder of
// official schemas CMake found), and its path.
inline constexpr const char* kOfficialStationXmlSchema = "fdsn-station-1.2.xsd";
std::string official_stationxml_schema();
// xmllint --noout --schema schema file, run in the file's folder.
e2e::RunResult validate_with_xmllint(const std::string& file, const std::string& schema);

// The lines of a text, without their line ends.
std::vector<std::string> split_lines(const std::string& text);
// The text without blanks at either end.
std::string trim(const std::string& s);
// Relative difference, for values computed along different roads.
double rel(double got, double want);

// What the header of an entry says of its channel, read from the file's text
// (v0_text.h) and computed here independently of v0stationxml.
struct HeaderChannel {
  std::string network, station, location, channel;  // the SCNL tag ("--": empty)
  long long start_ms = 0, end_ms = 0;  // first sample and after the last, ms since 1970
  int rate = 0;                        // samples per second
  // Real header values 0 to 2; latitude and longitude when unknown (-999)
  // from text line 6, "Coords: LAT LON".
  std::optional<double> latitude, longitude, elevation;
  // From integer value 53, or, when it holds no code, value 54 added to the
  // structure's reference direction (value 19, else 20).
  std::optional<double> azimuth, dip;
  // The response: poles from the natural frequency (real 39) and damping
  // (40); normalization factor at 1 Hz; stage gains from V/g (41), gain
  // (46) and the LSB (21).
  std::complex<double> pole;  // the one with the positive imaginary part
  double a0 = 0, sensor_gain = 0, digitizer_gain = 0;
  std::string node() const;  // NET.STA.LOC.CHA@start, as Document names it
};
std::vector<HeaderChannel> header_channels(const std::string& v0_file);

// Milliseconds since 1970-01-01 (no leap seconds) of a calendar time given by
// year and day of year; and the ISO text "YYYY-MM-DDTHH:MM:SS.mmmZ" of such a
// count. Plain civil-calendar arithmetic, independent of the converter's time
// scale.
long long ms_since_1970(int year, int doy, int hour, int minute, long long ms_of_minute);
std::string iso_date(long long ms_since_1970);
// Year, day of year, hour and minute of an ISO date text.
std::string year_doy_hhmm(const std::string& iso);

}  // namespace stationxml_test

#endif  // V0SEED_TESTS_STATIONXML_RUN_H
