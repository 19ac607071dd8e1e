// The naming rule of an output channel: stream codes with the location
// normalised, the refusals, the start time and the file name.
#include "v0seed/stream_codes.h"

#include <cstdio>
#include <string>
#include <utility>

#include "v0seed/message.h"

namespace v0seed {

namespace {

constexpr const char* kMsgSlashInCode =
    "%s: %s code \"%s\" contains '/' and would place the output outside the working "
    "directory; channel not written\n";
constexpr const char* kMsgNoSampleRate =
    "%s: sampling interval %g s gives %d samples per second, no positive sample rate; "
    "channel not written\n";

const char* text_or_empty(const char* s) {
  return s != nullptr ? s : "";
}

// The output name, whatever the length of the numbers in it.
std::string output_name(const StreamCodes& c, int year, int doy, int hour, int minute) {
  static constexpr const char* kFormat = "%s.%s.%s.%s.D.%4d.%03d.%02d%02d.ms";
  const int len = std::snprintf(nullptr, 0, kFormat, c.station.c_str(), c.network.c_str(),
                                c.channel.c_str(), c.location.c_str(), year, doy, hour, minute);
  if (len < 0) return std::string();
  std::string name(static_cast<size_t>(len) + 1, '\0');
  std::snprintf(&name[0], name.size(), kFormat, c.station.c_str(), c.network.c_str(),
                c.channel.c_str(), c.location.c_str(), year, doy, hour, minute);
  name.resize(static_cast<size_t>(len));
  return name;
}

}  // namespace

std::string record_code(const std::string& code, std::size_t width) {
  std::string cut = code.substr(0, width);
  cut.erase(cut.find_last_not_of(' ') + 1);
  return cut;
}

RecordCodes record_codes(const StreamCodes& codes) {
  return {record_code(codes.network, kRecordNetworkWidth),
          record_code(codes.station, kRecordStationWidth),
          record_code(codes.location, kRecordLocationWidth),
          record_code(codes.channel, kRecordChannelWidth)};
}

StreamCodes entry_codes(v0_cosmos* entry) {
  StreamCodes c;
  // Location: "--" (no SCNL tag) and two blanks both become the empty code.
  c.location = text_or_empty(entry->getLocationCode());
  if (c.location == "--" || c.location == "  ") c.location.clear();
  c.station = text_or_empty(entry->getStationCode());
  c.network = text_or_empty(entry->getNetworkCode());
  c.channel = text_or_empty(entry->getChannelCode());
  return c;
}

bool stream_codes(v0_cosmos* entry, const char* input_name, StreamCodes* codes) {
  StreamCodes c = entry_codes(entry);

  // The name is made of the codes: a '/' in any of them would make it a path.
  const struct {
    const char* kind;
    const std::string& code;
  } named[] = {{"station", c.station},
               {"network", c.network},
               {"channel", c.channel},
               {"location", c.location}};
  for (const auto& n : named) {
    if (n.code.find('/') != std::string::npos) {
      v0seed::message(kMsgSlashInCode, input_name, n.kind, n.code.c_str());
      return false;
    }
  }

  // The sample rate is the whole number of samples per second; an interval
  // above one second, zero, negative or missing gives none, and a record
  // header could not carry it.
  c.samples_per_second = entry->getSampleRate();
  if (c.samples_per_second <= 0) {
    v0seed::message(kMsgNoSampleRate, input_name, entry->getSampleInterval(), c.samples_per_second);
    return false;
  }

  // Month and day are not filled: the conversion works from the day of year.
  EXT_TIME begin{};
  begin.year = entry->getStartYear();
  begin.doy = entry->getStartYDay();
  begin.hour = entry->getStartHour();
  begin.minute = entry->getStartMin();
  begin.second = entry->getStartSecs();
  begin.usec = entry->getStartMsecs() * 1000;
  c.start = ext_to_int(begin);

  c.file_name = output_name(c, begin.year, begin.doy, begin.hour, begin.minute);
  *codes = std::move(c);
  return true;
}

}  // namespace v0seed
