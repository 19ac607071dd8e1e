// What a run leaves in its folder when it does not end normally: ended by a
// signal at any moment, out of space, or past its file-size limit. Only
// complete output files, each byte for byte what an uninterrupted run
// writes, and no other file, hidden or not. Both ways of making files are
// run: unnamed files linked into place (the default on Linux) and named
// temporary files (where the file system has no unnamed files; forced here
// with V0SEED_NO_TMPFILE).
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "large_v0.h"
#include "recordings.h"
#include "run_v0seed.h"
#include "small_tmpfs.h"

namespace e2e {
namespace {

using Lines = std::vector<std::string>;
using Files = std::map<std::string, std::string>;  // name -> bytes

const std::vector<std::string> kNamedTemporary = {"V0SEED_NO_TMPFILE=1"};

Files files_of(const fs::path& dir) {
  Files files;
  for (const auto& name : files_in(dir)) files[name] = read_file(dir / name);
  return files;
}

// What is wrong with a folder that may hold only some of the reference files,
// each whole; empty when nothing is.
std::string compare_with(const Files& reference, const fs::path& dir) {
  std::string wrong;
  for (const auto& name : files_in(dir)) {
    const auto ref = reference.find(name);
    if (ref == reference.end()) {
      wrong += "a file no uninterrupted run writes: " + name + "\n";
      continue;
    }
    const std::string bytes = read_file(dir / name);
    if (bytes != ref->second) {
      wrong += name + " differs from the uninterrupted run's: " + std::to_string(bytes.size()) +
               " bytes, not " + std::to_string(ref->second.size()) + "\n";
    }
  }
  return wrong;
}

std::string signal_name(int sig) {
  const char* abbrev = sigabbrev_np(sig);
  return abbrev != nullptr ? std::string("SIG") + abbrev : std::to_string(sig);
}

// Signals sent to a conversion of the benchmarks' large file (three entries
// of 1,000,000 samples, 24 MB of V0 text) at evenly spread moments from its
// start to half again the time an uninterrupted run takes: before the
// first output file, while one is packed or written, while it takes its
// name, between files, and after the end.
struct KillCase {
  std::string name;
  std::vector<std::string> env;
  std::vector<std::pair<int, int>> signals;  // signal, number of moments
};

void PrintTo(const KillCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<KillCase> kill_cases() {
  return {
      {"unnamed_files", {}, {{SIGINT, 16}, {SIGTERM, 16}, {SIGHUP, 16}, {SIGKILL, 16}}},
      // SIGKILL cannot be caught: a named temporary file it finds stays (the
      // reason unnamed files are the default).
      {"named_temporary_files",
       kNamedTemporary,
       {{SIGINT, 16},
        {SIGTERM, 16},
        {SIGHUP, 16},
        {SIGPIPE, 5},
        {SIGQUIT, 5},
        {SIGALRM, 5},
        {SIGUSR1, 5},
        {SIGXCPU, 5},
        // Sent by another process, SIGXFSZ ends the run like the others.
        {SIGXFSZ, 5}}},
  };
}

class Interrupted : public ::testing::TestWithParam<KillCase> {};

TEST_P(Interrupted, LeavesOnlyCompleteFilesAndEndsByTheSignal) {
  if (wrapped())
    GTEST_SKIP() << "the kill moments follow the plain run's pace; under V0SEED_E2E_WRAPPER "
                    "(valgrind) a run takes many times as long and the signal would reach the "
                    "wrapper's start-up";
  const KillCase& c = GetParam();
  TempDir input_dir;
  const std::string input = (input_dir.path() / "large.v0").string();
  write_file(input, v0seed_test::make_large_v0(v0seed_test::LargeV0Shape{}));

  // Two uninterrupted runs: the same files, and the shorter time of the two
  // (the first may pay for a cold cache) to spread the moments over.
  RunOptions plain;
  plain.env = c.env;
  Files reference;
  std::chrono::microseconds wall = std::chrono::microseconds::max();
  for (int i = 0; i < 2; ++i) {
    TempDir dir;
    plain.cwd = dir.path();
    const RunResult ref = run_v0seed({input}, plain);
    ASSERT_TRUE(ref.exited);
    ASSERT_EQ(ref.status, 0) << ref.err;
    const Files files = files_of(dir.path());
    ASSERT_EQ(files.size(), 3u);
    if (i > 0) {
      ASSERT_TRUE(files == reference) << "two uninterrupted runs differ";
    }
    reference = files;
    wall = std::min(wall, ref.wall);
  }
  const auto span = wall + wall / 2;

  for (const auto& [sig, moments] : c.signals) {
    SCOPED_TRACE(signal_name(sig));
    int left[4] = {};  // runs ended by the signal, by the number of files they left
    int complete_runs = 0;
    for (int k = 0; k < moments; ++k) {
      const auto after = span * k / (moments - 1);
      TempDir cwd;
      RunOptions options = plain;
      options.cwd = cwd.path();
      options.kill_signal = sig;
      options.kill_after = after;
      const RunResult r = run_v0seed({input}, options);
      SCOPED_TRACE("killed " + std::to_string(after.count()) + " us after the start");
      ASSERT_FALSE(r.timed_out);
      const std::string wrong = compare_with(reference, cwd.path());
      EXPECT_EQ(wrong, "");
      if (r.exited) {
        // The signal came after the run's end.
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(files_in(cwd.path()).size(), reference.size());
        ++complete_runs;
      } else {
        EXPECT_EQ(r.signal, sig) << "the status reports the signal that ended the run";
        ++left[std::min<size_t>(files_in(cwd.path()).size(), 3)];
      }
      if (!wrong.empty() || ::testing::Test::HasFailure()) return;
    }
    // What the moments met, for whoever reads the log; not a check.
    std::cout << signal_name(sig) << ": ended by the signal with 0, 1, 2, 3 files: " << left[0]
              << ", " << left[1] << ", " << left[2] << ", " << left[3]
              << "; ended before it: " << complete_runs << " (uninterrupted run " << wall.count()
              << " us)\n";
  }
}

// Every file below a folder, by its path relative to it, with its bytes.
Files tree_of(const fs::path& root) {
  Files files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_directory()) files[fs::relative(e.path(), root).string()] = read_file(e.path());
  }
  return files;
}

// The file whose hidden temporary name path is (folder/.NAME.XXXXXX ->
// folder/NAME), or "" when it is no such name.
std::string temporary_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string name = path.substr(folder.size());
  if (name.size() < 9 || name[0] != '.' || name[name.size() - 7] != '.') return "";
  return folder + name.substr(1, name.size() - 8);
}

// A run that merges into an SDS tree and is ended by a signal leaves each day
// file as it was or as an uninterrupted run makes it, whole, and nothing
// else (but for the documented instant in which SIGKILL leaves the merged
// file under its temporary name): the read-merge-replace of a day file is
// complete or not done at all.
// The later recording has the earlier one's channels and times, so each day
// file is read, merged and replaced.
TEST(InterruptedMerge, DayFilesAreTheEarlierOrTheLaterWhole) {
  if (wrapped()) GTEST_SKIP() << "the moments follow the plain run's pace (see Interrupted)";
  TempDir inputs;
  const std::string earlier_input = (inputs.path() / "earlier.v0").string();
  const std::string later_input = (inputs.path() / "later.v0").string();
  v0seed_test::LargeV0Shape shape;
  shape.samples = 400000;
  write_file(earlier_input, v0seed_test::make_large_v0(shape));
  shape.seed += 2;  // the walk takes the seed with its lowest bit set
  write_file(later_input, v0seed_test::make_large_v0(shape));
  const std::vector<std::string> sds = {"--layout", "sds", "--output-dir", "tree"};
  const auto with = [&sds](const std::string& input) {
    std::vector<std::string> args = sds;
    args.push_back(input);
    return args;
  };

  TempDir reference;
  RunOptions plain;
  plain.cwd = reference.path();
  ASSERT_EQ(run_v0seed(with(earlier_input), plain).status, 0);
  const Files earlier = tree_of(reference.path() / "tree");
  const RunResult merged = run_v0seed(with(later_input), plain);
  ASSERT_EQ(merged.status, 0) << merged.err;
  const Files later = tree_of(reference.path() / "tree");
  ASSERT_EQ(earlier.size(), later.size());
  ASSERT_TRUE(earlier != later) << "the later recording must change the day files";
  const auto span = merged.wall + merged.wall / 2;

  for (const int sig : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(signal_name(sig));
    constexpr int kMoments = 8;
    int ended_by_it = 0, changed = 0;  // for whoever reads the log; not a check
    for (int k = 0; k < kMoments; ++k) {
      TempDir cwd;
      RunOptions options;
      options.cwd = cwd.path();
      ASSERT_EQ(run_v0seed(with(earlier_input), options).status, 0);
      options.kill_signal = sig;
      options.kill_after = span * k / (kMoments - 1);
      const RunResult r = run_v0seed(with(later_input), options);
      SCOPED_TRACE("killed " + std::to_string(options.kill_after.count()) + " us after the start");
      ASSERT_FALSE(r.timed_out);
      if (!r.exited) {
        EXPECT_EQ(r.signal, sig);
        ++ended_by_it;
      }
      Files left = tree_of(cwd.path() / "tree");
      if (sig == SIGKILL) {
        // The one thing SIGKILL may leave: killed between linking the merged
        // day file under its hidden temporary name and renaming it over the
        // earlier one, the complete merged file under that name, the earlier
        // one still in place.
        for (auto it = left.begin(); it != left.end();) {
          const std::string day = temporary_of(it->first);
          const auto will = later.find(day);
          if (day.empty() || will == later.end()) {
            ++it;
            continue;
          }
          EXPECT_TRUE(it->second == will->second) << it->first << " is not the merged day file";
          const auto kept = left.find(day);
          EXPECT_TRUE(kept != left.end() && kept->second == earlier.at(day))
              << day << " is not the earlier day file beside its replacement";
          it = left.erase(it);
        }
      }
      EXPECT_EQ(left.size(), earlier.size()) << "a file that no run writes, or one gone";
      for (const auto& [name, bytes] : left) {
        const auto was = earlier.find(name);
        const auto will = later.find(name);
        ASSERT_TRUE(was != earlier.end() && will != later.end()) << name;
        EXPECT_TRUE(bytes == was->second || bytes == will->second)
            << name << " is neither the earlier day file nor the merged one";
        if (bytes != was->second) ++changed;
      }
      if (::testing::Test::HasFailure()) return;
    }
    std::cout << signal_name(sig) << ": " << ended_by_it << " of " << kMoments
              << " runs ended by it; day files found merged: " << changed << " (merging run "
              << merged.wall.count() << " us)\n";
  }
}

// Under nohup SIGHUP is ignored from the start: it stays ignored, and the
// run ends normally with every file, whenever the signal comes.
TEST(IgnoredFromTheStart, SIGHUPUnderNohupChangesNothing) {
  if (wrapped()) GTEST_SKIP() << "the moments follow the plain run's pace (see Interrupted)";
  TempDir input_dir;
  const std::string input = (input_dir.path() / "large.v0").string();
  write_file(input, v0seed_test::make_large_v0(v0seed_test::LargeV0Shape{}));
  TempDir reference_dir;
  const RunResult ref = run_v0seed({input}, {reference_dir.path()});
  ASSERT_EQ(ref.status, 0) << ref.err;
  const Files reference = files_of(reference_dir.path());
  constexpr int kMoments = 5;
  for (int k = 0; k < kMoments; ++k) {
    TempDir cwd;
    RunOptions options;
    options.cwd = cwd.path();
    options.ignored_signal = SIGHUP;
    options.kill_signal = SIGHUP;
    options.kill_after = ref.wall * k / kMoments;
    const RunResult r = run_v0seed({input}, options);
    SCOPED_TRACE("SIGHUP " + std::to_string(options.kill_after.count()) + " us after the start");
    ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(files_of(cwd.path()) == reference) << compare_with(reference, cwd.path());
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, Interrupted, ::testing::ValuesIn(kill_cases()),
                         [](const ::testing::TestParamInfo<KillCase>& info) {
                           return info.param.name;
                         });

// A run that meets a full file system or its file-size limit writing its
// first channel (50688 bytes): a file of that name is there from before.
struct LimitCase {
  std::string name;
  enum Limit { full_file_system, file_size_limit, failing_close } limit;
  std::vector<std::string> env;
  std::string reason;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
  *os << c.name;
}

// The v0seed a run with this environment takes: one that loads shared
// libraries when a library is to be preloaded (a statically linked program
// never loads it, so the build makes a dynamically linked one for these
// runs), else the built v0seed.
std::string program_for(const std::vector<std::string>& env) {
  for (const std::string& e : env)
    if (e.rfind("LD_PRELOAD=", 0) == 0) return V0SEED_PRELOADABLE_BINARY;
  return {};
}

class OutOfRoom : public ::testing::TestWithParam<LimitCase> {};

TEST_P(OutOfRoom, StatusOneWithTheReasonAndTheEarlierFileUntouched) {
  const LimitCase& c = GetParam();
  const v0seed_test::Recording& recording = v0seed_test::several_entries(false);
  const std::string input = recording.path();
  const std::string first = recording.flat_name(0);
  TempDir root;
  const fs::path cwd = root.path() / "work";
  fs::create_directory(cwd);
  std::unique_ptr<SmallTmpfs> tmpfs;
  if (c.limit == LimitCase::full_file_system) {
    tmpfs = std::make_unique<SmallTmpfs>(cwd, "32k");
    if (!tmpfs->failure().empty()) GTEST_SKIP() << "no small tmpfs to fill: " << tmpfs->failure();
  }
  write_file(cwd / first, "an earlier file\n");

  RunOptions options;
  options.cwd = cwd;
  options.env = c.env;
  options.program = program_for(c.env);
  if (c.limit == LimitCase::file_size_limit) options.file_size = 16384;
  const RunResult r = run_v0seed({input}, options);

  ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, lines({"sensor serial number not found in char header line 7",
                          "Error writing MiniSEED data.", first + ": " + c.reason,
                          "error handling " + input + "; quitting"}));
  EXPECT_EQ(files_in(cwd), std::set<std::string>{first}) << "no temporary file stays";
  EXPECT_EQ(read_file(cwd / first), "an earlier file\n");
  EXPECT_EQ(files_in(root.path()), std::set<std::string>{"work"});
}

// The sanitizers' options of this process with one more.
std::string asan_options_with(const std::string& option) {
  const char* now = std::getenv("ASAN_OPTIONS");
  return "ASAN_OPTIONS=" + (now != nullptr && now[0] != '\0' ? std::string(now) + ":" : "") +
         option;
}

// A preloaded library that makes closing a written file fail (the
// sanitizers' runtime must then let it come first).
std::vector<std::string> failing_close(std::vector<std::string> env) {
  env.push_back("LD_PRELOAD=" V0SEED_FAILING_CLOSE);
  env.push_back(asan_options_with("verify_asan_link_order=0"));
  return env;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, OutOfRoom,
    ::testing::Values(
        LimitCase{"full_file_system_unnamed_files",
                  LimitCase::full_file_system,
                  {},
                  "No space left on device"},
        LimitCase{"full_file_system_named_temporary_files", LimitCase::full_file_system,
                  kNamedTemporary, "No space left on device"},
        LimitCase{
            "file_size_limit_unnamed_files", LimitCase::file_size_limit, {}, "File too large"},
        LimitCase{"file_size_limit_named_temporary_files", LimitCase::file_size_limit,
                  kNamedTemporary, "File too large"},
        LimitCase{"failing_close_unnamed_files", LimitCase::failing_close, failing_close({}),
                  "Input/output error"},
        LimitCase{"failing_close_named_temporary_files", LimitCase::failing_close,
                  failing_close(kNamedTemporary), "Input/output error"}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return info.param.name; });

// The names that appear in the folder while a run writes, as inotify reports
// them: which way of making files was taken, and that a temporary name is
// there only while an existing file is replaced or a named temporary file is
// written. A temporary name .FINAL.XXXXXX is shown with its six characters as
// XXXXXX.
class FolderWatch {
 public:
  explicit FolderWatch(const fs::path& dir) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0 && ::inotify_add_watch(fd_, dir.c_str(),
                                        IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO) < 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;
  bool ok() const { return fd_ >= 0; }

  // The events so far, one "kind name" each.
  Lines events() {
    Lines out;
    alignas(struct inotify_event) char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const struct inotify_event*>(buf + at);
        std::string name = e->len > 0 ? std::string(e->name) : std::string();
        if (name.size() > 7 && name[0] == '.' && name[name.size() - 7] == '.')
          name.replace(name.size() - 6, 6, "XXXXXX");
        const char* kind = (e->mask & IN_CREATE)       ? "create "
                           : (e->mask & IN_DELETE)     ? "delete "
                           : (e->mask & IN_MOVED_FROM) ? "moved_from "
                                                       : "moved_to ";
        out.push_back(kind + name);
        at += static_cast<ssize_t>(sizeof(struct inotify_event) + e->len);
      }
    }
    return out;
  }

 private:
  int fd_;
};

struct NamesCase {
  std::string name;
  std::string input;
  std::vector<std::string> env;
  unsigned long long file_size;  // RLIMIT_FSIZE; 0: none
  Lines events;
};

void PrintTo(const NamesCase& c, std::ostream* os) {
  *os << c.name;
}

std::vector<NamesCase> names_cases() {
  // Two entries of one name: the second is merged into the file the first
  // wrote, which the merged file replaces.
  const std::string dup = fixture("duplicate_channel.v0");
  const std::string d = "DUP.XX.HNZ.00.D.2014.007.0405.ms";
  const std::string dt = "." + d + ".XXXXXX";
  const std::string recording = v0seed_test::several_entries(false).path();
  const std::string c = v0seed_test::several_entries(false).flat_name(0);
  const std::string ct = "." + c + ".XXXXXX";
  return {
      {"unnamed_files_take_a_free_name_directly_and_replace_through_a_temporary_one",
       dup,
       {},
       0,
       {"create " + d, "create " + dt, "moved_from " + dt, "moved_to " + d}},
      {"named_temporary_files_are_renamed_into_place",
       dup,
       kNamedTemporary,
       0,
       {"create " + dt, "moved_from " + dt, "moved_to " + d, "create " + dt, "moved_from " + dt,
        "moved_to " + d}},
      // Where the kernel refuses AT_EMPTY_PATH links, through /proc/self/fd;
      // the names are the same. (The sanitizers' runtime must then let the
      // preloaded library come first.)
      {"unnamed_files_are_linked_through_proc_where_empty_path_is_refused",
       dup,
       {"LD_PRELOAD=" V0SEED_NO_EMPTY_PATH_LINK, asan_options_with("verify_asan_link_order=0")},
       0,
       {"create " + d, "create " + dt, "moved_from " + dt, "moved_to " + d}},
      {"unnamed_file_past_the_size_limit_never_has_a_name", recording, {}, 16384, {}},
      {"named_temporary_file_past_the_size_limit_is_removed",
       recording,
       kNamedTemporary,
       16384,
       {"create " + ct, "delete " + ct}},
  };
}

class FolderNames : public ::testing::TestWithParam<NamesCase> {};

TEST_P(FolderNames, AreOnlyTheOnesOfTheWayTaken) {
  const NamesCase& c = GetParam();
  TempDir cwd;
  FolderWatch watch(cwd.path());
  ASSERT_TRUE(watch.ok()) << "inotify: " << std::strerror(errno);
  RunOptions options;
  options.cwd = cwd.path();
  options.env = c.env;
  options.program = program_for(c.env);
  options.file_size = c.file_size;
  const RunResult r = run_v0seed({c.input}, options);
  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.status, c.file_size != 0 ? 1 : 0) << r.err;
  EXPECT_EQ(watch.events(), c.events);
}

INSTANTIATE_TEST_SUITE_P(Ways, FolderNames, ::testing::ValuesIn(names_cases()),
                         [](const ::testing::TestParamInfo<NamesCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace e2e
