// v0seed --keep-going over an archive of good and bad inputs: every good
// channel is written (read back with libmseed, byte for byte what a run of
// the good inputs alone writes), each bad input costs itself only, says
// what a run without --keep-going says of it (with "going on" for
// "quitting") and the system's reason, and has its failed summary line; the
// run ends with status 2 and a count of what failed. Without --keep-going
// each bad input does what it always did. A full file system and a
// file-size limit cost the channels too large for them, not the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "large_v0.h"
#include "mseed_file.h"
#include "run_v0seed.h"
#include "small_tmpfs.h"
#include "v0_test_entry.h"

namespace e2e {
namespace {

using Lines = std::vector<std::string>;

Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What a run without --keep-going says, as a run that keeps going says it.
Lines going_on(Lines ls) {
  const std::string quitting = "; quitting";
  for (std::string& l : ls) {
    if (l.size() > quitting.size() &&
        l.compare(l.size() - quitting.size(), quitting.size(), quitting) == 0) {
      l.replace(l.size() - quitting.size(), quitting.size(), "; going on");
    }
  }
  return ls;
}

// Every regular file below root by its path relative to root, with its bytes.
std::map<std::string, std::string> files_below(const fs::path& root) {
  std::map<std::string, std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.is_regular_file()) files[fs::relative(e.path(), root).string()] = read_file(e.path());
  }
  return files;
}

Lines lines_of(const std::string& text) {
  Lines ls;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) ls.push_back(l);
  return ls;
}

// The summary lines as Python's strict reader gives them back
// (check_summary.py); fails the test when it refuses them.
Lines summary_lines(const fs::path& cwd, const std::string& name) {
  RunOptions py;
  py.cwd = cwd;
  py.program = V0SEED_PYTHON3;
  py.argv0 = "python3";
  py.wrap = false;
  const RunResult parsed = run_v0seed({SUMMARY_CHECKER, name}, py);
  EXPECT_EQ(parsed.status, 0) << parsed.err;
  return lines_of(parsed.out);
}

std::string count_line(int files_failed, int files, int entries_failed, int entries) {
  return "v0seed: " + std::to_string(files_failed) + " of " + std::to_string(files) +
         " input files and " + std::to_string(entries_failed) + " of " + std::to_string(entries) +
         " entries failed";
}

// The output folder of every run here; the SDS layout, so that a day file
// of the tree can stand in a channel's way.
const std::vector<std::string> kSds = {"--layout", "sds", "--output-dir", "out"};

std::vector<std::string> with(std::vector<std::string> options,
                              const std::vector<std::string>& more) {
  options.insert(options.end(), more.begin(), more.end());
  return options;
}

// One bad input, made in the run's working directory under its own name.
struct BadInput {
  std::string name;  // also the input's name as given
  std::function<void(const fs::path& cwd)> make;
  Lines err;   // what a run without --keep-going says of it
  int status;  // such a run's status when it ends there (1), else 0
  Lines more;  // what a run keeping going says of it besides
  int entries, entries_failed;
  std::string reason;  // in the message of its failed summary line
};

void copy_fixture(const fs::path& cwd, const std::string& from, const std::string& to) {
  write_file(cwd / to, v0seed_test::read_fixture(fixture(from)));
}

std::vector<BadInput> bad_inputs() {
  const std::string stage_day = "out/2014/XX/ST2/HNZ.D/XX.ST2.00.HNZ.D.2014.007";
  // An entry whose data header line has no Format: the reader gives up on it
  // after its message, and the rest of the file is passed over.
  EntryLayout no_format;
  no_format.data_header = "      12 raw accel. pts, approx 1 secs, units=counts (50)";
  const std::string no_format_text = v0seed_test::join_lines(v0seed_test::entry_lines(no_format));
  return {
      {"interval.v0",
       [](const fs::path& cwd) { copy_fixture(cwd, "sample_interval_missing.v0", "interval.v0"); },
       {"interval.v0: sampling interval -999 s gives 0 samples per second, no positive sample "
        "rate; channel not written",
        "error handling interval.v0; quitting"},
       1,
       {},
       1,
       1,
       "no positive sample rate"},
      {"day_file_of_text.v0",
       [stage_day](const fs::path& cwd) {
         copy_fixture(cwd, "other_stage_then_valid.v0", "day_file_of_text.v0");
         fs::create_directories((cwd / stage_day).parent_path());
         write_file(cwd / stage_day, "not records at all\n");
       },
       {"Could not process day_file_of_text.v0 COSMOS, not a stage V0 file",
        stage_day + ": a piece shorter than a record header at byte 0; not a miniSEED file the new "
                    "records can be merged into, left as it is",
        "error handling day_file_of_text.v0; quitting"},
       1,
       {},
       2,
       1,
       "not a miniSEED file the new records can be merged into"},
      {"missing.v0",
       nullptr,
       {"file IO exception: Read problem", "Problem attempting to read from file missing.v0",
        "Skipping this file."},
       0,
       {"missing.v0: No such file or directory"},
       0,
       0,
       "missing.v0: No such file or directory"},
      {"folder.v0",
       [](const fs::path& cwd) { fs::create_directory(cwd / "folder.v0"); },
       {"file IO exception: Read problem", "Problem attempting to read from file folder.v0",
        "Skipping this file."},
       0,
       {"folder.v0: Is a directory"},
       0,
       0,
       "folder.v0: Is a directory"},
      {"empty.v0",
       [](const fs::path& cwd) { write_file(cwd / "empty.v0", ""); },
       {},
       0,
       {"empty.v0 holds no channel entry"},
       0,
       0,
       "empty.v0 holds no channel entry"},
      {"garbage.v0",
       [](const fs::path& cwd) { write_file(cwd / "garbage.v0", std::string(3000, '\xa7')); },
       {"Format Exception Caught with file garbage.v0",
        "Error: First line of garbage.v0 did not indicate number of text lines.",
        "Skipping this file."},
       0,
       {},
       1,
       1,
       "did not indicate number of text lines"},
      {"cut.v0",
       [](const fs::path& cwd) {
         write_file(cwd / "cut.v0",
                    v0seed_test::read_fixture(fixture("small_two_channels.v0")).substr(0, 3000));
       },
       {"Format Exception Caught with file cut.v0",
        "Error: Problem reading Real Array, short read.", "Skipping this file."},
       0,
       {},
       1,
       1,
       "short read"},
      {"no_format.v0",
       [no_format_text](const fs::path& cwd) { write_file(cwd / "no_format.v0", no_format_text); },
       {"Error executing data header regexp: No match"},
       0,
       {},
       1,
       1,
       "Error executing data header regexp: No match"},
  };
}

// The good inputs, each written whole by any run; the synthetic one last
// (three channels of 20,000 samples).
const Lines kGoodFixtures = {"small_two_channels.v0", "dataless_then_valid.v0",
                             "duplicate_channel.v0"};

void make_good_inputs(const fs::path& cwd) {
  for (const std::string& f : kGoodFixtures) copy_fixture(cwd, f, f);
  v0seed_test::LargeV0Shape shape;
  shape.samples = 20000;
  write_file(cwd / "large.v0", v0seed_test::make_large_v0(shape));
}

Lines good_inputs() {
  return kGoodFixtures + Lines{"large.v0"};
}

// Entries of the good inputs: two, a dataless one and one, two, three.
constexpr int kGoodEntries = 2 + 2 + 2 + 3;

TEST(KeepGoing, EachBadInputCostsItselfOnly) {
  const std::vector<BadInput> bad = bad_inputs();
  TempDir reference_dir;
  make_good_inputs(reference_dir.path());
  // The good inputs alone: what each says, and the tree they make.
  std::map<std::string, Lines> said;
  for (const std::string& g : good_inputs()) {
    TempDir alone;
    make_good_inputs(alone.path());
    RunOptions o;
    o.cwd = alone.path();
    const RunResult r = run_v0seed(with(kSds, {g}), o);
    ASSERT_EQ(r.status, 0) << g << ": " << r.err;
    said[g] = lines_of(r.err);
  }
  RunOptions ref;
  ref.cwd = reference_dir.path();
  const RunResult reference = run_v0seed(with(kSds, good_inputs()), ref);
  ASSERT_EQ(reference.status, 0) << reference.err;
  const std::map<std::string, std::string> good_tree = files_below(reference_dir.path() / "out");
  ASSERT_EQ(good_tree.size(), 7u);  // two of one channel's entries share their day file

  // Bad and good inputs in turn, with --keep-going and a summary.
  TempDir cwd;
  make_good_inputs(cwd.path());
  std::vector<std::string> inputs;
  Lines expected;
  int entries = kGoodEntries, entries_failed = 0;
  const Lines good = good_inputs();
  for (std::size_t i = 0; i < bad.size(); ++i) {
    const BadInput& b = bad[i];
    if (b.make) b.make(cwd.path());
    inputs.push_back(b.name);
    expected = expected + going_on(b.err) + b.more;
    entries += b.entries;
    entries_failed += b.entries_failed;
    if (i < good.size()) {
      inputs.push_back(good[i]);
      expected = expected + said[good[i]];
    }
  }
  expected.push_back(count_line(static_cast<int>(bad.size()), static_cast<int>(inputs.size()),
                                entries_failed, entries));
  const std::string day_of_text = "out/2014/XX/ST2/HNZ.D/XX.ST2.00.HNZ.D.2014.007";
  RunOptions o;
  o.cwd = cwd.path();
  const RunResult r =
      run_v0seed(with(with(kSds, {"--keep-going", "--summary", "run.jsonl"}), inputs), o);
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, lines(expected));

  // Every good channel, byte for byte, each read back whole by libmseed;
  // the day file of text as it was.
  std::map<std::string, std::string> tree = files_below(cwd.path() / "out");
  EXPECT_EQ(tree[day_of_text.substr(4)], "not records at all\n");
  tree.erase(day_of_text.substr(4));
  EXPECT_TRUE(tree == good_tree) << "the good inputs' files differ from a run of them alone";
  for (const auto& [name, bytes] : tree) {
    const DecodedFile f = decode_mseed_file((cwd.path() / "out" / name).string());
    EXPECT_EQ(f.problems, "") << name;
    EXPECT_FALSE(f.records.empty()) << name;
    EXPECT_EQ(f.size, bytes.size()) << name;
  }

  // Each bad input's failed line, with the reason; no good entry failed.
  const Lines summary = summary_lines(cwd.path(), "run.jsonl");
  for (const BadInput& b : bad) {
    SCOPED_TRACE(b.name);
    int failed_lines = 0;
    for (const std::string& l : summary) {
      if (l.find("\"file\":\"" + b.name + "\"") == std::string::npos) continue;
      if (l.find("\"outcome\":\"failed\"") == std::string::npos) continue;
      ++failed_lines;
      EXPECT_NE(l.find(b.reason), std::string::npos) << l;
    }
    EXPECT_EQ(failed_lines, std::max(b.entries_failed, 1));
  }
  for (const std::string& g : good) {
    for (const std::string& l : summary) {
      if (l.find("\"file\":\"" + g + "\"") == std::string::npos) continue;
      EXPECT_EQ(l.find("\"outcome\":\"failed\""), std::string::npos) << l;
    }
  }
  EXPECT_EQ(summary.size(),
            static_cast<std::size_t>(entries) + 3 /* lines of the inputs without entries */);
}

// Without --keep-going each bad input, before a good one, does what it
// always did: ends the run with status 1 there, or is reported and the run
// goes on with status 0.
TEST(KeepGoing, WithoutItEachBadInputDoesWhatItAlwaysDid) {
  for (const BadInput& b : bad_inputs()) {
    SCOPED_TRACE(b.name);
    TempDir cwd;
    make_good_inputs(cwd.path());
    if (b.make) b.make(cwd.path());
    RunOptions o;
    o.cwd = cwd.path();
    const RunResult r = run_v0seed(with(kSds, {b.name, "small_two_channels.v0"}), o);
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, b.status);
    EXPECT_EQ(r.err, lines(b.err));
    EXPECT_EQ(fs::exists(cwd.path() / "out/2014/XX/AB12"), b.status == 0)
        << "the good input after it is converted only when the run goes on";
  }
}

// A summary line that cannot be written (here past a file-size limit of
// 4 KiB, which each output file of 512 bytes stays under): without
// --keep-going the run goes on and ends with status 1, as before; with it,
// the run ends after the entry whose line failed, since an unattended run is
// judged by its account.
TEST(KeepGoing, ASummaryThatCannotBeWrittenEndsTheRunThatKeepsGoing) {
  constexpr int kEntries = 30;
  std::string text;
  for (int i = 1; i <= kEntries; ++i) {
    EntryLayout e;
    char line5[96];
    std::snprintf(line5, sizeof line5, "Statn No: 05-024601 Code:CE-S%03d  CGS   Test Hill Array",
                  i);
    e.line5 = line5;
    text += v0seed_test::join_lines(v0seed_test::entry_lines(e));
  }
  for (const bool keep_going : {false, true}) {
    SCOPED_TRACE(keep_going ? "--keep-going" : "without --keep-going");
    TempDir cwd;
    write_file(cwd.path() / "thirty.v0", text);
    RunOptions o;
    o.cwd = cwd.path();
    o.file_size = 4096;
    std::vector<std::string> args = {"--summary", "run.jsonl", "--output-dir", "out", "thirty.v0"};
    if (keep_going) args.insert(args.begin(), "--keep-going");
    const RunResult r = run_v0seed(args, o);
    ASSERT_TRUE(r.exited) << "signal " << r.signal;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "run.jsonl: File too large; the run summary is incomplete\n");
    const std::size_t written = files_below(cwd.path() / "out").size();
    const std::string summary = read_file(cwd.path() / "run.jsonl");
    const auto whole_lines =
        static_cast<std::size_t>(std::count(summary.begin(), summary.end(), '\n'));
    if (keep_going) {
      // The entry whose line was cut short is the last converted.
      EXPECT_EQ(written, whole_lines + 1);
      EXPECT_LT(written, static_cast<std::size_t>(kEntries));
    } else {
      EXPECT_EQ(written, static_cast<std::size_t>(kEntries));
    }
  }
}

// A full file system and a file-size limit: the synthetic file's three
// channels (some 40 KB each) do not fit, the small fixtures' do; each
// channel too large is reported, leaves no file, and the run goes on.
struct Limit {
  std::string name;
  bool full_file_system;  // else a file-size limit
  std::string reason;
};

void PrintTo(const Limit& c, std::ostream* os) {
  *os << c.name;
}

class KeepGoingLimits : public ::testing::TestWithParam<Limit> {};

TEST_P(KeepGoingLimits, ChannelsThatDoNotFitCostThemselvesOnly) {
  const Limit& c = GetParam();
  TempDir root;
  const fs::path cwd = root.path() / "work";
  fs::create_directory(cwd);
  std::unique_ptr<SmallTmpfs> tmpfs;
  if (c.full_file_system) {
    tmpfs = std::make_unique<SmallTmpfs>(cwd, "32k");
    if (!tmpfs->failure().empty()) GTEST_SKIP() << "no small tmpfs to fill: " << tmpfs->failure();
  }
  v0seed_test::LargeV0Shape shape;
  shape.samples = 20000;
  const fs::path inputs = root.path() / "in";
  fs::create_directory(inputs);
  const std::string large = (inputs / "large.v0").string();
  write_file(large, v0seed_test::make_large_v0(shape));
  const std::string small = fixture("small_two_channels.v0");
  const std::string dataless = fixture("dataless_then_valid.v0");
  RunOptions o;
  o.cwd = cwd;
  if (!c.full_file_system) o.file_size = 16384;
  const RunResult r = run_v0seed({"--keep-going", large, small, dataless}, o);
  ASSERT_TRUE(r.exited) << "signal " << r.signal;
  EXPECT_EQ(r.status, 2);
  Lines expected;
  for (const char* channel : {"HNE", "HNN", "HNZ"}) {
    expected =
        expected + Lines{"Error writing MiniSEED data.",
                         std::string("BNCH.XX.") + channel + ".01.D.2014.236.1020.ms: " + c.reason,
                         "error handling " + large + "; going on"};
  }
  expected = expected + Lines{dataless + " is dataless", count_line(1, 3, 3, 7)};
  EXPECT_EQ(r.err, lines(expected));
  const std::set<std::string> written = {"AB12.XX.HNZ.00.D.2014.007.0405.ms",
                                         "STA01.XX.HNE..D.2014.007.0405.ms",
                                         "DL2.XX.HNZ.00.D.2014.007.0405.ms"};
  EXPECT_EQ(files_in(cwd), written) << "no file of the channels that did not fit";
  for (const std::string& name : written) {
    const DecodedFile f = decode_mseed_file((cwd / name).string());
    EXPECT_EQ(f.problems, "") << name;
    EXPECT_FALSE(f.records.empty()) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Limits, KeepGoingLimits,
    ::testing::Values(Limit{"full_file_system", true, "No space left on device"},
                      Limit{"file_size_limit", false, "File too large"}),
    [](const ::testing::TestParamInfo<Limit>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
