// The bad-input catalogue: each case is a working directory prepared with an
// input, the arguments v0seed gets, and everything the run must show: the
// exact lines on standard error, the exit status and the files left.
#ifndef V0SEED_TESTS_CATALOGUE_CATALOGUE_H
#define V0SEED_TESTS_CATALOGUE_CATALOGUE_H

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "run_v0seed.h"

namespace catalogue {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Step = std::function<void(const fs::path& cwd)>;

struct BadInput {
  std::string name;
  Step setup;  // writes the input into the working directory
  std::vector<std::string> args;
  Lines err;                    // exact lines on standard error
  int status;                   // exit status
  std::set<std::string> files;  // everything in the working directory afterwards
  Step check;                   // further checks afterwards, may be null
  bool absurd_count = false;    // a number in the file asks for far more than it holds
};

// The hand-made cases.
std::vector<BadInput> bad_inputs();
// A recording in the layout of NCC031-n.711.v0c (the generated
// three_entries_scnl_in_second_comment.v0, or the real one) cut at each of
// its first 60 line ends and in the middle of each of its first 60 lines.
std::vector<BadInput> cut_recordings(const std::string& recording);

// Runs a case in a fresh working directory nested in a fresh parent and
// checks everything it names, plus: no crash, no hang, nothing on standard
// output, nothing beside the working directory. Returns the run.
e2e::RunResult run_and_check(const BadInput& c, e2e::RunOptions options = {});

}  // namespace catalogue

#endif  // V0SEED_TESTS_CATALOGUE_CATALOGUE_H
