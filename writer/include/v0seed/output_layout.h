// Where a channel's records go: one file per recording in the output folder
// (the flat layout, STA.NET.CHA.LOC.D.YYYY.DDD.HHMM.ms), or one file per
// channel and day in an SDS tree (YEAR/NET/STA/CHA.D/NET.STA.LOC.CHA.D.YEAR.DDD),
// the layout SeisComP, ObsPy and data centres archive miniSEED in.
#ifndef V0SEED_OUTPUT_LAYOUT_H
#define V0SEED_OUTPUT_LAYOUT_H

#include <string>
#include <vector>

#include "v0seed/stream_codes.h"
#include "v0seed/timescale.h"

namespace v0seed {

enum class Layout { flat, sds };

// The samples of a channel that go into one file.
struct ChannelPart {
  int first = 0;     // index of its first sample in the channel
  int count = 0;     // how many samples
  INT_TIME start{};  // the time of its first sample
  int year = 0;      // the UTC day its first sample lies in
  int doy = 0;
};

// Splits n samples starting at start into the parts of each UTC day: a part
// ends before the first sample at or after the next 00:00:00. A day with an
// inserted leap second lasts 86,401 s, so samples inside 23:59:60 belong to
// the day that ends with it. n > 0 and samples_per_second > 0.
std::vector<ChannelPart> day_parts(INT_TIME start, int samples_per_second, int n);

// The file of a channel's day in an SDS tree, relative to its root:
// YEAR/NET/STA/CHA.D/NET.STA.LOC.CHA.D.YEAR.DDD, with the codes as the record
// headers carry them (an empty location leaves two dots side by side).
std::string sds_file(const StreamCodes& codes, int year, int doy);

// Whether the codes can name the folders and files of an SDS tree: network,
// station and channel as the record headers carry them are not empty, and no
// code is "." or "..", or holds a '/'. Otherwise one line naming the input
// file and entry says why, and the result is false.
bool sds_codes_usable(const StreamCodes& codes, const char* input_name, int entry_number);

// The path of name inside folder: name itself when folder is "." or empty.
std::string path_in(const std::string& folder, const std::string& name);

// Creates folder and every missing folder above it. Returns true when it is
// a folder afterwards; otherwise false with *failed the first folder that
// could not be made and *error the reason (errno value).
bool make_folders(const std::string& folder, std::string* failed, int* error);

}  // namespace v0seed

#endif  // V0SEED_OUTPUT_LAYOUT_H
