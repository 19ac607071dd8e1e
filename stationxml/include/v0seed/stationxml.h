// Station metadata from the headers of COSMOS V0 entries, written as one FDSN
// StationXML 1.2 document: where each channel is, how it is oriented, which
// instruments recorded it and its response, so that the counts of v0seed's
// miniSEED files can be turned into ground acceleration.
//
// Three parts, each usable alone:
// - the response of a force-balance accelerometer and its digitizer, as pure
//   functions of the header values;
// - ChannelDescription: one channel, named exactly as v0seed names its file
//   (stream_codes), filled from a parsed entry;
// - Inventory: the channels of many entries merged into channel epochs, one
//   per instrument configuration, that never overlap;
// - the outputs of those epochs: stationxml_document (grouped by network and
//   station, sorted by code), station_text (the FDSN station text format at
//   channel level) and sac_pole_zeros (SAC pole-zero blocks).
//
// Everything here runs on one thread: the entry's lookups and the time scale
// use process-wide buffers.
#ifndef V0SEED_STATIONXML_H
#define V0SEED_STATIONXML_H

#include <complex>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "v0seed/document.h"
#include "v0seed/timescale.h"
#include "v0seed/v0_cosmos.h"

namespace v0seed {

// ---------------------------------------------------------------------------
// The accelerometer's response.

// Standard gravity, m/s^2 per g.
constexpr double kStandardGravity = 9.80665;

// The unit names every output of a response gives, in the FDSN spelling.
constexpr char kAccelerationUnit[] = "m/s**2";
constexpr char kVoltUnit[] = "V";
constexpr char kCountUnit[] = "count";

// Poles (rad/s) of a second-order accelerometer with natural frequency
// natural_frequency (Hz) and damping (fraction of critical), w0 = 2 pi fn:
// below critical damping the pair -h w0 +- i w0 sqrt(1 - h^2), the one with
// the positive imaginary part first; at or above it the two real poles
// -h w0 + w0 sqrt(h^2 - 1) and -h w0 - w0 sqrt(h^2 - 1), in that order. Empty
// when either value is not a positive finite number (the sensor is then
// described by its gain alone).
std::vector<std::complex<double>> accelerometer_poles(double natural_frequency, double damping);

// The factor A0 that makes |A0 H(i 2 pi f0)| = 1 at f0 = frequency (Hz), for
// H(s) = 1 / prod(s - p) without zeros: A0 = |prod(i 2 pi f0 - p)|; 1 without poles.
double normalization_factor(const std::vector<std::complex<double>>& poles, double frequency);

// The frequency (Hz) at which gains and sensitivity are given: 1 Hz, well
// inside an accelerometer's flat band, unless a tenth of the natural
// frequency or a quarter of the sample rate is lower (then that). Values that
// are not positive and finite play no part.
double normalization_frequency(double natural_frequency, double sample_rate);

// The sensor stage's gain in V per m/s^2: volts_per_g x gain / standard gravity.
double sensor_gain(double volts_per_g, double gain);

// The digitizer stage's gain in counts per V of a least significant bit of
// lsb_microvolts microvolts: 1e6 / lsb_microvolts.
double digitizer_gain(double lsb_microvolts);

// The two stages of a channel: sensor (m/s**2 to V, poles and zeros) and
// digitizer (V to count, factor-1 decimation at the sample rate).
struct AccelerometerResponse {
  double normalization_frequency = 1.0;     // Hz; every gain is given there
  std::vector<std::complex<double>> poles;  // rad/s; empty without fn or damping
  double normalization_factor = 1.0;        // A0 of the poles at that frequency
  double sensor_gain = 0.0;                 // stage 1, V per m/s**2
  double digitizer_gain = 0.0;              // stage 2, count per V
  double sample_rate = 0.0;                 // samples per second of the digitizer's output
  // The overall sensitivity, counts per m/s**2: the product of the stage gains.
  double sensitivity() const { return sensor_gain * digitizer_gain; }
};

// The response of an accelerometer of the given natural frequency (Hz),
// damping, sensitivity (V/g) and gain, recorded by a digitizer of the given
// least significant bit (microvolts) at sample_rate samples per second.
// Natural frequency and damping that are not positive and finite give a
// sensor stage without poles.
AccelerometerResponse accelerometer_response(double natural_frequency, double damping,
                                             double volts_per_g, double gain, double lsb_microvolts,
                                             double sample_rate);

// ---------------------------------------------------------------------------
// One channel.

// A sensor or a datalogger; an empty text is not known and not written.
struct Equipment {
  std::string description;
  std::string manufacturer;
  std::string model;
  std::string serial_number;
  bool empty() const {
    return description.empty() && manufacturer.empty() && model.empty() && serial_number.empty();
  }
};

struct ChannelDescription {
  // The codes of the channel's miniSEED records (record_code: a longer code cut
  // to the width of the record header); location "--" is empty.
  std::string network;
  std::string station;
  std::string location;
  std::string channel;
  INT_TIME start{};  // the first sample, to the millisecond, as in the records
  INT_TIME end{};    // the time after the last sample: start + samples / rate
  // An epoch that lasts until further notice (the last epoch of its codes
  // under EpochRule::kOpen): it has no end date, and end is that of its last
  // recording.
  bool open_end = false;
  // Absent when the V0 header leaves the value unknown (or out of range);
  // latitude and longitude unknown in the real header are taken from text
  // line 6 ("Coords: 37.8632 -122.2769") when it gives them.
  std::optional<double> latitude;   // degrees north
  std::optional<double> longitude;  // degrees east
  std::optional<double> elevation;  // metres
  // From the orientation (integer value 53): 1 to 360 degrees, or the
  // vertical codes 400 to 402. When that slot holds no code at all (unknown
  // or 0), from the orientation relative to the structure (integer value 54,
  // 1 to 360) added to the structure's reference orientation (integer value
  // 19, else 20, 0 to 360). Absent otherwise (radial, transverse and the
  // other codes name no direction on the ground).
  std::optional<double> azimuth;  // degrees east of north, 0 <= azimuth < 360
  std::optional<double> dip;      // degrees down from horizontal: -90 up, 90 down
  int sample_rate = 0;            // samples per second, as in the records
  Equipment sensor;
  Equipment datalogger;
  std::string site_name;  // the station description of text line 5, may be empty
  // The input file the channel was described from, for messages; no part of
  // the description (two channels that differ only here are the same).
  std::string file_name;
  // Absent without a sensor sensitivity or a digitizer least significant
  // bit, or for a quantity other than acceleration.
  std::optional<AccelerometerResponse> response;
};

// The SEED identifier NET.STA.LOC.CHA of the channel (as "NP.1795..HNE").
std::string channel_id(const ChannelDescription& c);

// The names of the channel's unknown coordinates, as "latitude and
// elevation"; empty when all three are known.
std::string unknown_coordinates(const ChannelDescription& c);

// Equipment from a type-table text "Model, Maker" and a serial text: the
// text is the description, the part before ", " the model and the part
// after it the manufacturer (underscores as blanks). "Code not found" is no
// equipment; "Other" and "Other, ..." give the description alone. The serial
// number is the first word of the serial text; one that is empty or holds
// only '?' is not known.
Equipment equipment(const char* type_text, const char* serial_text);

// Describes the channel that v0seed writes for the entry (an entry with
// samples of stage V0), read from file_name. Returns false, after the channel
// writer's refusal message, for a channel that v0seed refuses. A channel
// whose response cannot be given is described without it, after one line on
// standard error naming the channel and what is missing, or which value of
// the response the header's numbers make infinite, NaN or 0; so is a channel
// whose latitude, longitude or elevation neither the real header nor text
// line 6 gives (written 0 in the document), after a line naming them.
bool describe_channel(v0_cosmos* entry, const char* file_name, ChannelDescription* out);

// ---------------------------------------------------------------------------
// The document.

// How far a channel epoch reaches.
enum class EpochRule {
  // Over its recordings: from the first one's start to the last one's end.
  kRecording,
  // From its first recording until the next epoch of its codes (another
  // configuration) starts; the last epoch of the codes has no end.
  kOpen,
};

// The channels of a document. Entries are added one by one; epochs() gives
// the epochs the document describes.
class Inventory {
 public:
  enum class Added {
    kNew,       // a channel epoch not seen before
    kSame,      // the same epoch again with the same description: kept once
    kReplaced,  // the same codes and start with another description: the later replaces it
  };
  // Adds the channel; a channel of the same codes and start replaces an
  // earlier one with another description (as v0seed's later file replaces
  // the earlier), whose file *replaced_file then names when not null.
  Added add(const ChannelDescription& channel, std::string* replaced_file = nullptr);
  bool empty() const { return channels_.empty(); }
  // The channel epochs, sorted by network, station, location and channel
  // code, then start time. Channels of the same codes whose descriptions
  // differ only in their dates and follow each other in time (no channel of
  // another description of those codes starts between them) are one epoch,
  // from the earliest start to the latest end. An epoch that overlaps the
  // next one of its codes ends where that one starts, after a message on
  // standard error naming both input files. The result does not depend on
  // the order of the adds, apart from which of two descriptions with the
  // same codes and start is kept. With EpochRule::kOpen each epoch then
  // reaches to the start of the next epoch of its codes, and the last one
  // of its codes is open (open_end).
  std::vector<ChannelDescription> epochs(EpochRule rule = EpochRule::kRecording) const;

 private:
  using Key = std::tuple<std::string, std::string, std::string, std::string, int, int, int>;
  std::map<Key, ChannelDescription> channels_;
};

// Describes the entry's channel into the inventory: describe_channel, then
// add, reporting on standard error a channel that replaces an earlier one.
// Always 0: a channel that cannot be described is skipped, never fatal (the
// form of an action of the file walk).
int describe_entry(v0_cosmos* entry, const char* file_name, Inventory* inventory);

// The head of a document: when it was created, who made it and who sent it.
struct DocumentOrigin {
  INT_TIME created{};
  std::string source = "v0seed";  // Source: the organisation that made the document
  std::string sender;             // Sender; empty: none
};

// The FDSN StationXML 1.2 document of the channel epochs (as
// Inventory::epochs gives them): one Network per network code, one Station
// per station code in it, one Channel per epoch. A Station spans its
// channels' dates and a Network its stations': startDate the earliest
// start, endDate the latest end, none when one of them is open.
std::string stationxml_document(const std::vector<ChannelDescription>& epochs,
                                const DocumentOrigin& origin);

// The FDSN station text format at channel level: its header line, then one
// line per epoch, NET|STA|LOC|CHA|Latitude|Longitude|Elevation|Depth|
// Azimuth|Dip|SensorDescription|Scale|ScaleFreq|ScaleUnits|SampleRate|
// StartTime|EndTime, a field empty where the value is unknown (Scale,
// ScaleFreq and ScaleUnits are the InstrumentSensitivity's) or the epoch
// open (EndTime), except Latitude, Longitude and Elevation, which are
// written 0 as in the document (readers take these three as numbers).
std::string station_text(const std::vector<ChannelDescription>& epochs);

// SAC pole-zero blocks, one per epoch with a response, in the layout of the
// FDSN SAC PZ service: comment lines, then ZEROS, POLES and CONSTANT for
// ground displacement in metres to counts (the accelerometer's poles, its
// zeros and two more at the origin, CONSTANT = A0 x sensitivity). The END of
// an open epoch is the service's 2599-12-31T23:59:59.
std::string sac_pole_zeros(const std::vector<ChannelDescription>& epochs, INT_TIME created);

}  // namespace v0seed

#endif  // V0SEED_STATIONXML_H
