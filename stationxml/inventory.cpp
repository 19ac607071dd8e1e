// The channel epochs of a document: the channels of the entries, one per codes
// and start time, merged into one epoch per instrument configuration, with no
// two epochs of one channel overlapping.
#include <cstdio>

#include "v0seed/message.h"
#include "v0seed/stationxml.h"
#include "v0seed/xml_text.h"

namespace v0seed {

namespace {

constexpr const char* kMsgReplaced =
    "%s: channel %s starting %s was described before with other values in %s; this description "
    "replaces it\n";
constexpr const char* kMsgOverlap =
    "%s: %s: the epoch from %s to %s overlaps the one from %s described in %s with other values; "
    "the earlier epoch now ends at %s\n";

bool same_time(const INT_TIME& a, const INT_TIME& b) {
  return a.year == b.year && a.second == b.second && a.usec == b.usec;
}

bool same_equipment(const Equipment& a, const Equipment& b) {
  return a.description == b.description && a.manufacturer == b.manufacturer && a.model == b.model &&
         a.serial_number == b.serial_number;
}

bool same_response(const AccelerometerResponse& a, const AccelerometerResponse& b) {
  return a.normalization_frequency == b.normalization_frequency && a.poles == b.poles &&
         a.normalization_factor == b.normalization_factor && a.sensor_gain == b.sensor_gain &&
         a.digitizer_gain == b.digitizer_gain && a.sample_rate == b.sample_rate;
}

bool same_codes(const ChannelDescription& a, const ChannelDescription& b) {
  return a.network == b.network && a.station == b.station && a.location == b.location &&
         a.channel == b.channel;
}

// The same instrument configuration: everything but the dates and the input file.
bool same_apart_from_dates(const ChannelDescription& a, const ChannelDescription& b) {
  return same_codes(a, b) && a.latitude == b.latitude && a.longitude == b.longitude &&
         a.elevation == b.elevation && a.azimuth == b.azimuth && a.dip == b.dip &&
         a.sample_rate == b.sample_rate && same_equipment(a.sensor, b.sensor) &&
         same_equipment(a.datalogger, b.datalogger) && a.site_name == b.site_name &&
         a.response.has_value() == b.response.has_value() &&
         (!a.response || same_response(*a.response, *b.response));
}

bool same_description(const ChannelDescription& a, const ChannelDescription& b) {
  return same_apart_from_dates(a, b) && same_time(a.start, b.start) && same_time(a.end, b.end);
}

// Appends the epochs of one channel's descriptions [first, last), sorted by
// start, to out: runs of one description merged, overlaps cut, and under
// EpochRule::kOpen each epoch reaching to the next one's start.
template <typename It>
void channel_epochs(It first, It last, EpochRule rule, std::vector<ChannelDescription>* out) {
  const size_t begin = out->size();
  // The input file of the description that gives each epoch its end.
  std::vector<std::string> end_files;
  for (It it = first; it != last; ++it) {
    const ChannelDescription& c = it->second;
    if (out->size() > begin && same_apart_from_dates(out->back(), c)) {
      if (time_before(out->back().end, c.end)) {
        out->back().end = c.end;
        end_files.back() = c.file_name;
      }
    } else {
      out->push_back(c);
      end_files.push_back(c.file_name);
    }
  }
  for (size_t i = begin; i + 1 < out->size(); ++i) {
    ChannelDescription& earlier = (*out)[i];
    const ChannelDescription& later = (*out)[i + 1];
    if (!time_before(later.start, earlier.end)) continue;
    const std::string starts = xml_date(later.start);
    v0seed::message(kMsgOverlap, end_files[i - begin].c_str(), channel_id(earlier).c_str(),
                    xml_date(earlier.start).c_str(), xml_date(earlier.end).c_str(), starts.c_str(),
                    later.file_name.c_str(), starts.c_str());
    earlier.end = later.start;
  }
  if (rule == EpochRule::kOpen) {
    for (size_t i = begin; i + 1 < out->size(); ++i) (*out)[i].end = (*out)[i + 1].start;
    out->back().open_end = true;
  }
}

}  // namespace

Inventory::Added Inventory::add(const ChannelDescription& channel, std::string* replaced_file) {
  const INT_TIME start = normalize_time(channel.start);
  const Key key{channel.network, channel.station, channel.location, channel.channel,
                start.year,      start.second,    start.usec};
  const auto [it, inserted] = channels_.emplace(key, channel);
  if (inserted) return Added::kNew;
  if (same_description(it->second, channel)) {
    // Of the files that give the same channel, messages name the first by
    // name, whatever the order they were read in.
    if (channel.file_name < it->second.file_name) it->second.file_name = channel.file_name;
    return Added::kSame;
  }
  if (replaced_file != nullptr) *replaced_file = it->second.file_name;
  it->second = channel;
  return Added::kReplaced;
}

std::vector<ChannelDescription> Inventory::epochs(EpochRule rule) const {
  std::vector<ChannelDescription> out;
  out.reserve(channels_.size());
  for (auto first = channels_.begin(); first != channels_.end();) {
    auto last = first;
    while (last != channels_.end() && same_codes(last->second, first->second)) ++last;
    channel_epochs(first, last, rule, &out);
    first = last;
  }
  return out;
}

int describe_entry(v0_cosmos* entry, const char* file_name, Inventory* inventory) {
  ChannelDescription c;
  if (!describe_channel(entry, file_name, &c)) return 0;
  std::string earlier;
  if (inventory->add(c, &earlier) == Inventory::Added::kReplaced) {
    v0seed::message(kMsgReplaced, file_name, channel_id(c).c_str(), xml_date(c.start).c_str(),
                    earlier.c_str());
  }
  return 0;
}

}  // namespace v0seed
