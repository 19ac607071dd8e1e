// Instrument and network lookups of a V0 entry: recorder, digitizer and sensor
// values, serial numbers, orientation, and the code tables that name the
// physical parameter, recorder type, sensor type and owner network.
#include <cstring>

#include "v0seed/v0_cosmos.h"

// Answers queries about the instrument and station of an entry from its integer and real header
// arrays. Plain numbers are handed back straight from their slot, and one orientation slot is
// split into an azimuth and a dip. Coded values go through a table scan that copies the matching
// name, or a fallback text, into a per-thread buffer. Those buffers are shared by all entries on a
// thread, so a returned name lasts only until the next lookup of the same kind there. Serial
// numbers instead go into the serial buffers, which may already hold text.
thread_local char phys_param[256];
thread_local char dl_type[256];
thread_local char sens_type[256];
// Room for three characters and the terminator; a longer network name added to the table would be
// cut by look_up.
thread_local char netcode_param[4];

namespace {

constexpr const char* kCodeNotFound = "Code not found";
// Differs from the "--" that the table gives for code 4, so an unlisted code can be told from that
// listed one.
constexpr const char* kNetNotFound = "??";

// One row of a lookup table. Rows are found by a scan from the front, so codes may have gaps and
// need no order, but a repeated code would hide its later row.
struct CodeName {
  int code;
  const char* name;
};

constexpr CodeName kParameterTypes[] = {
    {1, "Acceleration"},
    {2, "Velocity"},
    {3, "Displacement (absolute)"},
    {4, "Displacement (relative)"},
};

// Codes have meaning only within their own table: 100 is "DSA-1, Kinemetrics" here, "SSA 120,
// Terratech" among the sensors and "TW" among the networks.
constexpr CodeName kDataloggerTypes[] = {
    {100, "DSA-1, Kinemetrics"},
    {101, "DSA-3, Kinemetrics"},
    {102, "PDR-1, Kinemetrics"},
    {103, "PDR-2, Kinemetrics"},
    {104, "SSA-1, Kinemetrics"},
    {105, "SSA-2, Kinemetrics"},
    {106, "SSA-16, Kinemetrics"},
    {107, "SSR-1, Kinemetrics"},
    {108, "K2, Kinemetrics"},
    {109, "Etna, Kinemetrics"},
    {110, "Mt. Whitney, Kinemetrics"},
    {111, "Everest, Kinemetrics"},
    {112, "Makalu, Kinemetrics"},
    {113, "Etna-A, Kinemetrics"},
    {114, "Etna-2, Kinemetrics"},
    {120, "QDR, Kinemetrics"},
    {130, "Granite, Kinemetrics"},
    {131, "Basalt, Kinemetrics"},
    {132, "Obsidian, Kinemetrics"},
    {133, "Obsidian Multichannel, Kinemetrics"},
    {200, "DR-100, Sprengnether"},
    {201, "DR-200, Sprengnether"},
    {202, "DR-300, Sprengnether"},
    {203, "DR-3016, Sprengnether"},
    {204, "DR-3024, Sprengnether"},
    {250, "Trident, Nanometrics"},
    {251, "Linx, Nanometrics"},
    {300, "DCA-300, Terratech"},
    {301, "DCA-310, Terratech"},
    {302, "DCA-333, Terratech"},
    {310, "IDS-3602, Terratech"},
    {311, "IDS-3602A, Terratech"},
    {400, "A700, Geotech"},
    {401, "A800, Geotech"},
    {402, "A900, Geotech"},
    {403, "A900A, Geotech"},
    {500, "GEOS, US Geological Survey"},
    {550, "GMS-18, Geosig (NetQuakes)"},
    {551, "GRS-18, Geosig"},
    {600, "Q4120, Quanterra"},
    {601, "Q4128a, Quanterra"},
    {602, "Q730, Quanterra"},
    {603, "Q736, Quanterra"},
    {604, "Q980, Quanterra"},
    {605, "Q330, Quanterra"},
    {606, "Q680, Quanterra"},
    {650, "CMG-DM24-EAM, Guralp"},
    {700, "72A, Reftek"},
    {701, "130-01, Reftek"},
    {702, "130-SM, Reftek"},
    {703, "130-SMA, Reftek"},
    {704, "130-ANSS, Reftek"},
    {705, "130-SM5V, Reftek"},
    {706, "130-MC, Reftek"},
    {710, "148-01, Reftek"},
    {1000, "Other"},
};

constexpr CodeName kSensorTypes[] = {
    {2, "FBA-1, Kinemetrics"},
    {3, "FBA-3, Kinemetrics"},
    {4, "FBA-11, Kinemetrics"},
    {5, "FBA-13, Kinemetrics"},
    {6, "FBA-13DH, Kinemetrics"},
    {7, "FBA-23, Kinemetrics"},
    {8, "FBA-23DH, Kinemetrics"},
    {20, "Episensor, Kinemetrics"},
    {21, "Episensor ES-U, Kinemetrics"},
    {22, "Episensor ESDH, Kinemetrics"},
    {50, "FBX-23, Sprengnether"},
    {51, "FBX-26, Sprengnether"},
    {100, "SSA 120, Terratech"},
    {101, "SSA 220, Terratech"},
    {102, "SSA 320, Terratech"},
    {150, "731A, Wilcoxon"},
    {200, "CMG-5, Guralp"},
    {250, "131A-02/01, Reftek"},
    {251, "131A-02/03, Reftek"},
    {252, "131A-02/BH, Reftek"},
    {253, "131B-01/01, Reftek"},
    {254, "131B-01/03, Reftek"},
    {255, "131A-02/3INT, Reftek"},
    {256, "131-8019, Reftek"},
    {257, "131-8050, Reftek"},
    {258, "147A-01/1, Reftek"},
    {259, "147A-01/3, Reftek"},
    {260, "131-X, Reftek"},
    {300, "ADXL325, Analog_Devices"},
    {330, "SF2005_MEMS, Colibrys"},
    {350, "LIS344ALH, STMicroelectronics"},
    {380, "7751-500, Endevco"},
    {400, "AC63, Geosig"},
    {450, "Titan, Nanometrics"},
    {480, "TSA-100S, Metrozet"},
    {900, "Other, Accelerometer"},
    {1300, "L4, Mark_Products"},
    {1301, "L22, Mark_Products"},
    {9000, "Other"},
};

// Names are not unique: 30 and 35 both give "US", so a name can't be turned back into one code.
constexpr CodeName kOwnerNetworks[] = {
    {1, "C_"},  {2, "NP"},   {3, "RE"},   {4, "--"},   {5, "CE"},  {6, "CI"},  {7, "BK"},
    {8, "NC"},  {9, "SB"},   {10, "AZ"},  {14, "NN"},  {15, "UW"}, {16, "TO"}, {17, "AA"},
    {20, "WR"}, {21, "PG"},  {30, "US"},  {31, "GS"},  {32, "IU"}, {33, "CU"}, {34, "NQ"},
    {35, "US"}, {100, "TW"}, {107, "BG"}, {110, "BO"},
};

// Copies the name of `code` from the table (or `fallback`) into buf, whole.
template <std::size_t N, std::size_t M>
const char* look_up(const CodeName (&table)[N], int code, const char* fallback, char (&buf)[M]) {
  // Starting from the fallback means that a code without a row, a missing-value marker included,
  // still yields a printable name and never a null pointer.
  const char* name = fallback;
  for (const auto& row : table) {
    if (row.code == code) {
      name = row.name;
      break;
    }
  }
  // strncpy fills the rest of the buffer with zeros after a short name but adds no terminator when
  // the name takes all M - 1 characters, hence the explicit one below.
  std::strncpy(buf, name, M - 1);
  buf[M - 1] = '\0';
  return buf;
}

// The COSMOS marker of a missing integer, which a slot may hold also in a
// file that declares another marker.
constexpr int kCosmosUnknownInt = -999;

// Writes a serial number from the integer array into its buffer; a slot that
// holds the file's marker or the COSMOS one has none, and the buffer keeps
// the serial of text line 7.
template <std::size_t M>
const char* serial_text(int slot_value, int unknown, char (&buf)[M]) {
  // Once a number has been written, the earlier text in buf is gone, and a later call with a
  // marker in the slot would return that number. With unknown = -1, for example, slots of -1 and
  // -999 both leave buf alone, while 0 is written as "0".
  if (slot_value != unknown && slot_value != kCosmosUnknownInt)
    std::snprintf(buf, M, "%d", slot_value);
  return buf;
}

}  // namespace

// Takes a bare code and needs no entry; getOwnerNetworkCode goes through it too, so both overwrite
// the same buffer.
const char* _getNetCode(int i) {
  return look_up(kOwnerNetworks, i, kNetNotFound, netcode_param);
}

// This getter and the numeric ones after it do no marker check: a slot marked as missing comes
// back as the marker itself, and the caller has to test for it.
int v0_cosmos::getDataloggerNumTotalChannels() const {
  return integers[V0_INT_DLTOTALCHANS];
}
int v0_cosmos::getDataloggerNumRecordedChannels() const {
  return integers[V0_INT_DLRECORDEDCHANS];
}
int v0_cosmos::getDataloggerDigitizerNumBits() const {
  return integers[V0_INT_DLNUMBITS];
}
double v0_cosmos::getDataloggerDigitizerLSB() const {
  return reals[V0_REAL_DLLSB];
}
double v0_cosmos::getDataloggerDigitizerFullScale() const {
  return reals[V0_REAL_DLFULLSCALE];
}
double v0_cosmos::getSensorNaturalFrequency() const {
  return reals[V0_REAL_SENSORNATFREQ];
}
double v0_cosmos::getSensorDamping() const {
  return reals[V0_REAL_SENSORDAMPING];
}
double v0_cosmos::getSensorSensitivity() const {
  return reals[V0_REAL_SENSORSENSITIVITY];
}
double v0_cosmos::getSensorFullScaleV() const {
  return reals[V0_REAL_SENSORFULLSCALEV];
}
double v0_cosmos::getSensorFullScaleG() const {
  return reals[V0_REAL_SENSORFULLSCALEG];
}
double v0_cosmos::getSensorGain() const {
  return reals[V0_REAL_SENSORGAIN];
}

// Although const, the call may rewrite loggerSerial, and the pointer returned is to that buffer.
const char* v0_cosmos::getDataloggerSerial() const {
  return serial_text(integers[V0_INT_DLSERIAL], unknown_int, loggerSerial);
}

const char* v0_cosmos::getSensorSerial() const {
  return serial_text(integers[V0_INT_SENSORSERIAL], unknown_int, sensorSerial);
}

// The slot holds either a compass direction or a special code. Only 1 to 360 count as a direction,
// so north stays 360, and 0 means that the slot gives no azimuth: 90 returns 90, while 401 returns
// 0.
int v0_cosmos::getSensorAzimuth() const {
  const int o = integers[V0_INT_SENSORAZI];
  return (o >= 1 && o <= 360) ? o : 0;
}

// Reads the same slot as getSensorAzimuth: 401 gives a dip of 90 with azimuth 0, and 90 gives a
// dip of 0 with azimuth 90. A dip of 0 is also the answer for codes not listed here, so it alone
// does not prove a horizontal sensor.
int v0_cosmos::getSensorDip() const {
  switch (integers[V0_INT_SENSORAZI]) {
    case 400:
    case 402:
      return -90;
    case 401:
      return 90;
    default:
      return 0;
  }
}

const char* v0_cosmos::getParameterType() const {
  return look_up(kParameterTypes, integers[V0_INT_PARAMETERTYPE], kCodeNotFound, phys_param);
}

const char* v0_cosmos::getDataloggerType() const {
  return look_up(kDataloggerTypes, integers[V0_INT_DLTYPE], kCodeNotFound, dl_type);
}

const char* v0_cosmos::getSensorType() const {
  return look_up(kSensorTypes, integers[V0_INT_SENSORTYPE], kCodeNotFound, sens_type);
}

// The pointer is to netcode_param, so copy the text before asking for another entry's network on
// the same thread.
const char* v0_cosmos::getOwnerNetworkCode() const {
  return _getNetCode(integers[V0_INT_OWNERNETCODE]);
}
