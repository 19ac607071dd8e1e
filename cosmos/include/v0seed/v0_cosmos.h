// One channel entry of a COSMOS V0 file: the record, its parser, the accessors
// that derive stream codes, sample rate and start time, and the instrument and
// network lookups.
//
// Texts handed out are NUL-terminated and owned by the entry (or by a
// process-wide buffer where stated); callers neither change nor release them.
// Everything here runs on one thread: the module buffers below are shared by
// all entries of the process.
#ifndef V0SEED_V0_COSMOS_H
#define V0SEED_V0_COSMOS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "v0seed/owners.h"

// Slots of the integer array.
constexpr int V0_INT_STAGEINDEX = 0;
constexpr int V0_INT_PARAMETERTYPE = 1;
constexpr int V0_INT_CVERSION = 3;
constexpr int V0_INT_STANUMBER = 7;
constexpr int V0_INTEGER_STA_NUMBER = 7;
constexpr int V0_INT_OWNERNETCODE = 11;
constexpr int V0_INT_DLTYPE = 29;
constexpr int V0_INT_DLSERIAL = 31;
constexpr int V0_INT_DLTOTALCHANS = 32;
constexpr int V0_INT_DLRECORDEDCHANS = 33;
constexpr int V0_INT_DLNUMBITS = 34;
constexpr int V0_INT_YEAR = 39;
constexpr int V0_INT_YDAY = 40;
constexpr int V0_INT_MONTH = 41;
constexpr int V0_INT_MDAY = 42;
constexpr int V0_INT_HOUR = 43;
constexpr int V0_INT_MIN = 44;
constexpr int V0_INT_STATION_CHAN = 49;
constexpr int V0_INT_RECORDER_CHAN = 50;
constexpr int V0_INT_SENSORTYPE = 51;
constexpr int V0_INT_SENSORSERIAL = 52;
constexpr int V0_INT_SENSORAZI = 53;
constexpr int V0_INTEGER_ORIENTATION = 53;

// Slots of the real array.
constexpr int V0_REAL_STALAT = 0;
constexpr int V0_REAL_STALON = 1;
constexpr int V0_REAL_STAELEV = 2;
constexpr int V0_REAL_DLLSB = 21;
constexpr int V0_REAL_DLFULLSCALE = 22;
constexpr int V0_REAL_SECS = 29;
constexpr int V0_REAL_SRATE = 33;
constexpr int V0_REAL_SENSORNATFREQ = 39;
constexpr int V0_REAL_SENSORDAMPING = 40;
constexpr int V0_REAL_SENSORSENSITIVITY = 41;
constexpr int V0_REAL_SENSORFULLSCALEV = 42;
constexpr int V0_REAL_SENSORFULLSCALEG = 43;
constexpr int V0_REAL_SENSORGAIN = 46;
constexpr int V0_REAL_DATALEN = 62;
constexpr int V0_REAL_DATAMAX = 63;
constexpr int V0_REAL_DATAMAXTIME = 64;

// Lines and columns of the V0 layout (columns counted from 0).
constexpr int MAX_LINE_SIZE = 256;
constexpr int V0_LINE_SIZE = 80;
constexpr int NUM_TEXT_LINES_COL = 46;
constexpr int V0_NETWORK_CODE_COL = 25;
constexpr int V0_STATION_CODE_COL = 28;
constexpr int V0_STATION_DESCRIP_COL = 40;
constexpr int V0_STATION_DESCRIP_LEN = 40;
constexpr int V0_CHAR_RECORDER_SERIAL_COL = 10;
constexpr int V0_CHAR_RECORDER_SERIAL_LEN = 16;
constexpr int V0_CHAR_SENSOR_SERIAL_COL = 57;
constexpr int V0_CHAR_SENSOR_SERIAL_LEN = 23;
constexpr int V0_INTEGER_UNKNOWN_COL = 64;
constexpr int V0_REAL_UNKNOWN_COL = 72;
constexpr int V0_INTEGER_NUM_LINES_COL = 37;
constexpr int V0_INTEGER_FORMAT_SIZE_COL = 56;
constexpr int V0_REAL_NUM_LINES_COL = 34;
constexpr int V0_REAL_FORMAT_SIZE_COL = 53;

// Module buffers shared by all entries read or asked on one thread: each thread
// has its own, so that files can be parsed on several threads at once.
// Recorder and sensor serial texts of the entry parsed last (or the last number
// a serial accessor wrote).
extern thread_local char loggerSerial[17];
extern thread_local char sensorSerial[24];
// Composed error messages; a format_exception may point into it, so the next
// composed message overwrites the text of an earlier exception.
extern thread_local char err_string[1024];
// Result buffers of the code-table lookups (getParameterType, getDataloggerType,
// getSensorType, _getNetCode); each call of an operation overwrites its buffer.
extern thread_local char phys_param[256];
extern thread_local char dl_type[256];
extern thread_local char sens_type[256];
extern thread_local char netcode_param[4];

class v0_line_reader;

// Two-character owner network code of network number i ("??" when unknown).
// The result lives in a process-wide buffer overwritten by the next call.
const char* _getNetCode(int i);

class v0_cosmos {
 public:
  // A malformed entry. Carries a borrowed pointer to its message text: a fixed
  // text or the module buffer err_string.
  class format_exception {
   public:
    explicit format_exception(const char* str) : err_string(str) {}
    // Hands the text and a newline to the message sink.
    void display() const;
    const char* err_string;
  };

  v0_cosmos();
  // Reads the first entry of the named file by itself; reports an unopenable
  // file and a false parse through the message sink. Only format_exception escapes.
  explicit v0_cosmos(char* filename);
  ~v0_cosmos();
  v0_cosmos(const v0_cosmos&) = delete;
  v0_cosmos& operator=(const v0_cosmos&) = delete;

  // Borrows the name for messages; the caller keeps it alive as long as the entry.
  void setFilename(char* filename);

  // Reads one entry from the stream. True when an entry was read through its
  // end-of-data line; false at the end of the stream (no message) or after a
  // pattern or allocation failure (message written); throws format_exception
  // for a malformed entry.
  bool parse(FILE* fptr);

  // Plain accessors: the slot or field as stored.
  int getStageIndex() const;
  int getNumSamples() const;
  int getCOSMOSversion() const;
  int getStationNumber() const;
  int getStartYear() const;
  int getStartYDay() const;
  int getStartMonth() const;
  int getStartMDay() const;
  int getStartHour() const;
  int getStartMin() const;
  int getChannelNumber() const;
  int getUnknownIntVal() const;
  double getUnknownRealVal() const;
  double getStationLatitude() const;
  double getStationLongitude() const;
  double getStationElevation() const;
  double getDataLength() const;
  double getDataMaxValue() const;
  double getDataTimeOfMax() const;
  bool haveSCNL() const;
  bool isDataless() const;
  // The entry's own samples (getNumSamples() of them), null when it has none.
  int* getData();
  const char* getNetworkCode() const;
  const char* getStationDescription() const;
  // Text line 6 without its line end (the station's coordinates in words, as
  // "Coords: 37.8632 -122.2769  Site Geology:"); empty before an entry is parsed.
  const char* getCoordinatesLine() const;
  // Text lines 2 to 4 without their line ends, the earthquake the entry
  // recorded: its name ("Record of American Canyon Earthquake of Sun Aug 24,
  // 2014 10:20 UTC"), hypocentre and magnitudes ("Hypocenter: 38.21550
  // -122.31167 H= 11km Mw=6.0, Md=5.9(NC)") and origin time ("Origin:
  // 2014/08/24 10:20:44 UTC (NCSN)"); empty before an entry is parsed.
  const char* getEarthquakeLine() const;
  const char* getHypocenterLine() const;
  const char* getOriginLine() const;
  // The value of a slot of the integer or real array as stored (the slots no
  // line reached hold -999); the missing-value marker of the entry for a slot
  // outside 0 to 99.
  int getIntegerHeaderValue(int slot) const;
  double getRealHeaderValue(int slot) const;
  // Whether a value of the real header holds one: finite, and neither the
  // entry's marker of a missing value (text line 13) nor COSMOS's, -999.
  bool isKnownReal(double v) const;
  const char* getCommentLines() const;
  const char* getRealFormatPrintf() const;
  const char* getDatalessStart() const;
  const char* getDatalessEnd() const;

  // Deriving accessors and modifiers.
  const char* getStationCode();
  const char* getChannelCode();
  const char* getLocationCode() const;
  int getSampleRate() const;
  // The sampling interval in seconds (real slot 33) as stored; the sample
  // rate above is its reciprocal.
  double getSampleInterval() const;
  int getStartSecs() const;
  int getStartMsecs() const;
  void setStationCode(const char* sta);
  // Throws format_exception for a code of more than three characters.
  void setChannelCode(const char* c);
  void switchDataPolarity();

  // Instrument and network lookups. Text results live in process-wide buffers
  // that the next call of the same operation overwrites.
  int getDataloggerNumTotalChannels() const;
  int getDataloggerNumRecordedChannels() const;
  int getDataloggerDigitizerNumBits() const;
  double getDataloggerDigitizerLSB() const;
  double getDataloggerDigitizerFullScale() const;
  double getSensorNaturalFrequency() const;
  double getSensorDamping() const;
  double getSensorSensitivity() const;
  double getSensorFullScaleV() const;
  double getSensorFullScaleG() const;
  double getSensorGain() const;
  // The serial number of the integer slot, or, when the slot holds the
  // file's unknown marker or the COSMOS one (-999), that of text line 7.
  const char* getDataloggerSerial() const;
  const char* getSensorSerial() const;
  int getSensorAzimuth() const;
  int getSensorDip() const;
  const char* getParameterType() const;
  const char* getDataloggerType() const;
  const char* getSensorType() const;
  const char* getOwnerNetworkCode() const;

 private:
  // The file reader parses through a line reader that lives across the
  // entries of its file and reads it in large blocks, and hands the sample
  // storage of each entry on to the next.
  friend class v0_multiplexor;
  // parse(FILE*) reading from such a line reader: same results, messages and
  // exceptions.
  bool parse(v0_line_reader& in);

  static char* _trim(char* str);
  // An identifier text as handed out: null when absent.
  static const char* _text(const std::optional<std::string>& text);

  // The samples live in a malloc'd array grown with realloc (or in large
  // blocks), so that growing moves no samples where the allocator can extend
  // or remap the block, and new room is left unset (the parser writes every
  // sample before the array is handed out). The storage passes from one
  // entry of a file to the next. _resize_samples throws std::bad_alloc (the
  // samples already there are then kept).
  void _resize_samples(std::size_t n);
  void _take_samples(v0_cosmos& other) noexcept;
  void _free_samples() noexcept;

  // Parser steps (v0_parse.cpp).
  bool _parse_text_header(v0_line_reader& in);
  bool _parse_serials(const char* line, std::size_t len);
  void _parse_integer_array(v0_line_reader& in);
  void _parse_real_array(v0_line_reader& in);
  bool _parse_comments(v0_line_reader& in);
  bool _parse_data(v0_line_reader& in);

  bool is_dataless = false;
  bool have_scnl = false;
  char* file_name = nullptr;
  std::optional<std::string> net_code;
  std::optional<std::string> sta_code;
  std::optional<std::string> sta_name;
  std::optional<std::string> chan_code;
  std::optional<std::string> loc_code;
  char station_description[V0_STATION_DESCRIP_LEN + 1] = {};
  std::string coordinates_line;
  std::string earthquake_line;
  std::string hypocenter_line;
  std::string origin_line;
  std::optional<std::string> comment_lines;
  char real_format[28] = {};
  std::optional<std::string> dataless_start;
  std::optional<std::string> dataless_end;
  std::int32_t integers[100];
  std::int32_t number_samples = 0;
  std::int32_t unknown_int = -999;
  v0seed::MallocPtr<std::int32_t[]> samples_;
  std::size_t samples_size_ = 0;
  std::size_t samples_capacity_ = 0;
  double reals[100];
  double unknown_real = -999.0;
};

#endif  // V0SEED_V0_COSMOS_H
