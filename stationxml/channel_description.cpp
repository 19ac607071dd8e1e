// One channel described from its V0 entry: the codes, times and sample rate
// of its miniSEED file, where the sensor stands and how it points, the
// instruments, and the response.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "v0seed/message.h"
#include "v0seed/stationxml.h"
#include "v0seed/stream_codes.h"
#include "v0seed/xml_text.h"

namespace v0seed {

namespace {

constexpr const char* kMsgNoResponse =
    "%s: %s: the V0 header gives no %s; channel described without Response\n";
constexpr const char* kMsgBadResponseValue =
    "%s: %s: the header values make the %s %s, not a %s number; channel described without "
    "Response\n";
constexpr const char* kMsgNotAcceleration =
    "%s: %s: parameter type %s is not acceleration; channel described without Response\n";
constexpr const char* kMsgUnknownCoordinates =
    "%s: %s: neither the real header nor text line 6 gives the %s; written as 0\n";

// What a missing value is called in kMsgNoResponse.
constexpr char kSensitivityName[] = "sensor sensitivity (V/g, real header value 41)";
constexpr char kLsbName[] = "digitizer least significant bit (microvolts, real header value 21)";
// The lookups' text for a code without a table row, and the quantity with a response.
constexpr char kCodeNotFound[] = "Code not found";
constexpr char kAcceleration[] = "Acceleration";
// The COSMOS marker of a missing integer, also when a file declares another one.
constexpr int kCosmosUnknownInt = -999;
// Integer header slots of the orientation relative to a structure: the
// channel's angle from the structure's reference direction, and that
// reference direction in degrees from north (the first slot that gives one).
constexpr int kRelativeOrientationSlot = 54;
constexpr int kReferenceOrientationSlots[] = {19, 20};
// What text line 6 begins its coordinates with.
constexpr std::string_view kCoordsLabel = "Coords:";

bool known(const v0_cosmos& e, double v) {
  return e.isKnownReal(v);
}

std::optional<double> known_in(const v0_cosmos& e, double v, double lo, double hi) {
  if (!known(e, v) || v < lo || v > hi) return std::nullopt;
  return v;
}

bool known_positive(const v0_cosmos& e, double v) {
  return known(e, v) && v > 0.0;
}

bool known_int(const v0_cosmos& e, int v) {
  return v != e.getUnknownIntVal() && v != kCosmosUnknownInt;
}

// The azimuth of a channel oriented relative to its structure: when integer
// value 53 holds no code (unknown or 0), integer value 54 an angle of 1 to
// 360 degrees from the structure's reference direction, and the reference
// direction (integer value 19, else 20) is 0 to 360 degrees from north.
std::optional<double> structure_relative_azimuth(const v0_cosmos& e) {
  const int code = e.getIntegerHeaderValue(V0_INT_SENSORAZI);
  if (known_int(e, code) && code != 0) return std::nullopt;
  const int relative = e.getIntegerHeaderValue(kRelativeOrientationSlot);
  if (!known_int(e, relative) || relative < 1 || relative > 360) return std::nullopt;
  for (const int slot : kReferenceOrientationSlots) {
    const int reference = e.getIntegerHeaderValue(slot);
    if (known_int(e, reference) && reference >= 0 && reference <= 360) {
      return (reference + relative) % 360;
    }
  }
  return std::nullopt;
}

// Latitude and longitude as text line 6 gives them after "Coords:", each
// absent when it is not a number in range; the longitude is read only after
// a latitude.
std::pair<std::optional<double>, std::optional<double>> line6_coordinates(const v0_cosmos& e) {
  const char* line = e.getCoordinatesLine();
  const char* at = line != nullptr ? std::strstr(line, kCoordsLabel.data()) : nullptr;
  if (at == nullptr) return {};
  const char* p = at + kCoordsLabel.size();
  char* end = nullptr;
  const double lat = std::strtod(p, &end);
  if (end == p) return {};
  std::pair<std::optional<double>, std::optional<double>> out;
  out.first = known_in(e, lat, -90.0, 90.0);
  p = end;
  const double lon = std::strtod(p, &end);
  if (end != p) out.second = known_in(e, lon, -180.0, 180.0);
  return out;
}

// The first value of the response that the document cannot hold: a pole
// that is not finite, or a gain, the overall sensitivity or the
// normalization factor or frequency that is not a positive finite number (a
// product of header values that overflowed or vanished). Its name and text go to
// kMsgBadResponseValue; false when every value is sound.
bool unsound_value(const AccelerometerResponse& r, std::string* name, double* value,
                   const char** wanted) {
  for (size_t i = 0; i < r.poles.size(); ++i) {
    const std::complex<double> p = r.poles[i];
    if (!std::isfinite(p.real()) || !std::isfinite(p.imag())) {
      *name = "sensor pole " + std::to_string(i);
      *value = std::isfinite(p.real()) ? p.imag() : p.real();
      *wanted = "finite";
      return true;
    }
  }
  const std::pair<const char*, double> positives[] = {
      {"sensor gain (V per m/s**2)", r.sensor_gain},
      {"digitizer gain (count per V)", r.digitizer_gain},
      {"overall sensitivity (count per m/s**2)", r.sensitivity()},
      {"normalization factor", r.normalization_factor},
      {"normalization frequency (Hz)", r.normalization_frequency},
  };
  for (const auto& [what, v] : positives) {
    if (!(std::isfinite(v) && v > 0.0)) {
      *name = what;
      *value = v;
      *wanted = "positive finite";
      return true;
    }
  }
  return false;
}

std::string_view trim(std::string_view s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

std::string text_of(const char* s) {
  return s != nullptr ? std::string(s) : std::string();
}

}  // namespace

std::string channel_id(const ChannelDescription& c) {
  return c.network + "." + c.station + "." + c.location + "." + c.channel;
}

std::string unknown_coordinates(const ChannelDescription& c) {
  const std::pair<const char*, bool> values[] = {{"latitude", c.latitude.has_value()},
                                                 {"longitude", c.longitude.has_value()},
                                                 {"elevation", c.elevation.has_value()}};
  std::vector<const char*> unknown;
  for (const auto& [name, known] : values) {
    if (!known) unknown.push_back(name);
  }
  std::string names;
  for (size_t i = 0; i < unknown.size(); ++i) {
    if (i > 0) names += i + 1 == unknown.size() ? " and " : ", ";
    names += unknown[i];
  }
  return names;
}

Equipment equipment(const char* type_text, const char* serial_text) {
  Equipment eq;
  const std::string_view type = trim(type_text != nullptr ? type_text : "");
  if (!type.empty() && type != kCodeNotFound) {
    eq.description = std::string(type);
    const size_t comma = type.find(", ");
    const std::string_view model = type.substr(0, comma);
    if (comma != std::string_view::npos && model != "Other") {
      eq.model = std::string(trim(model));
      eq.manufacturer = std::string(trim(type.substr(comma + 2)));
      for (char& ch : eq.manufacturer) {
        if (ch == '_') ch = ' ';
      }
    }
  }
  // The first word of the serial text: text line 7 may go on after it, as
  // in "s/n 1234 ( 3 Chns".
  std::string_view serial = trim(serial_text != nullptr ? serial_text : "");
  serial = serial.substr(0, serial.find(' '));
  if (serial.find_first_not_of('?') != std::string_view::npos) eq.serial_number = serial;
  return eq;
}

bool describe_channel(v0_cosmos* entry, const char* file_name, ChannelDescription* out) {
  StreamCodes codes;
  if (!stream_codes(entry, file_name, &codes)) return false;
  const v0_cosmos& e = *entry;

  // The codes as the records carry them, which readers match to this
  // description: cut to the widths of the record header.
  ChannelDescription c;
  RecordCodes in_records = record_codes(codes);
  c.network = std::move(in_records.network);
  c.station = std::move(in_records.station);
  c.location = std::move(in_records.location);
  c.channel = std::move(in_records.channel);
  c.sample_rate = codes.samples_per_second;
  c.start = codes.start;
  // The time after the last sample, as the records count it, on a whole
  // millisecond at or after it so that the epoch holds every sample.
  c.end =
      ceil_to_millisecond(sample_time(codes.start, codes.samples_per_second, 1, e.getNumSamples()));

  c.latitude = known_in(e, e.getStationLatitude(), -90.0, 90.0);
  c.longitude = known_in(e, e.getStationLongitude(), -180.0, 180.0);
  c.elevation = known_in(e, e.getStationElevation(), -HUGE_VAL, HUGE_VAL);
  if (!c.latitude || !c.longitude) {
    const auto [lat, lon] = line6_coordinates(e);
    if (!c.latitude) c.latitude = lat;
    if (!c.longitude) c.longitude = lon;
  }

  // The instrument operations give azimuth 0 and dip 0 for every orientation
  // that is no direction (unknown, 0, other codes): such a channel gets
  // neither, unless it is oriented relative to its structure. North is 0,
  // never 360.
  const int azimuth = e.getSensorAzimuth();
  const int dip = e.getSensorDip();
  if (azimuth != 0 || dip != 0) {
    c.azimuth = azimuth % 360;
    c.dip = dip;
  } else if (const std::optional<double> relative = structure_relative_azimuth(e)) {
    c.azimuth = relative;
    c.dip = 0.0;
  }

  // The lookups return process-wide buffers: each text is copied at once.
  c.sensor = equipment(e.getSensorType(), e.getSensorSerial());
  c.datalogger = equipment(e.getDataloggerType(), e.getDataloggerSerial());
  c.site_name = std::string(trim(text_of(e.getStationDescription())));

  c.file_name = text_of(file_name);

  const std::string id = channel_id(c);
  const std::string unknown = unknown_coordinates(c);
  if (!unknown.empty()) {
    v0seed::message(kMsgUnknownCoordinates, file_name, id.c_str(), unknown.c_str());
  }
  const std::string quantity = text_of(e.getParameterType());
  const double volts_per_g = e.getSensorSensitivity();
  const double lsb = e.getDataloggerDigitizerLSB();
  if (quantity != kAcceleration && quantity != kCodeNotFound) {
    v0seed::message(kMsgNotAcceleration, file_name, id.c_str(), quantity.c_str());
  } else if (!known_positive(e, volts_per_g) || !known_positive(e, lsb)) {
    std::string missing;
    if (!known_positive(e, volts_per_g)) missing = kSensitivityName;
    if (!known_positive(e, lsb)) {
      if (!missing.empty()) missing += " and ";
      missing += kLsbName;
    }
    v0seed::message(kMsgNoResponse, file_name, id.c_str(), missing.c_str());
  } else {
    const double gain = known_positive(e, e.getSensorGain()) ? e.getSensorGain() : 1.0;
    const double fn = e.getSensorNaturalFrequency();
    const double h = e.getSensorDamping();
    const AccelerometerResponse r = accelerometer_response(
        known(e, fn) ? fn : 0.0, known(e, h) ? h : 0.0, volts_per_g, gain, lsb, c.sample_rate);
    std::string name;
    double value = 0.0;
    const char* wanted = nullptr;
    if (unsound_value(r, &name, &value, &wanted)) {
      v0seed::message(kMsgBadResponseValue, file_name, id.c_str(), name.c_str(),
                      xml_number(value).c_str(), wanted);
    } else {
      c.response = r;
    }
  }

  *out = std::move(c);
  return true;
}

}  // namespace v0seed
