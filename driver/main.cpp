// v0seed: converts COSMOS V0 files into miniSEED, one file per channel entry
// (or per channel and day in an SDS tree), written into the current working
// directory or the folder --output-dir names.
//
// Exit status 0: every input file was walked to its end or skipped. 1: no
// arguments, a usage error, a channel that could not be written, or a -F list
// file that could not be opened or read. With --keep-going a channel that
// cannot be written costs that channel only, and the status tells whether
// anything failed: 0 nothing, 2 an input, entry or channel (counted in a last
// line), 1 what still ends a run. Everything is reported on standard error;
// nothing is written to standard output but the --version line.
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "command_line.h"
#include "convert_file.h"
#include "convert_files.h"
#include "filelist.h"
#include "progress.h"
#include "run_summary.h"
#include "v0seed/channel_writer.h"
#include "v0seed/message.h"
#include "v0seed/mseed.h"
#include "v0seed/output_file.h"
#include "v0seed/timescale.h"
#include "v0seed/version.h"

// The name the program was started under, without its directory part.
char* progname = nullptr;

namespace {

constexpr const char* kVersion = "1.00 - 2014-05-07";
constexpr const char* kOptions = "?HhF:";
char kDefaultName[] = "v0seed";

constexpr const char* kMsgBadLayout = "%s: --layout takes flat or sds, not \"%s\"\n";
constexpr const char* kMsgBadJobs = "%s: --jobs takes a whole number from 1 to %d, not \"%s\"\n";
// The last line of a run that kept going and met failures.
constexpr const char* kMsgFailures = "%s: %d of %d input files and %d of %d entries failed\n";
// --version, on standard output.
constexpr const char* kMsgVersion = "v0seed %s\n";

// Long options only: every letter keeps its meaning. getopt_long returns
// these values for them.
enum LongOption {
  kOutputDir = 1000,
  kLayout,
  kSummary,
  kJobs,
  kKeepGoing,
  kProgress,
  kVersionOption
};
const struct option kLongOptions[] = {{"output-dir", required_argument, nullptr, kOutputDir},
                                      {"layout", required_argument, nullptr, kLayout},
                                      {"summary", required_argument, nullptr, kSummary},
                                      {"jobs", required_argument, nullptr, kJobs},
                                      {"keep-going", no_argument, nullptr, kKeepGoing},
                                      {"progress", no_argument, nullptr, kProgress},
                                      {"version", no_argument, nullptr, kVersionOption},
                                      {nullptr, 0, nullptr, 0}};

}  // namespace

void usage() {
  v0seed::say_usage(
      progname, kVersion, "usage [-h] -F filelist | V0 file...",
      {" --output-dir DIR writes into DIR, made when missing, instead of the working directory\n",
       " --layout flat|sds one file per recording (flat, the default) or per channel and day in "
       "an SDS tree\n",
       " --summary FILE writes one JSON line per channel entry met to FILE\n",
       " --jobs N converts with N threads (default: the processors available; 1: one thread)\n",
       " --keep-going goes on after a channel that cannot be written; status 2 when anything "
       "failed\n",
       " --progress shows a progress line when standard error is a terminal\n"});
}

int main(int argc, char** argv) {
  progname = (argc > 0 && argv[0] != nullptr) ? argv[0] : kDefaultName;
  if (char* slash = std::strrchr(progname, '/')) progname = slash + 1;

  if (argc <= 1) {
    usage();
    return 1;
  }

  // --version reads and prints nothing else: it comes before the leap-second
  // table is loaded.
  if (v0seed::asks_for_version(argc, argv, kOptions, kLongOptions, kVersionOption)) {
    std::printf(kMsgVersion, V0SEED_VERSION_STRING);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }

  // Error mode 1: the output subsystem reports failures through results. This
  // also loads the leap-second table (its warnings, if any, come first); the
  // run goes on whatever the load found. Records are big-endian throughout.
  init_wavepack(1);
  set_hdr_wordorder(1);
  set_data_wordorder(1);
  // How output files are made (V0SEED_NO_TMPFILE), and the handlers that keep
  // a signal from leaving a temporary file behind.
  v0seed::prepare_output_files();

  // GNU getopt: options may follow operands, which it moves behind the
  // options in their order. A letter outside the option string and -F
  // without a value get the scanner's own diagnostic (named by argv[0]),
  // then the usage, status 0. A long option that is unknown, lacks its value
  // or has one it does not take gets the scanner's diagnostic too (named by
  // the program's name), then the usage, status 1: nothing is converted. So
  // does a value --layout or --jobs does not take, after its own line.
  char* filelist_filename = nullptr;
  v0seed::OutputSettings settings;
  const char* summary_name = nullptr;
  int jobs = 0;  // 0: as many as the processors available
  bool keep_going = false;
  bool show_progress = false;
  int c;
  int optind_before = optind;
  opterr = 0;  // the diagnostic is said once the refusal is known (say_refusal)
  while ((optind_before = optind, optopt = 0,
          c = getopt_long(argc, argv, kOptions, kLongOptions, nullptr)) != -1) {
    if (c == 'F') {
      filelist_filename = optarg;  // a later -F replaces an earlier one
    } else if (c == kOutputDir) {
      settings.folder = optarg;
    } else if (c == kLayout) {
      if (std::strcmp(optarg, "flat") == 0) {
        settings.layout = v0seed::Layout::flat;
      } else if (std::strcmp(optarg, "sds") == 0) {
        settings.layout = v0seed::Layout::sds;
      } else {
        v0seed::message(kMsgBadLayout, progname, optarg);
        usage();
        return 1;
      }
    } else if (c == kSummary) {
      summary_name = optarg;
    } else if (c == kJobs) {
      if (!v0seed::parse_jobs(optarg, &jobs)) {
        v0seed::message(kMsgBadJobs, progname, v0seed::kMaxJobs, optarg);
        usage();
        return 1;
      }
    } else if (c == kKeepGoing) {
      keep_going = true;
    } else if (c == kProgress) {
      show_progress = true;
    } else if (const v0seed::Refusal refused =
                   c == '?' ? v0seed::refusal(optind_before, argv) : v0seed::Refusal::none;
               refused != v0seed::Refusal::none) {
      const bool long_option = refused == v0seed::Refusal::long_option;
      v0seed::say_refusal(argc, argv, long_option ? progname : argv[0], kOptions, kLongOptions);
      usage();
      return long_option ? 1 : 0;
    } else {  // -?, -H, -h
      usage();
      return 0;
    }
  }

  // The progress line goes first: every message, the summary's kept ones
  // too, then prints above it.
  std::unique_ptr<v0seed::Progress> progress;
  if (show_progress && v0seed::Progress::wanted()) {
    v0seed::ProgressInputs inputs;
    if (optind < argc) {
      inputs.names.assign(argv + optind, argv + argc);
    } else {
      inputs.list_file = filelist_filename;
    }
    progress = std::make_unique<v0seed::Progress>(progname, std::move(inputs));
  }

  // The summary is opened before anything is converted: a run that cannot
  // keep its account does not start.
  std::unique_ptr<v0seed::RunSummary> summary;
  if (summary_name != nullptr) {
    summary = std::make_unique<v0seed::RunSummary>();
    if (!summary->open(summary_name, v0seed::run_id())) {
      const int error = errno;
      v0seed::message(v0seed::kMsgCannotOpen, summary_name);
      v0seed::message(v0seed::kMsgReason, summary_name, std::strerror(error));
      return 1;
    }
  }
  // A flat name's first write in the run replaces what an earlier run left,
  // once the run has seen every recording it writes there (finish).
  settings.replace_at_finish = true;
  v0seed::ChannelWriter writer(settings);

  // Operands win over -F, whose list file is then never opened. With neither
  // (the arguments "--" alone) the list is empty and the run ends quietly
  // with status 0, as for an empty list file.
  std::unique_ptr<FileList> flist = optind < argc ? std::make_unique<FileList>(optind, argc, argv)
                                                  : std::make_unique<FileList>(filelist_filename);

  v0seed::RunAccount account;
  account.summary = summary.get();
  account.progress = progress.get();
  account.keep_going = keep_going;
  if (jobs == 0) jobs = std::min(v0seed::available_cores(), v0seed::kMaxJobs);
  const bool ended_early = v0seed::convert_files(*flist, writer, account, jobs) != 0;
  const bool finished = writer.finish() == 0;
  v0seed::settle(writer, summary.get());
  if (progress) progress->finish();
  const bool anything_failed = account.files_failed > 0;
  if (keep_going && anything_failed) {
    v0seed::message(kMsgFailures, progname, account.files_failed, account.files,
                    account.entries_failed, account.entries);
  }
  if (ended_early) return 1;
  const bool summary_whole = summary == nullptr || summary->ok();
  if (flist->failed() || !finished || !summary_whole) return 1;
  return keep_going && anything_failed ? 2 : 0;
}
