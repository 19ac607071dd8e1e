// The three header patterns (serial number, SCNL tag, data header line) read
// off a line by hand where the line has the shape whose match is plain. A
// POSIX pattern costs its compilation and the building of its matcher the
// first time it runs, most of a millisecond in all, which every process
// paid once for every file it converts; the shapes that real recordings
// use have one possible match, found here in a single pass. Each function
// answers only when the pattern would match with exactly these groups; for
// any other line (no match, or more than one way to match) it answers
// nothing and the caller runs the pattern itself.
#ifndef V0SEED_COSMOS_V0_PATTERNS_H
#define V0SEED_COSMOS_V0_PATTERNS_H

#include <cstddef>

namespace v0seed {

// "s/n ([^[:space:]]+)", any letter case: where group 1 starts in text
// (terminated), or false.
bool serial_group(const char* text, std::size_t* start);

// "<SCNL>([A-Z0-9]{2,5})\.([A-Z0-9]{3})\.([A-Z0-9]{2})\.([-A-Z0-9]{0,2})[[:space:]]":
// the start and end of groups 1 to 4 in line (terminated), or false.
bool scnl_groups(const char* line, std::size_t start[4], std::size_t end[4]);

// "^ *([0-9]+).*Format *= *.([0-9]+)[A-Z]([0-9]+)", any letter case: where
// groups 1 to 3 start in line (terminated), or false.
bool data_header_groups(const char* line, std::size_t start[3]);

}  // namespace v0seed

#endif  // V0SEED_COSMOS_V0_PATTERNS_H
