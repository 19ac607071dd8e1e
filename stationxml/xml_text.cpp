// Escaped character data, numbers and dates of the document.
#include "xml_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace v0seed {

namespace {

// The prefix of the first byte gives the sequence length, and each later byte carries six bits.
// xml_escape calls this for single bytes from 0x80 up, so 0xE9 becomes C3 A9.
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
  // C0 and C1 could only begin overlong two-byte forms, so the range starts at C2.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    n = 2, v = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    n = 3, v = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    n = 4, v = b0 & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  // Checked before any continuation byte is read, so a sequence cut off by the end of the text is
  // never read past it.
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    v = (v << 6) | (b & 0x3F);
  }
  // The lead byte alone doesn't rule these out: E0 80 80 decodes to 0, below its minimum of 0x800,
  // ED A0 80 to the surrogate D800, and F4 90 80 80 to 0x110000.
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return 0;
  *cp = v;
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
    uint32_t cp = 0;
    const size_t n = utf8_sequence(text, i, &cp);
    if (n == 0) {
      // Not UTF-8: a Latin-1 byte. Its C1 controls are allowed in XML 1.0.
      append_utf8(out, c);
      // Only one byte is consumed, so the next one is tried afresh as the start of a sequence.
      ++i;
    } else {
      if (cp == 0xFFFE || cp == 0xFFFF) {
        out += '?';
      } else {
        out.append(text.data() + i, n);
      }
      i += n;
    }
  }
  return out;
}

std::string xml_number(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "INF" : "-INF";
  if (value == 0.0) return "0";  // no "-0"
  char buf[64];
  // Without a precision, to_chars gives the shortest round-trip form. It writes no terminating
  // null, so r.ptr marks the end.
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, r.ptr);
}

std::string xml_date(INT_TIME t) {
  t = normalize_time(t);
  EXT_TIME e = int_to_ext(t);
  // One second is added to the instant itself, so the carry runs through minute, hour and date:
  // 23:59:60.250 becomes 00:00:00.250 of the next day.
  if (e.second == 60) e = int_to_ext(add_time(t, 1, 0));
  char buf[64];
  const long long year = e.year;
  // The sign is printed apart so that the year keeps four digits: -5 gives "-0005". Integer
  // division cuts the microseconds, 187999 to 187, so no rounding can carry into the second.
  std::snprintf(buf, sizeof buf, "%s%04lld-%02d-%02dT%02d:%02d:%02d.%03dZ", year < 0 ? "-" : "",
                year < 0 ? -year : year, e.month, e.day, e.hour, e.minute, e.second, e.usec / 1000);
  return buf;
}

INT_TIME ceil_to_millisecond(INT_TIME t) {
  t = normalize_time(t);
  // For 187250 microseconds the remainder is 250, and adding 750 gives 188000. A whole millisecond
  // is returned without any addition.
  const int below = t.usec % 1000;
  return below == 0 ? t : add_time(t, 0, 1000 - below);
}

std::string plain_date(INT_TIME t) {
  std::string d = xml_date(t);
  d.pop_back();  // the 'Z'
  return d;
}

bool time_before(const INT_TIME& a, const INT_TIME& b) {
  // Both are normalised first, since comparing field by field gives time order only then. Equal
  // instants yield false.
  const INT_TIME x = normalize_time(a);
  const INT_TIME y = normalize_time(b);
  if (x.year != y.year) return x.year < y.year;
  if (x.second != y.second) return x.second < y.second;
  return x.usec < y.usec;
}

}  // namespace v0seed
