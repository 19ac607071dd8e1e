// v0seed writing an archive: --output-dir, --layout sds (one file per channel
// and UTC day in YEAR/NET/STA/CHA.D/NET.STA.LOC.CHA.D.YEAR.DDD), merging
// into files that hold records, files left untouched when their bytes would
// not change, and the --summary JSON lines. Records are read back with
// libmseed and by their raw fixed headers; the V0 inputs are the generated
// recordings of real size and shape (and the real ones when at hand), the
// small fixtures, and entries written by the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mseed_file.h"
#include "recordings.h"
#include "run_v0seed.h"
#include "third_party_skip.h"
#include "v0_entries.h"
#include "v0_text.h"

namespace e2e {
namespace {

// The tests step through files in units of this size and index the raw headers by it, so it must
// equal the record length that v0seed writes.
constexpr std::size_t kRecordLength = 512;

// ---------------------------------------------------------------------------
// Reading back what a run left.

// The fixed header of one 512-byte record, as its bytes say (big-endian).
struct RawHeader {
  std::string seq;
  std::string station, location, channel, network;  // blanks at the end removed
  // The fraction counts ten-thousandths of a second, so a start at 59.997 s is second 59 with
  // fraction 9970.
  int year = 0, doy = 0, hour = 0, minute = 0, second = 0, fraction = 0;
  int samples = 0;
};

std::string trimmed(const std::string& s) {
  // For a field of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
  // the empty string. This is how a blank location becomes "".
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

std::vector<RawHeader> raw_headers(const std::string& bytes) {
  std::vector<RawHeader> hs;
  // The cast matters for bytes of 0x80 and above, which would turn negative where char is signed
  // and spoil the sum in u16. The year bytes 0x07 and 0xDE, for example, give 7 * 256 + 222 =
  // 2014.
  const auto u8 = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]); };
  const auto u16 = [&](std::size_t at) { return u8(at) << 8 | u8(at + 1); };
  // Whole records are read and a shorter tail is passed over, so a caller that cares about a tail
  // has to check the file size itself.
  for (std::size_t off = 0; off + kRecordLength <= bytes.size(); off += kRecordLength) {
    RawHeader h;
    h.seq = bytes.substr(off, 6);
    h.station = trimmed(bytes.substr(off + 8, 5));
    h.location = trimmed(bytes.substr(off + 13, 2));
    h.channel = trimmed(bytes.substr(off + 15, 3));
    h.network = trimmed(bytes.substr(off + 18, 2));
    h.year = u16(off + 20);
    h.doy = u16(off + 22);
    h.hour = u8(off + 24);
    h.minute = u8(off + 25);
    h.second = u8(off + 26);
    h.fraction = u16(off + 28);
    h.samples = u16(off + 30);
    hs.push_back(h);
  }
  return hs;
}

std::string seq_text(int n) {
  char s[16];
  // Sequence numbers are six digits with leading zeros, so 1 is "000001".
  std::snprintf(s, sizeof s, "%06d", n);
  return s;
}

// Every entry under root (folders end with '/'), whatever its kind.
std::set<std::string> entries_under(const fs::path& root) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    // is_directory follows symbolic links, so the second test is needed to list a link to a folder
    // as a link, without the slash.
    names.insert(e.is_directory() && !e.is_symlink() ? rel + "/" : rel);
  }
  return names;
}

std::set<std::string> keys(const std::map<std::string, std::string>& m) {
  std::set<std::string> k;
  for (const auto& kv : m) k.insert(kv.first);
  return k;
}

std::vector<int32_t> all_samples(const DecodedFile& f) {
  std::vector<int32_t> s;
  // Samples are joined in file order, so comparing the result with the input also checks the order
  // of the records.
  for (const DecodedRecord& r : f.records) s.insert(s.end(), r.samples.begin(), r.samples.end());
  return s;
}

// Both operands are standard vectors, so this operator is found because it stands in the same
// namespace as the tests that use it, not by argument lookup. The left operand is taken by value
// and extended.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The default table is empty, so a day has 86400 seconds unless a test passes a table of its own.
// That keeps the expected midnights the same on different machines.
RunOptions in_dir(const fs::path& cwd, const std::string& leapseconds = "/dev/null") {
  RunOptions o;
  o.cwd = cwd;
  o.leapseconds = leapseconds;
  return o;
}

std::vector<std::string> args(std::vector<std::string> options,
                              const std::vector<std::string>& inputs) {
  // The inputs go after the options. When the options end with one that takes a value, such as
  // "--summary", the first string added becomes that value.
  options.insert(options.end(), inputs.begin(), inputs.end());
  return options;
}

// Writes a table with leap seconds at the ends of 2015-06-30 and 2016-12-31, the two nights used
// by the midnight cases, and returns its path for in_dir.
std::string leap_table(const fs::path& dir) {
  const fs::path table = dir / "leapseconds";
  write_file(table,
             "# VALID TO 2099-12-31\n"
             "Leap\t2015\tJun\t30\t23:59:60\t+\tS\n"
             "Leap\t2016\tDec\t31\t23:59:60\t+\tS\n");
  return table.string();
}

// The SDS path of a channel's day: YEAR/NET/STA/CHA.D/NET.STA.LOC.CHA.D.YEAR.DDD.
std::string sds_path(const std::string& net, const std::string& sta, const std::string& loc,
                     const std::string& cha, int year, int doy) {
  char d[8];
  // The day has three digits, so day 7 of 2014 for XX, DUP, 00 and HNZ gives
  // 2014/XX/DUP/HNZ.D/XX.DUP.00.HNZ.D.2014.007. An empty location leaves two dots side by side.
  std::snprintf(d, sizeof d, "%03d", doy);
  const std::string y = std::to_string(year);
  return y + "/" + net + "/" + sta + "/" + cha + ".D/" + net + "." + sta + "." + loc + "." + cha +
         ".D." + y + "." + d;
}

// ---------------------------------------------------------------------------
// Recordings of real size and shape into an SDS tree.

std::vector<std::string> split(const std::string& s, char c) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, c)) parts.push_back(part);
  // getline drops an empty last piece, so it is put back when the text ends with the separator:
  // "a/" gives "a" and "". Empty pieces in the middle are kept, which the names with a blank
  // location depend on.
  if (!s.empty() && s.back() == c) parts.push_back("");
  return parts;
}

// The recordings of real size and shape (generated, and the real ones when
// at hand).
class ArchiveSdsRecordings : public ::testing::TestWithParam<bool> {};

TEST_P(ArchiveSdsRecordings, GoToDayFilesNamedByTheirRecordCodes) {
  const std::vector<v0seed_test::Recording> both = v0seed_test::recordings(GetParam());
  for (const v0seed_test::Recording& r : both) V0SEED_NEED_RECORDING(r);
  const std::string ncc = require_fixture(both[0].path());
  const std::string np = require_fixture(both[1].path());
  TempDir cwd;
  const RunResult r =
      run_v0seed({"--layout", "sds", "--output-dir", "archive", ncc, np}, in_dir(cwd.path()));
  ASSERT_EQ(r.status, 0) << r.err;
  TempDir flat_dir;
  const RunResult flat = run_v0seed({ncc, np}, in_dir(flat_dir.path()));
  ASSERT_EQ(flat.status, 0) << flat.err;

  // Channel file of the SDS tree -> the flat file and the entry of the same channel.
  struct Channel {
    std::string sds, flat, input;
    std::size_t entry;
  };
  std::vector<Channel> channels;
  for (const v0seed_test::Recording& rec : both) {
    for (std::size_t i = 0; i < rec.channels.size(); ++i) {
      channels.push_back({rec.sds_name(i), rec.flat_name(i), rec.path(), i});
    }
  }
  const std::map<std::string, std::string> tree = files_under(cwd.path() / "archive");
  std::set<std::string> expected_paths;
  for (const auto& c : channels) expected_paths.insert(c.sds);
  EXPECT_EQ(keys(tree), expected_paths);

  std::map<std::string, std::vector<v0seed_test::V0TextEntry>> v0;
  v0[ncc] = v0seed_test::slice_v0_text(ncc);
  v0[np] = v0seed_test::slice_v0_text(np);
  for (const auto& c : channels) {
    SCOPED_TRACE(c.sds);
    auto found = tree.find(c.sds);
    ASSERT_NE(found, tree.end());
    const std::string& bytes = found->second;
    ASSERT_EQ(bytes.size() % kRecordLength, 0u);

    // The path names what the records carry.
    const std::vector<std::string> parts = split(c.sds, '/');
    ASSERT_EQ(parts.size(), 5u);
    const std::vector<std::string> name = split(parts[4], '.');
    ASSERT_EQ(name.size(), 7u);
    const int year = std::stoi(parts[0]), doy = std::stoi(name[6]);
    EXPECT_EQ(name[0], parts[1]);
    EXPECT_EQ(name[1], parts[2]);
    EXPECT_EQ(name[3] + ".D", parts[3]);
    EXPECT_EQ(name[4], "D");
    EXPECT_EQ(name[5], parts[0]);
    const std::vector<RawHeader> hs = raw_headers(bytes);
    ASSERT_FALSE(hs.empty());
    for (std::size_t i = 0; i < hs.size(); ++i) {
      SCOPED_TRACE("record " + std::to_string(i));
      EXPECT_EQ(hs[i].network, name[0]);
      EXPECT_EQ(hs[i].station, name[1]);
      EXPECT_EQ(hs[i].location, name[2]);
      EXPECT_EQ(hs[i].channel, name[3]);
      EXPECT_EQ(hs[i].year, year);
      EXPECT_EQ(hs[i].doy, doy);
      EXPECT_EQ(hs[i].seq, seq_text(static_cast<int>(i) + 1));
    }

    const DecodedFile f = decode_mseed_file((cwd.path() / "archive" / c.sds).string());
    EXPECT_EQ(f.problems, "");
    const int64_t next_midnight = epoch_us(year, doy + 1, 0, 0, 0, 0);
    for (std::size_t i = 0; i < f.records.size(); ++i) {
      const DecodedRecord& rec = f.records[i];
      ASSERT_GT(rec.samprate, 0);
      const int64_t last_sample =
          rec.start_us + static_cast<int64_t>((rec.samples.size() - 1) * 1e6 / rec.samprate);
      EXPECT_GE(rec.start_us, epoch_us(year, doy, 0, 0, 0, 0));
      EXPECT_LT(last_sample, next_midnight) << "record " << i << " crosses midnight";
      if (i > 0) {
        EXPECT_GT(rec.start_us, f.records[i - 1].start_us) << "record " << i;
      }
    }
    const std::vector<int32_t> expected = v0.at(c.input).at(c.entry).samples;
    EXPECT_TRUE(all_samples(f) == expected);

    // A channel inside one day is packed as the flat layout packs it; only
    // the sequence numbers differ (from 1 here, from 0 there).
    const std::string flat_bytes = read_file(flat_dir.path() / c.flat);
    ASSERT_EQ(flat_bytes.size(), bytes.size());
    for (std::size_t off = 0; off < bytes.size(); off += kRecordLength) {
      EXPECT_EQ(bytes.compare(off + 6, kRecordLength - 6, flat_bytes, off + 6, kRecordLength - 6),
                0)
          << "record at " << off;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(OfRealSizeAndShape, ArchiveSdsRecordings, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "real" : "generated");
                         });

// ---------------------------------------------------------------------------
// Channels across midnight, with and without an inserted leap second.

struct DayPart {
  std::string path;  // in the SDS tree
  int count;         // samples
  // The first record's start as its header carries it.
  int year, doy, hour, minute, second, fraction;
};

// One recording and the day files it must fall into. The parts have to be in time order and their
// counts have to add up to n, because the test cuts the input samples into consecutive pieces by
// these counts.
struct MidnightCase {
  const char* name;
  bool leap_table;
  int year, doy, hour, minute;
  double second;
  double interval;
  int n;
  std::vector<DayPart> parts;
};

std::ostream& operator<<(std::ostream& os, const MidnightCase& c) {
  return os << c.name;
}

class ArchiveMidnight : public ::testing::TestWithParam<MidnightCase> {};

TEST_P(ArchiveMidnight, SamplesSplitAtTheFirstSampleAtOrAfterMidnight) {
  const MidnightCase& c = GetParam();
  TempDir cwd;
  V0Entry e;
  e.scnl = "MID.HNZ.XX.00";
  e.samples = walk(c.n, 0);
  e.year = c.year;
  e.doy = c.doy;
  e.hour = c.hour;
  e.minute = c.minute;
  e.second = c.second;
  e.interval = c.interval;
  const std::string input = write_v0(cwd.path(), "midnight.v0", {e});
  const std::string leap = c.leap_table ? leap_table(cwd.path()) : "/dev/null";

  const RunResult r =
      run_v0seed({"--layout", "sds", "--output-dir", "archive", input}, in_dir(cwd.path(), leap));
  ASSERT_EQ(r.status, 0) << r.err;
  // Each day file is new here, so there is nothing to merge and no message is expected.
  EXPECT_EQ(r.err, "");
  const std::map<std::string, std::string> tree = files_under(cwd.path() / "archive");
  std::set<std::string> paths;
  for (const DayPart& p : c.parts) paths.insert(p.path);
  EXPECT_EQ(keys(tree), paths);

  const std::vector<int32_t> samples = as_int32(e.samples);
  // Marks where the current day's samples begin in the input. It moves on by each part's count.
  std::size_t first = 0;
  for (const DayPart& p : c.parts) {
    SCOPED_TRACE(p.path);
    const auto found = tree.find(p.path);
    ASSERT_NE(found, tree.end());
    const std::vector<RawHeader> hs = raw_headers(found->second);
    ASSERT_FALSE(hs.empty());
    EXPECT_EQ(hs[0].year, p.year);
    // The first header is compared field by field, because a time inside a leap second shows as
    // second 60 there and would be lost in a count of seconds since 1970.
    EXPECT_EQ(hs[0].doy, p.doy);
    EXPECT_EQ(hs[0].hour, p.hour);
    EXPECT_EQ(hs[0].minute, p.minute);
    EXPECT_EQ(hs[0].second, p.second);
    EXPECT_EQ(hs[0].fraction, p.fraction);
    int count = 0;
    for (std::size_t i = 0; i < hs.size(); ++i) {
      EXPECT_EQ(hs[i].year, p.year) << "record " << i;
      EXPECT_EQ(hs[i].doy, p.doy) << "record " << i;
      EXPECT_EQ(hs[i].seq, seq_text(static_cast<int>(i) + 1));
      // The counts in the raw headers are summed separately from the decoded samples, so a header
      // that disagrees with its data is noticed.
      count += hs[i].samples;
    }
    EXPECT_EQ(count, p.count);
    const DecodedFile f = decode_mseed_file((cwd.path() / "archive" / p.path).string());
    EXPECT_EQ(f.problems, "");
    // Checked before the iterators below are formed, since stepping beyond the end of samples
    // would be undefined.
    ASSERT_LE(first + static_cast<std::size_t>(p.count), samples.size());
    const std::vector<int32_t> part(samples.begin() + static_cast<std::ptrdiff_t>(first),
                                    samples.begin() + static_cast<std::ptrdiff_t>(first + p.count));
    EXPECT_TRUE(all_samples(f) == part);
    first += static_cast<std::size_t>(p.count);
  }
  // No sample at the end of the recording may be left without a day file.
  EXPECT_EQ(first, samples.size());

  // The flat layout keeps the channel in one file, numbered from 0.
  TempDir flat;
  const RunResult rf = run_v0seed({input}, in_dir(flat.path(), leap));
  ASSERT_EQ(rf.status, 0) << rf.err;
  const std::set<std::string> names = files_in(flat.path());
  // Midnight splits the SDS tree but not the flat layout, whose single file must hold the samples
  // of both days.
  ASSERT_EQ(names.size(), 1u);
  const std::string flat_bytes = read_file(flat.path() / *names.begin());
  const std::vector<RawHeader> hs = raw_headers(flat_bytes);
  for (std::size_t i = 0; i < hs.size(); ++i) EXPECT_EQ(hs[i].seq, seq_text(static_cast<int>(i)));
  EXPECT_TRUE(all_samples(decode_mseed_file((flat.path() / *names.begin()).string())) == samples);
}

// The part of the path that the cases share. The year folder goes before it, and the year and day
// of the file name after it.
const std::string kMid = "XX/MID/HNZ.D/XX.MID.00.HNZ.D.";

// A start at 59.0 s with 0.01 s steps puts sample 100 at 60.0 s, which is midnight, so 100 samples
// stay and 200 move on. With a leap second the day ends at 61.0 s and 200 stay. From 59.997 s in
// steps of 0.005 s the second sample falls 0.002 s past midnight, fraction 20. With the leap
// second, sample 200 is at 60.997 s and sample 201 at 61.002 s, so 201 stay. From 60.5 s in
// half-second steps just one sample stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveMidnight,
    ::testing::Values(MidnightCase{"a_sample_on_midnight_opens_the_new_day",
                                   false,
                                   2014,
                                   190,
                                   23,
                                   59,
                                   59.0,
                                   0.01,
                                   300,
                                   {{"2014/" + kMid + "2014.190", 100, 2014, 190, 23, 59, 59, 0},
                                    {"2014/" + kMid + "2014.191", 200, 2014, 191, 0, 0, 0, 0}}},
                      MidnightCase{"samples_off_the_second_grid",
                                   false,
                                   2014,
                                   190,
                                   23,
                                   59,
                                   59.997,
                                   0.005,
                                   400,
                                   {{"2014/" + kMid + "2014.190", 1, 2014, 190, 23, 59, 59, 9970},
                                    {"2014/" + kMid + "2014.191", 399, 2014, 191, 0, 0, 0, 20}}},
                      MidnightCase{"end_of_a_year",
                                   false,
                                   2014,
                                   365,
                                   23,
                                   59,
                                   59.0,
                                   0.01,
                                   300,
                                   {{"2014/" + kMid + "2014.365", 100, 2014, 365, 23, 59, 59, 0},
                                    {"2015/" + kMid + "2015.001", 200, 2015, 1, 0, 0, 0, 0}}},
                      MidnightCase{"leap_second_ending_2016_stays_in_its_day",
                                   true,
                                   2016,
                                   366,
                                   23,
                                   59,
                                   59.0,
                                   0.01,
                                   300,
                                   {{"2016/" + kMid + "2016.366", 200, 2016, 366, 23, 59, 59, 0},
                                    {"2017/" + kMid + "2017.001", 100, 2017, 1, 0, 0, 0, 0}}},
                      MidnightCase{"leap_second_with_samples_off_the_second_grid",
                                   true,
                                   2016,
                                   366,
                                   23,
                                   59,
                                   59.997,
                                   0.005,
                                   400,
                                   {{"2016/" + kMid + "2016.366", 201, 2016, 366, 23, 59, 59, 9970},
                                    {"2017/" + kMid + "2017.001", 199, 2017, 1, 0, 0, 0, 20}}},
                      MidnightCase{"starting_inside_the_leap_second",
                                   true,
                                   2016,
                                   366,
                                   23,
                                   59,
                                   60.5,
                                   0.5,
                                   3,
                                   {{"2016/" + kMid + "2016.366", 1, 2016, 366, 23, 59, 60, 5000},
                                    {"2017/" + kMid + "2017.001", 2, 2017, 1, 0, 0, 0, 0}}},
                      MidnightCase{"the_same_night_without_the_table_has_no_second_60",
                                   false,
                                   2016,
                                   366,
                                   23,
                                   59,
                                   59.0,
                                   0.01,
                                   300,
                                   {{"2016/" + kMid + "2016.366", 100, 2016, 366, 23, 59, 59, 0},
                                    {"2017/" + kMid + "2017.001", 200, 2017, 1, 0, 0, 0, 0}}},
                      MidnightCase{"leap_second_in_the_middle_of_2015",
                                   true,
                                   2015,
                                   181,
                                   23,
                                   59,
                                   59.5,
                                   0.1,
                                   30,
                                   {{"2015/" + kMid + "2015.181", 15, 2015, 181, 23, 59, 59, 5000},
                                    {"2015/" + kMid + "2015.182", 15, 2015, 182, 0, 0, 0, 0}}}),
    [](const ::testing::TestParamInfo<MidnightCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// A second run of the same inputs changes nothing: same bytes, same inode,
// same modification time, and the summary says unchanged for every channel.
// (Overlapping recordings are the exception: a re-run rewrites their file on
// its way to the same bytes; versions_test.cpp holds that.)

struct RerunCase {
  const char* name;
  std::string layout;
  // A function and not a list, because some cases must write their inputs into the test's own
  // folder. It also delays the fixture lookup until the case runs.
  std::function<std::vector<std::string>(const fs::path&)> inputs;
};

std::ostream& operator<<(std::ostream& os, const RerunCase& c) {
  return os << c.name;
}

// One channel over two days: a merge into nothing on each side of midnight.
std::string midnight_input(const fs::path& dir) {
  // At 100 samples per second 3000 samples last 30 s. From 23:59:50 that puts 1000 samples in day
  // 190 and 2000 in day 191.
  V0Entry e;
  e.scnl = "MID.HNZ.XX.00";
  e.samples = walk(3000, 0);
  e.year = 2014;
  e.doy = 190;
  e.hour = 23;
  e.minute = 59;
  e.second = 50.0;
  return write_v0(dir, "midnight.v0", {e});
}

// Two recordings of one channel: B starts at 04:06:00, in the middle of A
// (04:05:00 to 04:07:00), and ends at 04:08:00.
V0Entry overlap_a() {
  // At 100 samples per second 12000 samples last 120 s. The values lie around 1000000, while those
  // of the other recording lie around 5000000, so a sample's value tells which of the two it came
  // from.
  V0Entry e;
  e.scnl = "OVL.HNZ.XX.00";
  e.samples = walk(12000, 1000000);
  e.minute = 5;
  e.second = 0.0;
  return e;
}
V0Entry overlap_b() {
  V0Entry e;
  e.scnl = "OVL.HNZ.XX.00";
  e.samples = walk(12000, 5000000);
  e.minute = 6;
  e.second = 0.0;
  return e;
}

class ArchiveRerun : public ::testing::TestWithParam<RerunCase> {};

TEST_P(ArchiveRerun, LeavesEveryFileAndItsTimeAsTheyWere) {
  const RerunCase& c = GetParam();
  TempDir cwd;
  const std::vector<std::string> inputs = c.inputs(cwd.path());
  const std::vector<std::string> options = {"--layout", c.layout, "--output-dir", "out",
                                            "--summary"};
  // The options end with "--summary", so "first.jsonl" is its value and the inputs come after it.
  // The summary goes to the working directory, outside "out", and so does not appear among the
  // files compared.
  const RunResult first = run_v0seed(args(options, {"first.jsonl"}) + inputs, in_dir(cwd.path()));
  ASSERT_EQ(first.status, 0) << first.err;

  // Every file made old, so that a rewrite shows in its time.
  const fs::path out = cwd.path() / "out";
  const std::map<std::string, std::string> before = files_under(out);
  // With an empty tree the loops below would check nothing and the test would pass.
  ASSERT_FALSE(before.empty());
  // The first element sets the access time and the second the modification time.
  const struct timespec old[2] = {{946684800, 0}, {946684800, 0}};  // 2000-01-01
  std::map<std::string, ino_t> inodes;
  for (const auto& kv : before) {
    const std::string p = (out / kv.first).string();
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), old, 0), 0) << p;
    struct stat st;
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    // The inode shows a file replaced by a new one of the same bytes, and the modification time
    // shows one written again in place. The content comparison alone would notice neither.
    inodes[kv.first] = st.st_ino;
  }

  const RunResult second = run_v0seed(args(options, {"second.jsonl"}) + inputs, in_dir(cwd.path()));
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_TRUE(files_under(out) == before);
  for (const auto& kv : before) {
    SCOPED_TRACE(kv.first);
    struct stat st;
    ASSERT_EQ(::stat((out / kv.first).string().c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, old[1].tv_sec) << "rewritten";
    EXPECT_EQ(st.st_ino, inodes[kv.first]) << "replaced";
  }
  // The first run's lines again, with no merge messages, and every channel
  // unchanged.
  std::string expected_err;
  std::istringstream lines_of_first(first.err);
  for (std::string l; std::getline(lines_of_first, l);) {
    // Merge lines are dropped because the first run may merge two recordings of one file, while
    // the second finds its records already there and reports no merge. Other messages, such as
    // header warnings, depend on the input and must appear again.
    if (l.find(": merged ") == std::string::npos) expected_err += l + "\n";
  }
  EXPECT_EQ(second.err, expected_err);
  const std::string summary = read_file(cwd.path() / "second.jsonl");
  std::istringstream in(summary);
  int channels = 0;
  for (std::string line; std::getline(in, line);) {
    SCOPED_TRACE(line);
    ++channels;
    EXPECT_NE(line.find("\"outcome\":\"unchanged\""), std::string::npos);
  }
  // An empty summary would pass the loop above without a single check.
  EXPECT_GT(channels, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveRerun,
    ::testing::Values(
        RerunCase{"flat_recordings_and_small_channels", "flat",
                  [](const fs::path&) {
                    return std::vector<std::string>{
                        require_fixture(v0seed_test::several_entries(false).path()),
                        require_fixture(v0seed_test::full_width_negatives(false).path()),
                        require_fixture(fixture("small_two_channels.v0"))};
                  }},
        RerunCase{"sds_recordings_small_channels_and_midnight", "sds",
                  [](const fs::path& dir) {
                    return std::vector<std::string>{
                        require_fixture(v0seed_test::several_entries(false).path()),
                        require_fixture(v0seed_test::full_width_negatives(false).path()),
                        require_fixture(fixture("small_two_channels.v0")), midnight_input(dir)};
                  }},
        RerunCase{"sds_two_recordings_of_one_channel_day", "sds",
                  [](const fs::path&) {
                    return std::vector<std::string>{
                        require_fixture(fixture("duplicate_channel.v0"))};
                  }},
        // Two recordings of one minute share a flat file; the second run
        // must not rewrite it on its way back to the same bytes.
        RerunCase{"flat_two_recordings_of_one_minute", "flat",
                  [](const fs::path&) {
                    return std::vector<std::string>{
                        require_fixture(fixture("duplicate_channel.v0"))};
                  }}),
    [](const ::testing::TestParamInfo<RerunCase>& info) { return info.param.name; });

// ---------------------------------------------------------------------------
// Inputs over several runs give the tree of one run, byte for byte, in any
// order of the runs.

TEST(ArchiveSds, InputsSplitOverRunsEqualOneRun) {
  TempDir inputs_dir;
  std::vector<std::string> inputs = {
      require_fixture(v0seed_test::several_entries(false).path()),
      require_fixture(v0seed_test::full_width_negatives(false).path()),
      require_fixture(fixture("small_two_channels.v0")),
      require_fixture(fixture("duplicate_channel.v0")), midnight_input(inputs_dir.path())};
  // Three recordings of one channel day and one on the next, each its own file.
  for (int i = 0; i < 4; ++i) {
    V0Entry e;
    e.scnl = "DAY.HNZ.XX.00";
    e.samples = walk(1500 + 100 * i, 100000 * i);
    e.doy = i < 3 ? 100 : 101;
    e.hour = 3 * i;
    e.minute = 7 * i;
    e.second = 1.25 * i;
    inputs.push_back(write_v0(inputs_dir.path(), "day" + std::to_string(i) + ".v0", {e}));
  }
  const std::vector<std::string> sds = {"--layout", "sds", "--output-dir", "archive"};

  TempDir one;
  const RunResult r = run_v0seed(args(sds, inputs), in_dir(one.path()));
  ASSERT_EQ(r.status, 0) << r.err;
  const std::map<std::string, std::string> expected = files_under(one.path() / "archive");
  ASSERT_GE(expected.size(), 12u);

  const std::size_t half = inputs.size() / 2;
  const std::vector<std::string> front(inputs.begin(), inputs.begin() + half);
  const std::vector<std::string> back(inputs.begin() + half, inputs.end());
  std::vector<std::string> reversed(inputs.rbegin(), inputs.rend());
  const struct {
    const char* name;
    std::vector<std::vector<std::string>> runs;
  } splits[] = {
      {"halves", {front, back}},
      {"halves_the_other_way", {back, front}},
      {"one_run_per_input_backwards",
       [&] {
         std::vector<std::vector<std::string>> runs;
         for (const std::string& in : reversed) runs.push_back({in});
         return runs;
       }()},
  };
  for (const auto& s : splits) {
    SCOPED_TRACE(s.name);
    TempDir cwd;
    for (const auto& run : s.runs) {
      const RunResult rr = run_v0seed(args(sds, run), in_dir(cwd.path()));
      ASSERT_EQ(rr.status, 0) << rr.err;
    }
    const std::map<std::string, std::string> got = files_under(cwd.path() / "archive");
    EXPECT_EQ(keys(got), keys(expected));
    for (const auto& kv : expected) {
      const auto found = got.find(kv.first);
      if (found != got.end()) {
        EXPECT_TRUE(found->second == kv.second) << kv.first;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// Processes writing one channel day at once: nothing is lost.

TEST(ArchiveSds, ConcurrentRunsIntoOneChannelDayLoseNothing) {
  constexpr int kProcesses = 8;
  constexpr int kPerProcess = 6;
  TempDir inputs_dir;
  // Recording (p, i) of XX.CON.00.HNZ on 2014-007 starts at hour p, minute
  // 5 i: none overlaps another, so the day file must hold every one of them.
  std::vector<std::vector<std::string>> per_process(kProcesses);
  std::vector<int32_t> expected;  // every sample of the day, in time order
  for (int p = 0; p < kProcesses; ++p) {
    for (int i = 0; i < kPerProcess; ++i) {
      V0Entry e;
      e.scnl = "CON.HNZ.XX.00";
      // 2000 samples last 20 s and starts are at least five minutes apart. The bases differ by
      // 100000 or more while the values stay within 1000 of them, so a sample out of place shows
      // which recording it belongs to.
      e.samples = walk(2000, 1000000 * p + 100000 * i);
      e.hour = p;
      e.minute = 5 * i;
      e.second = 0.0;
      per_process[p].push_back(write_v0(
          inputs_dir.path(), "p" + std::to_string(p) + "_" + std::to_string(i) + ".v0", {e}));
      const std::vector<int32_t> s = as_int32(e.samples);
      // Hours grow with p and minutes with i, so appending in loop order already gives time order.
      // The total is 48 recordings and 96000 samples.
      expected.insert(expected.end(), s.begin(), s.end());
    }
  }
  const std::string day = "archive/2014/XX/CON/HNZ.D/XX.CON.00.HNZ.D.2014.007";
  // How the processes interleave differs from run to run. Three rounds, each in an empty folder,
  // give a lost update more chances to show.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    TempDir cwd;
    std::vector<RunResult> results(kProcesses);
    std::vector<std::thread> threads;
    for (int p = 0; p < kProcesses; ++p) {
      // p is captured by value because the loop changes it while threads are running. The results
      // vector has its final size beforehand, so each thread writes to its own element and nothing
      // moves in memory.
      threads.emplace_back([&, p] {
        // Each process takes its recordings in its own order.
        std::vector<std::string> mine = per_process[p];
        // The shift is p modulo 6, so process 2 begins with its third recording. Processes 6 and 7
        // use the same orders as 0 and 1.
        std::rotate(mine.begin(), mine.begin() + p % kPerProcess, mine.end());
        results[p] = run_v0seed(args({"--layout", "sds", "--output-dir", "archive"}, mine),
                                in_dir(cwd.path()));
      });
    }
    // The results and the day file may be read only after the threads have finished.
    for (std::thread& t : threads) t.join();
    for (int p = 0; p < kProcesses; ++p) EXPECT_EQ(results[p].status, 0) << results[p].err;
    const DecodedFile f = decode_mseed_file((cwd.path() / day).string());
    EXPECT_EQ(f.problems, "");
    for (std::size_t i = 1; i < f.records.size(); ++i)
      EXPECT_GT(f.records[i].start_us, f.records[i - 1].start_us) << "record " << i;
    const std::vector<int32_t> got = all_samples(f);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
    // The day file must be the only one left, so a lock or temporary file remaining in the tree
    // would fail here.
    EXPECT_EQ(files_under(cwd.path() / "archive").size(), 1u);
  }
}

// ---------------------------------------------------------------------------
// Flat layout: two recordings whose names fall in one minute share the file.

TEST(ArchiveFlat, RecordingsOfOneMinuteAreBothKeptInTheirFile) {
  const std::string dup = require_fixture(fixture("duplicate_channel.v0"));
  // The name carries hour and minute but no seconds. The recordings starting at 04:05:01 and
  // 04:05:30 therefore both get 0405 and meet in one file.
  const std::string name = "DUP.XX.HNZ.00.D.2014.007.0405.ms";
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string folder;   // where the file is, relative to the working directory
    std::string message;  // the merge line(s)
  } cases[] = {
      {"working_directory",
       {dup},
       "",
       name + ": merged 1 new records; 1 earlier records kept, 0 replaced\n"},
      {"output_folder",
       {"--output-dir", "out/flat", dup},
       "out/flat",
       "out/flat/" + name + ": merged 1 new records; 1 earlier records kept, 0 replaced\n"},
      // The same file twice in one run: the second pass brings records the
      // file holds already, which replace themselves; nothing doubles.
      {"same_input_twice",
       {dup, dup},
       "",
       name + ": merged 1 new records; 1 earlier records kept, 0 replaced\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir cwd;
    const RunResult r = run_v0seed(c.args, in_dir(cwd.path()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.message);
    // Joining an empty folder name still refers to the working directory itself.
    const fs::path folder = cwd.path() / c.folder;
    // The input lies outside the working directory, so the output must be the only file found.
    ASSERT_EQ(files_in(folder), std::set<std::string>{name});
    const DecodedFile f = decode_mseed_file((folder / name).string());
    EXPECT_EQ(f.problems, "");
    ASSERT_EQ(f.records.size(), 2u);
    EXPECT_EQ(f.records[0].start_us, epoch_us(2014, 7, 4, 5, 1, 0));
    EXPECT_EQ(f.records[0].samples, (std::vector<int32_t>{21, 22, 23}));
    EXPECT_EQ(f.records[1].start_us, epoch_us(2014, 7, 4, 5, 30, 0));
    EXPECT_EQ(f.records[1].samples, (std::vector<int32_t>{31, 32, 33, 34}));
  }
}

// ---------------------------------------------------------------------------
// A later run: in the flat layout its first write of a name replaces what an
// earlier run left there (its own recordings of that name kept together); in
// an SDS tree nothing an earlier run wrote is ever dropped unless covered.

TEST(ArchiveLaterRun, FlatReplacesWhatAnEarlierRunLeftAndSdsKeepsIt) {
  V0Entry first;  // the two recordings of duplicate_channel.v0
  first.scnl = "DUP.HNZ.XX.00";
  first.second = 1.0;
  first.samples = {21, 22, 23};
  // Copies the codes and the minute and moves the start from 04:05:01 to 04:05:30, so both
  // recordings share the flat name and the SDS day file.
  V0Entry second = first;
  second.second = 30.0;
  second.samples = {31, 32, 33, 34};
  const std::vector<int32_t> a = {21, 22, 23}, b = {31, 32, 33, 34};
  const std::string flat = "out/DUP.XX.HNZ.00.D.2014.007.0405.ms";
  const std::string sds = "out/" + sds_path("XX", "DUP", "00", "HNZ", 2014, 7);
  // The same pairs of runs are given to both layouts to set them against each other. With both
  // recordings first and then the first one alone, the flat file ends with one record and the day
  // file with two. Records are expected in time order, even where the second run reads them the
  // other way round.
  const struct {
    const char* name;
    std::string layout;
    std::string left_before;  // bytes at the name before the first run; empty: none
    std::vector<V0Entry> run1, run2;
    std::string path;
    std::vector<std::vector<int32_t>> records;  // samples of each record after both runs
  } cases[] = {
      {"flat_fewer_recordings_the_second_time", "flat", "", {first, second}, {first}, flat, {a}},
      {"flat_another_recording_the_second_time", "flat", "", {first}, {second}, flat, {b}},
      {"flat_the_same_recordings_the_other_way",
       "flat",
       "",
       {first, second},
       {second, first},
       flat,
       {a, b}},
      {"flat_text_left_at_the_name", "flat", "not records", {first}, {first}, flat, {a}},
      {"sds_fewer_recordings_the_second_time", "sds", "", {first, second}, {first}, sds, {a, b}},
      {"sds_another_recording_the_second_time", "sds", "", {first}, {second}, sds, {a, b}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir cwd;
    if (!c.left_before.empty()) {
      // The folder has to be made here, since the file must be at the name before v0seed has run
      // for the first time.
      fs::create_directories((cwd.path() / c.path).parent_path());
      write_file(cwd.path() / c.path, c.left_before);
    }
    const std::vector<std::string> options = {"--layout", c.layout, "--output-dir", "out"};
    const RunResult r1 =
        run_v0seed(args(options, {write_v0(cwd.path(), "run1.v0", c.run1)}), in_dir(cwd.path()));
    ASSERT_EQ(r1.status, 0) << r1.err;
    const RunResult r2 =
        run_v0seed(args(options, {write_v0(cwd.path(), "run2.v0", c.run2)}), in_dir(cwd.path()));
    ASSERT_EQ(r2.status, 0) << r2.err;
    // The tree is listed relative to "out", so that prefix is removed from the expected path.
    EXPECT_EQ(keys(files_under(cwd.path() / "out")),
              std::set<std::string>{c.path.substr(std::string("out/").size())});
    const DecodedFile f = decode_mseed_file((cwd.path() / c.path).string());
    EXPECT_EQ(f.problems, "");
    std::vector<std::vector<int32_t>> got;
    for (const DecodedRecord& rec : f.records) got.push_back(rec.samples);
    EXPECT_EQ(got, c.records);
  }
}

// ---------------------------------------------------------------------------
// Overlapping recordings of one channel day: every instant covered before
// stays covered, and inside the later recording's span its records win.

struct Span {
  int64_t from, to;  // microseconds since 1970: first sample, last sample + one interval
};

// The records of one recording written alone (sds), with their spans.
struct Alone {
  std::vector<Span> spans;
  std::vector<std::vector<int32_t>> samples;
};

Alone write_alone(const V0Entry& e, const std::string& path) {
  TempDir cwd;
  const std::string input = write_v0(cwd.path(), "in.v0", {e});
  const RunResult r =
      run_v0seed({"--layout", "sds", "--output-dir", "archive", input}, in_dir(cwd.path()));
  // GoogleTest's ASSERT macros return without a value and cannot be used in a function that
  // returns one. Failures are recorded here and the caller checks the number of records.
  EXPECT_EQ(r.status, 0) << r.err;
  const DecodedFile f = decode_mseed_file((cwd.path() / "archive" / path).string());
  EXPECT_EQ(f.problems, "");
  Alone a;
  for (const DecodedRecord& rec : f.records) {
    // The end is one interval past the last sample, so 100 samples at 100 per second span exactly
    // one second and adjoining records meet without a gap.
    const int64_t to = rec.start_us + static_cast<int64_t>(rec.samples.size() * 1e6 / rec.samprate);
    a.spans.push_back({rec.start_us, to});
    a.samples.push_back(rec.samples);
  }
  return a;
}

TEST(ArchiveSds, OverlappingRecordingsKeepEveryInstantAndTheLaterWinsInsideItsSpan) {
  const std::string day = sds_path("XX", "OVL", "00", "HNZ", 2014, 7);
  const V0Entry a = overlap_a(), b = overlap_b();
  const Alone alone_a = write_alone(a, day), alone_b = write_alone(b, day);
  // Each recording needs enough records for some to lie wholly inside the other's span and some
  // outside it.
  ASSERT_GT(alone_a.spans.size(), 10u);
  ASSERT_GT(alone_b.spans.size(), 10u);
  const Span span_a = {alone_a.spans.front().from, alone_a.spans.back().to};
  const Span span_b = {alone_b.spans.front().from, alone_b.spans.back().to};
  // Both are microseconds: a lasts 120 s and b starts 60 s into it, so the later half of a and the
  // first half of b cover the same minute.
  ASSERT_EQ(span_a.to - span_a.from, 120000000);
  ASSERT_EQ(span_b.from - span_a.from, 60000000);

  const struct {
    const char* name;
    bool a_first;
    bool one_run;
  } cases[] = {{"a_then_b_in_one_run", true, true},
               {"a_then_b_in_two_runs", true, false},
               {"b_then_a_in_one_run", false, true},
               {"b_then_a_in_two_runs", false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir cwd;
    const std::string in_a = write_v0(cwd.path(), "a.v0", {a});
    const std::string in_b = write_v0(cwd.path(), "b.v0", {b});
    const Alone& earlier = c.a_first ? alone_a : alone_b;
    const Alone& later = c.a_first ? alone_b : alone_a;
    // The recording written last decides what is replaced, so the roles follow the order of
    // writing and not the start times.
    const Span later_span = c.a_first ? span_b : span_a;
    const std::vector<std::string> sds = {"--layout", "sds", "--output-dir", "archive"};
    std::string err;
    if (c.one_run) {
      const RunResult r = run_v0seed(args(sds, {c.a_first ? in_a : in_b, c.a_first ? in_b : in_a}),
                                     in_dir(cwd.path()));
      ASSERT_EQ(r.status, 0) << r.err;
      err = r.err;
    } else {
      for (const std::string& in : {c.a_first ? in_a : in_b, c.a_first ? in_b : in_a}) {
        const RunResult r = run_v0seed(args(sds, {in}), in_dir(cwd.path()));
        ASSERT_EQ(r.status, 0) << r.err;
        // The messages of both runs are joined. The first run writes into an empty tree and
        // reports nothing, so the total is the same single merge line as in one run.
        err += r.err;
      }
    }

    // What must be there: every record of the later recording, and every
    // record of the earlier one not wholly inside the later one's span.
    std::vector<std::pair<int64_t, std::vector<int32_t>>> expected;
    int kept = 0, replaced = 0;
    for (std::size_t i = 0; i < earlier.spans.size(); ++i) {
      const Span& s = earlier.spans[i];
      // Both ends must lie within the later span. A record that crosses its edge is kept whole,
      // because dropping it would lose the instants outside, so some instants near the edge may be
      // held twice.
      if (s.from >= later_span.from && s.to <= later_span.to) {
        ++replaced;
        continue;
      }
      ++kept;
      expected.emplace_back(s.from, earlier.samples[i]);
    }
    for (std::size_t i = 0; i < later.spans.size(); ++i)
      expected.emplace_back(later.spans[i].from, later.samples[i]);
    // Records are ordered by start time. If two start together the sort keeps the earlier
    // recording's first, since those were added first, and the comparison below depends on that
    // order.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    // Without a replaced record the case would not show that the later recording wins.
    EXPECT_GT(replaced, 0);

    const DecodedFile f = decode_mseed_file((cwd.path() / "archive" / day).string());
    EXPECT_EQ(f.problems, "");
    std::vector<std::pair<int64_t, std::vector<int32_t>>> got;
    for (const DecodedRecord& rec : f.records) got.emplace_back(rec.start_us, rec.samples);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);

    // Every instant from the first recording's start to the last one's end
    // is inside some record of the file.
    int64_t covered_to = std::min(span_a.from, span_b.from);
    for (const DecodedRecord& rec : f.records) {
      // covered_to is the furthest instant reached so far. A start beyond it means that no record
      // holds the time between, while an earlier start is an allowed overlap.
      EXPECT_LE(rec.start_us, covered_to) << "a gap before " << rec.start_us;
      const int64_t to =
          rec.start_us + static_cast<int64_t>(rec.samples.size() * 1e6 / rec.samprate);
      // The maximum is needed because a kept record that crosses the edge can end later than the
      // record that follows it.
      covered_to = std::max(covered_to, to);
    }
    EXPECT_EQ(covered_to, std::max(span_a.to, span_b.to));

    // All records of the later recording count as new. The kept and replaced counts come from the
    // span rule applied above, so the message is checked against the test's own reckoning.
    EXPECT_EQ(err, "archive/" + day + ": merged " + std::to_string(later.spans.size()) +
                       " new records; " + std::to_string(kept) + " earlier records kept, " +
                       std::to_string(replaced) + " replaced\n");
  }
}

// ---------------------------------------------------------------------------
// Codes that cannot name folders of an SDS tree: refused, nothing made
// outside the output folder, and the run goes on.

TEST(ArchiveSds, CodesThatCannotNameFoldersAreRefusedAndTheRunGoesOn) {
  // One of refusal and written is filled in each case. The refusal quotes the code as it was read,
  // so a network keeps its two columns: "/" appears as "/ " and an empty one as two blanks. A name
  // of three dots is no step upwards, and a quote or backslash is an ordinary character in a file
  // name, so those cases are written.
  const struct {
    const char* name;
    std::string sta, net;
    int orientation;
    std::string refusal;  // the line after "INPUT: entry 1: "; empty: written
    std::string written;  // the path of the channel when written
  } cases[] = {
      {"station_dot_dot", "..", "XX", 360, "station code \"..\"", ""},
      {"station_dot", ".", "XX", 360, "station code \".\"", ""},
      {"station_climbing_out", "../ab", "XX", 360, "station code \"../ab\"", ""},
      {"station_with_a_slash", "a/b", "XX", 360, "station code \"a/b\"", ""},
      {"network_dot_dot", "STA01", "..", 360, "network code \"..\"", ""},
      {"network_dot_slash", "STA01", "./", 360, "network code \"./\"", ""},
      {"network_slash", "STA01", "/", 360, "network code \"/ \"", ""},
      {"network_empty", "STA01", "", 360, "network code \"  \"", ""},
      {"network_and_station_dot_dot", "..", "..", 360, "network code \"..\"", ""},
      {"channel_empty", "STA01", "XX", 500, "channel code \"\"", ""},
      {"station_of_three_dots_is_a_name", "...", "XX", 360, "",
       sds_path("XX", "...", "", "HNN", 2014, 7)},
      {"quote_and_backslash_are_names", "q\"\\", "XX", 360, "",
       sds_path("XX", "q\"\\", "", "HNN", 2014, 7)},
  };
  const std::string good = sds_path("XX", "GOOD", "", "HNN", 2014, 7);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The output folder is deep inside the working directory, so that a
    // climb of one or two levels out of it still shows in the listing.
    TempDir cwd;
    V0Entry hostile;
    hostile.sta = c.sta;
    hostile.net = c.net;
    hostile.orientation = c.orientation;
    hostile.samples = {7, 8, 9};
    V0Entry ok;
    // The second entry has plain codes. Finding it in the tree afterwards shows that the refusal
    // of the first did not end the run.
    ok.sta = "GOOD";
    ok.samples = {1, 2, 3};
    write_v0(cwd.path(), "in.v0", {hostile, ok});
    // The input is given by its relative name, so the message must begin with "in.v0" and not with
    // a full path.
    const RunResult r =
        run_v0seed({"--layout", "sds", "--output-dir", "a/b/c/out", "in.v0"}, in_dir(cwd.path()));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, c.refusal.empty() ? std::string()
                                       : "in.v0: entry 1: " + c.refusal +
                                             " cannot name a folder of the SDS tree; channel not "
                                             "written\n");
    std::set<std::string> expected = {"in.v0", "a/", "a/b/", "a/b/c/", "a/b/c/out/"};
    for (const std::string& path : {good, c.written}) {
      // A refused case has no path of its own, so only the path of the good entry adds to the
      // listing.
      if (path.empty()) continue;
      std::string at = "a/b/c/out/";
      for (const std::string& part : split(path, '/')) {
        at += part;
        // Each prefix of the path is added as a folder with its slash, and the complete path as a
        // file without one. For the good entry that gives a/b/c/out/2014/, a/b/c/out/2014/XX/ and
        // so on down to the day file.
        expected.insert(at == "a/b/c/out/" + path ? at : at + "/");
        at += "/";
      }
    }
    // The whole working directory is compared, not just the output folder, so a file or folder
    // made further up is noticed too.
    EXPECT_EQ(entries_under(cwd.path()), expected);
    const DecodedFile f = decode_mseed_file((cwd.path() / "a/b/c/out" / good).string());
    EXPECT_EQ(all_samples(f), (std::vector<int32_t>{1, 2, 3}));
  }
}

// ---------------------------------------------------------------------------
// Whatever start time v0seed writes into records, it can merge into them
// again: a second run over its own SDS tree, and one input twice in one flat
// run, end as the first run did. (It may as well refuse such a channel;
// what it must not do is write a file it then calls not mergeable.)

TEST(ArchiveMerge, FilesOfAnyStartTimeWrittenCanBeWrittenAgain) {
  // The years lie outside the usual four digits, and the last case sets each start field to the
  // mark for an unknown value. No particular result is expected, just that writing again changes
  // nothing.
  const struct {
    const char* name;
    int year, doy, hour, minute;
    double second;
  } cases[] = {
      {"year_999", 999, 7, 4, 5, 6.5},
      {"year_0", 0, 7, 4, 5, 6.5},
      {"year_10000", 10000, 7, 4, 5, 6.5},
      {"every_start_field_unknown", -999, -999, -999, -999, -999.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir cwd;
    V0Entry e;
    e.scnl = "YR.HNZ.XX.00";
    e.samples = {1, 2, 3};
    e.year = c.year;
    e.doy = c.doy;
    e.hour = c.hour;
    e.minute = c.minute;
    e.second = c.second;
    const std::string input = write_v0(cwd.path(), "in.v0", {e});

    const std::vector<std::string> sds = {"--layout", "sds", "--output-dir", "sds"};
    const RunResult first = run_v0seed(args(sds, {input}), in_dir(cwd.path()));
    ASSERT_EQ(first.status, 0) << first.err;
    const std::map<std::string, std::string> tree = files_under(cwd.path() / "sds");
    const RunResult second = run_v0seed(args(sds, {input}), in_dir(cwd.path()));
    EXPECT_EQ(second.status, 0) << second.err;
    // If the channel was written, the second run must not report a merge or a file it cannot merge
    // into. If it was refused, the same refusal must appear again and both trees are empty.
    EXPECT_EQ(second.err, first.err);
    EXPECT_TRUE(files_under(cwd.path() / "sds") == tree);

    const RunResult once = run_v0seed({"--output-dir", "once", input}, in_dir(cwd.path()));
    ASSERT_EQ(once.status, 0) << once.err;
    const RunResult twice = run_v0seed({"--output-dir", "twice", input, input}, in_dir(cwd.path()));
    EXPECT_EQ(twice.status, 0) << twice.err;
    // Two passes over one input must say exactly what one pass says, twice. That holds for a
    // channel written in silence and for one refused with a message.
    EXPECT_EQ(twice.err, once.err + once.err);
    EXPECT_TRUE(files_under(cwd.path() / "twice") == files_under(cwd.path() / "once"));
  }
}

// ---------------------------------------------------------------------------
// A run that cannot write ends at the first such channel, and leaves what
// stands in its way as it was.

TEST(ArchiveFailures, WhatCannotBeWrittenIntoIsReportedAndLeftAsItWas) {
  const std::string dup = require_fixture(fixture("duplicate_channel.v0"));
  // This input comes after the one that fails. None of its files may appear, which shows that the
  // run stopped at the failure.
  const std::string later = require_fixture(fixture("small_two_channels.v0"));
  const std::string day = sds_path("XX", "DUP", "00", "HNZ", 2014, 7);
  // A day file holding one good record, then bytes that are no record.
  std::string one_record;
  {
    TempDir d;
    ASSERT_EQ(run_v0seed({"--layout", "sds", "--output-dir", "o", dup}, in_dir(d.path())).status,
              0);
    // A real record is taken from a separate run, so the mixed day file below starts with
    // something v0seed can read and fails only at what follows. Its first 300 bytes serve as the
    // record cut short.
    one_record = read_file(d.path() / "o" / day).substr(0, kRecordLength);
    ASSERT_EQ(one_record.size(), kRecordLength);
  }
  const std::string not_mergeable =
      "; not a miniSEED file the new records can be merged into, "
      "left as it is\nerror handling " +
      dup + "; quitting\n";
  const struct {
    const char* name;
    std::string in_the_way;  // a file made before the run, relative to the working directory;
                             // empty: none
    std::string content;
    std::vector<std::string> args;
    // Just the start and the end of the messages are fixed. For the day files this leaves the
    // stated reason between the path and the closing text free to vary.
    std::string err_begins, err_ends;
  } cases[] = {
      {"output_folder_is_a_file",
       "blk",
       "a file",
       {"--output-dir", "blk", dup, later},
       "Can't open blk/DUP.XX.HNZ.00.D.2014.007.0405.ms for writing\nblk: Not a directory\n",
       "error handling " + dup + "; quitting\n"},
      // The first folder that cannot be made is blk/x: blk is a file.
      {"a_file_above_the_output_folder",
       "blk",
       "a file",
       {"--layout", "sds", "--output-dir", "blk/x/y", dup, later},
       "Can't open blk/x/y/" + day + " for writing\nblk/x: Not a directory\n",
       "error handling " + dup + "; quitting\n"},
      // A run that cannot keep its summary does not start.
      {"summary_in_a_missing_folder",
       "",
       "",
       {"--layout", "sds", "--output-dir", "out", "--summary", "nodir/run.jsonl", dup},
       "Can't open nodir/run.jsonl for writing\nnodir/run.jsonl: No such file or directory\n",
       ""},
      {"day_file_of_text",
       "out/" + day,
       "hello, not records at all",
       {"--layout", "sds", "--output-dir", "out", dup, later},
       "out/" + day + ": ",
       not_mergeable},
      {"day_file_of_a_record_then_text",
       "out/" + day,
       one_record + "trailing text",
       {"--layout", "sds", "--output-dir", "out", dup, later},
       "out/" + day + ": ",
       not_mergeable},
      {"day_file_of_a_record_cut_short",
       "out/" + day,
       one_record.substr(0, 300),
       {"--layout", "sds", "--output-dir", "out", dup, later},
       "out/" + day + ": ",
       not_mergeable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir cwd;
    const fs::path blocker = cwd.path() / c.in_the_way;
    if (!c.in_the_way.empty()) {
      fs::create_directories(blocker.parent_path());
      write_file(blocker, c.content);
    }
    // Listed after the obstacle is in place, so the comparison at the end shows only what the run
    // itself changed.
    const std::set<std::string> before = entries_under(cwd.path());
    const RunResult r = run_v0seed(c.args, in_dir(cwd.path()));
    EXPECT_EQ(r.status, 1);
    // Searching backwards from position 0 can match only at the very start, so this tests that the
    // text begins with err_begins.
    EXPECT_EQ(r.err.rfind(c.err_begins, 0), 0u) << r.err;
    // The size is checked first because the subtraction below is unsigned and would wrap to a huge
    // position if the text were shorter.
    ASSERT_GE(r.err.size(), c.err_ends.size());
    EXPECT_EQ(r.err.substr(r.err.size() - c.err_ends.size()), c.err_ends) << r.err;
    if (c.err_ends.empty()) {
      // With no closing text given, the first part has to be the whole output.
      EXPECT_EQ(r.err, c.err_begins);
    }
    if (!c.in_the_way.empty()) {
      EXPECT_EQ(read_file(blocker), c.content);
    }
    // Nothing else was made: the run ended before the later input.
    EXPECT_EQ(entries_under(cwd.path()), before);
  }
}

// ---------------------------------------------------------------------------
// The run summary's lines as Python's strict JSON reader gives them back
// (check_summary.py, which also holds their keys, types and run member to
// the documented forms), one per element.

RunResult check_summary(const fs::path& cwd, const std::string& summary) {
  RunOptions py;
  py.cwd = cwd;
  py.program = V0SEED_PYTHON3;
  py.argv0 = "python3";
  py.wrap = false;
  return run_v0seed({SUMMARY_CHECKER, summary}, py);
}

// The run member of a line read back, which differs from run to run.
std::string run_of(const std::string& line) {
  const std::string head = "{\"run\":\"";
  if (line.rfind(head, 0) != 0) return "";
  return line.substr(head.size(), line.find('"', head.size()) - head.size());
}

// A line read back without its run member.
std::string without_run(const std::string& line) {
  const std::string run = run_of(line);
  if (run.empty()) return line;
  return "{" + line.substr(std::string("{\"run\":\"\",").size() + run.size());
}

// ---------------------------------------------------------------------------
// The run summary read by Python's strict JSON reader, with quotes,
// backslashes, control characters and bytes that are not UTF-8 in codes and
// file names.

TEST(ArchiveSummary, HostileTextStaysValidJsonLines) {
  TempDir cwd;
  const std::string input = "in\"put\\\t\x01\xff.v0";
  V0Entry hostile;  // codes of line 5: network \x01\xFE, station q"\ .
  hostile.sta = "q\"\\";
  hostile.net = "\x01\xfe";
  hostile.samples = {1, 2, 3};
  V0Entry refused;
  refused.sta = "..";
  refused.samples = {4, 5, 6};
  V0Entry dataless;
  dataless.sta = "DL";
  dataless.dataless = true;
  V0Entry good;
  good.sta = "GOOD";
  good.samples = {7, 8, 9};
  V0Entry later = good;  // same channel and day, 04:06:00: merged into its file
  later.minute = 6;
  later.second = 0.0;
  later.samples = {10, 11};
  V0Entry malformed;
  malformed.sta = "MF";
  malformed.samples = {1};
  malformed.end = "End-of-dota";
  write_v0(cwd.path(), input, {hostile, refused, dataless, good, later, malformed});
  const std::string missing = "missing\xff.v0";

  const RunResult r = run_v0seed(
      {"--layout", "sds", "--output-dir", "out", "--summary", "run.jsonl", input, missing},
      in_dir(cwd.path()));
  EXPECT_EQ(r.status, 0) << r.err;

  const RunResult parsed = check_summary(cwd.path(), "run.jsonl");
  ASSERT_EQ(parsed.status, 0) << parsed.err;
  EXPECT_EQ(parsed.err, "");

  const std::string file = R"("file":"in\"put\\\t\u0001\ufffd.v0")";
  const std::string nulls =
      R"("network":null,"station":null,"location":null,"channel":null,"start":null,"end":null,)"
      R"("samples":null,"sample_rate":null,)";
  const std::vector<std::string> expected = {
      "{" + file +
          R"(,"entry":1,"network":"\u0001\ufffd","station":"q\"\\","location":"","channel":"HNN",)"
          R"("start":"2014-01-07T04:05:06.500000Z","end":"2014-01-07T04:05:06.520000Z",)"
          R"("samples":3,"sample_rate":100,"outcome":"written",)"
          R"("outputs":["2014/\u0001\ufffd/q\"\\/HNN.D/\u0001\ufffd.q\"\\..HNN.D.2014.007"],)"
          R"("message":null})",
      "{" + file + R"(,"entry":2,)" + nulls + R"("outcome":"failed","outputs":[],)" +
          R"("message":"in\"put\\\t\u0001\ufffd.v0: entry 2: station code \"..\" cannot name a )"
          R"(folder of the SDS tree; channel not written"})",
      "{" + file +
          R"(,"entry":3,"network":"XX","station":"DL","location":"","channel":"HNN",)"
          R"("start":null,"end":null,"samples":null,"sample_rate":null,"outcome":"skipped",)"
          R"("outputs":[],"message":"in\"put\\\t\u0001\ufffd.v0 is dataless"})",
      "{" + file +
          R"(,"entry":4,"network":"XX","station":"GOOD","location":"","channel":"HNN",)"
          R"("start":"2014-01-07T04:05:06.500000Z","end":"2014-01-07T04:05:06.520000Z",)"
          R"("samples":3,"sample_rate":100,"outcome":"written",)"
          R"("outputs":["2014/XX/GOOD/HNN.D/XX.GOOD..HNN.D.2014.007"],"message":null})",
      "{" + file +
          R"(,"entry":5,"network":"XX","station":"GOOD","location":"","channel":"HNN",)"
          R"("start":"2014-01-07T04:06:00.000000Z","end":"2014-01-07T04:06:00.010000Z",)"
          R"("samples":2,"sample_rate":100,"outcome":"merged",)"
          R"("outputs":["2014/XX/GOOD/HNN.D/XX.GOOD..HNN.D.2014.007"],)"
          R"("message":"out/2014/XX/GOOD/HNN.D/XX.GOOD..HNN.D.2014.007: merged 1 new records; )"
          R"(1 earlier records kept, 0 replaced"})",
      "{" + file + R"(,"entry":6,)" + nulls + R"("outcome":"failed","outputs":[],)" +
          R"("message":"Format Exception Caught with file in\"put\\\t\u0001\ufffd.v0\n)"
          R"(End of data marker malformed for channel 5\nSkipping this file."})",
      R"({"file":"missing\ufffd.v0","entry":null,)" + nulls +
          R"("outcome":"failed","outputs":[],"message":"file IO exception: Read problem\n)"
          R"(Problem attempting to read from file missing\ufffd.v0\nSkipping this file.\n)"
          R"(missing\ufffd.v0: No such file or directory"})",
  };
  std::vector<std::string> got;
  std::istringstream in(parsed.out);
  for (std::string line; std::getline(in, line);) got.push_back(without_run(line));
  ASSERT_EQ(got.size(), expected.size()) << parsed.out;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "line " << i + 1;
}

// A channel that ends the run has a line of its own: not the codes, times and
// files of the entry written before it.
TEST(ArchiveSummary, FailedChannelAfterAWrittenOneHasALineOfItsOwn) {
  TempDir cwd;
  V0Entry good;
  good.sta = "GOOD";
  good.samples = {1, 2, 3};
  V0Entry slash = good;
  slash.sta = "a/b";
  write_v0(cwd.path(), "in.v0", {good, slash});
  const RunResult r = run_v0seed({"--summary", "run.jsonl", "in.v0"}, in_dir(cwd.path()));
  EXPECT_EQ(r.status, 1);

  const RunResult parsed = check_summary(cwd.path(), "run.jsonl");
  ASSERT_EQ(parsed.status, 0) << parsed.err;
  std::string lines_read;
  std::istringstream in(parsed.out);
  for (std::string line; std::getline(in, line);) lines_read += without_run(line) + "\n";
  EXPECT_EQ(lines_read,
            R"({"file":"in.v0","entry":1,"network":"XX","station":"GOOD","location":"",)"
            R"("channel":"HNN","start":"2014-01-07T04:05:06.500000Z",)"
            R"("end":"2014-01-07T04:05:06.520000Z","samples":3,"sample_rate":100,)"
            R"("outcome":"written","outputs":["GOOD.XX.HNN..D.2014.007.0405.ms"],"message":null})"
            "\n"
            R"({"file":"in.v0","entry":2,"network":null,"station":null,"location":null,)"
            R"("channel":null,"start":null,"end":null,"samples":null,"sample_rate":null,)"
            R"("outcome":"failed","outputs":[],"message":"in.v0: station code \"a/b\" contains )"
            R"('/' and would place the output outside the working directory; channel not )"
            R"(written\nerror handling in.v0; quitting"})"
            "\n");
}

// Runs given one summary file, one after another (a nightly job, say) or at
// once (xargs -P): the file is appended to, never emptied, one write per
// line, so every line of every run is there, whole, with its run's id; a
// line an earlier run left cut short (killed while writing it) stays as it
// was and does not swallow the next run's first line.
TEST(ArchiveSummary, RunsSharingOneSummaryKeepEveryLine) {
  constexpr int kFilesPerRun = 60;
  TempDir inputs_dir;
  // Run r converts stations r01, r02, ... in that order, one entry a file.
  std::vector<std::vector<std::string>> inputs(2);
  const std::string runs = "AB";
  for (int r = 0; r < 2; ++r) {
    for (int i = 1; i <= kFilesPerRun; ++i) {
      V0Entry e;
      e.sta = runs[r] + seq_text(i).substr(4);
      e.samples = walk(50, i);
      inputs[r].push_back(write_v0(inputs_dir.path(), e.sta + ".v0", {e}));
    }
  }
  const std::string cut = R"({"run":"2026-01-01T00:00:00Z/1","file":"killed.v0","en)";
  for (const bool at_once : {false, true}) {
    SCOPED_TRACE(at_once ? "at once" : "one after another");
    TempDir cwd;
    if (!at_once) write_file(cwd.path() / "shared.jsonl", cut);
    std::vector<RunResult> results(2);
    const auto run = [&](int r) {
      results[r] = run_v0seed(
          args({"--summary", "shared.jsonl", "--output-dir", std::string(1, runs[r])}, inputs[r]),
          in_dir(cwd.path()));
    };
    if (at_once) {
      std::thread a(run, 0), b(run, 1);
      a.join();
      b.join();
    } else {
      run(0);
      run(1);
    }
    for (const RunResult& r : results) EXPECT_EQ(r.status, 0) << r.err;

    std::string text = read_file(cwd.path() / "shared.jsonl");
    if (!at_once) {
      ASSERT_EQ(text.rfind(cut + "\n", 0), 0u) << "the cut line ends where it was cut";
      text = text.substr(cut.size() + 1);
      write_file(cwd.path() / "after_cut.jsonl", text);
    }
    const RunResult parsed =
        check_summary(cwd.path(), at_once ? "shared.jsonl" : "after_cut.jsonl");
    ASSERT_EQ(parsed.status, 0) << parsed.err;
    // Each run's lines, in its own order; two ids.
    std::map<std::string, std::vector<std::string>> stations_by_run;
    std::istringstream in(parsed.out);
    for (std::string line; std::getline(in, line);) {
      const std::size_t at = line.find(R"("station":")") + 11;
      stations_by_run[run_of(line)].push_back(line.substr(at, line.find('"', at) - at));
    }
    ASSERT_EQ(stations_by_run.size(), 2u) << parsed.out;
    std::set<std::string> firsts;
    for (const auto& [id, stations] : stations_by_run) {
      ASSERT_EQ(stations.size(), static_cast<std::size_t>(kFilesPerRun)) << id;
      const char r = stations.front()[0];
      firsts.insert(std::string(1, r));
      for (int i = 1; i <= kFilesPerRun; ++i)
        EXPECT_EQ(stations[i - 1], r + seq_text(i).substr(4)) << id;
    }
    EXPECT_EQ(firsts, (std::set<std::string>{"A", "B"}));
  }
}

}  // namespace
}  // namespace e2e
