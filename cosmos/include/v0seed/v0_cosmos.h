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

// Module buffers shared by all entries of the process.
// Recorder and sensor serial texts of the entry parsed last (or the last number
// a serial accessor wrote).
extern char loggerSerial[17];
extern char sensorSerial[24];
// Composed error messages; a format_exception may point into it, so the next
// composed message overwrites the text of an earlier exception.
extern char err_string[1024];
// Result buffers of the code-table lookups (getParameterType, getDataloggerType,
// getSensorType, _getNetCode); each call of an operation overwrites its buffer.
extern char phys_param[256];
extern char dl_type[256];
extern char sens_type[256];
extern char netcode_param[4];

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
    // Writes the text and a newline to standard error and flushes it.
    void display() const;
    const char* err_string;
  };

  v0_cosmos();
  // Reads the first entry of the named file by itself; reports an unopenable
  // file and a false parse on standard error. Only format_exception escapes.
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
  // The value of a slot of the integer or real array as stored (the slots no
  // line reached hold -999); the missing-value marker of the entry for a slot
  // outside 0 to 99.
  int getIntegerHeaderValue(int slot) const;
  double getRealHeaderValue(int slot) const;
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
  // An owned text that may be absent (null when handed out).
  struct owned_text {
    bool set = false;
    std::string text;
    const char* get() const { return set ? text.c_str() : nullptr; }
    void assign(const char* s, std::size_t n) {
      text.assign(s, n);
      set = true;
    }
  };

  // The samples: a malloc'd array grown with realloc, so that growing moves
  // no samples where the allocator can extend or remap the block, and new
  // room is left unset (the parser writes every sample before the array is
  // handed out). Clearing keeps the storage for the next entry of a file.
  class SampleArray {
   public:
    std::int32_t* data() { return p_.get(); }
    std::size_t size() const { return size_; }
    std::int32_t* begin() { return p_.get(); }
    std::int32_t* end() { return p_.get() + size_; }
    // Sets the size to n, growing the storage when it holds fewer; throws
    // std::bad_alloc (the samples already there are then kept).
    void resize(std::size_t n);
    // Takes the storage of other, which is left empty; the size becomes 0.
    void reuse(SampleArray&& other) noexcept;

   private:
    v0seed::MallocPtr<std::int32_t[]> p_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
  };

  // The file reader parses through a line reader that lives across the
  // entries of its file and reads it in large blocks, and hands the sample
  // storage of each entry on to the next.
  friend class v0_multiplexor;
  // parse(FILE*) reading from such a line reader: same results, messages and
  // exceptions.
  bool parse(v0_line_reader& in);

  static char* _trim(char* str);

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
  owned_text net_code;
  owned_text sta_code;
  owned_text sta_name;
  owned_text chan_code;
  owned_text loc_code;
  char station_description[V0_STATION_DESCRIP_LEN + 1] = {};
  std::string coordinates_line;
  owned_text comment_lines;
  char real_format[28] = {};
  owned_text dataless_start;
  owned_text dataless_end;
  std::int32_t integers[100];
  std::int32_t number_samples = 0;
  std::int32_t unknown_int = -999;
  SampleArray data;
  double reals[100];
  double unknown_real = -999.0;
};

#endif  // V0SEED_V0_COSMOS_H
