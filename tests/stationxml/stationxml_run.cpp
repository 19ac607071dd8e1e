/*
 * Runs the command-line programs under test, reads StationXML back into a lookup by node and path,
 * and works out from a V0 text file the values that XML should hold. read_document fills a
 * Document whose channel keys contain an '@'. header_channels derives the same quantities straight
 * from the V0 headers, and HeaderChannel::node() builds a key of network, station, location,
 * channel and start time to look them up with. The time helpers at the end serve both the start
 * times and those keys.
 */
#include "stationxml_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "fixture_files.h"
#include "v0_text.h"

namespace stationxml_test {

e2e::RunResult run_stationxml(const std::vector<std::string>& args, const e2e::fs::path& cwd,
                              const std::optional<std::string>& epoch,
                              const std::string& leapseconds) {
  e2e::RunOptions o;
  o.cwd = cwd;
  o.leapseconds = leapseconds;
  return run_stationxml(args, o, epoch);
}

// The options come by value, so filling in the program and argv0 leaves the caller's copy alone. A
// program already set is kept.
e2e::RunResult run_stationxml(const std::vector<std::string>& args, e2e::RunOptions o,
                              const std::optional<std::string>& epoch) {
  if (o.program.empty()) o.program = V0STATIONXML_BINARY;
  o.argv0 = "v0stationxml";
  // The run takes the test's environment: SOURCE_DATE_EPOCH is set around it.
  if (epoch) {
    ::setenv("SOURCE_DATE_EPOCH", epoch->c_str(), 1);
  } else {
    ::unsetenv("SOURCE_DATE_EPOCH");
  }
  // The variable belongs to the whole process, so it must be set before this call. It is unset
  // afterwards, whatever it held before the run.
  e2e::RunResult r = e2e::run_v0seed(args, o);
  ::unsetenv("SOURCE_DATE_EPOCH");
  return r;
}

e2e::RunResult run_converter(const std::vector<std::string>& args, const e2e::fs::path& cwd) {
  e2e::RunOptions o;
  o.cwd = cwd;
  return e2e::run_v0seed(args, o);
}

// A missing node, a missing path and a stored empty value all give "". Use has() to tell them
// apart.
std::string Document::at(const std::string& node, const std::string& path) const {
  const auto n = nodes.find(node);
  if (n == nodes.end()) return "";
  const auto v = n->second.find(path);
  return v == n->second.end() ? "" : v->second;
}

// NaN for a missing or empty value makes ordinary tolerance checks fail instead of matching zero.
// Text that does not start with a number comes back as 0.
double Document::number(const std::string& node, const std::string& path) const {
  const std::string v = at(node, path);
  return v.empty() ? std::nan("") : std::strtod(v.c_str(), nullptr);
}

bool Document::has(const std::string& node, const std::string& path) const {
  const auto n = nodes.find(node);
  return n != nodes.end() && n->second.count(path) != 0;
}

std::vector<std::string> Document::channels() const {
  std::vector<std::string> c;
  for (const auto& kv : nodes) {
    if (kv.first.find('@') != std::string::npos) c.push_back(kv.first);
  }
  return c;
}

std::vector<std::string> Document::stations() const {
  std::vector<std::string> s;
  for (const auto& kv : nodes) {
    const std::string& n = kv.first;
    // A station key has exactly one dot, as in "XX.ABC". Channel keys are ruled out by their '@'.
    if (n.find('@') == std::string::npos && std::count(n.begin(), n.end(), '.') == 1) {
      s.push_back(n);
    }
  }
  return s;
}

std::string official_stationxml_schema() {
  return std::string(V0SEED_SCHEMAS) + "/" + kOfficialStationXmlSchema;
}

// The run starts in the file's own directory while the path is passed on unchanged, so give an
// absolute path.
e2e::RunResult validate_with_xmllint(const std::string& file, const std::string& schema) {
  e2e::RunOptions x;
  x.cwd = e2e::fs::path(file).parent_path();
  x.program = V0SEED_XMLLINT;
  x.argv0 = "xmllint";
  x.wrap = false;
  return e2e::run_v0seed({"--noout", "--schema", schema, file}, x);
}

Document read_document(const std::string& xml) {
  e2e::TempDir dir;
  const e2e::fs::path file = dir.path() / "document.xml";
  e2e::write_file(file, xml);
  e2e::RunOptions o;
  o.cwd = dir.path();
  o.program = V0SEED_PYTHON3;
  o.argv0 = "python3";
  o.wrap = false;
  const e2e::RunResult r = e2e::run_v0seed({STATIONXML_CHECKER, file.string()}, o);
  // And xmllint against the schema kept beside the tests, and against the
  // official one when it is at hand (OfficialSchema says when it is not).
  Document d;
  // parsed ends up true only if the checker and each xmllint run exited with status 0. A failure
  // does not stop the later runs, so problems gathers the error text of them all.
  d.parsed = r.exited && r.status == 0;
  d.problems = r.err;
  std::vector<std::string> schemas = {STATIONXML_SCHEMA};
  if (v0seed_test::schema_missing(kOfficialStationXmlSchema).empty()) {
    schemas.push_back(official_stationxml_schema());
  }
  for (const std::string& schema : schemas) {
    const e2e::RunResult valid = validate_with_xmllint(file.string(), schema);
    d.parsed = d.parsed && valid.exited && valid.status == 0;
    d.problems += valid.err;
  }
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    const size_t t1 = line.find('\t');
    const size_t t2 = line.find('\t', t1 + 1);
    // A line needs two tabs: node, path, value. Further tabs stay in the value, and a repeated
    // node and path overwrites the earlier value.
    if (t1 == std::string::npos || t2 == std::string::npos) continue;
    d.nodes[line.substr(0, t1)][line.substr(t1 + 1, t2 - t1 - 1)] = line.substr(t2 + 1);
  }
  return d;
}

// A final newline adds no empty last line, and empty text gives no lines at all.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

std::string trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The floor on the divisor avoids 0/0 when want is 0: an exact match gives 0, and any real
// difference gives a huge result. A NaN in got stays NaN.
double rel(double got, double want) {
  return std::abs(got - want) / std::max(std::abs(want), 1e-300);
}

std::string HeaderChannel::node() const {
  return network + "." + station + "." + location + "." + channel + "@" + iso_date(start_ms);
}

std::vector<HeaderChannel> header_channels(const std::string& v0_file) {
  constexpr double kPi = 3.14159265358979323846;
  std::vector<HeaderChannel> out;
  for (const v0seed_test::V0TextEntry& e : v0seed_test::slice_v0_text(v0_file)) {
    HeaderChannel h;
    // Codes from the SCNL tag STA.CHA.NET.LOC.
    for (const auto& c : e.comments) {
      const size_t at = c.find("<SCNL>");
      if (at == std::string::npos) continue;
      std::vector<std::string> scnl;
      // The tag is six characters long and the codes run to the next space. With no space the
      // count is huge and substr stops at the end of the comment.
      std::istringstream parts(c.substr(at + 6, c.find(' ', at) - at - 6));
      for (std::string p; std::getline(parts, p, '.');) scnl.push_back(p);
      // Anything but four parts is skipped. If several comments qualify, the last one wins.
      if (scnl.size() != 4) continue;
      h.station = scnl[0];
      h.channel = scnl[1];
      h.network = scnl[2];
      h.location = scnl[3] == "--" ? "" : scnl[3];
    }
    // Start: the second with its fraction to the microsecond, then whole
    // milliseconds, as the records carry it. End: after the last sample.
    const double secs = e.reals[29];
    // Rounding to microseconds before cutting to milliseconds keeps a decimal held slightly low in
    // binary from losing a millisecond, while 12.3456 s still gives 12345.
    h.start_ms = ms_since_1970(static_cast<int>(e.integers[39]), static_cast<int>(e.integers[40]),
                               static_cast<int>(e.integers[43]), static_cast<int>(e.integers[44]),
                               std::llround(secs * 1e6) / 1000);
    h.rate = static_cast<int>(1.0 / e.reals[33]);
    // Multiplying first keeps the milliseconds: 6000 samples at 200 per second add 30000. The rate
    // is a whole number and the divisor, so the sample interval must not exceed one second.
    h.end_ms = h.start_ms + static_cast<long long>(e.samples.size()) * 1000 / h.rate;

    double text_lat = 0, text_lon = 0;
    const bool in_text =
        std::sscanf(e.text[5].c_str(), "Coords: %lf %lf", &text_lat, &text_lon) == 2;
    // -999 marks an absent header value. The header wins over the text line, latitude and
    // longitude fall back separately, and with neither source the field keeps its initial value.
    if (e.reals[0] != -999) {
      h.latitude = e.reals[0];
    } else if (in_text) {
      h.latitude = text_lat;
    }
    if (e.reals[1] != -999) {
      h.longitude = e.reals[1];
    } else if (in_text) {
      h.longitude = text_lon;
    }
    if (e.reals[2] != -999) h.elevation = e.reals[2];

    const long long o = e.integers[53];
    const long long relative = e.integers[54];
    const long long reference =
        e.integers[19] >= 0 && e.integers[19] <= 360 ? e.integers[19] : e.integers[20];
    // The modulo turns 360 into 0, so north has one form.
    if (o >= 1 && o <= 360) {
      h.azimuth = static_cast<double>(o % 360);
      h.dip = 0;
    } else if (o == 400 || o == 401 || o == 402) {
      h.azimuth = 0;
      h.dip = o == 401 ? 90 : -90;
    } else if ((o == -999 || o == 0) && relative >= 1 && relative <= 360 && reference >= 0 &&
               reference <= 360) {
      // The sum may pass a full turn: reference 350 and relative 20 give 370, stored as 10.
      h.azimuth = static_cast<double>((reference + relative) % 360);
      h.dip = 0;
    }

    const double fn = e.reals[39], damping = e.reals[40];
    const double w0 = 2 * kPi * fn, w = 2 * kPi;
    // One pole of the conjugate pair, with the positive imaginary part. Damping must be below 1
    // for the root to be real and nonzero. With fn 50 and damping 0.7 it is about -219.9 + 224.4i.
    h.pole = {-damping * w0, w0 * std::sqrt(1 - damping * damping)};
    // |H(i w)| of the normalised two-pole low-pass is 1 at 1 Hz.
    h.a0 = std::sqrt(std::pow(w0 * w0 - w * w, 2) + std::pow(2 * damping * w0 * w, 2));
    // Dividing by standard gravity turns a gain per g into one per m/s².
    h.sensor_gain = e.reals[41] * e.reals[46] / 9.80665;
    h.digitizer_gain = 1e6 / e.reals[21];
    out.push_back(h);
  }
  return out;
}

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long days_from_civil(long long y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and the leap
  // day falls last.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years hold 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01, so that
  // date gives 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of days_from_civil, using the same March-based years and 400-year eras.
void civil_from_days(long long z, long long* y, unsigned* m, unsigned* d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<long long>(yoe) + era * 400 + (*m <= 2);
}

// Rounds towards minus infinity where plain division rounds towards zero: -1 by 86400000 gives -1,
// not 0.
long long floor_div(long long a, long long b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

// Day of year counts from 1. Nothing is range-checked, so larger values simply carry over.
long long ms_since_1970(int year, int doy, int hour, int minute, long long ms_of_minute) {
  const long long days = days_from_civil(year, 1, 1) + doy - 1;
  return ((days * 24 + hour) * 60 + minute) * 60000 + ms_of_minute;
}

std::string iso_date(long long ms) {
  // Flooring keeps the remainder non-negative before 1970: -1 ms becomes 1969-12-31T23:59:59.999Z.
  const long long days = floor_div(ms, 86400000);
  long long rest = ms - days * 86400000;
  long long y;
  unsigned m, d;
  civil_from_days(days, &y, &m, &d);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", y, m, d,
                rest / 3600000, rest / 60000 % 60, rest / 1000 % 60, rest % 1000);
  return buf;
}

// Reads as far as the minute and drops the seconds: 2000-03-01T05:07:59 gives "2000.061.0507".
// Text that does not fit gives "?".
std::string year_doy_hhmm(const std::string& iso) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  if (std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d", &y, &mo, &d, &h, &mi) != 5) return "?";
  const long long doy = days_from_civil(y, mo, d) - days_from_civil(y, 1, 1) + 1;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d.%03lld.%02d%02d", y, doy, h, mi);
  return buf;
}

}  // namespace stationxml_test
