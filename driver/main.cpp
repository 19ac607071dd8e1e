// v0seed: converts COSMOS V0 files into miniSEED, one file per channel entry,
// written into the current working directory.
//
// Exit status 0: every input file was walked to its end or skipped. 1: no
// arguments, a channel that could not be written, or a -F list file that
// could not be opened or read. Everything is reported on standard error;
// nothing is written to standard output.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "convert_file.h"
#include "filelist.h"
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

}  // namespace

void usage() {
  v0seed::message("%s: Version %s\n", progname, kVersion);
  v0seed::message("%s: usage [-h] -F filelist | V0 file...\n", progname);
  v0seed::message(" -h displays usage message like this\n");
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
  char* filelist_filename = nullptr;
  int c;
  while ((c = getopt(argc, argv, kOptions)) != -1) {
    if (c == 'F') {
      filelist_filename = optarg;  // a later -F replaces an earlier one
    } else {                       // '?', 'H', 'h'
      usage();
      return 0;
    }
  }

  // Operands win over -F, whose list file is then never opened. With neither
  // (the arguments "--" alone) the list is empty and the run ends quietly
  // with status 0, as for an empty list file.
  std::unique_ptr<FileList> flist = optind < argc ? std::make_unique<FileList>(optind, argc, argv)
                                                  : std::make_unique<FileList>(filelist_filename);

  while (char* file_name = flist->getNextFile()) {
    if (convert_file(file_name) != 0) return 1;
  }
  return flist->failed() ? 1 : 0;
}
