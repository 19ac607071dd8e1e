// v0seed --jobs N: however many threads a run converts with, it leaves what a
// run on one thread (--jobs 1) leaves: the same output files under the same
// names, byte for byte, the same messages in the same order, the same
// --summary lines and the same exit status. A run that meets a channel it
// cannot write stops there, and nothing of a later input file is written.
// The inputs: the generated recordings of real size and shape (and the real
// ones when at hand), the bundled example, every fixture, alone and in lists
// with a failing file in the middle, the large synthetic file, -F lists
// naming files that cannot be read, and many small files at once.
//
// The scenarios a line of inputs and options can say are rows of
// jobs_scenarios.txt beside this file, which scripts/test-threads.sh runs
// under ThreadSanitizer too (JobsScenarios below); a scenario goes there,
// once. The tests written out here need what a row cannot say: each input
// alone, the outputs of each input alone checked in a list, files of an
// earlier run, synthetic files of other shapes or cut at chosen bytes,
// exact messages, an address-space limit, many thresholds, the refused
// --jobs arguments.
//
// The run on one thread is the reference here, not the run under test: under
// V0SEED_E2E_WRAPPER (valgrind) only the runs on several threads go through
// the wrapper, and fewer of them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "address_sanitizer.h"
#include "archive_writer.h"
#include "large_v0.h"
#include "recordings.h"
#include "run_v0seed.h"
#include "third_party_skip.h"

namespace e2e {
namespace {

using Lines = std::vector<std::string>;

// Everything below a folder, by its path relative to it: a file with its
// bytes, a folder as "path/" with none.
using Tree = std::map<std::string, std::string>;

Tree tree_of(const fs::path& root) {
  Tree tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string rel = fs::relative(e.path(), root).string();
    if (e.is_directory() && !e.is_symlink()) {
      tree[rel + "/"] = "";
    } else {
      tree[rel] = read_file(e.path());
    }
  }
  return tree;
}

std::set<std::string> names_of(const Tree& tree) {
  std::set<std::string> names;
  for (const auto& entry : tree) names.insert(entry.first);
  return names;
}

// What a run left: how it ended, what it said, its summary lines and its
// working directory.
struct Outcome {
  RunResult run;
  std::string summary;
  Tree tree;
};

// Prepares a run's working directory before the run.
using Prepare = std::function<void(const fs::path& cwd)>;

// The summary without the run member of each line, which names the run (its
// start and process) and so differs from run to run.
std::string without_runs(const std::string& summary) {
  std::string out;
  std::istringstream in(summary);
  const std::string head = "{\"run\":\"";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(head, 0) == 0) {
      const std::size_t end = line.find("\",", head.size());
      if (end != std::string::npos) line = "{" + line.substr(end + 2);
    }
    out += line + "\n";
  }
  return out;
}

// Runs v0seed --jobs N --summary FILE args in a working directory of its own
// (jobs empty: no --jobs, the default). The summary file lies beside the
// working directory, which holds only what the run wrote. jobs_from: the
// input bytes from which reader threads start (V0SEED_JOBS_FROM); by default
// from the first file on, however small the inputs. address_space: the
// run's RLIMIT_AS in bytes (0: unlimited); a limited run goes through no
// wrapper, whose own needs the limit does not allow for.
Outcome convert(const std::string& jobs, const std::vector<std::string>& args,
                const Prepare& prepare = nullptr, const std::string& jobs_from = "0",
                unsigned long long address_space = 0) {
  TempDir root;
  const fs::path cwd = root.path() / "work";
  fs::create_directory(cwd);
  if (prepare) prepare(cwd);
  const fs::path summary = root.path() / "summary.jsonl";
  std::vector<std::string> all;
  if (!jobs.empty()) all = {"--jobs", jobs};
  all.push_back("--summary");
  all.push_back(summary.string());
  all.insert(all.end(), args.begin(), args.end());
  RunOptions options;
  options.cwd = cwd;
  options.wrap = jobs != "1" && address_space == 0;
  options.address_space = address_space;
  options.env = {"V0SEED_JOBS_FROM=" + jobs_from};
  Outcome o;
  o.run = run_v0seed(all, options);
  o.summary = without_runs(read_file(summary));
  o.tree = tree_of(cwd);
  return o;
}

std::string how_it_ended(const RunResult& r) {
  if (r.timed_out) return "timed out";
  if (!r.exited) return "ended by signal " + std::to_string(r.signal);
  return "status " + std::to_string(r.status);
}

std::string quoted_line(bool there, const std::string& line) {
  return there ? "\"" + line + "\"" : "(no line)";
}

// Where two texts part: the number of the first line that differs, with
// both versions of it.
std::string first_different_line(const std::string& one, const std::string& other) {
  std::istringstream a(one), b(other);
  std::string la, lb;
  for (int n = 1;; ++n) {
    const bool in_a = static_cast<bool>(std::getline(a, la));
    const bool in_b = static_cast<bool>(std::getline(b, lb));
    if (!in_a && !in_b) return "the same lines, but not the same last newline";
    if (in_a != in_b || la != lb) {
      return "line " + std::to_string(n) + ": " + quoted_line(in_a, la) + " with one thread, " +
             quoted_line(in_b, lb) + " with several";
    }
  }
}

// What in many differs from one, the outcome of the run on one thread; empty
// when nothing does.
std::string differences(const Outcome& one, const Outcome& many) {
  std::string d;
  if (how_it_ended(one.run) != how_it_ended(many.run)) {
    d += "ends with " + how_it_ended(many.run) + ", not " + how_it_ended(one.run) + "\n";
  }
  if (many.run.err != one.run.err) {
    d += "standard error, " + first_different_line(one.run.err, many.run.err) + "\n";
  }
  if (many.run.out != one.run.out) {
    d += "standard output, " + first_different_line(one.run.out, many.run.out) + "\n";
  }
  if (many.summary != one.summary) {
    d += "summary, " + first_different_line(one.summary, many.summary) + "\n";
  }
  for (const auto& [name, bytes] : one.tree) {
    const auto found = many.tree.find(name);
    if (found == many.tree.end()) {
      d += "missing: " + name + "\n";
    } else if (found->second != bytes) {
      const auto at =
          std::mismatch(bytes.begin(), bytes.end(), found->second.begin(), found->second.end());
      d += name + ": " + std::to_string(found->second.size()) + " bytes, not " +
           std::to_string(bytes.size()) + "; the first difference at byte " +
           std::to_string(at.first - bytes.begin()) + "\n";
    }
  }
  for (const auto& entry : many.tree) {
    if (one.tree.count(entry.first) == 0) d += "not written on one thread: " + entry.first + "\n";
  }
  return d;
}

// Fails the test with the differences of many from one, if there are any.
void expect_same(const Outcome& one, const Outcome& many) {
  const std::string d = differences(one, many);
  EXPECT_TRUE(d.empty()) << d;
}

std::string jobs_trace(const std::string& jobs) {
  return jobs.empty() ? "without --jobs" : "--jobs " + jobs;
}

// Runs args with --jobs 1, then with each of jobs: every one must leave what
// the first left. Returns the first's outcome, for the caller's own checks.
Outcome same_as_one_thread(const std::vector<std::string>& args,
                           const std::vector<std::string>& jobs, const Prepare& prepare = nullptr) {
  Outcome one = convert("1", args, prepare);
  EXPECT_TRUE(one.run.exited) << how_it_ended(one.run) << "\n" << one.run.err;
  for (const std::string& n : jobs) {
    SCOPED_TRACE(jobs_trace(n));
    expect_same(one, convert(n, args, prepare));
  }
  return one;
}

// The --jobs values a list is run with beside 1: one reader, two, more
// readers than the list has files to keep busy, and the default (the
// processors this machine has). Under the wrapper, one that starts many
// readers, most of them stopped halfway when a run ends early.
std::vector<std::string> list_jobs() {
  if (wrapped()) return {"8"};
  return {"2", "3", "8", ""};
}

// The last line of a run that stops at a channel of file_name.
std::string quitting(const std::string& file_name) {
  return "error handling " + file_name + "; quitting\n";
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// ---------------------------------------------------------------------------
// The recordings of real size and shape, the bundled example and every
// fixture.

std::vector<std::string> files_of_kind(const std::string& dir, const std::string& extension) {
  std::vector<std::string> paths;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file() && e.path().extension() == extension)
      paths.push_back(e.path().string());
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

const std::string kGeneratedDir = V0SEED_GENERATED_FIXTURES;
const std::string kExampleDir = V0SEED_EXAMPLES;
const std::string kFixtureDir = V0SEED_TEST_FIXTURES;

// The generated recordings, then the bundled examples, then the fixtures.
std::vector<std::string> every_input() {
  std::vector<std::string> all = files_of_kind(kGeneratedDir, ".v0");
  for (const auto& dir_ext :
       {std::make_pair(kExampleDir, ".v0"), std::make_pair(kFixtureDir, ".v0")}) {
    const std::vector<std::string> more = files_of_kind(dir_ext.first, dir_ext.second);
    all.insert(all.end(), more.begin(), more.end());
  }
  return all;
}

// Each input with what a run of it alone on one thread left.
struct Alone {
  std::string input;
  Outcome outcome;
};

std::vector<Alone> every_input_alone() {
  std::vector<Alone> alone;
  for (const std::string& input : every_input()) alone.push_back({input, convert("1", {input})});
  return alone;
}

TEST(JobsInputs, EachAloneGivesWhatOneThreadGives) {
  const std::vector<std::string> inputs = every_input();
  ASSERT_FALSE(inputs.empty());
  // Under the wrapper one reader, which has every entry of the file to itself.
  const std::vector<std::string> jobs =
      wrapped() ? std::vector<std::string>{"2"} : std::vector<std::string>{"2", "3", "8", ""};
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    same_as_one_thread({input}, jobs);
  }
}

// The real recordings, when at hand, each alone as the generated ones above.
TEST(JobsInputs, EachRealRecordingAloneGivesWhatOneThreadGives) {
  const std::vector<std::string> jobs =
      wrapped() ? std::vector<std::string>{"2"} : std::vector<std::string>{"2", "3", "8", ""};
  for (const v0seed_test::Recording& r : v0seed_test::recordings(true)) {
    V0SEED_NEED_RECORDING(r);
    SCOPED_TRACE(r.path());
    same_as_one_thread({r.path()}, jobs);
  }
}

// The inputs a run of their own converts to the end, in the order of
// every_input(), and those that stop a run.
struct Split {
  std::vector<Alone> good, failing;
};

Split split_inputs() {
  Split s;
  for (Alone& a : every_input_alone()) {
    EXPECT_TRUE(a.outcome.run.exited) << a.input << ": " << how_it_ended(a.outcome.run);
    (a.outcome.run.status == 0 ? s.good : s.failing).push_back(std::move(a));
  }
  return s;
}

TEST(JobsInputs, EveryInputThatConvertsInOneListGivesWhatOneThreadGives) {
  const Split s = split_inputs();
  ASSERT_FALSE(s.good.empty());
  std::vector<std::string> list;
  for (const Alone& a : s.good) list.push_back(a.input);
  const Outcome one = same_as_one_thread(list, list_jobs());
  EXPECT_EQ(one.run.status, 0) << one.run.err;
  // Every file any of them writes alone is there (merged with the others'
  // entries of its name, when there are some).
  for (const Alone& a : s.good) {
    for (const auto& entry : a.outcome.tree) {
      EXPECT_EQ(one.tree.count(entry.first), 1u) << entry.first << " of " << a.input;
    }
  }
}

// Each input that stops a run, between two halves of the inputs that do not:
// the run stops there whatever --jobs says, and nothing that only a later
// file writes is there afterwards.
TEST(JobsInputs, FailingInputInTheMiddleOfAListStopsTheRunThere) {
  const Split s = split_inputs();
  ASSERT_FALSE(s.good.empty());
  ASSERT_FALSE(s.failing.empty()) << "fixtures such as network_code_with_slash.v0 stop a run";
  const std::size_t half = (s.good.size() + 1) / 2;
  for (const Alone& f : s.failing) {
    SCOPED_TRACE("stopping at " + f.input);
    std::vector<std::string> list;
    std::set<std::string> earlier_names = names_of(f.outcome.tree), later_names;
    for (std::size_t i = 0; i < s.good.size(); ++i) {
      if (i == half) list.push_back(f.input);
      list.push_back(s.good[i].input);
      const std::set<std::string> names = names_of(s.good[i].outcome.tree);
      (i < half ? earlier_names : later_names).insert(names.begin(), names.end());
    }
    std::set<std::string> later_only;
    std::set_difference(later_names.begin(), later_names.end(), earlier_names.begin(),
                        earlier_names.end(), std::inserter(later_only, later_only.end()));
    ASSERT_FALSE(later_only.empty()) << "the files after it would write files of their own";

    const Outcome one = convert("1", list);
    EXPECT_EQ(one.run.status, 1);
    EXPECT_TRUE(ends_with(one.run.err, quitting(f.input))) << one.run.err;
    for (const std::string& n : list_jobs()) {
      SCOPED_TRACE(jobs_trace(n));
      const Outcome many = convert(n, list);
      expect_same(one, many);
      for (const std::string& name : later_only) {
        EXPECT_EQ(many.tree.count(name), 0u) << name << " of a file after the one that failed";
      }
    }
  }
}

// A folder that holds an earlier run's files: those that already hold the
// recording are left as they are, and the records no entry of this run
// claims are dropped when the run ends (the entry's line then says written).
TEST(JobsInputs, OverTheFilesOfAnEarlierRun) {
  // The two entries of duplicate_channel.v0 (one channel, records at two
  // times), each in a file of its own.
  const std::string dup = fixture("duplicate_channel.v0");
  const std::string text = v0seed_test::read_fixture(dup);
  const std::size_t second = text.find("Raw acceleration counts", 1);
  ASSERT_NE(second, std::string::npos);
  TempDir inputs;
  const std::string first_entry = (inputs.path() / "first-entry.v0").string();
  const std::string second_entry = (inputs.path() / "second-entry.v0").string();
  write_file(first_entry, text.substr(0, second));
  write_file(second_entry, text.substr(second));
  const std::vector<std::string> mixed = {
      require_fixture(v0seed_test::several_entries(false).path()), fixture("small_two_channels.v0"),
      dup, kExampleDir + "/example.v0"};
  const auto earlier_run = [](const std::vector<std::string>& args) {
    return [args](const fs::path& cwd) {
      RunOptions options;
      options.cwd = cwd;
      options.wrap = false;
      const RunResult r = run_v0seed(args, options);
      ASSERT_EQ(r.status, 0) << r.err;
    };
  };
  const struct {
    std::string name;
    std::vector<std::string> inputs;
    Prepare prepare;
    std::string outcome;  // of the first entry
  } cases[] = {
      {"the_same_inputs_again", mixed, earlier_run(mixed), "unchanged"},
      // The file holds the first entry's records and the second's, which
      // go when the run ends.
      {"records_no_entry_claims", {first_entry}, earlier_run({dup}), "written"},
      // ... unless a later entry of the run claims them.
      {"records_a_later_entry_claims",
       {first_entry, second_entry},
       earlier_run({dup}),
       "unchanged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome one = same_as_one_thread(c.inputs, list_jobs(), c.prepare);
    EXPECT_EQ(one.run.status, 0) << one.run.err;
    const std::string first_line = one.summary.substr(0, one.summary.find('\n'));
    EXPECT_NE(first_line.find("\"outcome\":\"" + c.outcome + "\""), std::string::npos)
        << one.summary;
  }
}

// A name of the list that an earlier file's channel writes: a run on one
// thread opens it only after that channel is written, and finds the
// channel's records there, whether or not the name held a file before the
// run; so must a run on several threads, however far ahead its readers are.
// The earlier file is the large one, whose last channel is written long
// after its first entries are read.
TEST(JobsInputs, ALaterNameThatAnEarlierChannelWritesIsReadAsWritten) {
  v0seed_test::LargeV0Shape shape;  // three long entries: HNE, HNN, HNZ
  if (wrapped()) shape.samples = 100000;
  TempDir inputs;
  const std::string large = (inputs.path() / "large.v0").string();
  write_file(large, v0seed_test::make_large_v0(shape));
  const std::string last = "BNCH.XX.HNZ.01.D.2014.236.1020.ms";  // in the working directory
  const struct {
    std::string name;
    Prepare prepare;
  } cases[] = {
      {"no_file_of_that_name_before_the_run", nullptr},
      {"a_recording_under_that_name_before_the_run",
       [&last](const fs::path& cwd) {
         write_file(cwd / last, v0seed_test::read_fixture(fixture("dataless_then_valid.v0")));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome one = same_as_one_thread({large, last}, list_jobs(), c.prepare);
    EXPECT_EQ(one.run.status, 0) << one.run.err;
    EXPECT_EQ(one.run.err,
              lines({"Format Exception Caught with file " + last,
                     "Error: First line of " + last + " did not indicate number of text lines.",
                     "Skipping this file."}));
  }
}

// ---------------------------------------------------------------------------
// The large synthetic file: entries of many samples, each more than the
// readers keep ahead of the writing thread, and many entries of one name.

TEST(JobsLarge, SyntheticFileGivesWhatOneThreadGives) {
  struct Case {
    std::string name;
    v0seed_test::LargeV0Shape shape;
  };
  std::vector<Case> cases;
  {
    v0seed_test::LargeV0Shape big;  // three entries of 1,000,000 samples
    v0seed_test::LargeV0Shape repeated;
    // Nine entries of three channels: each later entry of a channel is merged
    // into the file its first one wrote.
    repeated.entries = 9;
    repeated.samples = 40000;
    if (wrapped()) {
      big.samples = 100000;
      repeated.samples = 4000;
    }
    cases.push_back({"three_long_entries", big});
    cases.push_back({"channels_met_again", repeated});
  }
  const std::vector<std::string> jobs =
      wrapped() ? std::vector<std::string>{"2"} : std::vector<std::string>{"2", "4"};
  TempDir inputs;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = (inputs.path() / (c.name + ".v0")).string();
    write_file(input, v0seed_test::make_large_v0(c.shape));
    const Outcome one = same_as_one_thread({input}, jobs);
    EXPECT_EQ(one.run.status, 0) << one.run.err;
    EXPECT_EQ(names_of(one.tree), (std::set<std::string>{"BNCH.XX.HNE.01.D.2014.236.1020.ms",
                                                         "BNCH.XX.HNN.01.D.2014.236.1020.ms",
                                                         "BNCH.XX.HNZ.01.D.2014.236.1020.ms"}));
  }
}

// Long entries that a reader leaves after most of their samples: one cut
// near its end (malformed, though the file seemed to hold all its samples)
// and one of another stage (passed over once its samples are read), each
// the first entry of the run, while the writing thread has nothing else to
// do but wait for it, or the second; channels met again (merged); and each
// again into a folder that holds the outputs already. The writing thread
// must not wait for an entry that never comes: the run would hang (and the
// harness end it).
TEST(JobsLarge, LongEntriesLeftMidwayGiveWhatOneThreadGives) {
  v0seed_test::LargeV0Shape shape;
  shape.samples = 70000;
  const std::string text = v0seed_test::make_large_v0(shape);
  // Where an entry's samples begin (after its data header line) and end.
  struct Span {
    std::size_t data = 0;
    std::size_t end = 0;
  };
  auto entry_span = [&text](std::size_t from) {
    Span s;
    s.data = text.find('\n', text.find("raw accel.", from)) + 1;
    s.end = text.find("End-of-data", s.data);
    return s;
  };
  const Span first = entry_span(0);
  const Span second = entry_span(first.end);
  ASSERT_NE(second.end, std::string::npos);
  // Cut at 99.5 % of an entry's sample lines, within a line: the bytes left
  // still come to eight for each sample.
  auto cut_near_end = [&text](const Span& s) {
    return text.substr(0, s.data + (s.end - s.data) * 995 / 1000 + 3);
  };

  TempDir inputs;
  auto input = [&inputs](const std::string& name, const std::string& bytes) {
    const std::string path = (inputs.path() / name).string();
    write_file(path, bytes);
    return path;
  };
  const std::string first_cut = input("first_cut.v0", cut_near_end(first));
  const std::string second_cut = input("second_cut.v0", cut_near_end(second));
  // The first entry of stage 1 (the first integer of its header).
  std::string staged = text;
  const std::size_t stage = staged.find('\n', staged.find(" 100 Integer-header")) + 1;
  ASSERT_EQ(staged.compare(stage, 8, "       0"), 0);
  staged.replace(stage, 8, "       1");
  const std::string other_stage = input("other_stage.v0", staged);
  v0seed_test::LargeV0Shape again = shape;
  again.entries = 6;  // HNE HNN HNZ HNE HNN HNZ
  const std::string met_again = input("met_again.v0", v0seed_test::make_large_v0(again));
  const std::string example = kExampleDir + "/example.v0";

  const struct {
    std::string name;
    std::vector<std::string> inputs;
    bool rerun_unchanged;  // a re-run rewrites nothing (merged channels are merged again)
  } cases[] = {
      {"first_entry_cut_near_its_end", {first_cut, example}, true},
      {"second_entry_cut_near_its_end", {second_cut, example}, true},
      {"first_entry_of_another_stage", {other_stage, example}, true},
      {"channels_met_again", {met_again}, false},
  };
  const std::vector<std::string> jobs = {"2", "3"};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome one = same_as_one_thread(c.inputs, jobs);
    EXPECT_EQ(one.run.status, 0) << one.run.err;
    // Into a folder that holds what the run writes: nothing is rewritten.
    const Prepare full = [&one](const fs::path& cwd) {
      for (const auto& [name, bytes] : one.tree) write_file(cwd / name, bytes);
    };
    const Outcome rerun = same_as_one_thread(c.inputs, jobs, full);
    EXPECT_EQ(rerun.tree, one.tree);
    if (c.rerun_unchanged) {
      EXPECT_EQ(rerun.summary.find("\"outcome\":\"written\""), std::string::npos) << rerun.summary;
    }
  }
}

// ---------------------------------------------------------------------------
// A channel that cannot be written ends the run: a folder has the name its
// file would take.

TEST(JobsStop, NothingOfALaterFileIsWrittenAfterAChannelThatCannotBe) {
  const v0seed_test::Recording& before = v0seed_test::several_entries(false);
  const v0seed_test::Recording& after = v0seed_test::full_width_negatives(false);
  const std::string ncc = require_fixture(before.path());
  const std::string np = require_fixture(after.path());
  const std::string small = fixture("small_two_channels.v0");
  const std::string example = kExampleDir + "/example.v0";
  const std::string dup = fixture("duplicate_channel.v0");
  // The second channel of the small fixture; its first is written.
  const std::string taken = "STA01.XX.HNE..D.2014.007.0405.ms";
  // A later file's output name, holding a file of an earlier run.
  const std::string earlier = after.flat_name(0);
  const std::string earlier_bytes = "a file of an earlier run\n";
  const Prepare prepare = [&](const fs::path& cwd) {
    fs::create_directory(cwd / taken);
    write_file(cwd / earlier, earlier_bytes);
  };
  const std::vector<std::string> list = {ncc, small, example, np, dup};
  const std::vector<std::string> jobs =
      wrapped() ? std::vector<std::string>{"8"} : std::vector<std::string>{"2", "8"};

  const Outcome one = same_as_one_thread(list, jobs, prepare);
  EXPECT_EQ(one.run.status, 1);
  EXPECT_TRUE(ends_with(one.run.err,
                        lines({"Can't open " + taken + " for writing", taken + ": Is a directory",
                               "error handling " + small + "; quitting"})))
      << one.run.err;

  // What the run leaves, whatever --jobs says: the recording before, the
  // small fixture's first channel, the folder and the earlier run's file as
  // they were, and nothing of the example, the full-width recording or the
  // duplicate fixture.
  const std::set<std::string> left = {before.flat_name(0), before.flat_name(1),
                                      before.flat_name(2), "AB12.XX.HNZ.00.D.2014.007.0405.ms",
                                      taken + "/",         earlier};
  for (const std::string& n : jobs) {
    SCOPED_TRACE(jobs_trace(n));
    const Outcome many = convert(n, list, prepare);
    EXPECT_EQ(many.run.status, 1);
    EXPECT_TRUE(ends_with(many.run.err, quitting(small))) << many.run.err;
    EXPECT_EQ(names_of(many.tree), left);
    const auto kept = many.tree.find(earlier);
    EXPECT_TRUE(kept != many.tree.end() && kept->second == earlier_bytes)
        << earlier << " is not the earlier run's file";
    for (const std::string& later : {example, np, dup}) {
      EXPECT_EQ(many.summary.find(later), std::string::npos) << "a summary line of " << later;
    }
  }
}

// The same within one file: its later entries, read ahead, are not written.
TEST(JobsStop, NothingOfALaterEntryOfTheFailingFile) {
  v0seed_test::LargeV0Shape shape;
  shape.entries = 6;  // HNE HNN HNZ HNE HNN HNZ
  shape.samples = wrapped() ? 4000 : 40000;
  TempDir inputs;
  const std::string input = (inputs.path() / "six.v0").string();
  write_file(input, v0seed_test::make_large_v0(shape));
  const std::string example = kExampleDir + "/example.v0";
  const std::string taken = "BNCH.XX.HNN.01.D.2014.236.1020.ms";
  const Prepare prepare = [&](const fs::path& cwd) { fs::create_directory(cwd / taken); };
  const std::vector<std::string> jobs =
      wrapped() ? std::vector<std::string>{"8"} : std::vector<std::string>{"2", "8"};

  const Outcome one = same_as_one_thread({input, example}, jobs, prepare);
  EXPECT_EQ(one.run.status, 1);
  EXPECT_TRUE(ends_with(one.run.err, quitting(input))) << one.run.err;
  for (const std::string& n : jobs) {
    SCOPED_TRACE(jobs_trace(n));
    const Outcome many = convert(n, {input, example}, prepare);
    EXPECT_EQ(names_of(many.tree),
              (std::set<std::string>{"BNCH.XX.HNE.01.D.2014.236.1020.ms", taken + "/"}));
  }
}

// ---------------------------------------------------------------------------
// -F lists: names that cannot be read say their messages in their turn.

std::string unopenable(const std::string& name) {
  return lines({"file IO exception: Read problem", "Problem attempting to read from file " + name,
                "Skipping this file."});
}

TEST(JobsList, UnreadableNamesSayTheirMessagesInTurn) {
  const std::string ncc = require_fixture(v0seed_test::several_entries(false).path());
  const std::string small = fixture("small_two_channels.v0");
  const std::string dataless = fixture("dataless_then_valid.v0");
  const std::string malformed = fixture("second_entry_malformed.v0");
  const std::string example = kExampleDir + "/example.v0";
  TempDir inputs;
  const std::string folder = (inputs.path() / "a-folder").string();
  fs::create_directory(folder);
  const std::string list = (inputs.path() / "names.list").string();
  write_file(list, lines({small, "no-such.v0", folder, ncc, "no-such-either.v0", dataless,
                          malformed, example}));
  const std::string no_serial = "sensor serial number not found in char header line 7\n";

  const Outcome one = same_as_one_thread({"-F", list}, list_jobs());
  EXPECT_EQ(one.run.status, 0);
  EXPECT_EQ(one.run.err,
            unopenable("no-such.v0") + unopenable(folder) + no_serial + no_serial + no_serial +
                unopenable("no-such-either.v0") + dataless + " is dataless\n" +
                lines({"Format Exception Caught with file " + malformed,
                       "End of data marker malformed for channel 5", "Skipping this file."}));

  // A list file that is a folder: its message comes at the end of the list,
  // which is empty.
  const Outcome unread = same_as_one_thread({"-F", folder}, list_jobs());
  EXPECT_EQ(unread.run.status, 1);
  EXPECT_EQ(unread.run.err, "Error reading list file " + folder + ": Is a directory\n");
}

// A list that fails after its first names (here a line longer than the
// memory the run may take) says so after the messages of the files before
// it, as on one thread: the reader threads take the names, and what the list
// says while a name is taken comes out in that name's turn.
TEST(JobsList, AListThatFailsAfterItsFirstNamesSaysSoInTurn) {
  if (v0seed_test::kUnderAddressSanitizer)
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space and cannot run under "
                    "a 256 MB limit";
  const std::string dataless = fixture("dataless_then_valid.v0");
  const std::string example = kExampleDir + "/example.v0";
  const std::string malformed = fixture("second_entry_malformed.v0");
  TempDir inputs;
  const std::string list = (inputs.path() / "names.list").string();
  write_file(list, lines({dataless, example, malformed}));
  // Then a line of a gigabyte of zero bytes, a hole in the file, which no
  // run under 256 MB can hold.
  fs::resize_file(list, 1ull << 30);
  constexpr unsigned long long kAddressSpace = 256ull << 20;

  const Outcome one = convert("1", {"-F", list}, nullptr, "0", kAddressSpace);
  EXPECT_EQ(one.run.status, 1);
  EXPECT_EQ(one.run.err,
            dataless + " is dataless\n" +
                lines({"Format Exception Caught with file " + malformed,
                       "End of data marker malformed for channel 5", "Skipping this file.",
                       "Error reading list file " + list + ": Cannot allocate memory"}));
  SCOPED_TRACE(jobs_trace("2"));
  expect_same(one, convert("2", {"-F", list}, nullptr, "0", kAddressSpace));
}

// ---------------------------------------------------------------------------
// Where the reader threads start: names are taken from the list ahead, a
// batch at a time, and their files converted on the run's own thread while
// they come to fewer bytes than V0SEED_JOBS_FROM; once they reach it the
// readers start with the first name taken. Wherever that is (the first
// file, within the first batch, in a later batch, never), the run is that of
// one thread, also for the list's messages between the files and a file
// that stops the run.

TEST(JobsThreshold, WhereverTheThreadsStartTheRunIsThatOfOneThread) {
  const std::vector<std::string> small = {"small_two_channels.v0", "dataless_then_valid.v0",
                                          "second_entry_malformed.v0", "duplicate_channel.v0",
                                          "start_year_below_1000.v0"};
  TempDir inputs;
  const std::string folder = (inputs.path() / "a-folder").string();
  fs::create_directory(folder);
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    if (i == 2) names.push_back("no-such.v0");
    if (i == 5) names.push_back(folder);
    if (i == 18) names.push_back(require_fixture(v0seed_test::several_entries(false).path()));
    const std::string& from = small[static_cast<std::size_t>(i) % small.size()];
    const fs::path copy = inputs.path() / ("copy-" + std::to_string(i) + "-" + from);
    write_file(copy, v0seed_test::read_fixture(fixture(from)));
    names.push_back(copy.string());
  }
  // The bytes of the list's first n names (0 for a name that is no file).
  const auto bytes_of_first = [&names](std::size_t n) {
    std::uintmax_t sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
      std::error_code ec;
      if (fs::is_regular_file(names[i], ec)) sum += fs::file_size(names[i]);
    }
    return std::to_string(sum);
  };
  const std::string everything = bytes_of_first(names.size());
  const std::vector<std::string> thresholds = {"1", bytes_of_first(4), bytes_of_first(25),
                                               everything, everything + "0"};

  const std::string list = (inputs.path() / "names.list").string();
  std::string listed;
  for (const std::string& n : names) listed += n + "\n";
  write_file(list, listed);
  // The same names with a file that stops the run two thirds in.
  const std::string stop = fixture("duplicate_channel_second_overflows.v0");
  std::vector<std::string> stopping = names;
  stopping.insert(stopping.begin() + 28, stop);

  const Outcome one = convert("1", {"-F", list});
  ASSERT_EQ(one.run.status, 0) << one.run.err;
  EXPECT_NE(one.run.err.find(unopenable("no-such.v0")), std::string::npos) << one.run.err;
  EXPECT_NE(one.run.err.find(unopenable(folder)), std::string::npos) << one.run.err;
  const Outcome one_stopping = convert("1", stopping);
  ASSERT_EQ(one_stopping.run.status, 1) << one_stopping.run.err;
  ASSERT_TRUE(ends_with(one_stopping.run.err, quitting(stop))) << one_stopping.run.err;

  const std::vector<std::string> jobs =
      wrapped() ? std::vector<std::string>{"2"} : std::vector<std::string>{"2", "3", ""};
  for (const std::string& from : thresholds) {
    for (const std::string& n : jobs) {
      SCOPED_TRACE("V0SEED_JOBS_FROM=" + from + ", " + jobs_trace(n));
      expect_same(one, convert(n, {"-F", list}, nullptr, from));
      expect_same(one_stopping, convert(n, stopping, nullptr, from));
    }
  }
}

// ---------------------------------------------------------------------------
// The --jobs argument.

TEST(JobsArgument, AnythingButAWholeNumberFrom1To256IsRefused) {
  const struct {
    std::vector<std::string> option;
    std::string shown;  // as the message quotes it
  } cases[] = {
      {{"--jobs", "0"}, "0"},
      {{"--jobs", "-1"}, "-1"},
      {{"--jobs", "x"}, "x"},
      {{"--jobs", "257"}, "257"},
      {{"--jobs", ""}, ""},
      {{"--jobs", "2x"}, "2x"},
      {{"--jobs", "+2"}, "+2"},
      {{"--jobs", " 2"}, " 2"},
      {{"--jobs", "2.0"}, "2.0"},
      {{"--jobs", "4294967298"}, "4294967298"},  // 2 when cut to 32 bits
      {{"--jobs=0"}, "0"},
  };
  const std::string small = fixture("small_two_channels.v0");
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.shown + "\"");
    TempDir cwd;
    std::vector<std::string> args = {"--summary", "summary.jsonl"};
    args.insert(args.end(), c.option.begin(), c.option.end());
    args.push_back(small);
    RunOptions options;
    options.cwd = cwd.path();
    const RunResult r = run_v0seed(args, options);
    EXPECT_TRUE(r.exited) << how_it_ended(r);
    EXPECT_EQ(r.status, 1);
    // Its line, then the usage lines.
    const std::string refused =
        "v0seed: --jobs takes a whole number from 1 to 256, not \"" + c.shown + "\"\n";
    EXPECT_EQ(r.err.substr(0, refused.size()), refused);
    EXPECT_EQ(r.err.substr(refused.size()).rfind("v0seed: Version ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("\n --version prints the version and exits\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(files_in(cwd.path()), std::set<std::string>{}) << "neither summary nor output";
  }
}

TEST(JobsArgument, OneAndTwoHundredFiftySixAreTaken) {
  const std::vector<std::string> list = {fixture("small_two_channels.v0"),
                                         kExampleDir + "/example.v0",
                                         fixture("dataless_then_valid.v0")};
  const Outcome one = same_as_one_thread(list, {"256"});
  EXPECT_EQ(one.run.status, 0) << one.run.err;
  EXPECT_EQ(one.tree.count("AB12.XX.HNZ.00.D.2014.007.0405.ms"), 1u);
}

// ---------------------------------------------------------------------------
// The scenarios of tests/e2e/jobs_scenarios.txt, which the ThreadSanitizer
// run (scripts/test-threads.sh) converts too: sets of inputs and options,
// each converted with --jobs 1 and then with several threads. The table's
// head says what its words stand for.

struct Scenario {
  std::string name;
  int status = -1;  // -1: the table could not be read
  std::vector<std::string> words;
};

// A scenario by its name, in test names and messages.
void PrintTo(const Scenario& s, std::ostream* out) {
  *out << s.name;
}

std::vector<Scenario> read_scenarios() {
  std::ifstream in(V0SEED_JOBS_SCENARIOS);
  if (!in) return {Scenario{"table_not_found", -1, {}}};
  std::vector<Scenario> rows;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    Scenario s;
    if (!(words >> s.name) || s.name[0] == '#') continue;
    if (!(words >> s.status)) s.status = -1;
    for (std::string w; words >> w;) s.words.push_back(w);
    rows.push_back(s);
  }
  return rows;
}

const std::string kRec1 = "three_entries_scnl_in_second_comment.v0";
const std::string kRec2 = "full_width_negative_samples.v0";

// The copy of a V0 file whose SCNL tags name a station of their own, of the
// same length: letter, then the last digits of n.
std::string with_station_of_its_own(const std::string& text, int letter, int n) {
  static const std::regex scnl("<SCNL>[A-Z0-9][A-Z0-9]*\\.");
  std::string out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, scnl)) {
      const std::size_t width = static_cast<std::size_t>(m.length(0)) - 7;
      char digits[16];
      std::snprintf(digits, sizeof digits, "%09d", n);
      std::string code(1, static_cast<char>('A' + (letter - 1) % 26));
      if (width > 1) code += std::string(digits).substr(9 - std::min<std::size_t>(9, width - 1));
      line = line.substr(0, static_cast<std::size_t>(m.position(0)) + 6) + code +
             line.substr(static_cast<std::size_t>(m.position(0) + m.length(0)) - 1);
    }
    out += line + "\n";
  }
  return out;
}

// The inputs the table's words stand for, made once for the program.
struct Groups {
  TempDir dir;  // the copies, the synthetic files, the empty one
  std::map<std::string, std::vector<std::string>> of;
  std::map<std::string, std::string> file;
};

void fill_groups(Groups* g) {
  const std::string rec1 = generated_fixture(kRec1), rec2 = generated_fixture(kRec2);
  std::vector<std::string> fixtures = files_of_kind(kFixtureDir, ".v0");
  fixtures.push_back(generated_fixture("structure_relative_orientation.v0"));
  g->of["fixtures"] = fixtures;
  g->of["examples"] = files_of_kind(kExampleDir, ".v0");
  g->of["every"] = every_input();
  for (const v0seed_test::Recording& r : v0seed_test::recordings(true))
    g->of["real"].push_back(r.path());
  // Each fixture converted alone sorts it.
  std::vector<std::string>&good = g->of["good"], &rejected = g->of["rejected"],
  &failing = g->of["failing"];
  for (const std::string& f : fixtures) {
    const Outcome alone = convert("1", {f});
    if (alone.run.exited && alone.run.status == 0) {
      (alone.run.err.empty() ? good : rejected).push_back(f);
    } else if (alone.run.exited && alone.run.status == 1) {
      failing.push_back(f);
    } else {
      ADD_FAILURE() << f << ": a run of its own " << how_it_ended(alone.run) << "\n"
                    << alone.run.err;
    }
  }
  std::vector<std::string>& passing = g->of["passing"];
  passing = good;
  passing.insert(passing.end(), rejected.begin(), rejected.end());
  // Rejected and good ones in turn, a generated recording now and then.
  std::vector<std::string>& in_turn = g->of["rejected_in_turn"];
  for (std::size_t i = 0; i < std::max(good.size(), rejected.size()); ++i) {
    if (i < rejected.size()) in_turn.push_back(rejected[i]);
    if (i % 4 == 1) in_turn.push_back(i % 8 == 1 ? rec1 : rec2);
    if (i < good.size()) in_turn.push_back(good[i]);
  }
  // The copies, three rounds of them, interleaved.
  std::vector<std::string> originals = passing;
  originals.insert(originals.end(), g->of["examples"].begin(), g->of["examples"].end());
  for (int i = 0; i < 3; ++i) {
    originals.push_back(rec1);
    originals.push_back(rec2);
  }
  std::vector<std::string> rounds;
  int copy = 0;
  for (int round = 1; round <= 3; ++round) {
    int letter = 0;
    for (const std::string& f : originals) {
      ++copy;
      ++letter;
      char prefix[16];
      std::snprintf(prefix, sizeof prefix, "c%03d-", copy);
      const std::string text = v0seed_test::read_fixture(f);
      rounds.push_back(g->dir
                           .write(prefix + fs::path(f).filename().string(),
                                  round < 3 ? with_station_of_its_own(text, letter, copy) : text)
                           .string());
    }
  }
  std::vector<std::string>& copies = g->of["copies"];
  for (std::size_t i = 0; i < originals.size(); ++i) {
    for (std::size_t r = 0; r < 3; ++r) copies.push_back(rounds[r * originals.size() + i]);
  }
  // The synthetic recording and its first entry cut or of another stage.
  v0seed_test::LargeV0Shape shape;
  shape.samples = 90000;
  const std::string large = v0seed_test::make_large_v0(shape);
  g->file["large"] = g->dir.write("large.v0", large).string();
  std::vector<std::size_t> line_starts = {0};
  for (std::size_t at = large.find('\n'); at != std::string::npos; at = large.find('\n', at + 1))
    line_starts.push_back(at + 1);
  const std::size_t end_of_data = large.find("\nEnd-of-data") + 1;
  const std::size_t end_line =  // 1-based
      static_cast<std::size_t>(std::find(line_starts.begin(), line_starts.end(), end_of_data) -
                               line_starts.begin()) +
      1;
  g->file["large_cut"] =
      g->dir.write("large_cut.v0", large.substr(0, line_starts[end_line - 40])).string();
  std::string staged = large;
  EXPECT_EQ(staged.compare(line_starts[14], 8, "       0"), 0) << "no stage at line 15";
  staged.replace(line_starts[14], 8, "       1");
  g->file["large_other_stage"] = g->dir.write("large_other_stage.v0", staged).string();
  g->file["empty"] = g->dir.write("empty.v0", "").string();
  g->file["missing"] = (g->dir.path() / "missing.v0").string();
  g->file["folder"] = kFixtureDir;
}

const Groups& groups() {
  static Groups g;
  static const bool made = (fill_groups(&g), true);
  (void)made;
  return g;
}

// A bound of a group's slice: a count, /K (size / K), or empty (dflt).
std::size_t slice_bound(const std::string& text, std::size_t size, std::size_t dflt) {
  if (text.empty()) return dflt;
  if (text[0] == '/') return size / std::stoul(text.substr(1));
  return std::min(size, static_cast<std::size_t>(std::stoul(text)));
}

std::vector<std::string> inputs_of(const std::string& word, const std::string& each);

// The folder of the archives the words zip= and gzip= make, for the
// process's scenarios.
const TempDir& archives_dir() {
  static const TempDir dir;
  return dir;
}

// The inputs as the members of one zip archive after a folder and a member
// that is not V0 text (zip=WORD), or each as a gzip file (gzip=WORD).
std::vector<std::string> archived(const std::string& word, const std::string& each) {
  static int made = 0;
  const bool zip = word.rfind("zip=", 0) == 0;
  const std::vector<std::string> in = inputs_of(word.substr(zip ? 4 : 5), each);
  const fs::path dir = archives_dir().path();
  const std::string n = std::to_string(++made);
  if (zip) {
    std::vector<v0seed_test::ZipMember> members = {{"docs/", ""}, {"docs/readme.txt", "records\n"}};
    for (const std::string& f : in) {
      members.push_back({"event/" + fs::path(f).filename().string(), read_file(f)});
    }
    const std::string path = (dir / ("archive" + n + ".zip")).string();
    v0seed_test::write_zip(path, members);
    return {path};
  }
  std::vector<std::string> out;
  for (const std::string& f : in) {
    const fs::path path = dir / (n + "-" + fs::path(f).filename().string() + ".gz");
    write_file(path, v0seed_test::gzip_of(read_file(f)));
    out.push_back(path.string());
  }
  return out;
}

// The inputs a word of the table stands for (each: the input @each_failing
// stands for); adds a failure for a word that is neither.
std::vector<std::string> inputs_of(const std::string& word, const std::string& each) {
  const Groups& g = groups();
  const auto after = [&word](const std::string& head) {
    return word.rfind(head, 0) == 0 ? word.substr(head.size()) : std::string();
  };
  if (!after("zip=").empty() || !after("gzip=").empty()) return archived(word, each);
  if (!after("generated:").empty()) return {generated_fixture(after("generated:"))};
  if (!after("fixture:").empty()) return {fixture(after("fixture:"))};
  if (!after("example:").empty()) return {kExampleDir + "/" + after("example:")};
  if (word == "@each_failing") return {each};
  if (g.file.count(word) != 0) return {g.file.at(word)};
  if (word.empty() || word[0] != '@') {
    ADD_FAILURE() << word << " is neither an input nor an option";
    return {};
  }
  std::string name = word.substr(1), range;
  const std::size_t open = name.find('[');
  if (open != std::string::npos && name.back() == ']') {
    range = name.substr(open + 1, name.size() - open - 2);
    name = name.substr(0, open);
  }
  const auto found = g.of.find(name);
  if (found == g.of.end()) {
    ADD_FAILURE() << "no group " << word;
    return {};
  }
  std::vector<std::string> all = found->second;
  if (!range.empty()) {
    const std::size_t colon = range.find(':');
    const std::size_t lo = slice_bound(range.substr(0, colon), all.size(), 0);
    const std::size_t hi = slice_bound(range.substr(colon + 1), all.size(), all.size());
    all = std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(lo, hi)),
                                   all.begin() + static_cast<std::ptrdiff_t>(hi));
  }
  EXPECT_FALSE(all.empty()) << word << " stands for no input";
  return all;
}

// A scenario's run: the arguments (options, then the inputs or a -F list of
// them), what is made in the working directory first, V0SEED_JOBS_FROM.
struct ScenarioRun {
  std::vector<std::string> args;
  Prepare prepare;
  std::string jobs_from = "0";
  std::string stops;                // the input the run stops at, if any
  std::vector<std::string> writes;  // files the run leaves
};

ScenarioRun run_of(const Scenario& s, const std::string& each, const TempDir& lists) {
  ScenarioRun run;
  std::vector<std::string> inputs, blocked;
  bool by_list = false;
  std::string from = "0";
  for (const std::string& w : s.words) {
    if (w.rfind("--", 0) == 0) {
      run.args.push_back(w);
    } else if (w == "summary" || w.rfind("repeat=", 0) == 0) {
      // Every run of this program has a summary; the repeats are the caller's.
    } else if (w == "list") {
      by_list = true;
    } else if (w.rfind("jobs_from=", 0) == 0) {
      from = w.substr(10);
    } else if (w.rfind("blocked=", 0) == 0) {
      blocked.push_back(w.substr(8));
    } else if (w.rfind("stops=", 0) == 0) {
      const std::vector<std::string> at = inputs_of(w.substr(6), each);
      EXPECT_EQ(at.size(), 1u) << w << " stands for more than one input";
      if (!at.empty()) run.stops = at.front();
    } else if (w.rfind("writes=", 0) == 0) {
      run.writes.push_back(w.substr(7));
    } else {
      const std::vector<std::string> more = inputs_of(w, each);
      inputs.insert(inputs.end(), more.begin(), more.end());
    }
  }
  if (from.rfind("first", 0) == 0) {
    // firstK[+M]: the bytes of the run's first K inputs, plus M.
    const std::string count = from.substr(5);
    const std::size_t plus = count.find('+');
    const std::size_t k = std::stoul(count.substr(0, plus));
    std::uintmax_t bytes = plus == std::string::npos ? 0 : std::stoull(count.substr(plus + 1));
    for (std::size_t i = 0; i < std::min(k, inputs.size()); ++i) {
      std::error_code ec;
      if (fs::is_regular_file(inputs[i], ec)) bytes += fs::file_size(inputs[i]);
    }
    from = std::to_string(bytes);
  }
  run.jobs_from = from;
  if (by_list) {
    std::string listed;
    for (const std::string& i : inputs) listed += i + "\n";
    run.args.push_back("-F");
    run.args.push_back(lists.write("inputs.list", listed).string());
  } else {
    run.args.insert(run.args.end(), inputs.begin(), inputs.end());
  }
  if (!blocked.empty()) {
    run.prepare = [blocked](const fs::path& cwd) {
      for (const std::string& name : blocked) fs::create_directory(cwd / name);
    };
  }
  return run;
}

class JobsScenarios : public ::testing::TestWithParam<Scenario> {};

TEST_P(JobsScenarios, GiveWhatOneThreadGives) {
  const Scenario& s = GetParam();
  ASSERT_GE(s.status, 0) << "no scenario table, or a line without a status, in "
                         << V0SEED_JOBS_SCENARIOS;
  bool each_failing = false;
  int repeat = 1;
  for (const std::string& w : s.words) {
    if (w == "@each_failing") each_failing = true;
    if (w.rfind("@real", 0) == 0) {
      for (const v0seed_test::Recording& r : v0seed_test::recordings(true))
        V0SEED_NEED_RECORDING(r);
    }
    if (w.rfind("repeat=", 0) == 0) repeat = std::stoi(w.substr(7));
  }
  const std::vector<std::string> eaches =
      each_failing ? groups().of.at("failing") : std::vector<std::string>{""};
  ASSERT_FALSE(eaches.empty()) << "no failing fixture for @each_failing";
  const int rounds = wrapped() ? 1 : repeat;
  for (const std::string& each : eaches) {
    SCOPED_TRACE(each.empty() ? s.name : s.name + " with " + each);
    TempDir lists;
    const ScenarioRun run = run_of(s, each, lists);
    if (::testing::Test::HasFailure()) return;
    const Outcome one = convert("1", run.args, run.prepare, run.jobs_from);
    EXPECT_TRUE(one.run.exited) << how_it_ended(one.run);
    EXPECT_EQ(one.run.status, s.status) << one.run.err;
    EXPECT_TRUE(std::any_of(one.tree.begin(), one.tree.end(), [](const Tree::value_type& e) {
      return e.first.back() != '/';
    })) << "--jobs 1 wrote nothing";
    if (!run.stops.empty()) {
      EXPECT_TRUE(ends_with(one.run.err, quitting(run.stops))) << one.run.err;
    }
    for (const std::string& name : run.writes) EXPECT_EQ(one.tree.count(name), 1u) << name;
    if (s.status == 2) {
      EXPECT_EQ(one.run.err.find("; quitting"), std::string::npos) << one.run.err;
      EXPECT_NE(one.run.err.rfind("\nv0seed: "), std::string::npos) << "the count of what failed";
    }
    for (int round = 1; round <= rounds; ++round) {
      for (const std::string& n : list_jobs()) {
        SCOPED_TRACE("round " + std::to_string(round) + ", " + jobs_trace(n));
        expect_same(one, convert(n, run.args, run.prepare, run.jobs_from));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, JobsScenarios, ::testing::ValuesIn(read_scenarios()),
                         [](const ::testing::TestParamInfo<Scenario>& info) {
                           return info.param.name;
                         });

// ---------------------------------------------------------------------------
// --keep-going: channels that cannot be written, and inputs that cannot be
// read, cost themselves only, whatever --jobs says; the run ends with status
// 2 and its count of what failed, as on one thread.

TEST(JobsKeepGoing, FailuresCostThemselvesOnlyAsOnOneThread) {
  // The cases without files of their own are scenarios of the table
  // (keep_going_*); these two need a synthetic file and a cut one.
  const std::string several = require_fixture(v0seed_test::several_entries(false).path());
  const std::string small = fixture("small_two_channels.v0");
  const std::string example = kExampleDir + "/example.v0";
  v0seed_test::LargeV0Shape shape;
  shape.entries = 6;  // HNE HNN HNZ HNE HNN HNZ
  shape.samples = wrapped() ? 4000 : 40000;
  TempDir inputs;
  const std::string six = (inputs.path() / "six.v0").string();
  write_file(six, v0seed_test::make_large_v0(shape));
  const std::string folder = (inputs.path() / "a-folder").string();
  fs::create_directory(folder);
  const std::string empty = (inputs.path() / "empty.v0").string();
  write_file(empty, "");
  const std::string cut = (inputs.path() / "cut.v0").string();
  write_file(cut, v0seed_test::read_fixture(small).substr(0, 3000));

  const struct {
    std::string name;
    std::vector<std::string> args;
    Prepare prepare;
  } cases[] = {
      {"later_entries_of_a_file_whose_channel_cannot_be_written",
       {six, example},
       [](const fs::path& cwd) {
         fs::create_directory(cwd / "BNCH.XX.HNN.01.D.2014.236.1020.ms");
       }},
      {"inputs_that_cannot_be_read_amid_good_ones",
       {"no-such.v0", several, folder, empty, small, cut, example},
       nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {"--keep-going"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome one = same_as_one_thread(args, list_jobs(), c.prepare);
    EXPECT_EQ(one.run.status, 2) << one.run.err;
    EXPECT_EQ(one.run.err.find("; quitting"), std::string::npos) << one.run.err;
    EXPECT_NE(one.run.err.rfind("\nv0seed: "), std::string::npos) << "the count of what failed";
  }
}

}  // namespace
}  // namespace e2e
