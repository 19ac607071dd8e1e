// v0stationxml: describes every channel that v0seed writes from the given
// COSMOS V0 files in one FDSN StationXML document, or in the FDSN station
// text format, or as SAC pole-zero files, on standard output or in a file.
//
// Exit status 0: the output was written (entries and files that were
// skipped are reported on standard error), or --version. 1: a usage error, no
// channel to describe, a -F list file that could not be opened or read, or an
// output that could not be written.
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "command_line.h"
#include "filelist.h"
#include "v0seed/document.h"
#include "v0seed/message.h"
#include "v0seed/stationxml.h"
#include "v0seed/timescale.h"
#include "v0seed/version.h"
#include "walk_file.h"

using v0seed::ChannelDescription;
using v0seed::describe_entry;
using v0seed::document_creation_time;
using v0seed::DocumentOrigin;
using v0seed::EpochRule;
using v0seed::Inventory;
using v0seed::sac_pole_zeros;
using v0seed::station_text;
using v0seed::stationxml_document;
using v0seed::walk_file;
using v0seed::write_document;

namespace {

constexpr const char* kMsgNoChannel = "%s: no channel to describe; no document written\n";
constexpr const char* kMsgUnknownFormat = "%s: --format %s is not one of xml, text, sacpz\n";
constexpr const char* kMsgUnknownEpochs = "%s: --epochs %s is not one of recording, open\n";
// --version, on standard output.
constexpr const char* kMsgVersion = "v0stationxml %s\n";
constexpr const char kOptions[] = "?HhF:o:";
// The long options' values lie outside the characters.
enum LongOption { kFormat = 256, kSource, kSender, kEpochs, kVersionOption };
const option kLongOptions[] = {{"format", required_argument, nullptr, kFormat},
                               {"source", required_argument, nullptr, kSource},
                               {"sender", required_argument, nullptr, kSender},
                               {"epochs", required_argument, nullptr, kEpochs},
                               {"version", no_argument, nullptr, kVersionOption},
                               {nullptr, 0, nullptr, 0}};

enum class Format { kXml, kText, kSacPz };
char kDefaultName[] = "v0stationxml";

// The name the program was started under, without its directory part.
const char* progname = kDefaultName;

void usage() {
  v0seed::say_usage(
      progname, V0SEED_VERSION_STRING, "usage [-h] [-o FILE] [-F filelist | V0 file...]",
      {v0seed::kUsageOutput,
       " --format xml|text|sacpz writes StationXML (the default), the FDSN station text or SAC "
       "pole-zero files\n",
       " --source TEXT names the document's Source (default v0seed)\n",
       " --sender TEXT names the document's Sender (default none)\n",
       " --epochs recording|open ends each channel epoch with its last recording (the default) "
       "or with the next configuration's first\n"});
}

bool parse_epochs(const char* text, EpochRule* rule) {
  if (std::strcmp(text, "recording") == 0) {
    *rule = EpochRule::kRecording;
  } else if (std::strcmp(text, "open") == 0) {
    *rule = EpochRule::kOpen;
  } else {
    return false;
  }
  return true;
}

bool parse_format(const char* text, Format* format) {
  const struct {
    const char* name;
    Format format;
  } formats[] = {{"xml", Format::kXml}, {"text", Format::kText}, {"sacpz", Format::kSacPz}};
  for (const auto& f : formats) {
    if (std::strcmp(text, f.name) == 0) {
      *format = f.format;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 0 && argv[0] != nullptr) progname = argv[0];
  if (const char* slash = std::strrchr(progname, '/')) progname = slash + 1;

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

  // Error mode 1: the time scale reports failures through results. This also
  // loads the leap-second table (its warnings, if any, come first).
  init_wavepack(1);

  // GNU getopt: options may follow operands. -h, -H and -? ask for the usage;
  // a letter outside the option string, an unknown or ambiguous long option
  // or an option without its value is a usage error, after the scanner's own
  // diagnostic, which begins with the program's name (not argv[0]).
  char* filelist_filename = nullptr;
  const char* output = nullptr;
  Format format = Format::kXml;
  EpochRule epoch_rule = EpochRule::kRecording;
  DocumentOrigin origin;
  int c;
  int optind_before = optind;
  opterr = 0;  // the diagnostic is said once the refusal is known (say_refusal)
  // optopt is set only for an error: 0 after a valid -? tells it apart.
  while ((optind_before = optind, optopt = 0,
          c = getopt_long(argc, argv, kOptions, kLongOptions, nullptr)) != -1) {
    if (c == 'F') {
      filelist_filename = optarg;  // a later -F replaces an earlier one
    } else if (c == 'o') {
      output = optarg;  // a later -o replaces an earlier one
    } else if (c == kFormat) {
      if (!parse_format(optarg, &format)) {  // a later --format replaces an earlier one
        v0seed::message(kMsgUnknownFormat, progname, optarg);
        usage();
        return 1;
      }
    } else if (c == kEpochs) {
      if (!parse_epochs(optarg, &epoch_rule)) {  // a later --epochs replaces an earlier one
        v0seed::message(kMsgUnknownEpochs, progname, optarg);
        usage();
        return 1;
      }
    } else if (c == kSource) {
      origin.source = optarg;
    } else if (c == kSender) {
      origin.sender = optarg;
    } else if (c == 'h' || c == 'H' ||
               (c == '?' && v0seed::refusal(optind_before, argv) == v0seed::Refusal::none)) {
      usage();
      return 0;
    } else {
      v0seed::say_refusal(argc, argv, progname, kOptions, kLongOptions);
      usage();
      return 1;
    }
  }
  if (optind >= argc && filelist_filename == nullptr) {
    usage();
    return 1;
  }

  if (!document_creation_time(&origin.created)) return 1;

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
    v0seed::message(v0seed::kMsgListFailed, progname);
    return 1;
  }
  if (inventory.empty()) {
    v0seed::message(kMsgNoChannel, progname);
    return 1;
  }
  const std::vector<ChannelDescription> epochs = inventory.epochs(epoch_rule);
  std::string text;
  switch (format) {
    case Format::kXml:
      text = stationxml_document(epochs, origin);
      break;
    case Format::kText:
      text = station_text(epochs);
      break;
    case Format::kSacPz:
      text = sac_pole_zeros(epochs, origin.created);
      break;
  }
  return write_document(text, output, "StationXML document") ? 0 : 1;
}
