#include "stationxml_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace stationxml_test {

e2e::RunResult run_stationxml(const std::vector<std::string>& args, const e2e::fs::path& cwd,
                              const std::optional<std::string>& epoch,
                              const std::string& leapseconds) {
  e2e::RunOptions o;
  o.cwd = cwd;
  o.leapseconds = leapseconds;
  return run_stationxml(args, o, epoch);
}

e2e::RunResult run_stationxml(const std::vector<std::string>& args, e2e::RunOptions o,
                              const std::optional<std::string>& epoch) {
  o.program = V0STATIONXML_BINARY;
  o.argv0 = "v0stationxml";
  // The run takes the test's environment: SOURCE_DATE_EPOCH is set around it.
  if (epoch) {
    ::setenv("SOURCE_DATE_EPOCH", epoch->c_str(), 1);
  } else {
    ::unsetenv("SOURCE_DATE_EPOCH");
  }
  e2e::RunResult r = e2e::run_v0seed(args, o);
  ::unsetenv("SOURCE_DATE_EPOCH");
  return r;
}

e2e::RunResult run_converter(const std::vector<std::string>& args, const e2e::fs::path& cwd) {
  e2e::RunOptions o;
  o.cwd = cwd;
  return e2e::run_v0seed(args, o);
}

std::string Document::at(const std::string& node, const std::string& path) const {
  const auto n = nodes.find(node);
  if (n == nodes.end()) return "";
  const auto v = n->second.find(path);
  return v == n->second.end() ? "" : v->second;
}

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
    if (n.find('@') == std::string::npos && std::count(n.begin(), n.end(), '.') == 1) {
      s.push_back(n);
    }
  }
  return s;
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
  Document d;
  d.parsed = r.exited && r.status == 0;
  d.problems = r.err;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);) {
    const size_t t1 = line.find('\t');
    const size_t t2 = line.find('\t', t1 + 1);
    if (t1 == std::string::npos || t2 == std::string::npos) continue;
    d.nodes[line.substr(0, t1)][line.substr(t1 + 1, t2 - t1 - 1)] = line.substr(t2 + 1);
  }
  return d;
}

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long days_from_civil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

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

long long floor_div(long long a, long long b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

long long ms_since_1970(int year, int doy, int hour, int minute, long long ms_of_minute) {
  const long long days = days_from_civil(year, 1, 1) + doy - 1;
  return ((days * 24 + hour) * 60 + minute) * 60000 + ms_of_minute;
}

std::string iso_date(long long ms) {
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

std::string year_doy_hhmm(const std::string& iso) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0;
  if (std::sscanf(iso.c_str(), "%d-%d-%dT%d:%d", &y, &mo, &d, &h, &mi) != 5) return "?";
  const long long doy = days_from_civil(y, mo, d) - days_from_civil(y, 1, 1) + 1;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d.%03lld.%02d%02d", y, doy, h, mi);
  return buf;
}

}  // namespace stationxml_test
