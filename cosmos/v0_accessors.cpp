// Accessors of a parsed V0 entry: array slots, stream identity (station,
// channel, network, location), sample rate and start time.
#include <cmath>
#include <cstring>
#include <limits>

#include "v0seed/v0_cosmos.h"

namespace {

constexpr const char* kMsgChannelTooLong =
    "Error: channel code %s is too long for the SEED convention";
// Location of an entry without an SCNL tag, shared by all entries.
constexpr const char* kNoLocation = "--";

// Channel code of a sensor orientation: vertical, north, east, the two other
// horizontal sectors, up and "vertical, other" codes; empty for anything else.
const char* orientation_channel(int o) {
  if (o >= 361 && o <= 402) return "HNZ";
  if (o == 180 || o == 360) return "HNN";
  if (o == 90 || o == 270) return "HNE";
  if ((o >= 1 && o <= 45) || (o >= 136 && o <= 225) || (o >= 316 && o <= 359)) return "HN2";
  if ((o >= 46 && o <= 135) || (o >= 226 && o <= 315)) return "HN3";
  if (o == 700) return "HNU";
  if (o == 701) return "HNV";
  return "";
}

// The start second rounded to the nearest microsecond. NaN counts as 0; other
// values are first held to the range of whole seconds an int can carry.
long long start_microseconds(double secs) {
  if (std::isnan(secs)) return 0;
  constexpr double lo = static_cast<double>(std::numeric_limits<int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<int>::max());
  if (secs < lo) secs = lo;
  if (secs > hi) secs = hi;
  return std::llround(secs * 1e6);
}

}  // namespace

int v0_cosmos::getStageIndex() const {
  return integers[V0_INT_STAGEINDEX];
}
int v0_cosmos::getNumSamples() const {
  return number_samples;
}
int v0_cosmos::getCOSMOSversion() const {
  return integers[V0_INT_CVERSION];
}
int v0_cosmos::getStationNumber() const {
  return integers[V0_INT_STANUMBER];
}
int v0_cosmos::getStartYear() const {
  return integers[V0_INT_YEAR];
}
int v0_cosmos::getStartYDay() const {
  return integers[V0_INT_YDAY];
}
int v0_cosmos::getStartMonth() const {
  return integers[V0_INT_MONTH];
}
int v0_cosmos::getStartMDay() const {
  return integers[V0_INT_MDAY];
}
int v0_cosmos::getStartHour() const {
  return integers[V0_INT_HOUR];
}
int v0_cosmos::getStartMin() const {
  return integers[V0_INT_MIN];
}
int v0_cosmos::getChannelNumber() const {
  return integers[V0_INT_STATION_CHAN];
}
int v0_cosmos::getUnknownIntVal() const {
  return unknown_int;
}
double v0_cosmos::getUnknownRealVal() const {
  return unknown_real;
}
double v0_cosmos::getStationLatitude() const {
  return reals[V0_REAL_STALAT];
}
double v0_cosmos::getStationLongitude() const {
  return reals[V0_REAL_STALON];
}
double v0_cosmos::getStationElevation() const {
  return reals[V0_REAL_STAELEV];
}
double v0_cosmos::getDataLength() const {
  return reals[V0_REAL_DATALEN];
}
double v0_cosmos::getDataMaxValue() const {
  return reals[V0_REAL_DATAMAX];
}
double v0_cosmos::getDataTimeOfMax() const {
  return reals[V0_REAL_DATAMAXTIME];
}
bool v0_cosmos::haveSCNL() const {
  return have_scnl;
}
bool v0_cosmos::isDataless() const {
  return is_dataless;
}

int* v0_cosmos::getData() {
  // Only a complete sample array is handed out.
  if (number_samples < 1 || samples_size_ != static_cast<std::size_t>(number_samples)) {
    return nullptr;
  }
  return samples_.get();
}

const char* v0_cosmos::getNetworkCode() const {
  return _text(net_code);
}
const char* v0_cosmos::getStationDescription() const {
  return station_description;
}
const char* v0_cosmos::getCoordinatesLine() const {
  return coordinates_line.c_str();
}
const char* v0_cosmos::getEarthquakeLine() const {
  return earthquake_line.c_str();
}
const char* v0_cosmos::getHypocenterLine() const {
  return hypocenter_line.c_str();
}
const char* v0_cosmos::getOriginLine() const {
  return origin_line.c_str();
}
int v0_cosmos::getIntegerHeaderValue(int slot) const {
  return slot >= 0 && slot < 100 ? integers[slot] : unknown_int;
}
double v0_cosmos::getRealHeaderValue(int slot) const {
  return slot >= 0 && slot < 100 ? reals[slot] : unknown_real;
}
bool v0_cosmos::isKnownReal(double v) const {
  constexpr double kCosmosUnknown = -999.0;
  return std::isfinite(v) && v != unknown_real && v != kCosmosUnknown;
}
const char* v0_cosmos::getCommentLines() const {
  return _text(comment_lines);
}
const char* v0_cosmos::getRealFormatPrintf() const {
  return real_format;
}
const char* v0_cosmos::getDatalessStart() const {
  return _text(dataless_start);
}
const char* v0_cosmos::getDatalessEnd() const {
  return _text(dataless_end);
}

const char* v0_cosmos::getStationCode() {
  if (have_scnl) return _text(sta_code);
  if (!sta_name) {
    // "%05d" of the station number; a number that needs more than five
    // characters is written whole.
    char buf[16];
    const int n = std::snprintf(buf, sizeof buf, "%05d", integers[V0_INT_STANUMBER]);
    sta_name.emplace(buf, static_cast<std::size_t>(n));
  }
  return _text(sta_name);
}

const char* v0_cosmos::getChannelCode() {
  if (have_scnl || chan_code.has_value()) return _text(chan_code);
  const char* code = orientation_channel(integers[V0_INT_SENSORAZI]);
  chan_code.emplace(code, std::strlen(code));
  return _text(chan_code);
}

const char* v0_cosmos::getLocationCode() const {
  return have_scnl ? _text(loc_code) : kNoLocation;
}

double v0_cosmos::getSampleInterval() const {
  return reals[V0_REAL_SRATE];
}

int v0_cosmos::getSampleRate() const {
  const double interval = reals[V0_REAL_SRATE];
  if (interval == 0.0 || !std::isfinite(interval)) return 0;
  const double rate = 1.0 / interval;
  // Only a quotient whose truncation fits an int is a rate.
  if (!(rate > -2147483649.0 && rate < 2147483648.0)) return 0;
  return static_cast<int>(rate);
}

int v0_cosmos::getStartSecs() const {
  return static_cast<int>(start_microseconds(reals[V0_REAL_SECS]) / 1000000);
}

int v0_cosmos::getStartMsecs() const {
  return static_cast<int>((start_microseconds(reals[V0_REAL_SECS]) % 1000000) / 1000);
}

void v0_cosmos::setStationCode(const char* sta) {
  if (sta == nullptr) return;
  sta_name.emplace(sta, std::strlen(sta));
}

void v0_cosmos::setChannelCode(const char* c) {
  if (c == nullptr) return;
  const std::size_t n = std::strlen(c);
  if (n > 3) {
    std::snprintf(err_string, sizeof err_string, kMsgChannelTooLong, c);  // cut to fit
    throw format_exception(err_string);
  }
  chan_code.emplace(c, n);
}

void v0_cosmos::switchDataPolarity() {
  // The most negative sample has no positive counterpart and stays as it is
  // (two's complement negation), so switching twice restores every sample.
  std::int32_t* s = samples_.get();
  for (std::size_t i = 0; i < samples_size_; ++i) {
    s[i] = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(s[i]));
  }
}
