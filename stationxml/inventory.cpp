// The channel epochs of a document: one per codes and start time, sorted.
#include <cstdio>

#include "v0seed/message.h"
#include "v0seed/stationxml.h"
#include "xml_text.h"

namespace {

constexpr const char* kReplaced =
    "%s: channel %s starting %s was described before with other values; this description "
    "replaces it\n";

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

bool same_description(const ChannelDescription& a, const ChannelDescription& b) {
  return a.network == b.network && a.station == b.station && a.location == b.location &&
         a.channel == b.channel && same_time(a.start, b.start) && same_time(a.end, b.end) &&
         a.latitude == b.latitude && a.longitude == b.longitude && a.elevation == b.elevation &&
         a.azimuth == b.azimuth && a.dip == b.dip && a.sample_rate == b.sample_rate &&
         same_equipment(a.sensor, b.sensor) && same_equipment(a.datalogger, b.datalogger) &&
         a.site_name == b.site_name && a.response.has_value() == b.response.has_value() &&
         (!a.response || same_response(*a.response, *b.response));
}

}  // namespace

Inventory::Added Inventory::add(const ChannelDescription& channel) {
  const INT_TIME start = normalize_time(channel.start);
  const Key key{channel.network, channel.station, channel.location, channel.channel,
                start.year,      start.second,    start.usec};
  const auto [it, inserted] = channels_.emplace(key, channel);
  if (inserted) return Added::kNew;
  if (same_description(it->second, channel)) return Added::kSame;
  it->second = channel;
  return Added::kReplaced;
}

std::vector<const ChannelDescription*> Inventory::channels() const {
  std::vector<const ChannelDescription*> sorted;
  sorted.reserve(channels_.size());
  for (const auto& kv : channels_) sorted.push_back(&kv.second);
  return sorted;
}

int describe_entry(v0_cosmos* entry, const char* file_name, Inventory* inventory) {
  ChannelDescription c;
  if (!describe_channel(entry, file_name, &c)) return 0;
  if (inventory->add(c) == Inventory::Added::kReplaced) {
    v0seed::message(kReplaced, file_name, channel_id(c).c_str(), xml_date(c.start).c_str());
  }
  return 0;
}
