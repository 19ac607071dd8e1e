// Date texts such as the validity date of a leap-second file: epoch forms
// ("1719532800T", "1719532800N") and calendar forms ("2021/06/28",
// "2021-06-28T12:00:00Z", "2021.179", "2021/179 12:30").
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "timescale_detail.h"
#include "v0seed/timescale.h"

namespace v0seed {
namespace detail {
namespace {

bool is_separator(char c) {
  return c == '/' || c == '.' || c == ',' || c == '-' || c == ' ' || c == '\t' || c == 'T';
}
// Separators that may follow the year and the month.
bool is_date_separator(char c) {
  return c == '/' || c == '.' || c == ',' || c == '-' || c == 'T';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Epoch form: a number ending exactly at a final T/t (true epoch) or N/n
// (nominal epoch) that is the first such letter of the text.
bool parse_epoch(const LEAPSECOND_TABLE& table, const char* str, INT_TIME* out) {
  const size_t len = std::strlen(str);
  if (len < 2) return false;
  const char* letter = std::strpbrk(str, "TtNn");
  if (letter == nullptr || letter != str + len - 1) return false;
  char* end = nullptr;
  const double x = std::strtod(str, &end);
  if (end != letter) return false;
  *out = (*letter == 'T' || *letter == 't') ? tepoch_to_int(table, x) : nepoch_to_int(table, x);
  return true;
}

// Reads a calendar text left to right.
class CalendarReader {
 public:
  explicit CalendarReader(const std::string& text) : p_(text.c_str()) {}

  bool read(EXT_TIME* e, bool doy_form) {
    while (*p_ == ' ') ++p_;
    const char* start = p_;
    int64_t year = 0;
    if (!signed_number(&year) || p_ - start < 3 || year < INT32_MIN || year > INT32_MAX) {
      return false;
    }
    if (!is_date_separator(*p_++)) return false;
    e->year = static_cast<int>(year);
    const bool leap = is_leap_year(year);
    int64_t a = 0;
    if (!number(&a)) return false;
    if (doy_form) {
      if (a < 1 || a > (leap ? 366 : 365)) return false;
      e->doy = static_cast<int>(a);
      dy_to_mdy(e->doy, e->year, &e->month, &e->day);
    } else {
      if (a < 1 || a > 12 || !is_date_separator(*p_++)) return false;
      const int month = static_cast<int>(a);
      const int extra = (leap && month > 1) ? 1 : 0;  // 29 February, and the days after it
      int64_t day = 0;
      if (!number(&day) || day < 1 || day > DPM[month] + (month == 2 ? extra : 0)) return false;
      e->month = month;
      e->day = static_cast<int>(day);
      e->doy = DOY[month - 1] + e->day + (month > 2 ? extra : 0);
    }
    // Time of day: each part may instead be followed by 'Z' or the end.
    if (finished()) return true;
    if (!is_separator(*p_)) return false;
    if (*p_ == ' ') {
      while (*p_ == ' ') ++p_;
    } else {
      ++p_;
    }
    int64_t v = 0;
    if (!number(&v) || v > 23) return false;
    e->hour = static_cast<int>(v);
    if (finished()) return true;
    if (*p_++ != ':' || !number(&v) || v > 59) return false;
    e->minute = static_cast<int>(v);
    if (finished()) return true;
    if (*p_++ != ':' || !number(&v) || v > 60) return false;
    e->second = static_cast<int>(v);
    if (finished()) return true;
    if (*p_++ != '.') return false;
    int digits = 0;
    int usec = 0;
    while (is_digit(*p_) && digits < 6) {
      usec = usec * 10 + (*p_++ - '0');
      ++digits;
    }
    if (digits == 0) return false;
    for (int i = digits; i < 6; ++i) usec *= 10;
    e->usec = usec;
    return finished();
  }

 private:
  // The end of the text, or a final 'Z'.
  bool finished() const { return *p_ == '\0' || (*p_ == 'Z' && p_[1] == '\0'); }

  // Unsigned decimal digits; values beyond 32 bits are refused.
  bool number(int64_t* out) {
    if (!is_digit(*p_)) return false;
    int64_t v = 0;
    while (is_digit(*p_)) {
      v = v * 10 + (*p_++ - '0');
      if (v > INT32_MAX + int64_t{1}) return false;
    }
    *out = v;
    return true;
  }

  bool signed_number(int64_t* out) {
    const bool negative = *p_ == '-';
    if (*p_ == '+' || *p_ == '-') ++p_;
    if (!number(out)) return false;
    if (negative) *out = -*out;
    return true;
  }

  const char* p_;
};

// Calendar form: the separators of the date part choose between day of year
// and month and day.
bool parse_calendar(const LEAPSECOND_TABLE& table, const char* str, INT_TIME* out) {
  std::string text(str);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  const size_t colon = text.find(':');
  const bool has_colon = colon != std::string::npos;
  const std::string date = text.substr(0, colon);
  const size_t first = date.find_first_not_of(' ');
  if (first == std::string::npos || date.find_first_not_of(" \t") == std::string::npos) {
    return false;
  }
  int separators = 0;
  for (size_t i = first; i < date.size(); ++i) {
    if (is_separator(date[i]) && !(date[i] == ' ' && date[i - 1] == ' ')) ++separators;
  }
  bool doy_form = false;
  if (separators == (has_colon ? 2 : 1)) {
    doy_form = true;
  } else if (separators != (has_colon ? 3 : 2)) {
    return false;
  }
  EXT_TIME e{};
  if (!CalendarReader(text).read(&e, doy_form)) return false;
  *out = ext_to_int(table, e);
  return true;
}

}  // namespace

bool parse_date(const LEAPSECOND_TABLE& table, const char* str, INT_TIME* out) {
  if (str == nullptr) return false;
  return parse_epoch(table, str, out) || parse_calendar(table, str, out);
}

}  // namespace detail
}  // namespace v0seed
