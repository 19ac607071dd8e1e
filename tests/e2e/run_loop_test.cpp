// What a run of v0seed reports, how it ends and what it leaves behind: the
// options, the input list, every kind of failure, and the refusals that keep
// output inside the working directory and never leave a partial file.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "mseed_file.h"
#include "run_v0seed.h"

namespace e2e {
namespace {

using Lines = std::vector<std::string>;

const Lines kUsage = {
    "v0seed: Version 1.00 - 2014-05-07",
    "v0seed: usage [-h] -F filelist | V0 file...",
    " -h displays usage message like this",
    " --output-dir DIR writes into DIR, made when missing, instead of the working directory",
    " --layout flat|sds one file per recording (flat, the default) or per channel and day in an "
    "SDS tree",
    " --summary FILE writes one JSON line per channel entry met to FILE",
    " --jobs N converts with N threads (default: the processors available; 1: one thread)",
    " --keep-going goes on after a channel that cannot be written; status 2 when anything failed",
    " --progress shows a progress line when standard error is a terminal",
    " --version prints the version and exits"};

Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The three lines of an input file that cannot be opened.
Lines unopenable(const std::string& name) {
  return {"file IO exception: Read problem", "Problem attempting to read from file " + name,
          "Skipping this file."};
}

// The encoder's and the writer's lines for a difference wider than 30 bits.
const Lines kOverflow = {"Error: Unable to represent difference in <= 30 bits",
                         "Error packing STEIM2 data", "Error packing data into miniSEED"};

Lines quitting(const std::string& name) {
  return {"error handling " + name + "; quitting"};
}

std::string no_rate(const std::string& name, const char* interval, int rate) {
  return name + ": sampling interval " + interval + " s gives " + std::to_string(rate) +
         " samples per second, no positive sample rate; channel not written";
}

std::string slash(const std::string& name, const std::string& kind, const std::string& code) {
  return name + ": " + kind + " code \"" + code +
         "\" contains '/' and would place the output outside the working directory; channel not "
         "written";
}

const std::string kDup = "DUP.XX.HNZ.00.D.2014.007.0405.ms";
const std::string kOvf = "OVF.XX.HNZ.00.D.2014.007.0405.ms";
// duplicate_channel.v0's second entry starts in the minute of its first: it
// is merged into the file the first wrote, and both recordings stay.
const std::string kDupMerged = kDup + ": merged 1 new records; 1 earlier records kept, 0 replaced";

using Step = std::function<void(const fs::path& cwd)>;

struct RunCase {
  std::string name;
  std::vector<std::string> args;
  Step setup;                   // before the run, in the working directory
  Lines err;                    // exact lines on standard error
  int status;                   // exit status
  std::set<std::string> files;  // everything in the working directory afterwards
  Step check;                   // further checks afterwards
  std::string leapseconds = "/dev/null";
  std::string argv0 = "v0seed";
  bool remove_cwd_first = false;
  std::vector<std::string> env = {};  // further environment entries
};

Step write(const std::string& name, const std::string& content) {
  return [=](const fs::path& cwd) { write_file(cwd / name, content); };
}
Step make_dir(const std::string& name) {
  return [=](const fs::path& cwd) { fs::create_directory(cwd / name); };
}

// The file decodes to exactly these samples.
Step holds_samples(const std::string& name, const std::vector<int32_t>& expected) {
  return [=](const fs::path& cwd) {
    const DecodedFile f = decode_mseed_file((cwd / name).string());
    EXPECT_EQ(f.problems, "");
    std::vector<int32_t> samples;
    for (const auto& r : f.records)
      samples.insert(samples.end(), r.samples.begin(), r.samples.end());
    EXPECT_EQ(samples, expected) << name;
  };
}

std::vector<RunCase> run_cases() {
  const std::string dup = fixture("duplicate_channel.v0");
  const std::string dataless = fixture("dataless_then_valid.v0");
  const std::string stage = fixture("other_stage_then_valid.v0");
  const std::string malformed = fixture("second_entry_malformed.v0");
  const std::string overflow = fixture("first_sample_overflows_30_bits.v0");
  const std::string dup_overflow = fixture("duplicate_channel_second_overflows.v0");
  const std::string sta_slash = fixture("station_code_with_slash.v0");
  const std::string net_slash = fixture("network_code_with_slash.v0");
  const std::string dl2 = "DL2.XX.HNZ.00.D.2014.007.0405.ms";
  const std::string st2 = "ST2.XX.HNZ.00.D.2014.007.0405.ms";
  const std::string mf1 = "MF1.XX.HNZ.00.D.2014.007.0405.ms";

  std::vector<RunCase> cases = {
      // Start-up and options.
      {"no_arguments_usage_status_1_table_not_loaded",
       {},
       nullptr,
       kUsage,
       1,
       {},
       nullptr,
       "/no/such/leapseconds"},
      {"dash_h_after_loading_the_table",
       {"-h"},
       nullptr,
       Lines{"Warning: unable to open leap second file: /no/such/leapseconds"} + kUsage,
       0,
       {},
       nullptr,
       "/no/such/leapseconds"},
      {"dash_capital_H", {"-H"}, nullptr, kUsage, 0, {}, nullptr},
      {"dash_question_mark", {"-?"}, nullptr, kUsage, 0, {}, nullptr},
      {"unknown_letter",
       {"-x"},
       nullptr,
       Lines{"v0seed: invalid option -- 'x'"} + kUsage,
       0,
       {},
       nullptr},
      {"F_without_value",
       {"-F"},
       nullptr,
       Lines{"v0seed: option requires an argument -- 'F'"} + kUsage,
       0,
       {},
       nullptr},
      {"program_name_without_its_directory",
       {"-x"},
       nullptr,
       Lines{"/usr/local/bin/v0seed: invalid option -- 'x'"} + kUsage,
       0,
       {},
       nullptr,
       "/dev/null",
       "/usr/local/bin/v0seed"},
      {"option_after_operand_is_taken_before_any_file",
       {"nope.v0", "-h"},
       nullptr,
       kUsage,
       0,
       {},
       nullptr},
      // Long options the scanner refuses: its diagnostic, named by the
      // program's name whatever argv[0] holds, the usage, status 1, and no
      // input is read, not even those before the option.
      {"unknown_long_option",
       {dup, "--outputdir", "out"},
       nullptr,
       Lines{"v0seed: unrecognized option '--outputdir'"} + kUsage,
       1,
       {},
       nullptr},
      {"unknown_long_option_with_its_value",
       {"--outputdir=out", dup},
       nullptr,
       Lines{"v0seed: unrecognized option '--outputdir=out'"} + kUsage,
       1,
       {},
       nullptr},
      {"unknown_long_option_named_by_the_program_not_argv0",
       {"--outputdir", dup},
       nullptr,
       Lines{"v0seed: unrecognized option '--outputdir'"} + kUsage,
       1,
       {},
       nullptr,
       "/dev/null",
       "/usr/local/bin/v0seed"},
      {"long_option_without_its_value",
       {dup, "--summary"},
       nullptr,
       Lines{"v0seed: option '--summary' requires an argument"} + kUsage,
       1,
       {},
       nullptr},
      {"long_option_given_a_value_it_does_not_take",
       {"--keep-going=yes", dup},
       nullptr,
       Lines{"v0seed: option '--keep-going' doesn't allow an argument"} + kUsage,
       1,
       {},
       nullptr},
      {"unknown_long_option_after_a_valid_one",
       {"--keep-going", "--progres", "--bogus", dup},
       nullptr,
       Lines{"v0seed: unrecognized option '--bogus'"} + kUsage,
       1,
       {},
       nullptr},
      {"letter_refused_before_an_unknown_long_option_keeps_status_0",
       {"-x", "--bogus", dup},
       nullptr,
       Lines{"v0seed: invalid option -- 'x'"} + kUsage,
       0,
       {},
       nullptr},
      {"bad_layout_value",
       {"--layout", "foo", dup},
       nullptr,
       Lines{"v0seed: --layout takes flat or sds, not \"foo\""} + kUsage,
       1,
       {},
       nullptr},
      // -F takes "--version" as its list file's name.
      {"version_as_the_value_of_F_is_a_list_name",
       {"-F", "--version"},
       nullptr,
       {"Could not open list file --version: No such file or directory"},
       1,
       {},
       nullptr},

      // The input files and their entries.
      {"operands_in_order",
       {"alpha", "beta", "gamma"},
       nullptr,
       unopenable("alpha") + unopenable("beta") + unopenable("gamma"),
       0,
       {},
       nullptr},
      {"unopenable_input_then_next_file",
       {"nope.v0", dup},
       nullptr,
       unopenable("nope.v0") + Lines{kDupMerged},
       0,
       {kDup},
       nullptr},
      {"malformed_entry_keeps_earlier_output_and_goes_on",
       {malformed, dataless},
       nullptr,
       {"Format Exception Caught with file " + malformed,
        "End of data marker malformed for channel 5", "Skipping this file.",
        dataless + " is dataless"},
       0,
       {mf1, dl2},
       holds_samples(mf1, {11, 12, 13})},
      {"dataless_entry_then_valid",
       {dataless},
       nullptr,
       {dataless + " is dataless"},
       0,
       {dl2},
       holds_samples(dl2, {1, 2, 3, -4})},
      {"other_stage_entry_then_valid",
       {stage},
       nullptr,
       {"Could not process " + stage + " COSMOS, not a stage V0 file"},
       0,
       {st2},
       holds_samples(st2, {8, 9, 10})},
      {"writer_failure_quits_before_the_next_file",
       {overflow, "never-opened.v0"},
       nullptr,
       kOverflow + quitting(overflow),
       1,
       {},
       nullptr},
      {"empty_input_file", {"empty.v0"}, write("empty.v0", ""), {}, 0, {"empty.v0"}, nullptr},
      {"double_dash_alone_is_an_empty_list", {"--"}, nullptr, {}, 0, {}, nullptr},

      // The list file.
      {"operand_wins_over_F_and_the_list_is_never_opened",
       {"nope.v0", "-F", "no-such-list"},
       nullptr,
       unopenable("nope.v0"),
       0,
       {},
       nullptr},
      {"second_F_replaces_the_first",
       {"-F", "no-such-list", "-F", "second.list"},
       write("second.list", "nope.v0\n"),
       unopenable("nope.v0"),
       0,
       {"second.list"},
       nullptr},
      {"list_with_final_newline",
       {"-F", "names.list"},
       write("names.list", "alpha\nbeta\n"),
       unopenable("alpha") + unopenable("beta"),
       0,
       {"names.list"},
       nullptr},
      {"list_last_line_without_newline_is_converted",
       {"-F", "names.list"},
       write("names.list", dup + "\n" + dataless),
       {kDupMerged, dataless + " is dataless"},
       0,
       {"names.list", kDup, dl2},
       holds_samples(dl2, {1, 2, 3, -4})},
      {"list_blank_line_in_the_middle",
       {"-F", "names.list"},
       write("names.list", "alpha\n\nbeta\n"),
       unopenable("alpha") + unopenable("") + unopenable("beta"),
       0,
       {"names.list"},
       nullptr},
      {"list_crlf_keeps_the_carriage_return",
       {"-F", "names.list"},
       write("names.list", "alpha\r\n"),
       unopenable("alpha\r"),
       0,
       {"names.list"},
       nullptr},
      {"list_file_that_cannot_be_opened",
       {"-F", "no-such-list"},
       nullptr,
       {"Could not open list file no-such-list: No such file or directory"},
       1,
       {},
       nullptr},
      {"list_file_that_cannot_be_read",
       {"-F", "adir"},
       make_dir("adir"),
       {"Error reading list file adir: Is a directory"},
       1,
       {"adir"},
       nullptr},

      // Codes that would put the output outside the working directory.
      {"station_code_with_slash_is_refused",
       {sta_slash, "never-opened.v0"},
       nullptr,
       Lines{slash(sta_slash, "station", "../ab")} + quitting(sta_slash),
       1,
       {},
       nullptr},
      {"network_code_with_slash_is_refused",
       {net_slash},
       nullptr,
       Lines{slash(net_slash, "network", "./")} + quitting(net_slash),
       1,
       {},
       nullptr},

      // Output replaced atomically.
      {"failed_duplicate_keeps_the_first_entrys_file",
       {dup_overflow},
       nullptr,
       kOverflow + quitting(dup_overflow),
       1,
       {kDup},
       holds_samples(kDup, {21, 22, 23})},
      {"failed_channel_keeps_an_earlier_file_of_its_name",
       {overflow},
       write(kOvf, "an earlier good file"),
       kOverflow + quitting(overflow),
       1,
       {kOvf},
       [](const fs::path& cwd) { EXPECT_EQ(read_file(cwd / kOvf), "an earlier good file"); }},
      {"written_channel_replaces_an_earlier_file_of_its_name",
       {dup},
       write(kDup, "old"),
       {kDupMerged},
       0,
       {kDup},
       holds_samples(kDup, {21, 22, 23, 31, 32, 33, 34})},
      // Permission bits do not stop root, who runs these tests; "Can't open"
      // is shown with a name taken by a directory (the rename into place
      // fails) and below with a working directory that is gone (the
      // temporary file cannot be made).
      {"name_taken_by_a_directory_cannot_be_opened",
       {dup},
       make_dir(kDup),
       Lines{"Can't open " + kDup + " for writing", kDup + ": Is a directory"} + quitting(dup),
       1,
       {kDup},
       [](const fs::path& cwd) {
         EXPECT_TRUE(fs::is_directory(cwd / kDup));
         EXPECT_TRUE(fs::is_empty(cwd / kDup));
       }},
  };

  // A working directory that was deleted fails for root too; the second
  // operand is never opened.
  RunCase gone{"working_directory_gone_cannot_be_opened",
               {dup, "never-opened.v0"},
               nullptr,
               Lines{"Can't open " + kDup + " for writing", kDup + ": No such file or directory"} +
                   quitting(dup),
               1,
               {},
               nullptr};
  gone.remove_cwd_first = true;
  cases.push_back(gone);

  // The cases that make, replace or refuse an output file once more with
  // named temporary files, the way taken where the file system has no
  // unnamed files: the same lines and the same files afterwards.
  const std::set<std::string> file_cases = {"failed_channel_keeps_an_earlier_file_of_its_name",
                                            "written_channel_replaces_an_earlier_file_of_its_name",
                                            "name_taken_by_a_directory_cannot_be_opened",
                                            "working_directory_gone_cannot_be_opened"};
  for (size_t i = 0, n = cases.size(); i < n; ++i) {
    if (file_cases.count(cases[i].name) == 0) continue;
    RunCase named = cases[i];
    named.name += "_named_temporary";
    named.env = {"V0SEED_NO_TMPFILE=1"};
    cases.push_back(named);
  }

  // Sampling intervals that give no positive sample rate.
  const struct {
    const char* name;
    const char* file;
    const char* interval;  // as the message prints it
    int rate;              // whole samples per second the interval gives
  } intervals[] = {{"interval_2_s", "sample_interval_two_seconds.v0", "2", 0},
                   {"interval_0", "sample_interval_zero.v0", "0", 0},
                   {"interval_minus_0_005_s", "sample_interval_negative.v0", "-0.005", -200},
                   {"interval_missing_value_marker", "sample_interval_missing.v0", "-999", 0}};
  for (const auto& i : intervals) {
    const std::string path = fixture(i.file);
    cases.push_back({i.name,
                     {path, "never-opened.v0"},
                     nullptr,
                     Lines{no_rate(path, i.interval, i.rate)} + quitting(path),
                     1,
                     {},
                     nullptr});
  }
  return cases;
}

void PrintTo(const RunCase& c, std::ostream* os) {
  *os << c.name;
}

class RunLoop : public ::testing::TestWithParam<RunCase> {};

TEST_P(RunLoop, LinesStatusAndFiles) {
  const RunCase& c = GetParam();
  if (wrapped() && std::string(c.argv0).find('/') != std::string::npos)
    GTEST_SKIP() << "a wrapped run cannot give v0seed an argv[0] with a directory";
  if (wrapped() && c.remove_cwd_first)
    GTEST_SKIP() << "a wrapper started through a shell reports the missing working directory "
                    "itself";
  TempDir root;
  const fs::path cwd = root.path() / "work";
  fs::create_directory(cwd);
  if (c.setup) c.setup(cwd);

  RunOptions options;
  options.cwd = cwd;
  options.leapseconds = c.leapseconds;
  options.argv0 = c.argv0;
  options.remove_cwd_first = c.remove_cwd_first;
  options.env = c.env;
  const RunResult r = run_v0seed(c.args, options);

  ASSERT_TRUE(r.exited);
  EXPECT_EQ(r.err, lines(c.err));
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, "") << "nothing goes to standard output";
  if (c.remove_cwd_first) {
    EXPECT_TRUE(files_in(root.path()).empty());
    return;
  }
  // Nothing but the working directory beside it; exactly these files in it
  // (no temporary file left behind).
  EXPECT_EQ(files_in(root.path()), std::set<std::string>{"work"});
  EXPECT_EQ(files_in(cwd), c.files);
  if (c.check) c.check(cwd);
}

INSTANTIATE_TEST_SUITE_P(Cases, RunLoop, ::testing::ValuesIn(run_cases()),
                         [](const ::testing::TestParamInfo<RunCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace e2e
