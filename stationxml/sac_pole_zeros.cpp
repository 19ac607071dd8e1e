// The responses of the channel epochs as SAC pole-zero files, in the layout
// of the FDSN SAC PZ service: SAC's transfer and ObsPy read them.
#include <cstdio>
#include <string>

#include "v0seed/stationxml.h"
#include "v0seed/xml_text.h"

namespace v0seed {

namespace {

constexpr char kRule[] = "* **********************************\n";
// The accelerometer's stage has no zeros of its own; SAC's response is from
// displacement, twice differentiated into acceleration: two zeros at the origin.
constexpr int kZerosOfDisplacement = 2;
// The END the service gives an epoch that is still open.
constexpr char kOpenEnd[] = "2599-12-31T23:59:59";

// One comment line: the label, padded to the service's colon column, and the value.
void comment(std::string& out, const char* label, const std::string& value) {
  char line[64];
  std::snprintf(line, sizeof line, "* %-18s: ", label);
  out += line;
  out += value;
  out += '\n';
}

std::string number_or_na(const std::optional<double>& value) {
  return value ? xml_number(*value) : std::string("N/A");
}

std::string scientific(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%+e", value);
  return text;
}

void complex_line(std::string& out, double re, double im) {
  out += '\t' + scientific(re) + '\t' + scientific(im) + '\n';
}

}  // namespace

std::string sac_pole_zeros(const std::vector<ChannelDescription>& epochs, INT_TIME created) {
  std::string out;
  for (const ChannelDescription& c : epochs) {
    if (!c.response) continue;
    const AccelerometerResponse& r = *c.response;
    if (!out.empty()) out += '\n';
    out += kRule;
    comment(out, "NETWORK   (KNETWK)", c.network);
    comment(out, "STATION    (KSTNM)", c.station);
    comment(out, "LOCATION   (KHOLE)", c.location);
    comment(out, "CHANNEL   (KCMPNM)", c.channel);
    comment(out, "CREATED", plain_date(created));
    comment(out, "START", plain_date(c.start));
    comment(out, "END", c.open_end ? kOpenEnd : plain_date(c.end));
    comment(out, "DESCRIPTION", c.site_name.empty() ? c.station : c.site_name);
    comment(out, "LATITUDE", number_or_na(c.latitude));
    comment(out, "LONGITUDE", number_or_na(c.longitude));
    comment(out, "ELEVATION", number_or_na(c.elevation));
    comment(out, "DEPTH", xml_number(0.0));
    // SAC's inclination: degrees down from vertical up, the SEED dip plus 90.
    comment(out, "DIP", c.dip ? xml_number(*c.dip + 90.0) : std::string("N/A"));
    comment(out, "AZIMUTH", number_or_na(c.azimuth));
    comment(out, "SAMPLE RATE", xml_number(c.sample_rate));
    comment(out, "INPUT UNIT", "M");
    comment(out, "OUTPUT UNIT", "COUNTS");
    comment(out, "INSTTYPE", c.sensor.description.empty() ? "N/A" : c.sensor.description);
    comment(out, "INSTGAIN", scientific(r.sensor_gain) + " (M/S**2)");
    comment(out, "COMMENT", "N/A");
    comment(out, "SENSITIVITY", scientific(r.sensitivity()) + " (M/S**2)");
    comment(out, "A0", scientific(r.normalization_factor));
    out += kRule;
    out += "ZEROS\t" + std::to_string(kZerosOfDisplacement) + '\n';
    for (int i = 0; i < kZerosOfDisplacement; ++i) complex_line(out, 0.0, 0.0);
    out += "POLES\t" + std::to_string(r.poles.size()) + '\n';
    for (const auto& p : r.poles) complex_line(out, p.real(), p.imag());
    out += "CONSTANT\t" + scientific(r.normalization_factor * r.sensitivity()) + '\n';
  }
  return out;
}

}  // namespace v0seed
