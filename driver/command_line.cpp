// getopt_long around the programs' option scans, their usage message and the
// numbers they take.
#include "command_line.h"

#include <sched.h>

#include <cstring>
#include <vector>

#include "v0seed/message.h"

namespace v0seed {

const char* const kUsageOutput =
    " -o FILE writes the document to FILE instead of standard output\n";

void say_usage(const char* progname, const char* version, const char* synopsis,
               std::initializer_list<const char*> option_lines) {
  message("%s: Version %s\n", progname, version);
  message("%s: %s\n", progname, synopsis);
  message(" -h displays usage message like this\n");
  for (const char* line : option_lines) message("%s", line);
  message(" --version prints the version and exits\n");
}

bool asks_for_version(int argc, char** argv, const char* optstring, const option* longopts,
                      int version) {
  // getopt_long moves operands behind the options: a copy keeps argv as it
  // is for the scan that follows.
  std::vector<char*> copy(argv, argv + argc);
  copy.push_back(nullptr);
  const int saved_opterr = opterr;
  opterr = 0;
  optind = 0;  // a fresh scan
  bool found = false;
  for (;;) {
    const int c = getopt_long(argc, copy.data(), optstring, longopts, nullptr);
    if (c == -1 || c == '?' || c == 'h' || c == 'H') break;
    if (c == version) {
      found = true;
      break;
    }
  }
  opterr = saved_opterr;
  optind = 0;
  return found;
}

Refusal refusal(int optind_before, char** argv) {
  // A refused long option sets optopt to its value (outside the characters)
  // when known, else leaves it 0, as a valid -? does; a long option is a
  // whole argument, which the scanner has passed (optind moved on, the
  // argument before it begins with "--"), while -? is the first letter of
  // its argument ("-?" passed, or "-?..." still being read), since every
  // letter that may stand before it in a group ends the group.
  if (optopt >= 256) return Refusal::long_option;
  if (optopt != 0) return Refusal::letter;
  if (optind > optind_before && optind > 1 && std::strncmp(argv[optind - 1], "--", 2) == 0)
    return Refusal::long_option;
  return Refusal::none;
}

void say_refusal(int argc, char** argv, const char* name, const char* optstring,
                 const option* longopts) {
  char* const argv0 = argv[0];
  argv[0] = const_cast<char*>(name);
  const int saved_opterr = opterr;
  opterr = 1;
  optind = 0;
  // The options before the refused one were taken the first time; the
  // scanner says nothing of them.
  int c;
  while ((c = getopt_long(argc, argv, optstring, longopts, nullptr)) != -1 && c != '?') {
  }
  opterr = saved_opterr;
  argv[0] = argv0;
}

bool whole_number(const char* text, std::uint64_t max, std::uint64_t* value) {
  if (*text == '\0') return false;
  std::uint64_t n = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    const auto digit = static_cast<std::uint64_t>(*p - '0');
    if (n > (max - digit) / 10) return false;
    n = n * 10 + digit;
  }
  *value = n;
  return true;
}

bool parse_jobs(const char* text, int* jobs) {
  std::uint64_t n = 0;
  if (!whole_number(text, kMaxJobs, &n) || n < 1) return false;
  *jobs = static_cast<int>(n);
  return true;
}

int available_cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int n = CPU_COUNT(&set);
  return n > 0 ? n : 1;
}

}  // namespace v0seed
