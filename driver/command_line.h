// Scanning the command line of the programs with GNU getopt_long: --version
// found before the run starts, and the scanner's own diagnostic of an option
// it refuses, with the right program name before it; the numbers options and
// the environment give (--jobs N), and the processors a run may use.
#ifndef V0SEED_COMMAND_LINE_H
#define V0SEED_COMMAND_LINE_H

#include <getopt.h>

#include <cstdint>
#include <initializer_list>

namespace v0seed {

// The usage message of a program, a message per line: its version, its
// synopsis ("usage [-h] ..."), the line of -h, the lines of its own options
// (each whole, newline included), and the line of --version.
void say_usage(const char* progname, const char* version, const char* synopsis,
               std::initializer_list<const char*> option_lines);
// The usage line of -o FILE, which the programs that write one document share.
extern const char* const kUsageOutput;

// Whether the long option whose getopt_long value is version comes among the
// options of argv before -h, -H, -? and before anything the scanner refuses.
// Scanned on a copy with the scanner's messages off: argv is left as it was,
// and the next scan starts afresh.
bool asks_for_version(int argc, char** argv, const char* optstring, const option* longopts,
                      int version);

// How getopt_long's '?' is to be read, given the optind before the call and
// optopt set to 0 before it.
enum class Refusal {
  none,         // a valid -?
  letter,       // a letter outside the option string, or one without its value
  long_option,  // an unknown or ambiguous long option, or one without its value
                // or with a value it does not take
};
Refusal refusal(int optind_before, char** argv);

// Says the scanner's own diagnostic of the option it refused on a scan with
// its messages off (opterr 0), by scanning argv again from the start with
// them on, up to that option, and the name the diagnostic begins with in
// place of argv[0] meanwhile.
void say_refusal(int argc, char** argv, const char* name, const char* optstring,
                 const option* longopts);

// A whole number written in decimal digits only, at most max: --jobs N and
// V0SEED_JOBS_FROM. False for anything else (empty, a sign, a blank, more).
bool whole_number(const char* text, std::uint64_t max, std::uint64_t* value);

// The most jobs --jobs accepts.
constexpr int kMaxJobs = 256;

// N of --jobs N: a whole number from 1 to kMaxJobs, digits only.
bool parse_jobs(const char* text, int* jobs);

// The processors this process may run on (its CPU affinity), at least 1.
int available_cores();

}  // namespace v0seed

#endif  // V0SEED_COMMAND_LINE_H
