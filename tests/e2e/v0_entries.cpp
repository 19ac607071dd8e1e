// V0 files written by the end-to-end tests, and the files a run left.
#include "v0_entries.h"

#include <algorithm>
#include <cstdio>

#include "run_v0seed.h"

namespace e2e {

namespace {

// Cuts as well as fills: "STA012" at width 5 becomes "STA01", so the columns after it stay in
// place.
std::string pad(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

}  // namespace

std::string v0_text(const V0Entry& e) {
  // Slots left unset keep -999, which a text line below declares as unknown; the reals do the
  // same.
  std::vector<long long> ints(100, -999);
  ints[0] = 0;
  ints[1] = 1;
  ints[3] = 120;
  ints[7] = 42;
  ints[39] = e.year;
  ints[40] = e.doy;
  ints[41] = 1;  // month and day are not read; the day of year is
  ints[42] = 1;
  ints[43] = e.hour;
  ints[44] = e.minute;
  ints[49] = 5;
  ints[53] = e.orientation;
  std::vector<double> reals(100, -999.0);
  reals[29] = e.second;
  reals[33] = e.interval;

  std::vector<std::string> ls;
  ls.push_back("Raw acceleration counts   (Format v01.20 with 13 text lines)");
  ls.push_back(e.dataless ? "Dataless entry of a test station"
                          : "Record of a test event made for the converter's tests");
  ls.push_back("Hypocenter: 38.21550 -122.31167 H= 11km Mw=6.0");
  ls.push_back("Origin: 2014/01/07 04:05:00 UTC (TEST)");
  // The codes end at column 33 (25 of label, then 2 + 1 + 5), and the outer pad makes the station
  // name start at column 41.
  ls.push_back(pad("Statn No: 08-000042 Code:" + pad(e.net, 2) + "-" + pad(e.sta, 5), 40) +
               "Test station");
  ls.push_back("Coords: 37.8632 -122.2769  Site Geology:");
  ls.push_back("Recorder: " + pad("s/n 1234", 16) + pad("( 3 Chns of   3 at Sta) Sensor:", 31) +
               "s/n 5678");
  // Fixed text that agrees with the default entry's time; a changed time reaches only the header
  // arrays.
  ls.push_back("Rcrd start time: 2014/01/07 04:05:06.500 UTC (Q=5)");
  ls.push_back("Sta Chan   5: 360 Deg (Rcrdr Chan  5) Location:");
  ls.push_back("Raw record length =    1.000 sec");
  ls.push_back("Processed: 2015/04/01 16:46:25 UTC (TEST)");
  ls.push_back("No filtering!");
  ls.push_back("Values used when parameter of data value is unknown/unspecified:  -999, -999.000");
  ls.push_back(" 100 Integer-header values follow on  10 lines, Format = (10I8)");
  char buf[64];
  for (int i = 0; i < 100; i += 10) {
    std::string l;
    for (int k = i; k < i + 10; ++k) {
      // The width only pads: a value of more than eight characters would push the later fields of
      // its line out of their columns.
      std::snprintf(buf, sizeof buf, "%8lld", ints[k]);
      l += buf;
    }
    ls.push_back(l);
  }
  ls.push_back(" 100 Real-header values follow on  20 lines, Format =(5F15.6)");
  for (int i = 0; i < 100; i += 5) {
    std::string l;
    for (int k = i; k < i + 5; ++k) {
      std::snprintf(buf, sizeof buf, "%15.6f", reals[k]);
      l += buf;
    }
    ls.push_back(l);
  }
  std::vector<std::string> comments = {"| RcrdId: a test record"};
  if (!e.scnl.empty())
    comments.push_back("|<SCNL>" + e.scnl + "    <AUTH> 2015/03/01 16:46:25.000");
  // Counted once the optional tag line is in: 1 without a tag, 2 with one.
  std::snprintf(buf, sizeof buf, "%4zu Comment line(s) follow, each starting with a |",
                comments.size());
  ls.push_back(buf);
  ls.insert(ls.end(), comments.begin(), comments.end());
  const std::size_t n = e.dataless ? 0 : e.samples.size();
  // At a count of up to eight digits this is 63 characters, which with the terminator fills buf
  // exactly; the format is therefore appended as a string.
  std::snprintf(buf, sizeof buf, "%8zu raw accel.   pts, approx    1 secs, units=counts (50),", n);
  ls.push_back(std::string(buf) + "Format=(10I8)");
  for (std::size_t i = 0; i < n; i += 10) {
    std::string l;
    // The last line may be short: 25 samples give lines of 10, 10 and 5.
    for (std::size_t k = i; k < std::min(n, i + 10); ++k) {
      std::snprintf(buf, sizeof buf, "%8lld", e.samples[k]);
      l += buf;
    }
    ls.push_back(l);
  }
  ls.push_back(e.end + " for test acceleration");
  std::string text;
  for (const std::string& l : ls) text += l + "\n";
  return text;
}

// Steps of 37 modulo 2001, which share no factor, so a value returns only after 2001 samples; they
// run from base - 1000 to base + 1000, starting base - 1000, base - 963.
std::vector<long long> walk(int n, long long base) {
  std::vector<long long> v;
  for (int k = 0; k < n; ++k) v.push_back(base + (k * 37) % 2001 - 1000);
  return v;
}

// Narrows without a range check, so values must already fit in 32 bits.
std::vector<int32_t> as_int32(const std::vector<long long>& v) {
  return std::vector<int32_t>(v.begin(), v.end());
}

std::string write_v0(const fs::path& dir, const std::string& name,
                     const std::vector<V0Entry>& entries) {
  std::string text;
  for (const V0Entry& e : entries) text += v0_text(e);
  write_file(dir / name, text);
  return (dir / name).string();
}

// A missing root gives an empty map, which lets a test take the state of an output folder before
// its first run.
std::map<std::string, std::string> files_under(const fs::path& root) {
  std::map<std::string, std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = read_file(e.path());
  }
  return files;
}

}  // namespace e2e
