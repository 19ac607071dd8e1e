// The process-wide leap-second table and its loader. Each entry line is
// converted to the internal scale on the entries loaded before it, with the
// conversions of calendar.cpp; nothing here calls the public time-scale
// functions, which load the table through init_leap_second_table.
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "leap_table_reset.h"
#include "timescale_detail.h"
#include "v0seed/message.h"
#include "v0seed/owners.h"
#include "v0seed/timescale.h"

#ifndef V0SEED_LEAPSECONDS_DEFAULT
#define V0SEED_LEAPSECONDS_DEFAULT "/share/apps/etc/leapseconds"
#endif

LEAPSECOND_TABLE lstable = {};

namespace {

constexpr const char* kDefaultPath = V0SEED_LEAPSECONDS_DEFAULT;
constexpr const char* kEnvName = "LEAPSECONDS";
constexpr const char* kValidMarker = "# VALID TO";
constexpr size_t kValidMarkerLen = 10;
constexpr size_t kPathCapacity = 4096;  // holds 4095 characters
constexpr size_t kWordCapacity = 16;    // holds 15 characters
constexpr int kReadCapacity = 255;      // one read takes at most 254 characters

constexpr const char* kMsgInvalidFile = "Error: invalid leapsecond file %s\n";
constexpr const char* kMsgUnableToOpen = "Warning: unable to open leap second file: %s\n";
constexpr const char* kMsgPathTooLong =
    "Warning: unable to open leap second file: the %s value is longer than %zu characters\n";
constexpr const char* kMsgTooMany = "Error: too many leapsecond entries - line %d\n";
constexpr const char* kMsgInvalidLine = "Error: invalid leapsecond line - line %d\n";
constexpr const char* kMsgWordTooLong =
    "Error: invalid leapsecond line, word longer than %zu characters - line %d\n";
constexpr const char* kMsgInvalidCorrection = "Error: invalid leapsecond correction - line %d\n";
constexpr const char* kMsgNotInOrder = "Error: leapsecond table not in increasing time order.\n";
constexpr const char* kMsgReadError = "Error: reading leap second file: %s\n";
constexpr const char* kMsgBadValidDate = "Error: determining %s date in leap second file: %s\n";
constexpr const char* kMsgExpired = "Error: EXPIRED leap second file: %s\n";
constexpr const char* kMsgMissingValid = "Warning:  Leap second file missing '%s' line: %s\n";

constexpr int kStatusLineError = -4;

// Owner of lstable.valid_to's text.
std::string valid_to_text;
// Result of the load, recorded for the reading loop and repeated calls.
int load_status = 0;

using v0seed::FilePtr;

// A line error (its message already sent): ends the process in error mode 0, else
// stops the load with status -4.
void line_error() {
  if (wavepack_op_mode == 0) std::exit(1);
  load_status = kStatusLineError;
}

// The fields of an entry line such as "Leap 1972 Jun 30 23:59:60 + S".
struct EntryFields {
  char month[kWordCapacity];
  char correction[kWordCapacity];
  int year, day, hour, minute, second;
};

enum class ScanResult { kOk, kTooFewFields, kWordTooLong };

// Reads the line as the scanf format "%s %d %s %d %d:%d:%d %s %s" would,
// with bounded words: a word longer than 15 characters is refused, as is a
// number outside the int range (it counts as a field that did not convert).
class EntryScanner {
 public:
  explicit EntryScanner(const char* line) : p_(line) {}

  ScanResult scan(EntryFields* f) {
    char unused[kWordCapacity];
    if (!word(unused) || !number(&f->year) || !word(f->month) || !number(&f->day) ||
        !number(&f->hour) || !literal(':') || !number(&f->minute) || !literal(':') ||
        !number(&f->second) || !word(f->correction) || !word(unused)) {
      return too_long_ ? ScanResult::kWordTooLong : ScanResult::kTooFewFields;
    }
    return ScanResult::kOk;
  }

 private:
  static bool space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
  void skip_space() {
    while (*p_ != '\0' && space(*p_)) ++p_;
  }

  bool word(char* out) {
    skip_space();
    size_t n = 0;
    while (p_[n] != '\0' && !space(p_[n])) ++n;
    if (n == 0) return false;
    if (n >= kWordCapacity) {
      too_long_ = true;
      return false;
    }
    std::memcpy(out, p_, n);
    out[n] = '\0';
    p_ += n;
    return true;
  }

  bool number(int* out) {
    skip_space();
    const char* q = p_;
    bool negative = false;
    if (*q == '+' || *q == '-') negative = *q++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*q))) return false;
    int64_t v = 0;
    while (std::isdigit(static_cast<unsigned char>(*q))) {
      v = v * 10 + (*q++ - '0');
      if (v > int64_t{INT_MAX} + 1) return false;
    }
    if (negative) v = -v;
    if (v > INT_MAX) return false;
    *out = static_cast<int>(v);
    p_ = q;
    return true;
  }

  bool literal(char c) {
    if (*p_ != c) return false;
    ++p_;
    return true;
  }

  const char* p_;
  bool too_long_ = false;
};

// 1-based month of a name as MON writes it, ignoring case; 0 if none.
int month_number(const char* name) {
  for (int m = 0; MON[m] != nullptr; ++m) {
    if (strcasecmp(MON[m], name) == 0) return m + 1;
  }
  return 0;
}

// One entry line: appended to the table, or a line error.
void load_entry(const char* line, int line_number) {
  if (lstable.nleapseconds >= MAX_LEAPSECONDS) {
    v0seed::message(kMsgTooMany, line_number);
    line_error();
    return;
  }
  EntryFields f{};
  switch (EntryScanner(line).scan(&f)) {
    case ScanResult::kOk:
      break;
    case ScanResult::kWordTooLong:
      v0seed::message(kMsgWordTooLong, kWordCapacity - 1, line_number);
      line_error();
      return;
    case ScanResult::kTooFewFields:
      v0seed::message(kMsgInvalidLine, line_number);
      line_error();
      return;
  }
  // A month name outside MON, or a day of year beyond the int range, has no
  // instant on the calendar: the line is invalid.
  const int month = month_number(f.month);
  const int64_t doy = month == 0
                          ? 0
                          : int64_t{DOY[month - 1]} + f.day +
                                ((month > 2 && v0seed::detail::is_leap_year(f.year)) ? 1 : 0);
  if (month == 0 || doy < INT_MIN || doy > INT_MAX) {
    v0seed::message(kMsgInvalidLine, line_number);
    line_error();
    return;
  }
  LEAPSECOND_ENTRY entry{};
  if (f.correction[0] == '+') {
    entry.leap_value = 1;
  } else if (f.correction[0] == '-') {
    entry.leap_value = -1;
  } else {
    v0seed::message(kMsgInvalidCorrection, line_number);
    line_error();
    return;
  }
  entry.exttime =
      EXT_TIME{f.year, static_cast<int>(doy), month, f.day, f.hour, f.minute, f.second, 0};

  // The instant on the internal scale: the second before (inserted) or two
  // before (removed) converts normally; the leap second itself is added
  // without normalising, so it stays in its own year.
  const int base = entry.leap_value > 0 ? 59 : 57;
  EXT_TIME before = entry.exttime;
  before.second = base;
  entry.inttime = v0seed::detail::ext_to_int(lstable, before);
  const int64_t second = int64_t{entry.inttime.second} + f.second - base;
  if (second < INT_MIN || second > INT_MAX) {
    v0seed::message(kMsgInvalidLine, line_number);
    line_error();
    return;
  }
  entry.inttime.second = static_cast<int>(second);

  const INT_TIME previous = lstable.nleapseconds > 0
                                ? lstable.entries[lstable.nleapseconds - 1].inttime
                                : INT_TIME{1970, 0, 0};
  if (v0seed::detail::tdiff(lstable, entry.inttime, previous) < 0) {
    v0seed::message("%s", kMsgNotInOrder);
    v0seed::message("%s\n", line);
    line_error();
    return;
  }
  lstable.entries[lstable.nleapseconds++] = entry;
}

// Removes trailing blanks, then one trailing newline.
void trim_line(char* line) {
  size_t n = std::strlen(line);
  while (n > 0 && line[n - 1] == ' ') --n;
  if (n > 0 && line[n - 1] == '\n') --n;
  line[n] = '\0';
}

void read_lines(FILE* file) {
  char line[kReadCapacity];
  int line_number = 0;
  while (load_status == 0 && std::fgets(line, kReadCapacity, file) != nullptr) {
    ++line_number;
    trim_line(line);
    const size_t len = std::strlen(line);
    if (len > kValidMarkerLen && std::strncmp(line, kValidMarker, kValidMarkerLen) == 0) {
      const char* rest = line + kValidMarkerLen;
      while (*rest == ':' || *rest == '=' || *rest == ' ' || *rest == '\t') ++rest;
      valid_to_text = rest;
      lstable.valid_to = valid_to_text.c_str();
      continue;
    }
    if (len == 0 || line[0] == '#') continue;
    load_entry(line, line_number);
  }
}

// The validity of a table with entries.
void check_validity(const char* path) {
  if (lstable.valid_to == nullptr) {
    v0seed::message(kMsgMissingValid, kValidMarker, path);
    load_status = 1;
    return;
  }
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  INT_TIME valid{};
  if (!v0seed::detail::parse_date(lstable, lstable.valid_to, &valid)) {
    v0seed::message(kMsgBadValidDate, kValidMarker, path);
    load_status = -1;
    return;
  }
  lstable.expires = v0seed::detail::unix_time_from_int_time(lstable, valid);
  if (now > lstable.expires) {
    v0seed::message(kMsgExpired, path);
    load_status = -1;
  }
}

int load(void) {
  const char* env = std::getenv(kEnvName);
  if (env != nullptr && std::strlen(env) >= kPathCapacity) {
    v0seed::message(kMsgPathTooLong, kEnvName, kPathCapacity - 1);
    return 1;
  }
  char path[kPathCapacity];
  std::snprintf(path, sizeof path, "%s", env != nullptr ? env : kDefaultPath);

  struct stat st {};
  if (stat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
    v0seed::message(kMsgInvalidFile, path);
    return -1;
  }
  FilePtr file(std::fopen(path, "r"));
  if (!file) {
    v0seed::message(kMsgUnableToOpen, path);
    return 1;
  }
  read_lines(file.get());
  if (std::ferror(file.get())) {
    v0seed::message(kMsgReadError, path);
    load_status = -1;
  }
  if (lstable.nleapseconds > 0) check_validity(path);
  return load_status;
}

}  // namespace

int init_leap_second_table() {
  if (lstable.initialized) return load_status;
  lstable.initialized = 1;
  load_status = load();
  return load_status;
}

void reset_leap_second_table() {
  lstable = LEAPSECOND_TABLE{};
  valid_to_text.clear();
  valid_to_text.shrink_to_fit();
  load_status = 0;
}
