// The V0 entry parser: reads one channel entry, line by line and column by
// column, into a fresh record.
#include <regex.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <new>
#include <string>

#include "v0_fields.h"
#include "v0_patterns.h"
#include "v0seed/message.h"
#include "v0seed/v0_cosmos.h"

namespace {

// Texts of a malformed entry, thrown as they are or composed in err_string.
constexpr const char* kMsgFirstLine =
    "Error: First line of %s did not indicate number of text lines.";
constexpr const char* kMsgLine2 = "Error: Second line of this V0 entry was empty.";
constexpr const char* kMsgLine3 = "Error: Third line of this V0 entry was empty.";
constexpr const char* kMsgLine4 = "Error: Fourth line of this V0 entry was empty.";
constexpr const char* kMsgLine5 = "Error: Fifth line of this V0 entry was empty.";
constexpr const char* kMsgLine6 = "Error: 6th line of this V0 entry was empty.";
constexpr const char* kMsgLine7 = "Error: 7th line of this V0 entry was empty.";
constexpr const char* kMsgTextLine = "Error: Text Line# %d of %s was blank.";
constexpr const char* kMsgLastTextLine =
    "Error: 13th line (unkown values line) of this V0 entry was empty.";
constexpr const char* kMsgIntCount = "Error: 14th line (integer count) of this V0 entry was empty.";
constexpr const char* kMsgIntShort = "Error: Problem reading Integer Array, short read.";
constexpr const char* kMsgRealCount =
    "Error:  Line holding real array count of this V0 entry was empty.";
constexpr const char* kMsgRealShort = "Error: Problem reading Real Array, short read.";
constexpr const char* kMsgCommentCount =
    "Error:  Line holding comments of this V0 entry was empty.";
constexpr const char* kMsgCommentShort = "Error: Problem comment lines; short read.";
constexpr const char* kMsgTimespan =
    "Error: Dataless timespan for channel %d not formatted correctly: \nLine:%s\n";
constexpr const char* kMsgDataHeader = "Error: Problem reading Data Header, short read.";
constexpr const char* kMsgNumSamples =
    "Error: Data description line of %s  for channel %d indicated number of samples as %d\n";
constexpr const char* kMsgDataShort = "Error: Problem reading Data Array, short read.";
constexpr const char* kMsgEndMissing = "End of data marker missing for channel %d";
constexpr const char* kMsgEndMalformed = "End of data marker malformed for channel %d";
// Field layouts that cannot be cut out of a line.
constexpr const char* kMsgLayoutCount = "Error: %s declares %d %s, which leaves no field layout.";
constexpr const char* kMsgLayoutWidth =
    "Error: %s gives a field width of %lld; fields must be at least 1 character wide.";
constexpr const char* kMsgLayoutSpan =
    "Error: %s gives %lld fields of width %lld, which do not fit a line of %lld characters.";

// Messages of a failed pattern or allocation (parse then returns false) and
// the serial-number warnings (parsing goes on).
constexpr const char* kMsgSerialCompile = "Error compiling serial number regexp: %s\n";
constexpr const char* kMsgRecorderExec = "Error executing recorder serial regexp: %s\n";
constexpr const char* kMsgRecorderMissing =
    "recorder serial number not found in char header line 7\n";
constexpr const char* kMsgSensorExec = "Error executing sensor serial regexp: %s\n";
constexpr const char* kMsgSensorMissing = "sensor serial number not found in char header line 7\n";
constexpr const char* kMsgScnlCompile = "Error compiling SCNL regexp: %s\n";
constexpr const char* kMsgScnlExec = "Error executing SCNL regexp: %s\n";
constexpr const char* kMsgHeaderCompile = "Error compiling data header regexp: %s\n";
constexpr const char* kMsgHeaderExec = "Error executing data header regexp: %s\n";
constexpr const char* kMsgAlloc = "Error allocating memory for data values\n";
// Samples an entry's array is given room for before its values are read
// (64 MiB); an entry with more grows its array as the values come.
constexpr std::size_t kReservedSamplesMax = std::size_t{1} << 24;

// The patterns, POSIX extended regular expressions.
constexpr const char* kSerialPattern = "s/n ([^[:space:]]+)";
constexpr const char* kScnlPattern =
    "<SCNL>([A-Z0-9]{2,5})\\.([A-Z0-9]{3})\\.([A-Z0-9]{2})\\.([-A-Z0-9]{0,2})[[:space:]]";
constexpr const char* kDataHeaderPattern = "^ *([0-9]+).*Format *= *.([0-9]+)[A-Z]([0-9]+)";

constexpr const char* kTimespanScan = "|# %4d/%2d/%2d, %2d:%2d:%2d to %4d/%2d/%2d, %2d:%2d:%2d %3s";
constexpr const char* kTimespanPrint = "%4d-%02d-%02dT%02d:%02d:%02d.000Z";

// A pattern compiled once for the whole process; rc is regcomp's result.
struct CompiledPattern {
  regex_t re;
  int rc;
  CompiledPattern(const char* pattern, int flags) : re(), rc(regcomp(&re, pattern, flags)) {}
  ~CompiledPattern() {
    if (rc == 0) regfree(&re);
  }
  CompiledPattern(const CompiledPattern&) = delete;
  CompiledPattern& operator=(const CompiledPattern&) = delete;
};

const CompiledPattern& serial_pattern() {
  static const CompiledPattern p(kSerialPattern, REG_EXTENDED | REG_ICASE);
  return p;
}
const CompiledPattern& scnl_pattern() {
  static const CompiledPattern p(kScnlPattern, REG_EXTENDED);
  return p;
}
const CompiledPattern& data_header_pattern() {
  static const CompiledPattern p(kDataHeaderPattern, REG_EXTENDED | REG_ICASE);
  return p;
}

// A pattern search that keeps its last text and result: the same text again
// (the data header line and the serial fields of a file's entries mostly
// repeat) gets the same result without a second search, which costs many
// times the comparison. Only results the search can give again are kept (a
// match or no match, not a failure).
class RememberedSearch {
 public:
  int run(const regex_t& re, const char* text, std::size_t nmatch, regmatch_t* m) {
    if (known_ && nmatch <= kGroups && text_ == text) {
      std::copy(m_, m_ + nmatch, m);
      return rc_;
    }
    const int rc = regexec(&re, text, nmatch, m, 0);
    known_ = (rc == 0 || rc == REG_NOMATCH) && nmatch <= kGroups;
    if (known_) {
      text_ = text;
      rc_ = rc;
      std::copy(m, m + nmatch, m_);
    }
    return rc;
  }

 private:
  static constexpr std::size_t kGroups = 4;
  bool known_ = false;
  std::string text_;
  int rc_ = 0;
  regmatch_t m_[kGroups] = {};
};

const char* name_of(const char* file_name) {
  return file_name ? file_name : "(null)";
}

[[noreturn]] void throw_fixed(const char* text) {
  throw v0_cosmos::format_exception(text);
}

[[noreturn]] __attribute__((format(printf, 1, 2))) void throw_composed(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(err_string, sizeof err_string, fmt, ap);  // cut to fit
  va_end(ap);
  throw v0_cosmos::format_exception(err_string);
}

// Writes a pattern message with the pattern facility's text for rc.
void report_pattern(const char* fmt, int rc, const regex_t* re) {
  char text[1024];
  regerror(rc, re, text, sizeof text);
  v0seed::message(fmt, text);
}

// Values per line and field width of one array.
struct FieldLayout {
  long long k;
  long long w;
};

// Checks that fields of width w, k to a line, can be cut out of a line.
void check_layout(const char* what, const FieldLayout& l) {
  if (l.w < 1) throw_composed(kMsgLayoutWidth, what, l.w);
  if (l.k > 0 && l.k * l.w > V0_MAX_FIELD_SPAN) {
    throw_composed(kMsgLayoutSpan, what, l.k, l.w, V0_MAX_FIELD_SPAN);
  }
}

// Layout of the integer or real array from its count line: n lines of values,
// the width after the format letter when there is one, else derived from the
// nominal line length.
FieldLayout array_layout(const char* what, int n, bool have_letter, long long letter_width) {
  if (n == 0 || (!have_letter && 100 / n == 0)) throw_composed(kMsgLayoutCount, what, n, "lines");
  FieldLayout l;
  l.w = have_letter ? letter_width : V0_LINE_SIZE / (100 / n);
  l.k = static_cast<long long>(std::ceil(100.0 / n));
  check_layout(what, l);
  return l;
}

// Position of the first `upper` in s, else of the first `lower`.
std::size_t find_letter(std::string_view s, char upper, char lower) {
  std::size_t p = s.find(upper);
  if (p == std::string_view::npos) p = s.find(lower);
  return p;
}

void copy_field(char* dst, std::size_t cap, std::string_view field) {
  const std::size_t n = std::min(field.size(), cap - 1);
  if (n > 0) std::memcpy(dst, field.data(), n);
  dst[n] = '\0';
}

// True when text holds "s/n " in any letter case, which every match of the
// serial pattern begins with.
bool may_hold_serial(const char* text) {
  for (const char* p = text; p[0] != '\0'; ++p) {
    if ((p[0] | 0x20) == 's' && p[1] == '/' && (p[2] | 0x20) == 'n' && p[3] == ' ') return true;
  }
  return false;
}

// Reads one serial number ("s/n <serial>") out of its columns into dst. A
// field without one is reported and leaves dst as it is; false when the
// pattern could not be compiled or run.
bool read_serial(RememberedSearch& search, std::string_view field, const char* missing,
                 const char* exec_failed, char* dst, std::size_t dst_size) {
  char text[24];
  copy_field(text, std::min(sizeof text, field.size() + 1), field);
  std::size_t at = 0;
  if (v0seed::serial_group(text, &at)) {
    copy_field(dst, dst_size, text + at);
    return true;
  }
  // Without "s/n " in any letter case the pattern cannot match: the search,
  // many times the cost of this look, is spared.
  int rc = REG_NOMATCH;
  regmatch_t m[2];
  if (may_hold_serial(text)) {
    const CompiledPattern& p = serial_pattern();
    if (p.rc != 0) {
      report_pattern(kMsgSerialCompile, p.rc, &p.re);
      return false;
    }
    rc = search.run(p.re, text, 2, m);
    if (rc != 0 && rc != REG_NOMATCH) {
      report_pattern(exec_failed, rc, &p.re);
      return false;
    }
  }
  if (rc == REG_NOMATCH) {
    v0seed::message("%s", missing);
  } else {
    copy_field(dst, dst_size, text + m[1].rm_so);
  }
  return true;
}

// Keeps the line read last without its end, LF or CRLF.
void keep_line(const v0_line_reader& in, std::string* out) {
  std::size_t n = in.len();
  while (n > 0 && (in.text()[n - 1] == '\n' || in.text()[n - 1] == '\r')) --n;
  out->assign(in.text(), n);
}

// Reads the n lines of a 100-value array, k values of width w to a line
// (the last lines may hold fewer), into out.
template <typename T>
void read_array_lines(v0_line_reader& in, int n, const FieldLayout& l, T* out,
                      const char* short_read,
                      void (*split)(const char*, std::size_t, std::size_t, std::size_t, T*)) {
  std::size_t filled = 0;
  for (int i = 0; i < n; ++i) {
    if (!in.next()) throw_fixed(short_read);
    const std::size_t want =
        l.k > 0 ? std::min(static_cast<std::size_t>(l.k), std::size_t{100} - filled) : 0;
    split(in.text(), in.len(), static_cast<std::size_t>(l.w), want, out + filled);
    filled += want;
  }
}

}  // namespace

bool v0_cosmos::parse(FILE* fptr) {
  v0_line_reader in(fptr);
  return parse(in);
}

bool v0_cosmos::parse(v0_line_reader& in) {
  if (!_parse_text_header(in)) return false;
  _parse_integer_array(in);
  _parse_real_array(in);
  if (!_parse_comments(in)) return false;
  if (!_parse_data(in)) return false;
  if (!in.next()) throw_composed(kMsgEndMissing, getChannelNumber());
  if (in.len() >= 11 && std::memcmp(in.text(), "End-of-data", 11) == 0) return true;
  throw_composed(kMsgEndMalformed, getChannelNumber());
}

bool v0_cosmos::_parse_text_header(v0_line_reader& in) {
  if (!in.next()) return false;  // the end of the file: no further entry
  const int n_text = v0_decimal(v0_rest(in.text(), in.len(), NUM_TEXT_LINES_COL));
  if (n_text < 2) throw_composed(kMsgFirstLine, name_of(file_name));

  if (!in.next()) throw_fixed(kMsgLine2);
  if (in.len() >= 8 && std::memcmp(in.text(), "Dataless", 8) == 0) is_dataless = true;
  keep_line(in, &earthquake_line);
  if (!in.next()) throw_fixed(kMsgLine3);
  keep_line(in, &hypocenter_line);
  if (!in.next()) throw_fixed(kMsgLine4);
  keep_line(in, &origin_line);
  if (!in.next()) throw_fixed(kMsgLine5);

  const char* line = in.text();
  const std::size_t len = in.len();
  const std::string_view net = v0_columns(line, len, V0_NETWORK_CODE_COL, 2);
  net_code.emplace(net.data(), net.size());
  char tmpsta[6];
  copy_field(tmpsta, sizeof tmpsta, v0_columns(line, len, V0_STATION_CODE_COL, 5));
  // A station code that begins with a blank, or holds nothing but the line's
  // end, leaves the station to the SCNL tag or the station number.
  if (tmpsta[0] != ' ' && _trim(tmpsta)[0] != '\0') sta_name.emplace(tmpsta, std::strlen(tmpsta));
  copy_field(station_description, sizeof station_description,
             v0_columns(line, len, V0_STATION_DESCRIP_COL, V0_STATION_DESCRIP_LEN));
  _trim(station_description);

  if (!in.next()) throw_fixed(kMsgLine6);
  keep_line(in, &coordinates_line);
  loggerSerial[0] = '\0';
  sensorSerial[0] = '\0';
  if (!in.next()) throw_fixed(kMsgLine7);
  if (!_parse_serials(in.text(), in.len())) return false;

  for (long long i = 8; i <= static_cast<long long>(n_text) - 1; ++i) {
    if (!in.next()) throw_composed(kMsgTextLine, static_cast<int>(i), name_of(file_name));
  }
  if (!in.next()) throw_fixed(kMsgLastTextLine);
  unknown_int = v0_decimal(v0_rest(in.text(), in.len(), V0_INTEGER_UNKNOWN_COL));
  unknown_real = v0_real(v0_rest(in.text(), in.len(), V0_REAL_UNKNOWN_COL));
  return true;
}

bool v0_cosmos::_parse_serials(const char* line, std::size_t len) {
  thread_local RememberedSearch recorder_search;
  thread_local RememberedSearch sensor_search;
  if (!read_serial(recorder_search,
                   v0_columns(line, len, V0_CHAR_RECORDER_SERIAL_COL, V0_CHAR_RECORDER_SERIAL_LEN),
                   kMsgRecorderMissing, kMsgRecorderExec, loggerSerial, sizeof loggerSerial)) {
    return false;
  }
  _trim(loggerSerial);
  if (!read_serial(sensor_search,
                   v0_columns(line, len, V0_CHAR_SENSOR_SERIAL_COL, V0_CHAR_SENSOR_SERIAL_LEN),
                   kMsgSensorMissing, kMsgSensorExec, sensorSerial, sizeof sensorSerial)) {
    return false;
  }
  _trim(sensorSerial);
  return true;
}

void v0_cosmos::_parse_integer_array(v0_line_reader& in) {
  static constexpr const char* what = "Integer array count line";
  if (!in.next()) throw_fixed(kMsgIntCount);
  const int n = v0_decimal(v0_rest(in.text(), in.len(), V0_INTEGER_NUM_LINES_COL));
  const std::string_view tail = v0_rest(in.text(), in.len(), V0_INTEGER_FORMAT_SIZE_COL);
  const std::size_t letter = find_letter(tail, 'I', 'i');
  const bool have_letter = letter != std::string_view::npos;
  const FieldLayout l =
      array_layout(what, n, have_letter, have_letter ? v0_decimal(tail.substr(letter + 1)) : 0);

  read_array_lines<std::int32_t>(in, n, l, integers, kMsgIntShort, v0_split_decimal);
}

void v0_cosmos::_parse_real_array(v0_line_reader& in) {
  static constexpr const char* what = "Real array count line";
  if (!in.next()) throw_fixed(kMsgRealCount);
  const int n = v0_decimal(v0_rest(in.text(), in.len(), V0_REAL_NUM_LINES_COL));
  const std::string_view tail = v0_rest(in.text(), in.len(), V0_REAL_FORMAT_SIZE_COL);
  const std::size_t letter = find_letter(tail, 'F', 'f');
  const bool have_letter = letter != std::string_view::npos;
  long long letter_width = 0;
  if (have_letter) {
    const std::string_view after = tail.substr(letter + 1);
    letter_width = v0_decimal(after);
    // printf conversion for one value: (5F15.6) gives %15.6f.
    std::size_t used = std::strlen(real_format);
    auto append = [&](std::string_view s) {
      const std::size_t room = sizeof real_format - 1 - used;
      const std::size_t n_copy = std::min(room, s.size());
      if (n_copy > 0) std::memcpy(real_format + used, s.data(), n_copy);
      used += n_copy;
      real_format[used] = '\0';
    };
    append("%");
    const std::size_t close = after.find(')');
    if (close != std::string_view::npos) {
      append(after.substr(0, close));
      append("f");
    } else {
      append(after.substr(0, 19));
    }
  }
  const FieldLayout l = array_layout(what, n, have_letter, letter_width);

  read_array_lines<double>(in, n, l, reals, kMsgRealShort, v0_split_real);
}

bool v0_cosmos::_parse_comments(v0_line_reader& in) {
  if (!in.next()) throw_fixed(kMsgCommentCount);
  const int count = v0_decimal(v0_rest(in.text(), in.len(), 0));
  // The text grows with the lines actually read, never with the declared count.
  if (count > 0) comment_lines.emplace("", 0);

  for (int i = 0; i < count; ++i) {
    if (!in.next()) throw_fixed(kMsgCommentShort);
    const std::size_t len = in.len();
    const char* line = in.terminated();

    if (is_dataless && len >= 26 && line[0] == '|' && line[1] == '#' && line[24] == 't' &&
        line[25] == 'o') {
      int t[12];
      char zone[4];
      const int got = std::sscanf(line, kTimespanScan, &t[0], &t[1], &t[2], &t[3], &t[4], &t[5],
                                  &t[6], &t[7], &t[8], &t[9], &t[10], &t[11], zone);
      if (got < 13) throw_composed(kMsgTimespan, getChannelNumber(), line);
      char when[32];
      const int n1 =
          std::snprintf(when, sizeof when, kTimespanPrint, t[0], t[1], t[2], t[3], t[4], t[5]);
      dataless_start.emplace(when, static_cast<std::size_t>(std::min(n1, 24)));
      const int n2 =
          std::snprintf(when, sizeof when, kTimespanPrint, t[6], t[7], t[8], t[9], t[10], t[11]);
      dataless_end.emplace(when, static_cast<std::size_t>(std::min(n2, 24)));
    }

    // Only a line with the tag's opening can match the pattern; the search
    // of the others, many times the cost of this look, is spared.
    if (!have_scnl && std::strstr(line, "<SCNL>") != nullptr) {
      regmatch_t m[5];
      int rc = 0;
      std::size_t from[4];
      std::size_t to[4];
      if (v0seed::scnl_groups(line, from, to)) {
        for (int g = 0; g < 4; ++g) {
          m[g + 1].rm_so = static_cast<regoff_t>(from[g]);
          m[g + 1].rm_eo = static_cast<regoff_t>(to[g]);
        }
      } else {
        const CompiledPattern& p = scnl_pattern();
        if (p.rc != 0) {
          report_pattern(kMsgScnlCompile, p.rc, &p.re);
          return false;
        }
        rc = regexec(&p.re, line, 5, m, 0);
        if (rc != 0 && rc != REG_NOMATCH) {
          report_pattern(kMsgScnlExec, rc, &p.re);
          return false;
        }
      }
      if (rc == 0) {
        have_scnl = true;
        auto group = [&](int g) {
          return std::string_view(line + m[g].rm_so,
                                  static_cast<std::size_t>(m[g].rm_eo - m[g].rm_so));
        };
        sta_code.emplace(group(1).data(), group(1).size());
        chan_code.emplace(group(2).data(), group(2).size());
        net_code.emplace(group(3).data(), group(3).size());
        loc_code.emplace(group(4).data(), group(4).size());
      }
    }
    comment_lines->append(line, std::min<std::size_t>(len, 81));
  }
  return true;
}

bool v0_cosmos::_parse_data(v0_line_reader& in) {
  static constexpr const char* what = "Data header line";
  if (!in.next()) throw_fixed(kMsgDataHeader);
  if (is_dataless) return true;

  const std::size_t len = in.len();
  const char* line = in.terminated();
  regmatch_t m[4];
  std::size_t group[3];
  if (v0seed::data_header_groups(line, group)) {
    for (int g = 0; g < 3; ++g) m[g + 1].rm_so = static_cast<regoff_t>(group[g]);
  } else {
    const CompiledPattern& p = data_header_pattern();
    if (p.rc != 0) {
      report_pattern(kMsgHeaderCompile, p.rc, &p.re);
      return false;
    }
    thread_local RememberedSearch header_search;
    const int rc = header_search.run(p.re, line, 4, m);
    if (rc != 0) {
      report_pattern(kMsgHeaderExec, rc, &p.re);
      return false;
    }
  }
  number_samples = v0_decimal(v0_rest(line, len, static_cast<std::size_t>(m[1].rm_so)));
  if (number_samples < 1) {
    throw_composed(kMsgNumSamples, name_of(file_name), getChannelNumber(), number_samples);
  }
  FieldLayout l;
  l.k = v0_decimal(v0_rest(line, len, static_cast<std::size_t>(m[2].rm_so)));
  l.w = v0_decimal(v0_rest(line, len, static_cast<std::size_t>(m[3].rm_so)));
  if (l.k == 0) throw_composed(kMsgLayoutCount, what, 0, "values per line");
  check_layout(what, l);

  // The array grows with the values read, so a count the file cannot back up
  // ends in a short read, not in a huge allocation.
  const std::size_t total = static_cast<std::size_t>(number_samples);
  const std::size_t per_line = static_cast<std::size_t>(l.k);
  const std::size_t width = static_cast<std::size_t>(l.w);
  std::size_t filled = 0;
  // Room at once for the samples that the rest of the file can hold (each
  // takes at least its width in characters), up to a bound, so that a long
  // entry's array is allocated once instead of grown and copied. Where that
  // much cannot be had, the array grows with the values read as before.
  const std::size_t backed = std::min({total, in.bytes_left() / width, kReservedSamplesMax});
  if (backed > samples_size_) {
    try {
      _resize_samples(backed);
    } catch (const std::bad_alloc&) {
    }
  }
  // Lines of whole eight-column fields ((1I8), (10I8)): runs of plain lines
  // are converted in one go by the reader, as far as the array has room.
  // Any other line, a last line of fewer values and the line that needs more
  // room go line by line; after two runs in a row that end at once (an entry
  // whose lines are all of another shape) every line does, as do the lines
  // of any other layout.
  int empty_runs = width == 8 && 8 * per_line < V0_MAX_LINE_CHARS ? 0 : 2;
  while (filled < total) {
    const std::size_t lines = (samples_size_ - filled) / per_line;
    if (empty_runs < 2 && lines > 0) {
      const std::size_t got = in.eight_column_lines(per_line, lines, samples_.get() + filled);
      empty_runs = got == 0 ? empty_runs + 1 : 0;
      filled += per_line * got;
      if (filled == total) break;
    }
    if (!in.next()) {
      _resize_samples(filled);
      throw_fixed(kMsgDataShort);
    }
    const std::size_t want = std::min(per_line, total - filled);
    if (filled + want > samples_size_) {
      const std::size_t grown = std::max<std::size_t>(samples_size_ * 2, std::size_t{1} << 16);
      try {
        _resize_samples(std::min(total, std::max(grown, filled + want)));
      } catch (const std::bad_alloc&) {
        _free_samples();
        v0seed::message("%s", kMsgAlloc);
        return false;
      }
    }
    v0_split_sample(in.text(), in.len(), width, want, samples_.get() + filled);
    filled += want;
  }
  return true;
}
