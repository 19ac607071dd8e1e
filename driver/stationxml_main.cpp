// v0stationxml: describes every channel that v0seed writes from the given
// COSMOS V0 files in one FDSN StationXML document, on standard output or in
// a file.
//
// Exit status 0: the document was written (entries and files that were
// skipped are reported on standard error). 1: a usage error, no channel to
// describe, a -F list file that could not be opened or read, or a document
// that could not be written.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "filelist.h"
#include "v0seed/message.h"
#include "v0seed/stationxml.h"
#include "v0seed/timescale.h"
#include "walk_file.h"

#ifndef V0SEED_VERSION
#define V0SEED_VERSION "unknown"
#endif

namespace {

constexpr const char* kNoChannel = "%s: no channel to describe; no document written\n";
constexpr const char* kListFailed = "%s: the input list is incomplete; no document written\n";
constexpr const char kOptions[] = "?HhF:o:";
char kDefaultName[] = "v0stationxml";

// The name the program was started under, without its directory part.
const char* progname = kDefaultName;

void usage() {
  v0seed::message("%s: Version %s\n", progname, V0SEED_VERSION);
  v0seed::message("%s: usage [-h] [-o FILE] [-F filelist | V0 file...]\n", progname);
  v0seed::message(" -h displays usage message like this\n");
  v0seed::message(" -o FILE writes the document to FILE instead of standard output\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 0 && argv[0] != nullptr) progname = argv[0];
  if (const char* slash = std::strrchr(progname, '/')) progname = slash + 1;

  if (argc <= 1) {
    usage();
    return 1;
  }

  // Error mode 1: the time scale reports failures through results. This also
  // loads the leap-second table (its warnings, if any, come first).
  init_wavepack(1);

  // GNU getopt: options may follow operands. -h, -H and -? ask for the usage;
  // a letter outside the option string or an option without its value is a
  // usage error, after the scanner's own diagnostic.
  char* filelist_filename = nullptr;
  const char* output = nullptr;
  int c;
  // optopt is set only for an error: 0 after a valid -? tells it apart.
  while ((optopt = 0, c = getopt(argc, argv, kOptions)) != -1) {
    if (c == 'F') {
      filelist_filename = optarg;  // a later -F replaces an earlier one
    } else if (c == 'o') {
      output = optarg;  // a later -o replaces an earlier one
    } else if (c == 'h' || c == 'H' || (c == '?' && optopt == 0)) {
      usage();
      return 0;
    } else {
      usage();
      return 1;
    }
  }
  if (optind >= argc && filelist_filename == nullptr) {
    usage();
    return 1;
  }

  INT_TIME created{};
  if (!document_creation_time(&created)) return 1;

  // Operands win over -F, whose list file is then never opened.
  std::unique_ptr<FileList> flist = optind < argc ? std::make_unique<FileList>(optind, argc, argv)
                                                  : std::make_unique<FileList>(filelist_filename);
  Inventory inventory;
  while (char* file_name = flist->getNextFile()) {
    walk_file(file_name, [&inventory](v0_cosmos* entry, char* name) {
      return describe_entry(entry, name, &inventory);
    });
  }
  if (flist->failed()) {
    v0seed::message(kListFailed, progname);
    return 1;
  }
  if (inventory.empty()) {
    v0seed::message(kNoChannel, progname);
    return 1;
  }
  return write_document(stationxml_document(inventory, created), output) ? 0 : 1;
}
