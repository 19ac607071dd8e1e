// The StationXML document: channels grouped into stations and networks, and
// every element in the order the schema's sequences demand.
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

#include "v0seed/message.h"
#include "v0seed/stationxml.h"
#include "v0seed/xml_text.h"

namespace v0seed {

#ifndef V0SEED_VERSION
// The fallback must stay a quoted literal, as must any value a build defines: kModule joins it to
// its prefix by literal concatenation.
#define V0SEED_VERSION "unknown"
#endif

namespace {

constexpr char kNamespace[] = "http://www.fdsn.org/xml/station/1";
constexpr char kModule[] = "v0stationxml " V0SEED_VERSION;

using Channels = std::vector<ChannelDescription>;
using Range = std::pair<Channels::const_iterator, Channels::const_iterator>;

// Code, startDate and endDate of a station or network whose channels are
// [first, last): from the earliest start to the latest end, without end
// when a channel is open (a network's stations span the same channels, so
// its dates are also its stations' span).
XmlAttributes epoch_attributes(const std::string& code, Range r) {
  INT_TIME start = r.first->start;
  INT_TIME end = r.first->end;
  bool open = false;
  for (auto it = r.first; it != r.second; ++it) {
    if (time_before(it->start, start)) start = it->start;
    if (time_before(end, it->end)) end = it->end;
    open = open || it->open_end;
  }
  XmlAttributes a = {{"code", code}, {"startDate", xml_date(start)}};
  if (!open) a.emplace_back("endDate", xml_date(end));
  return a;
}

// Latitude, Longitude and Elevation, each 0 when unknown, after a Comment
// that names the unknown ones (the schema requires all three).
void coordinates(XmlText& x, const ChannelDescription& c) {
  const std::string unknown = unknown_coordinates(c);
  if (!unknown.empty()) {
    x.open("Comment");
    x.leaf("Value", "The V0 header leaves the " + unknown + " unknown; written as 0.");
    x.close("Comment");
  }
  x.number("Latitude", c.latitude.value_or(0.0));
  x.number("Longitude", c.longitude.value_or(0.0));
  x.number("Elevation", c.elevation.value_or(0.0));
}

void units(XmlText& x, const char* tag, const char* name) {
  x.open(tag);
  x.leaf("Name", name);
  x.close(tag);
}

void stage_gain(XmlText& x, double value, double frequency) {
  x.open("StageGain");
  x.number("Value", value);
  x.number("Frequency", frequency);
  x.close("StageGain");
}

void equipment_element(XmlText& x, const char* tag, const Equipment& eq) {
  if (eq.empty()) return;
  x.open(tag);
  if (!eq.description.empty()) x.leaf("Description", eq.description);
  if (!eq.manufacturer.empty()) x.leaf("Manufacturer", eq.manufacturer);
  if (!eq.model.empty()) x.leaf("Model", eq.model);
  if (!eq.serial_number.empty()) x.leaf("SerialNumber", eq.serial_number);
  x.close(tag);
}

void response_element(XmlText& x, const AccelerometerResponse& r) {
  const double f0 = r.normalization_frequency;
  x.open("Response");
  x.open("InstrumentSensitivity");
  // The product of the two StageGain values below, so the three agree: 0.25 V per m/s**2 and
  // 400000 counts per V give 100000. All are stated at the same frequency f0.
  x.number("Value", r.sensitivity());
  x.number("Frequency", f0);
  units(x, "InputUnits", kAccelerationUnit);
  units(x, "OutputUnits", kCountUnit);
  x.close("InstrumentSensitivity");

  x.open("Stage", {{"number", "1"}});
  x.open("PolesZeros");
  units(x, "InputUnits", kAccelerationUnit);
  units(x, "OutputUnits", kVoltUnit);
  x.leaf("PzTransferFunctionType", "LAPLACE (RADIANS/SECOND)");
  x.number("NormalizationFactor", r.normalization_factor);
  x.number("NormalizationFrequency", f0);
  // Numbered from 0, unlike the stages. A sensor without poles writes no Pole, and its
  // normalization factor is then 1, the empty product.
  for (size_t i = 0; i < r.poles.size(); ++i) {
    x.open("Pole", {{"number", std::to_string(i)}});
    x.number("Real", r.poles[i].real());
    x.number("Imaginary", r.poles[i].imag());
    x.close("Pole");
  }
  x.close("PolesZeros");
  stage_gain(x, r.sensor_gain, f0);
  x.close("Stage");

  x.open("Stage", {{"number", "2"}});
  x.open("Coefficients");
  // The input unit has to repeat the output unit of stage 1, so that the stages chain from
  // acceleration through volts to counts.
  units(x, "InputUnits", kVoltUnit);
  units(x, "OutputUnits", kCountUnit);
  x.leaf("CfTransferFunctionType", "DIGITAL");
  x.close("Coefficients");
  x.open("Decimation");
  x.number("InputSampleRate", r.sample_rate);
  // Factor 1 keeps the rate: the samples leave the stage at InputSampleRate.
  x.leaf("Factor", "1");
  x.leaf("Offset", "0");
  x.number("Delay", 0.0);
  x.number("Correction", 0.0);
  x.close("Decimation");
  stage_gain(x, r.digitizer_gain, f0);
  x.close("Stage");
  x.close("Response");
}

void channel_element(XmlText& x, const ChannelDescription& c) {
  XmlAttributes attributes = {
      {"code", c.channel}, {"locationCode", c.location}, {"startDate", xml_date(c.start)}};
  if (!c.open_end) attributes.emplace_back("endDate", xml_date(c.end));
  x.open("Channel", attributes);
  coordinates(x, c);
  x.number("Depth", 0.0);
  if (c.azimuth) x.number("Azimuth", *c.azimuth);
  if (c.dip) x.number("Dip", *c.dip);
  x.number("SampleRate", c.sample_rate);
  equipment_element(x, "Sensor", c.sensor);
  equipment_element(x, "DataLogger", c.datalogger);
  if (c.response) response_element(x, *c.response);
  x.close("Channel");
}

// A station: coordinates of its first channel that knows all three (else of
// its first channel), site name from its first channel that has one (else
// the station code), then its channels.
void station_element(XmlText& x, Range r) {
  const ChannelDescription& first = *r.first;
  const ChannelDescription* located = &first;
  const ChannelDescription* named = nullptr;
  for (auto it = r.first; it != r.second; ++it) {
    const ChannelDescription& c = *it;
    // The first clause holds only until another channel is chosen, so the earliest complete one
    // wins. If the first channel is complete itself, the second clause keeps it.
    if (located == &first && !(first.latitude && first.longitude && first.elevation) &&
        c.latitude && c.longitude && c.elevation) {
      located = &c;
    }
    if (named == nullptr && !c.site_name.empty()) named = &c;
  }
  x.open("Station", epoch_attributes(first.station, r));
  coordinates(x, *located);
  x.open("Site");
  x.leaf("Name", named != nullptr ? named->site_name : first.station);
  x.close("Site");
  for (auto it = r.first; it != r.second; ++it) channel_element(x, *it);
  x.close("Station");
}

// The end of the run of channels from `from` whose field equals from's.
template <typename Field>
Channels::const_iterator run_end(Channels::const_iterator from, Channels::const_iterator end,
                                 Field field) {
  // Starting at `from` itself makes the run at least one channel long unless `from` is the end, so
  // the loops that step from run to run always advance.
  auto it = from;
  while (it != end && field(*it) == field(*from)) ++it;
  return it;
}

}  // namespace

std::string stationxml_document(const std::vector<ChannelDescription>& epochs,
                                const DocumentOrigin& origin) {
  XmlText x;
  x.raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  x.open("FDSNStationXML", {{"xmlns", kNamespace}, {"schemaVersion", "1.2"}});
  x.leaf("Source", origin.source);
  if (!origin.sender.empty()) x.leaf("Sender", origin.sender);
  x.leaf("Module", kModule);
  x.leaf("Created", xml_date(origin.created));
  const auto network_of = [](const ChannelDescription& c) -> const std::string& {
    return c.network;
  };
  const auto station_of = [](const ChannelDescription& c) -> const std::string& {
    return c.station;
  };
  // A network's dates span its stations, so that it encompasses them, and
  // clients that require a startDate read one.
  for (auto net = epochs.begin(); net != epochs.end();) {
    const auto net_end = run_end(net, epochs.end(), network_of);
    x.open("Network", epoch_attributes(net->network, {net, net_end}));
    for (auto sta = net; sta != net_end;) {
      const auto sta_end = run_end(sta, net_end, station_of);
      station_element(x, {sta, sta_end});
      sta = sta_end;
    }
    x.close("Network");
    net = net_end;
  }
  x.close("FDSNStationXML");
  return x.take();
}

}  // namespace v0seed
