// Running the built v0seed as a separate process in a working directory of
// the test's own, with its standard error and exit status captured.
#ifndef V0SEED_TESTS_E2E_RUN_V0SEED_H
#define V0SEED_TESTS_E2E_RUN_V0SEED_H

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fixture_files.h"
#include "temp_dir.h"

namespace e2e {

namespace fs = std::filesystem;

// A fresh directory under the system's temporary folder, removed with
// everything in it.
using v0seed_test::TempDir;

struct RunOptions {
  fs::path cwd;                           // working directory of the run
  std::string leapseconds = "/dev/null";  // value of LEAPSECONDS (an empty table)
  std::string argv0 = "v0seed";           // argv[0] as the program sees it
  std::string program{};                  // the program run; empty: the built v0seed
  bool remove_cwd_first = false;          // the working directory is gone before exec
  unsigned timeout_s = 60;                // the run is killed after this long
  unsigned long long address_space = 0;   // RLIMIT_AS of the run in bytes; 0: unlimited
  unsigned long long file_size = 0;       // RLIMIT_FSIZE of the run in bytes; 0: unlimited
  unsigned open_files = 0;  // RLIMIT_NOFILE of the run, with only 0 to 2 open; 0: as inherited
  std::vector<std::string> env = {};  // NAME=value entries of the environment (replacing)
  int kill_signal = 0;                // sent to the run kill_after after it started
  std::chrono::microseconds kill_after{0};
  int ignored_signal = 0;  // ignored from the start (SIG_IGN across exec), as under nohup
  bool wrap = true;        // honour V0SEED_E2E_WRAPPER
};

struct RunResult {
  bool exited = false;                // ended by exit, not by a signal
  int status = -1;                    // exit status
  std::string err;                    // everything written to standard error
  std::string out;                    // everything written to standard output
  int signal = 0;                     // the signal that ended it, if one did
  bool timed_out = false;             // killed because it ran past the timeout
  long max_rss_kb = 0;                // peak resident set size of the run
  std::chrono::microseconds wall{0};  // from start to end, to place kill moments (never asserted)
};

// Runs v0seed (or options.program) with args (argv[1..]) and waits for it. The environment is the
// test's own without POSIXLY_CORRECT, and LEAPSECONDS set as given.
//
// When the environment variable V0SEED_E2E_WRAPPER holds a command line (words
// separated by spaces, e.g. "valgrind -q --error-exitcode=99"), v0seed runs
// under that command, found on PATH, with the timeout multiplied by 20.
// A run given a kill_signal runs without core dumps (RLIMIT_CORE 0), so that
// a signal that dumps core leaves no file of its own in the directory.
RunResult run_v0seed(const std::vector<std::string>& args, const RunOptions& options);

// Whether runs go through V0SEED_E2E_WRAPPER.
bool wrapped();

// The lines joined, each ended by a newline.
std::string lines(const std::vector<std::string>& ls);

// Names of every entry of a directory, hidden ones included.
std::set<std::string> files_in(const fs::path& dir);

std::string read_file(const fs::path& path);
void write_file(const fs::path& path, const std::string& content);

// Paths of the fixtures: tests/fixtures/<name>, and (fixture_files.h) the
// generated ones and the real recordings.
std::string fixture(const std::string& name);
using v0seed_test::generated_fixture;
using v0seed_test::real_fixture;
using v0seed_test::require_fixture;

}  // namespace e2e

#endif  // V0SEED_TESTS_E2E_RUN_V0SEED_H
