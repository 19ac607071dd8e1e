// Escaped character data, numbers and dates of the documents, the XML
// element writer and the fields of the text tables.
#include "v0seed/xml_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace v0seed {

namespace {

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The length of the well-formed UTF-8 sequence of two to four bytes at
// text[i], with its code point; 0 when there is none (RFC 3629: no overlong
// forms, no surrogates, nothing above U+10FFFF).
size_t utf8_sequence(std::string_view text, size_t i, uint32_t* cp) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  size_t n;
  uint32_t v, min;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2, v = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, v = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, v = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b & 0x3F);
  }
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
  return n;
}

// Appends the character at text[i], i >= 0x80, to out as UTF-8: a
// well-formed sequence as it is (U+FFFE and U+FFFF, which XML does not take,
// as '?'), any other byte as the Latin-1 character it is; returns the bytes
// taken.
size_t append_non_ascii(std::string_view text, size_t i, std::string& out) {
  uint32_t cp = 0;
  const size_t n = utf8_sequence(text, i, &cp);
  if (n == 0) {
    // Not UTF-8: a Latin-1 byte. Its C1 controls are allowed in XML 1.0.
    append_utf8(out, static_cast<unsigned char>(text[i]));
    return 1;
  }
  if (cp == 0xFFFE || cp == 0xFFFF) {
    out += '?';
  } else {
    out.append(text.data() + i, n);
  }
  return n;
}

}  // namespace

std::string xml_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        case '\'':
          out += "&apos;";
          break;
        case '\t':
          out += "&#9;";
          break;
        case '\n':
          out += "&#10;";
          break;
        case '\r':
          out += "&#13;";
          break;
        default:
          out += c < 0x20 ? '?' : static_cast<char>(c);
          break;
      }
      ++i;
      continue;
    }
    i += append_non_ascii(text, i, out);
  }
  return out;
}

std::string xml_number(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0.0) return "0";  // no "-0"
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string xml_date(INT_TIME t) {
  t = normalize_time(t);
  EXT_TIME e = int_to_ext(t);
  if (e.second == 60) e = int_to_ext(add_time(t, 1, 0));
  char buf[64];
  const long long year = e.year;
  std::snprintf(buf, sizeof buf, "%s%04lld-%02d-%02dT%02d:%02d:%02d.%03dZ", year < 0 ? "-" : "",
                year < 0 ? -year : year, e.month, e.day, e.hour, e.minute, e.second, e.usec / 1000);
  return buf;
}

INT_TIME ceil_to_millisecond(INT_TIME t) {
  t = normalize_time(t);
  const int below = t.usec % 1000;
  return below == 0 ? t : add_time(t, 0, 1000 - below);
}

std::string plain_date(INT_TIME t) {
  std::string d = xml_date(t);
  d.pop_back();  // the 'Z'
  return d;
}

std::string xml_date_of_seconds(long long seconds) {
  // Days and second of the day, then the civil date of the day (the
  // proleptic Gregorian calendar, counted in 400-year eras from 0000-03-01).
  constexpr long long kSecondsPerDay = 86400;
  long long days = seconds / kSecondsPerDay;
  long long of_day = seconds % kSecondsPerDay;
  if (of_day < 0) {
    of_day += kSecondsPerDay;
    --days;
  }
  days += 719468;  // from 0000-03-01 to 1970-01-01
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const long long of_era = days - era * 146097;
  const long long year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
  const long long of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const long long month_from_march = (5 * of_year + 2) / 153;
  const long long day = of_year - (153 * month_from_march + 2) / 5 + 1;
  const long long month = month_from_march < 10 ? month_from_march + 3 : month_from_march - 9;
  const long long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld.000Z", year, month, day,
                of_day / 3600, of_day / 60 % 60, of_day % 60);
  return buf;
}

bool time_before(const INT_TIME& a, const INT_TIME& b) {
  return earlier(normalize_time(a), normalize_time(b));
}

std::string table_field(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (static_cast<unsigned char>(c) >= 0x80) {
      i += append_non_ascii(text, i, out);
      continue;
    }
    out += c == '|' || c == '\n' || c == '\r' ? ' ' : c;
    ++i;
  }
  return out;
}

void XmlText::open(const char* tag, const XmlAttributes& attributes) {
  start_tag(tag, attributes);
  out_ += ">\n";
  ++depth_;
}

void XmlText::close(const char* tag) {
  --depth_;
  indent();
  out_ += "</";
  out_ += tag;
  out_ += ">\n";
}

void XmlText::leaf(const char* tag, std::string_view text, const XmlAttributes& attributes) {
  start_tag(tag, attributes);
  out_ += '>';
  out_ += xml_escape(text);
  out_ += "</";
  out_ += tag;
  out_ += ">\n";
}

void XmlText::start_tag(const char* tag, const XmlAttributes& attributes) {
  indent();
  out_ += '<';
  out_ += tag;
  for (const auto& [name, value] : attributes) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    out_ += xml_escape(value);
    out_ += '"';
  }
}

}  // namespace v0seed
