// The channel epochs in the FDSN station text format at channel level, the
// table that fdsnws-station gives for format=text and that mseed2sac -m reads
// into SAC headers.
#include <string>
#include <string_view>

#include "v0seed/stationxml.h"
#include "v0seed/xml_text.h"

namespace v0seed {

namespace {

constexpr char kHeader[] =
    "#Network|Station|Location|Channel|Latitude|Longitude|Elevation|Depth|Azimuth|Dip|"
    "SensorDescription|Scale|ScaleFreq|ScaleUnits|SampleRate|StartTime|EndTime\n";

std::string number(const std::optional<double>& value) {
  return value ? xml_number(*value) : std::string();
}

}  // namespace

std::string station_text(const std::vector<ChannelDescription>& epochs) {
  std::string out = kHeader;
  for (const ChannelDescription& c : epochs) {
    const std::optional<AccelerometerResponse>& r = c.response;
    const std::string fields[] = {
        table_field(c.network),
        table_field(c.station),
        table_field(c.location),
        table_field(c.channel),
        // Written as the document writes them, 0 when unknown: readers of
        // the table take these three as numbers and refuse an empty field.
        xml_number(c.latitude.value_or(0.0)),
        xml_number(c.longitude.value_or(0.0)),
        xml_number(c.elevation.value_or(0.0)),
        xml_number(0.0),  // Depth: the sensors stand at the surface of their site
        number(c.azimuth),
        number(c.dip),
        table_field(c.sensor.description),
        r ? xml_number(r->sensitivity()) : std::string(),
        r ? xml_number(r->normalization_frequency) : std::string(),
        r ? std::string(kAccelerationUnit) : std::string(),
        xml_number(c.sample_rate),
        plain_date(c.start),
        c.open_end ? std::string() : plain_date(c.end),
    };
    for (const std::string& f : fields) {
      if (&f != fields) out += '|';
      out += f;
    }
    out += '\n';
  }
  return out;
}

}  // namespace v0seed
