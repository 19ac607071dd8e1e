// v0quakeml: the earthquakes that the given COSMOS V0 files recorded, one
// event each, as a QuakeML 1.2 document, as the FDSN event text table, or as
// the event lines that mseed2sac -E takes, on standard output or in a file.
//
// Exit status 0: the output was written (entries and files that were
// skipped are reported on standard error), also for -h and --version. 1: a
// usage error, no event to describe, a -F list file that could not be
// opened or read, or an output that could not be written.
#include <getopt.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "command_line.h"
#include "filelist.h"
#include "v0seed/document.h"
#include "v0seed/message.h"
#include "v0seed/quakeml.h"
#include "v0seed/version.h"
#include "walk_file.h"

using v0seed::describe_event;
using v0seed::document_creation_seconds;
using v0seed::Event;
using v0seed::EventCatalogue;
using v0seed::walk_file;
using v0seed::write_document;

namespace {

constexpr const char* kMsgNoEvent = "%s: no event to describe; no document written\n";
constexpr const char* kMsgNoOrigin = "%s: no event has an origin; no mseed2sac line written\n";
constexpr const char* kMsgUnknownFormat = "%s: --format %s is not one of xml, text, mseed2sac\n";
constexpr const char* kMsgVersion = "v0quakeml %s\n";
constexpr const char kOptions[] = "?HhF:o:";
// The long options' values lie outside the characters.
enum LongOption { kFormat = 256, kVersion };
const option kLongOptions[] = {{"format", required_argument, nullptr, kFormat},
                               {"version", no_argument, nullptr, kVersion},
                               {nullptr, 0, nullptr, 0}};

enum class Format { kXml, kText, kMseed2sac };
// What write_document's message calls each output.
const char* const kOutputNames[] = {"QuakeML document", "event text", "mseed2sac event lines"};
char kDefaultName[] = "v0quakeml";

// The name the program was started under, without its directory part.
const char* progname = kDefaultName;

void usage() {
  v0seed::say_usage(progname, V0SEED_VERSION_STRING,
                    "usage [-h] [--version] [-o FILE] [-F filelist | V0 file...]",
                    {v0seed::kUsageOutput,
                     " --format xml|text|mseed2sac writes QuakeML (the default), the FDSN event "
                     "text or the event lines of mseed2sac -E\n"});
}

bool parse_format(const char* text, Format* format) {
  const struct {
    const char* name;
    Format format;
  } formats[] = {{"xml", Format::kXml}, {"text", Format::kText}, {"mseed2sac", Format::kMseed2sac}};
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

  // --version reads and prints nothing else, as with the other programs.
  if (v0seed::asks_for_version(argc, argv, kOptions, kLongOptions, kVersion)) {
    std::printf(kMsgVersion, V0SEED_VERSION_STRING);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }

  // No leap-second table: origin times are civil UTC times as the headers
  // write them, and the creation time counts seconds as SOURCE_DATE_EPOCH does.
  // GNU getopt: options may follow operands. -h, -H and -? ask for the usage;
  // a letter outside the option string, an unknown or ambiguous long option
  // or an option without its value is a usage error, after the scanner's own
  // diagnostic, which begins with the program's name (not argv[0]).
  char* filelist_filename = nullptr;
  const char* output = nullptr;
  Format format = Format::kXml;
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

  long long created = 0;
  if (!document_creation_seconds(&created)) return 1;

  // Operands win over -F, whose list file is then never opened.
  std::unique_ptr<FileList> flist = optind < argc ? std::make_unique<FileList>(optind, argc, argv)
                                                  : std::make_unique<FileList>(filelist_filename);
  EventCatalogue catalogue;
  while (char* file_name = flist->getNextFile()) {
    walk_file(file_name, [&catalogue](v0_cosmos* entry, char* name) {
      return describe_event(entry, name, &catalogue);
    });
  }
  if (flist->failed()) {
    v0seed::message(v0seed::kMsgListFailed, progname);
    return 1;
  }
  if (catalogue.empty()) {
    v0seed::message(kMsgNoEvent, progname);
    return 1;
  }
  const std::vector<Event> events = catalogue.events();
  std::string text;
  switch (format) {
    case Format::kXml:
      text = v0seed::quakeml_document(events, created);
      break;
    case Format::kText:
      text = v0seed::event_text(events);
      break;
    case Format::kMseed2sac:
      text = v0seed::mseed2sac_events(events);
      if (text.empty()) {
        v0seed::message(kMsgNoOrigin, progname);
        return 1;
      }
      break;
  }
  return write_document(text, output, kOutputNames[static_cast<int>(format)]) ? 0 : 1;
}
