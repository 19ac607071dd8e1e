// The process-wide leap-second table: its loader, the error mode of the
// output subsystem, and the lookups that the conversions make in the table.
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

#include "timescale_detail.h"
#include "v0seed/timescale.h"

#ifndef V0SEED_LEAPSECONDS_DEFAULT
#define V0SEED_LEAPSECONDS_DEFAULT "/share/apps/etc/leapseconds"
#endif

LEAPSECOND_TABLE lstable = {};
int wavepack_op_mode = 0;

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

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// A line error: flushed at once; ends the process in error mode 0, else
// stops the load with status -4.
void line_error() {
  std::fflush(stderr);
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
    std::fprintf(stderr, kMsgTooMany, line_number);
    line_error();
    return;
  }
  EntryFields f{};
  switch (EntryScanner(line).scan(&f)) {
    case ScanResult::kOk:
      break;
    case ScanResult::kWordTooLong:
      std::fprintf(stderr, kMsgWordTooLong, kWordCapacity - 1, line_number);
      line_error();
      return;
    case ScanResult::kTooFewFields:
      std::fprintf(stderr, kMsgInvalidLine, line_number);
      line_error();
      return;
  }
  // A month name outside MON, or a day of year beyond the int range, has no
  // instant on the calendar: the line is invalid.
  const int month = month_number(f.month);
  const int64_t doy = month == 0
                          ? 0
                          : int64_t{DOY[month - 1]} + f.day +
                                ((month > 2 && v0seed_timescale::is_leap_year(f.year)) ? 1 : 0);
  if (month == 0 || doy < INT_MIN || doy > INT_MAX) {
    std::fprintf(stderr, kMsgInvalidLine, line_number);
    line_error();
    return;
  }
  LEAPSECOND_ENTRY entry{};
  if (f.correction[0] == '+') {
    entry.leap_value = 1;
  } else if (f.correction[0] == '-') {
    entry.leap_value = -1;
  } else {
    std::fprintf(stderr, kMsgInvalidCorrection, line_number);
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
  entry.inttime = ext_to_int(before);
  const int64_t second = int64_t{entry.inttime.second} + f.second - base;
  if (second < INT_MIN || second > INT_MAX) {
    std::fprintf(stderr, kMsgInvalidLine, line_number);
    line_error();
    return;
  }
  entry.inttime.second = static_cast<int>(second);

  const INT_TIME previous = lstable.nleapseconds > 0
                                ? lstable.entries[lstable.nleapseconds - 1].inttime
                                : INT_TIME{1970, 0, 0};
  if (tdiff(entry.inttime, previous) < 0) {
    std::fputs(kMsgNotInOrder, stderr);
    std::fprintf(stderr, "%s\n", line);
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
    std::fprintf(stderr, kMsgMissingValid, kValidMarker, path);
    load_status = 1;
    return;
  }
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  const INT_TIME* valid = parse_date(lstable.valid_to);
  if (valid == nullptr) {
    std::fprintf(stderr, kMsgBadValidDate, kValidMarker, path);
    load_status = -1;
    return;
  }
  lstable.expires = unix_time_from_int_time(*valid);
  if (now > lstable.expires) {
    std::fprintf(stderr, kMsgExpired, path);
    load_status = -1;
  }
}

int load(void) {
  const char* env = std::getenv(kEnvName);
  if (env != nullptr && std::strlen(env) >= kPathCapacity) {
    std::fprintf(stderr, kMsgPathTooLong, kEnvName, kPathCapacity - 1);
    return 1;
  }
  char path[kPathCapacity];
  std::snprintf(path, sizeof path, "%s", env != nullptr ? env : kDefaultPath);

  struct stat st {};
  if (stat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISCHR(st.st_mode)) {
    std::fprintf(stderr, kMsgInvalidFile, path);
    return -1;
  }
  FilePtr file(std::fopen(path, "r"));
  if (!file) {
    std::fprintf(stderr, kMsgUnableToOpen, path);
    return 1;
  }
  read_lines(file.get());
  if (std::ferror(file.get())) {
    std::fprintf(stderr, kMsgReadError, path);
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
  std::fflush(stderr);
  return load_status;
}

void reset_leap_second_table() {
  lstable = LEAPSECOND_TABLE{};
  valid_to_text.clear();
  valid_to_text.shrink_to_fit();
  load_status = 0;
}

int init_wavepack(int mode) {
  if (mode == 0 || mode == 1) wavepack_op_mode = mode;
  const int status = init_leap_second_table();
  return status < 0 ? status : wavepack_op_mode;
}

int prior_leaps_in_int_time(INT_TIME t) {
  v0seed_timescale::ensure_leap_second_table();
  int leaps = 0;
  for (int i = 0; i < lstable.nleapseconds; ++i) {
    const INT_TIME& it = lstable.entries[i].inttime;
    if (it.year == t.year && it.second < t.second) leaps += lstable.entries[i].leap_value;
  }
  return leaps;
}

const LEAPSECOND_ENTRY* lp_leap_second(INT_TIME t) {
  v0seed_timescale::ensure_leap_second_table();
  for (int i = lstable.nleapseconds - 1; i >= 0; --i) {
    const INT_TIME& it = lstable.entries[i].inttime;
    if (it.year == t.year && it.second == t.second) return &lstable.entries[i];
  }
  return nullptr;
}

namespace v0seed_timescale {

void ensure_leap_second_table() {
  if (!lstable.initialized) init_leap_second_table();
}

int64_t table_leaps_in_years(int64_t from, int64_t to) {
  int64_t leaps = 0;
  for (int i = 0; i < lstable.nleapseconds; ++i) {
    const int year = lstable.entries[i].inttime.year;
    if (year >= from && year < to) leaps += lstable.entries[i].leap_value;
  }
  return leaps;
}

}  // namespace v0seed_timescale
