// The identity under which a V0 entry's channel is written: its four stream
// codes as the records carry them, its sample rate, the time of its first
// sample and the name of its miniSEED file. The channel writer and the
// StationXML description both name a channel through this one rule, so that
// metadata and waveforms always agree.
#ifndef V0SEED_STREAM_CODES_H
#define V0SEED_STREAM_CODES_H

#include <cstddef>
#include <string>

#include "v0seed/timescale.h"
#include "v0seed/v0_cosmos.h"

namespace v0seed {

struct StreamCodes {
  std::string station;
  std::string network;
  std::string channel;
  // The entry's location code; "--" (an entry without SCNL tag) and two
  // blanks both become the empty location.
  std::string location;
  // Whole samples per second, at least 1.
  int samples_per_second = 0;
  // The first sample: year, day of year, hour, minute, whole seconds and
  // milliseconds of the entry, on the leap-second-aware time scale.
  INT_TIME start{};
  // STA.NET.CHA.LOC.D.YYYY.DDD.HHMM.ms, without a directory part.
  std::string file_name;
};

// The widths of the codes in a record's fixed header. A longer code (a
// station number of six digits or more) is cut to its first characters
// there; the file name keeps it whole.
constexpr std::size_t kRecordStationWidth = 5;
constexpr std::size_t kRecordLocationWidth = 2;
constexpr std::size_t kRecordChannelWidth = 3;
constexpr std::size_t kRecordNetworkWidth = 2;

// The code as a reader of the records sees it: its first width characters,
// without the blanks that pad the field.
std::string record_code(const std::string& code, std::size_t width);

// The four codes as a reader of the records sees them (record_code of each).
struct RecordCodes {
  std::string network, station, location, channel;
};
RecordCodes record_codes(const StreamCodes& codes);

// The entry's four codes as stream_codes reads them (location normalised),
// without any check; the other fields are left empty.
StreamCodes entry_codes(v0_cosmos* entry);

// Names the entry's channel. Returns true with *codes filled. Returns false,
// after one line through the message sink naming input_name, for a channel that is
// not written: a code that contains '/' (its file name would leave the
// working directory), or a sampling interval that gives no positive whole
// sample rate (above one second, zero, negative or missing). The start time
// needs the leap-second table, which is loaded here if nobody has.
bool stream_codes(v0_cosmos* entry, const char* input_name, StreamCodes* codes);

}  // namespace v0seed

#endif  // V0SEED_STREAM_CODES_H
