// v0seed: converts COSMOS V0 files into miniSEED, one file per channel entry
// (or per channel and day in an SDS tree), written into the current working
// directory or the folder --output-dir names.
//
// Exit status 0: every input file was walked to its end or skipped. 1: no
// arguments, a channel that could not be written, or a -F list file that
// could not be opened or read. Everything is reported on standard error;
// nothing is written to standard output.
#include <getopt.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "convert_file.h"
#include "filelist.h"
#include "parallel_run.h"
#include "run_summary.h"
#include "v0seed/channel_writer.h"
#include "v0seed/message.h"
#include "v0seed/mseed.h"
#include "v0seed/output_file.h"
#include "v0seed/timescale.h"

// The name the program was started under, without its directory part.
char* progname = nullptr;

namespace {

constexpr const char* kVersion = "1.00 - 2014-05-07";
constexpr const char* kOptions = "?HhF:";
char kDefaultName[] = "v0seed";

constexpr const char* kMsgBadLayout = "%s: --layout takes flat or sds, not \"%s\"\n";
constexpr const char* kMsgBadJobs = "%s: --jobs takes a whole number from 1 to %d, not \"%s\"\n";
constexpr const char* kMsgCannotOpen = "Can't open %s for writing\n";
constexpr const char* kMsgReason = "%s: %s\n";

// Long options only: every letter keeps its meaning. getopt_long returns
// these values for them.
enum LongOption { kOutputDir = 1000, kLayout, kSummary, kJobs };
const struct option kLongOptions[] = {{"output-dir", required_argument, nullptr, kOutputDir},
                                      {"layout", required_argument, nullptr, kLayout},
                                      {"summary", required_argument, nullptr, kSummary},
                                      {"jobs", required_argument, nullptr, kJobs},
                                      {nullptr, 0, nullptr, 0}};

// N of --jobs N: a whole number from 1 to kMaxJobs, digits only.
bool parse_jobs(const char* text, int* jobs) {
  std::uint64_t n = 0;
  if (!v0seed::whole_number(text, v0seed::kMaxJobs, &n) || n < 1) return false;
  *jobs = static_cast<int>(n);
  return true;
}

}  // namespace

void usage() {
  v0seed::message("%s: Version %s\n", progname, kVersion);
  v0seed::message("%s: usage [-h] -F filelist | V0 file...\n", progname);
  v0seed::message(" -h displays usage message like this\n");
  v0seed::message(
      " --output-dir DIR writes into DIR, made when missing, instead of the working directory\n");
  v0seed::message(
      " --layout flat|sds one file per recording (flat, the default) or per channel and day in an "
      "SDS tree\n");
  v0seed::message(" --summary FILE writes one JSON line per channel entry met to FILE\n");
  v0seed::message(
      " --jobs N converts with N threads (default: the processors available; 1: one thread)\n");
}

int main(int argc, char** argv) {
  progname = (argc > 0 && argv[0] != nullptr) ? argv[0] : kDefaultName;
  if (char* slash = std::strrchr(progname, '/')) progname = slash + 1;

  if (argc <= 1) {
    usage();
    return 1;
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
  // without a value get the scanner's own diagnostic, then the usage.
  // Long options are scanned alike; an unknown one is treated as an unknown
  // letter.
  char* filelist_filename = nullptr;
  v0seed::OutputSettings settings;
  const char* summary_name = nullptr;
  int jobs = 0;  // 0: as many as the processors available
  int c;
  while ((c = getopt_long(argc, argv, kOptions, kLongOptions, nullptr)) != -1) {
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
        return 1;
      }
    } else if (c == kSummary) {
      summary_name = optarg;
    } else if (c == kJobs) {
      if (!parse_jobs(optarg, &jobs)) {
        v0seed::message(kMsgBadJobs, progname, v0seed::kMaxJobs, optarg);
        return 1;
      }
    } else {  // '?', 'H', 'h'
      usage();
      return 0;
    }
  }

  // The summary is made before anything is converted: a run that cannot keep
  // its account does not start.
  std::unique_ptr<v0seed::RunSummary> summary;
  if (summary_name != nullptr) {
    summary = std::make_unique<v0seed::RunSummary>();
    if (!summary->open(summary_name)) {
      const int error = errno;
      v0seed::message(kMsgCannotOpen, summary_name);
      v0seed::message(kMsgReason, summary_name, std::strerror(error));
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

  if (jobs == 0) jobs = std::min(v0seed::available_cores(), v0seed::kMaxJobs);
  if (v0seed::convert_files(*flist, writer, summary.get(), jobs) != 0) {
    writer.finish();
    v0seed::settle(writer, summary.get());
    return 1;
  }
  const bool finished = writer.finish() == 0;
  v0seed::settle(writer, summary.get());
  const bool summary_whole = summary == nullptr || summary->ok();
  return flist->failed() || !finished || !summary_whole ? 1 : 0;
}
