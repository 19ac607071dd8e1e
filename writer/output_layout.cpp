// The flat and SDS layouts: day parts of a channel, SDS names and the codes
// they accept, and the folders a file needs.
#include "v0seed/output_layout.h"

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "v0seed/message.h"

namespace v0seed {
namespace {

constexpr const char* kMsgSdsCode =
    "%s: entry %d: %s code \"%s\" cannot name a folder of the SDS tree; channel not written\n";

}  // namespace

std::vector<ChannelPart> day_parts(INT_TIME start, int samples_per_second, int n) {
  std::vector<ChannelPart> parts;
  int first = 0;
  INT_TIME t = start;
  while (first < n) {
    const EXT_TIME day = int_to_ext(t);
    EXT_TIME next{};
    next.year = day.year;
    next.doy = day.doy + 1;
    const INT_TIME midnight = ext_to_int(normalize_ext(next));

    // First sample at or after midnight: estimated from the gap, then
    // settled by the sample times themselves.
    const double gap_us = tdiff(midnight, start);
    const double estimate = std::ceil(gap_us * samples_per_second / 1e6);
    int k = estimate >= n ? n : (estimate <= first + 1 ? first + 1 : static_cast<int>(estimate));
    while (k > first + 1 && !earlier(sample_time(start, samples_per_second, 1, k - 1), midnight))
      --k;
    while (k < n && earlier(sample_time(start, samples_per_second, 1, k), midnight)) ++k;

    ChannelPart part;
    part.first = first;
    part.count = k - first;
    part.start = t;
    part.year = day.year;
    part.doy = day.doy;
    parts.push_back(part);
    first = k;
    if (first < n) t = sample_time(start, samples_per_second, 1, first);
  }
  return parts;
}

std::string sds_file(const StreamCodes& codes, int year, int doy) {
  const RecordCodes c = record_codes(codes);
  const std::string& net = c.network;
  const std::string& sta = c.station;
  const std::string& loc = c.location;
  const std::string& cha = c.channel;
  char y[16], d[16];
  std::snprintf(y, sizeof y, "%04d", year);
  std::snprintf(d, sizeof d, "%03d", doy);
  return std::string(y) + "/" + net + "/" + sta + "/" + cha + ".D/" + net + "." + sta + "." + loc +
         "." + cha + ".D." + y + "." + d;
}

bool sds_codes_usable(const StreamCodes& codes, const char* input_name, int entry_number) {
  const struct {
    const char* kind;
    const std::string& code;
    std::size_t width;
    bool may_be_empty;
  } named[] = {{"network", codes.network, kRecordNetworkWidth, false},
               {"station", codes.station, kRecordStationWidth, false},
               {"location", codes.location, kRecordLocationWidth, true},
               {"channel", codes.channel, kRecordChannelWidth, false}};
  for (const auto& n : named) {
    const std::string cut = record_code(n.code, n.width);
    const bool usable = (n.may_be_empty || !cut.empty()) && cut != "." && cut != ".." &&
                        n.code.find('/') == std::string::npos;
    if (!usable) {
      message(kMsgSdsCode, input_name, entry_number, n.kind, n.code.c_str());
      return false;
    }
  }
  return true;
}

std::string path_in(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool make_folders(const std::string& folder, std::string* failed, int* error) {
  // From the top down, as mkdir -p goes, so that the folder named is the
  // first one that could not be made (blk/x where blk is a file), not the
  // last.
  std::size_t end = 0;
  while (end < folder.size()) {
    end = folder.find('/', end + 1);
    if (end == std::string::npos) end = folder.size();
    const std::string prefix = folder.substr(0, end);
    if (prefix.empty() || prefix.back() == '/') continue;  // "/" itself, or "a//b"
    struct stat st;
    if (::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    if (::mkdir(prefix.c_str(), 0777) == 0) continue;
    int why = errno;
    // Made meanwhile by another process, or there but not a folder: then
    // the folder below it is the one that cannot be made, unless this is
    // the last.
    if (why == EEXIST) {
      if (::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      if (end < folder.size()) continue;
      why = ENOTDIR;
    }
    *failed = prefix;
    *error = why;
    return false;
  }
  return true;
}

}  // namespace v0seed
