// The generator of the recordings of real size and shape, and the facts of
// those and of the real recordings they stand for.
#include "recordings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "v0_test_entry.h"
#include "xorshift.h"

namespace v0seed_test {
namespace {

std::string format(const char* fmt, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}
std::string format(const char* fmt, int v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

// A strong-motion trace in counts: noise about an offset, then from the onset
// ground motion (white noise through a resonance) whose envelope rises over
// two seconds and decays with a time constant of twelve. Only single
// additions, multiplications and divisions of doubles, which IEEE 754
// rounds alike on every machine, and llround: the same samples everywhere.
struct TraceShape {
  int samples = 0;
  int rate = 200;
  int offset = 0;    // counts the trace stays about
  int noise = 0;     // largest count of the noise
  int peak = 0;      // largest distance of the motion from the offset
  int onset = 0;     // sample where the motion begins
  double a1 = 1.93;  // the resonance: y[n] = x[n] + a1 y[n-1] - a2 y[n-2]
  double a2 = 0.9409;
  std::uint64_t seed = 1;
};

std::vector<int> strong_motion(const TraceShape& t) {
  XorShift64Star random(t.seed);
  const int rise = 2 * t.rate;
  const double decay = 1.0 - 1.0 / (12.0 * t.rate);
  std::vector<double> motion(static_cast<std::size_t>(t.samples), 0.0);
  double y1 = 0, y2 = 0, envelope = 0, largest = 0;
  for (int i = 0; i < t.samples; ++i) {
    // Each product a statement of its own, so that no compiler fuses it
    // with the sum (a fused multiply-add rounds once, not twice).
    const double feedback = t.a1 * y1;
    const double damping = t.a2 * y2;
    const double y = random.symmetric(1000) + feedback - damping;
    y2 = y1;
    y1 = y;
    if (i >= t.onset) {
      envelope =
          i < t.onset + rise ? static_cast<double>(i - t.onset + 1) / rise : envelope * decay;
    }
    motion[static_cast<std::size_t>(i)] = y * envelope;
    largest = std::max(largest, std::fabs(y * envelope));
  }
  const double scale = largest > 0 ? t.peak / largest : 0.0;
  std::vector<int> samples(motion.size());
  for (std::size_t i = 0; i < motion.size(); ++i) {
    samples[i] =
        t.offset + random.symmetric(t.noise) + static_cast<int>(std::llround(motion[i] * scale));
  }
  return samples;
}

// One channel of a generated file.
struct ChannelSpec {
  std::string code;         // HNE
  int orientation;          // integer slot 53: degrees, 400 up, -999 none
  std::string line9;        // "Sta Chan   ?: 90 Deg (Rcrdr Chan  ?) Location:"
  std::map<int, int> ints;  // further integer slots of this channel
  TraceShape trace;
};

// A generated file: its facts, the text lines and header values all its
// entries share, and its channels.
struct FileSpec {
  Recording facts;
  std::string shows;
  std::string eol;
  int station_number = 0;
  std::string line2, line3, line4, line5, line6, line7, line11;
  std::string second;  // the start second as real slot 29 writes it: "21.187530"
  std::map<int, int> ints;
  std::map<int, double> reals;
  // The comment lines of a channel (the SCNL tag among them).
  std::vector<std::string> (*comments)(const FileSpec&, const ChannelSpec&);
  std::vector<ChannelSpec> channels;
};

std::string scnl(const FileSpec& f, const ChannelSpec& c) {
  return f.facts.station + "." + c.code + "." + f.facts.network + "." + f.facts.location;
}

// The entry of one channel, in the layout of recorded files with (5F15.6)
// real arrays.
EntryLayout entry_of(const FileSpec& f, const ChannelSpec& c) {
  const Recording& r = f.facts;
  EntryLayout s;
  s.eol = f.eol;
  s.line2 = f.line2;
  s.line3 = f.line3;
  s.line4 = f.line4;
  s.line5 = f.line5;
  s.line6 = f.line6;
  s.line7 = f.line7;
  char line[128];
  std::snprintf(line, sizeof line,
                "Rcrd start time: %04d/%02d/%02d %02d:%02d:%06.3f UTC (Q=5) RcrdId: (see comment)",
                r.year, r.month, r.mday, r.hour, r.minute, r.second + r.usec / 1e6);
  s.line8 = line;
  s.line9 = c.line9;
  s.samples = strong_motion(c.trace);

  // What the header says of the samples: the largest count and when.
  std::size_t at = 0;
  long long sum = 0;
  for (std::size_t i = 0; i < s.samples.size(); ++i) {
    if (std::llabs(s.samples[i]) > std::llabs(s.samples[at])) at = i;
    sum += s.samples[i];
  }
  const double seconds = static_cast<double>(s.samples.size()) / r.rate;
  const int largest = std::abs(s.samples[at]);
  const double when = static_cast<double>(at) / r.rate;
  std::snprintf(line, sizeof line,
                "Raw record length = %8.3f sec, Uncor max = %9d counts, at %7.3f sec.", seconds,
                largest, when);
  s.line10 = line;
  s.line11 = f.line11;

  s.ints = f.ints;
  s.ints[7] = f.station_number;
  s.ints[39] = r.year;
  s.ints[40] = r.doy;
  s.ints[41] = r.month;
  s.ints[42] = r.mday;
  s.ints[43] = r.hour;
  s.ints[44] = r.minute;
  s.ints[53] = c.orientation;
  for (const auto& v : c.ints) s.ints[v.first] = v.second;

  std::map<int, double> reals = f.reals;
  reals[33] = 1.0 / r.rate;
  reals[34] = seconds;
  reals[62] = seconds;
  reals[63] = largest;
  reals[64] = when;
  reals[65] = static_cast<double>(sum) / static_cast<double>(s.samples.size());
  s.reals.clear();
  for (const auto& v : reals) s.reals[v.first] = format("%.6f", v.second);
  s.reals[29] = f.second;
  s.real_count = " 100 Real-header values follow on  20 lines, Format =(5F15.6)";
  s.real_columns = 5;
  s.real_width = 15;
  s.real_unknown = "-999.000000";

  s.comments = f.comments(f, c);
  s.data_header =
      format("%8d raw accel.   pts, approx ", static_cast<int>(s.samples.size())) +
      format("%4d secs, units=counts (50),Format=(10I8)", static_cast<int>(std::lround(seconds)));
  s.end = "End-of-data for " + scnl(f, c) + " acceleration";
  return s;
}

std::string text_of(const FileSpec& f) {
  std::string text;
  for (const ChannelSpec& c : f.channels) text += join_lines(entry_lines(entry_of(f, c)), f.eol);
  return text;
}

// The three channels of a free-field station: east, north, up.
std::vector<ChannelSpec> three_channels(const char* location) {
  const std::string where = std::string(" (Rcrdr Chan  ?) Location:") + location;
  return {
      {"HNE", 90, "Sta Chan   ?: 90 Deg" + where, {}, {}},
      {"HNN", 360, "Sta Chan   ?:360 Deg" + where, {}, {}},
      {"HNZ", 400, "Sta Chan   ?:Up     " + where, {}, {}},
  };
}

// What the integer arrays of a digital accelerograph's records hold besides
// the times and codes: stage 0, acceleration in counts, format version 1.20,
// 24-bit samples, time quality 5.
std::map<int, int> recorder_ints(int network, int recorder_type, int sensor_type) {
  return {{0, 0},
          {1, 1},
          {2, 50},
          {3, 120},
          {4, 1},
          {10, network},
          {11, network},
          {13, 8},
          {15, 1},
          {18, 4},
          {29, recorder_type},
          {30, 3},
          {34, 24},
          {35, 24},
          {45, 5},
          {46, 5},
          {51, sensor_type},
          {64, 1},
          {65, 0}};
}

// Recorder GSR-18 (type 551) with a force-balance accelerometer AC-63 (type
// 400): 3.3333 V/g, natural frequency 100 Hz, damping 0.7, gain 1, 1.324547
// microvolts per count.
std::map<int, double> gsr18_ac63_reals() {
  return {{21, 1.324547}, {22, 11.1},     {23, 30.0}, {24, 151.0},  {25, 80.0},
          {31, 0.0},      {39, 100.0},    {40, 0.7},  {41, 3.3333}, {42, 9.9999},
          {43, 3.0},      {44, 1.136305}, {46, 1.0},  {61, 5.0}};
}

FileSpec several_entries_spec() {
  FileSpec f;
  Recording& r = f.facts;
  r.file = "three_entries_scnl_in_second_comment.v0";
  r.station = "SY31";
  r.network = "CE";
  r.location = "01";
  r.channels = {"HNE", "HNN", "HNZ"};
  r.samples = 36200;
  r.rate = 200;
  r.year = 2021;
  r.doy = 73;
  r.month = 3;
  r.mday = 14;
  r.hour = 7;
  r.minute = 42;
  r.second = 21;
  r.usec = 187530;
  r.sensor = "AC63, Geosig";
  r.datalogger = "GRS-18, Geosig";
  f.shows =
      "three entries of 36,200 samples at 200 samples/s, CRLF, 13 text lines, (10I8) and "
      "(5F15.6) arrays, the SCNL tag in the second comment line, start second 21.187530";
  f.eol = "\r\n";
  f.station_number = 31;
  f.line2 = "Record of Synthetic Valley Earthquake of Sun Mar 14, 2021 07:42 UTC";
  f.line3 = "Hypocenter: 38.20000 -122.30000 H= 10km Mw=5.8, Md=5.6(CE), Ml=5.4(CE)";
  f.line4 = "Origin: 2021/03/14 07:42:14 UTC (GEN)";
  f.line5 = "Statn No: 05-000031 Code:CE-SY31   GEN   Synthetic Valley Station 31";
  f.line6 = "Coords: 38.1235 -122.2346  Site Geology:";
  f.line7 = "Recorder: GSR-18    s/n ? ( ? Chns of   ? at Sta) Sensor: AC-63            ";
  f.line11 = "Processed: 2021/03/15 09:12:00 UTC (GEN)";
  f.second = "21.187530";
  f.ints = recorder_ints(5, 551, 400);
  f.reals = gsr18_ac63_reals();
  f.reals[0] = 38.123456;
  f.reals[1] = -122.234567;
  f.reals[2] = 31.0;
  f.reals[9] = 38.2;
  f.reals[10] = -122.3;
  f.reals[11] = 10.0;
  f.reals[12] = 5.8;
  f.reals[14] = 5.4;
  f.reals[16] = 12.3;
  f.reals[17] = 200.0;
  f.comments = [](const FileSpec& s, const ChannelSpec& c) {
    return std::vector<std::string>{"| RcrdId: CE.00000031.CE.SY31." + c.code + ".01",
                                    "|<SCNL>" + scnl(s, c) + "    <AUTH> 2021/03/15 09:12:00.000"};
  };
  f.channels = three_channels("");
  const int peaks[] = {65000, 51000, 30000};
  const int offsets[] = {2, -3, 1};
  const double resonances[] = {1.934, 1.92, 1.9};
  for (std::size_t i = 0; i < f.channels.size(); ++i) {
    TraceShape& t = f.channels[i].trace;
    t.samples = r.samples;
    t.rate = r.rate;
    t.offset = offsets[i];
    t.noise = 40;
    t.peak = peaks[i];
    t.onset = 4000;
    t.a1 = resonances[i];
    t.seed = 20210314 + i;
  }
  return f;
}

FileSpec full_width_negatives_spec() {
  FileSpec f;
  Recording& r = f.facts;
  r.file = "full_width_negative_samples.v0";
  r.station = "SY95";
  r.network = "CE";
  r.location = "--";
  r.channels = {"HNE", "HNN", "HNZ"};
  r.samples = 20000;
  r.rate = 200;
  r.year = 2022;
  r.doy = 306;
  r.month = 11;
  r.mday = 2;
  r.hour = 13;
  r.minute = 5;
  r.second = 39;
  r.usec = 932490;
  r.sensor = "131A-02/3INT, Reftek";
  r.datalogger = "130-01, Reftek";
  f.shows =
      "three entries of 20,000 samples at 200 samples/s, CRLF, four comment lines with the "
      "SCNL tag last, location --, samples that fill their (I8) fields with the minus sign "
      "first";
  f.eol = "\r\n";
  f.station_number = 95;
  f.line2 = "Record of  Synthetic Coast Earthquake of Wed Nov 02, 2022 13:05 UTC";
  f.line3 = "Hypocenter: 39.50000 -123.70000 H=  0km Ml=3.3, Md=3.6(CE)";
  f.line4 = "Origin: 2022/11/02 13:05:33 UTC (GEN)";
  f.line5 = "Statn No: 05-000095 Code:CE-SY95   GEN   Synthetic Harbour Station 95";
  f.line6 = "Coords: 37.6543 -122.4568  Site Geology:";
  f.line7 = "Recorder: (see cmnt)s/n ? ( ? Chns of   ? at Sta) Sensor: (see comment)    ";
  f.line11 = "Processed: 2022/11/03 08:00:00 UTC (GEN)";
  f.second = "39.932490";
  // Recorder 130-01 (type 701) with accelerometer 131A-02/3INT (type 255):
  // 1.2 V/g, natural frequency 900 Hz, damping 0.707107, 0.794729 microvolts
  // per count.
  f.ints = recorder_ints(5, 701, 255);
  f.reals = {{0, 37.654321},   {1, -122.456789}, {2, 1.0},    {9, 39.5},   {10, -123.7},
             {11, 0.45},       {14, 3.3},        {16, 234.1}, {17, 149.1}, {21, 0.794729},
             {22, 13.4},       {23, 30.0},       {24, 70.0},  {25, 80.0},  {31, 0.0},
             {39, 900.091237}, {40, 0.707107},   {41, 1.2},   {42, 4.116}, {43, 3.43},
             {44, 0.0},        {46, 1.0},        {61, 5.0}};
  f.comments = [](const FileSpec& s, const ChannelSpec& c) {
    return std::vector<std::string>{"| Recorder: Reftek-130-ANSS ",
                                    "| Sensor: RT-131A-02 (3.43 g max 1.20 v/g)",
                                    "| RcrdId: CE.00000095.CE.SY95." + c.code + ".--",
                                    "|<SCNL>" + scnl(s, c) + "    <AUTH> 2022/11/03 08:00:00.000"};
  };
  f.channels = three_channels("Ground");
  // HNE stays within seven characters; HNN and HNZ fill all eight columns.
  const int offsets[] = {-982416, -1341624, -2378640};
  const double resonances[] = {1.93, 1.91, 1.89};
  for (std::size_t i = 0; i < f.channels.size(); ++i) {
    TraceShape& t = f.channels[i].trace;
    t.samples = r.samples;
    t.rate = r.rate;
    t.offset = offsets[i];
    t.noise = 6;
    t.peak = 3500;
    t.onset = 3000;
    t.a1 = resonances[i];
    t.seed = 20221102 + i;
  }
  return f;
}

FileSpec structure_relative_spec() {
  FileSpec f;
  Recording& r = f.facts;
  r.file = "structure_relative_orientation.v0";
  r.station = "SY40";
  r.network = "CE";
  r.location = "01";
  r.channels = {"HNE", "HNN"};
  r.samples = 200;
  r.rate = 200;
  r.year = 2020;
  r.doy = 182;
  r.month = 6;
  r.mday = 30;
  r.hour = 18;
  r.minute = 30;
  r.second = 21;
  r.usec = 187530;
  r.sensor = "AC63, Geosig";
  r.datalogger = "GRS-18, Geosig";
  f.shows =
      "sensors in a structure: azimuths 90 and 210 from the angle to the structure's "
      "reference direction, coordinates from text line 6";
  f.eol = "\n";
  f.station_number = 40;
  f.line2 = "Record of Synthetic Tower Earthquake of Tue Jun 30, 2020 18:30 UTC";
  f.line3 = "Hypocenter: 37.90000 -122.10000 H=  9km Ml=4.1(CE)";
  f.line4 = "Origin: 2020/06/30 18:30:12 UTC (GEN)";
  f.line5 = "Statn No: 05-000040 Code:CE-SY40   GEN   Synthetic Tower, 5th floor";
  f.line6 = "Coords: 37.8765 -122.0123  Site Geology:";
  f.line7 = "Recorder: GSR-18    s/n ? ( ? Chns of   ? at Sta) Sensor: AC-63            ";
  f.line11 = "Processed: 2020/07/01 10:00:00 UTC (GEN)";
  f.second = "21.187530";
  f.ints = recorder_ints(5, 551, 400);
  f.ints[20] = 360;  // the structure's reference direction
  f.reals = gsr18_ac63_reals();
  f.reals[2] = 29.0;  // an elevation, but no latitude or longitude
  f.comments = [](const FileSpec& s, const ChannelSpec& c) {
    return std::vector<std::string>{"| a sensor in a structure, oriented to it",
                                    "|<SCNL>" + scnl(s, c) + "    <AUTH> 2020/07/01 10:00:00.000"};
  };
  f.channels = {
      {"HNE", -999, "Sta Chan   ?: 90 Deg (Rcrdr Chan  ?) Location:", {{54, 90}}, {}},
      // Its own reference direction, 30 degrees (slot 19), before slot 20's.
      {"HNN", -999, "Sta Chan   ?:180 Deg (Rcrdr Chan  ?) Location:", {{19, 30}, {54, 180}}, {}},
  };
  for (std::size_t i = 0; i < f.channels.size(); ++i) {
    TraceShape& t = f.channels[i].trace;
    t.samples = r.samples;
    t.rate = r.rate;
    t.noise = 40;
    t.peak = 0;
    t.seed = 20200630 + i;
  }
  return f;
}

// The facts of the real recordings, as their text gives them.
Recording ncc031() {
  Recording r;
  r.file = "NCC031-n.711.v0c";
  r.real = true;
  r.station = "C031";
  r.network = "NC";
  r.location = "01";
  r.channels = {"HNE", "HNN", "HNZ"};
  r.samples = 36200;
  r.rate = 200;
  r.year = 2014;
  r.doy = 236;
  r.month = 8;
  r.mday = 24;
  r.hour = 10;
  r.minute = 20;
  r.second = 21;
  r.usec = 187530;
  r.sensor = "AC63, Geosig";
  r.datalogger = "GRS-18, Geosig";
  return r;
}

Recording np1795() {
  Recording r;
  r.file = "NP1795-n.305.v0c";
  r.real = true;
  r.station = "1795";
  r.network = "NP";
  r.location = "--";
  r.channels = {"HNE", "HNN", "HNZ"};
  r.samples = 20000;
  r.rate = 200;
  r.year = 2019;
  r.doy = 125;
  r.month = 5;
  r.mday = 5;
  r.hour = 6;
  r.minute = 47;
  r.second = 39;
  r.usec = 932490;
  r.sensor = "131A-02/3INT, Reftek";
  r.datalogger = "130-01, Reftek";
  return r;
}

}  // namespace

std::vector<GeneratedFixture> generated_fixtures() {
  std::vector<GeneratedFixture> out;
  for (const FileSpec& f :
       {several_entries_spec(), full_width_negatives_spec(), structure_relative_spec()}) {
    out.push_back({f.facts.file, f.shows, text_of(f)});
  }
  return out;
}

std::string Recording::path() const {
  return real ? real_fixture(file) : generated_fixture(file);
}

std::string Recording::location_code() const {
  return location == "--" ? std::string() : location;
}

std::string Recording::flat_name(std::size_t entry) const {
  char when[32];
  std::snprintf(when, sizeof when, "%04d.%03d.%02d%02d", year, doy, hour, minute);
  return station + "." + network + "." + channels.at(entry) + "." + location_code() + ".D." + when +
         ".ms";
}

std::string Recording::sds_name(std::size_t entry) const {
  char y[8], d[8];
  std::snprintf(y, sizeof y, "%04d", year);
  std::snprintf(d, sizeof d, "%03d", doy);
  const std::string& cha = channels.at(entry);
  return std::string(y) + "/" + network + "/" + station + "/" + cha + ".D/" + network + "." +
         station + "." + location_code() + "." + cha + ".D." + y + "." + d;
}

std::string Recording::kind() const {
  return real ? "real" : "generated";
}

void PrintTo(const Recording& r, std::ostream* os) {
  *os << r.kind() << " " << r.file;
}

const Recording& several_entries(bool real) {
  static const Recording generated = several_entries_spec().facts;
  static const Recording recorded = ncc031();
  return real ? recorded : generated;
}

const Recording& full_width_negatives(bool real) {
  static const Recording generated = full_width_negatives_spec().facts;
  static const Recording recorded = np1795();
  return real ? recorded : generated;
}

std::vector<Recording> recordings(bool real) {
  return {several_entries(real), full_width_negatives(real)};
}

const Recording& structure_relative() {
  static const Recording generated = structure_relative_spec().facts;
  return generated;
}

}  // namespace v0seed_test
