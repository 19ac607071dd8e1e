// v0seed::json_string: any bytes a V0 file or a file name holds become one
// valid JSON string in UTF-8. Each result is read back by a strict decoder
// written here from RFC 8259 and RFC 3629 (no raw control characters, only
// the escapes the grammar has, well-formed UTF-8 only), so that the
// choices the grammar leaves open (\u001f or \u001F, an escaped solidus)
// are not held against the encoder.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "run_summary.h"

namespace {

// Length of the well-formed UTF-8 sequence at s[i], 0 when there is none.
std::size_t utf8_sequence(const std::string& s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const std::size_t left = s.size() - i;
  const unsigned c = b(i);
  if (c <= 0x7F) return 1;
  const auto cont = [&](std::size_t k, unsigned lo, unsigned hi) {
    return k < s.size() && b(k) >= lo && b(k) <= hi;
  };
  // The table of well-formed byte sequences of RFC 3629, section 4.
  if (c >= 0xC2 && c <= 0xDF) return left >= 2 && cont(i + 1, 0x80, 0xBF) ? 2 : 0;
  if (c == 0xE0) return cont(i + 1, 0xA0, 0xBF) && cont(i + 2, 0x80, 0xBF) ? 3 : 0;
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF)
    return cont(i + 1, 0x80, 0xBF) && cont(i + 2, 0x80, 0xBF) ? 3 : 0;
  if (c == 0xED) return cont(i + 1, 0x80, 0x9F) && cont(i + 2, 0x80, 0xBF) ? 3 : 0;
  if (c == 0xF0)
    return cont(i + 1, 0x90, 0xBF) && cont(i + 2, 0x80, 0xBF) && cont(i + 3, 0x80, 0xBF) ? 4 : 0;
  if (c >= 0xF1 && c <= 0xF3)
    return cont(i + 1, 0x80, 0xBF) && cont(i + 2, 0x80, 0xBF) && cont(i + 3, 0x80, 0xBF) ? 4 : 0;
  if (c == 0xF4)
    return cont(i + 1, 0x80, 0x8F) && cont(i + 2, 0x80, 0xBF) && cont(i + 3, 0x80, 0xBF) ? 4 : 0;
  return 0;
}

void append_utf8(std::string* out, unsigned cp) {
  if (cp < 0x80) {
    *out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out += static_cast<char>(0xC0 | cp >> 6);
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out += static_cast<char>(0xE0 | cp >> 12);
    *out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | cp >> 18);
    *out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    *out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    *out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::optional<unsigned> hex4(const std::string& j, std::size_t at) {
  if (at + 4 > j.size()) return std::nullopt;
  unsigned v = 0;
  for (std::size_t k = at; k < at + 4; ++k) {
    const char c = j[k];
    v <<= 4;
    if (c >= '0' && c <= '9') {
      v |= static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      v |= static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      v |= static_cast<unsigned>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
  }
  return v;
}

// The text of one JSON string (quotes included, nothing around it), or
// nothing when it is not one.
std::optional<std::string> decode_json_string(const std::string& j) {
  if (j.size() < 2 || j.front() != '"' || j.back() != '"') return std::nullopt;
  const std::size_t end = j.size() - 1;  // the closing quote
  std::string out;
  for (std::size_t i = 1; i < end;) {
    const unsigned char c = static_cast<unsigned char>(j[i]);
    if (c == '"' || c < 0x20) return std::nullopt;
    if (c != '\\') {
      const std::size_t len = utf8_sequence(j, i);
      if (len == 0 || i + len > end) return std::nullopt;
      out.append(j, i, len);
      i += len;
      continue;
    }
    if (i + 1 >= end) return std::nullopt;
    const char e = j[i + 1];
    const char* simple = "\"\\/bfnrt";
    const char* meaning = "\"\\/\b\f\n\r\t";
    if (const char* p = std::strchr(simple, e); p != nullptr && e != '\0') {
      out += meaning[p - simple];
      i += 2;
      continue;
    }
    if (e != 'u') return std::nullopt;
    const std::optional<unsigned> u = hex4(j, i + 2);
    if (!u || i + 6 > end) return std::nullopt;
    unsigned cp = *u;
    i += 6;
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 6 > end || j[i] != '\\' || j[i + 1] != 'u') return std::nullopt;
      const std::optional<unsigned> low = hex4(j, i + 2);
      if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
      cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
      i += 6;
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      return std::nullopt;
    }
    append_utf8(&out, cp);
  }
  return out;
}

const std::string kFFFD = "\xEF\xBF\xBD";

struct JsonCase {
  const char* name;
  std::string in;
  std::string text;  // what a JSON reader makes of the result
};

TEST(JsonString, AnyBytesBecomeOneValidJsonStringOfTheirText) {
  using namespace std::string_literals;
  const JsonCase cases[] = {
      {"empty", "", ""},
      {"plain", "XX.STA.00.HNZ", "XX.STA.00.HNZ"},
      {"quote", "a\"b", "a\"b"},
      {"backslash", "C:\\v0\\", "C:\\v0\\"},
      {"a_quote_after_a_backslash", "\\\"", "\\\""},
      {"short_escapes", "\b\t\n\f\r", "\b\t\n\f\r"},
      {"nul", "a\0b"s, "a\0b"s},
      {"other_controls", "\x01\x0b\x1b\x1f", "\x01\x0b\x1b\x1f"},
      {"delete_and_space", "\x7f ", "\x7f "},
      {"two_byte_utf8", "H\xC3\xA9", "H\xC3\xA9"},
      {"three_byte_utf8", "\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"four_byte_utf8", "\xF0\x9D\x84\x9E", "\xF0\x9D\x84\x9E"},
      {"last_code_points", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
      {"byte_ff",
       "a\xFF"
       "b",
       "a" + kFFFD + "b"},
      {"two_invalid_bytes", "\xFE\xFF", kFFFD + kFFFD},
      {"lone_continuation_byte", "\x80", kFFFD},
      {"lead_byte_at_the_end", "ab\xC3", "ab" + kFFFD},
      {"lead_byte_before_ascii", "\xC3(", kFFFD + "("},
      {"lead_byte_before_a_quote", "\xC3\"", kFFFD + "\""},
      {"lead_byte_before_a_backslash", "\xE2\\", kFFFD + "\\"},
      {"overlong_solidus", "\xC0\xAF", kFFFD + kFFFD},
      {"overlong_three_bytes", "\xE0\x80\xAF", kFFFD + kFFFD + kFFFD},
      {"surrogate", "\xED\xA0\x80", kFFFD + kFFFD + kFFFD},
      {"beyond_u10ffff", "\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},
      {"lead_byte_f5", "\xF5\x80\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},
      {"a_file_name_of_mixed_bytes", "in\"put\\\t\x01\xFF.v0", "in\"put\\\t\x01" + kFFFD + ".v0"},
  };
  for (const JsonCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string json = v0seed::json_string(c.in);
    const std::optional<std::string> text = decode_json_string(json);
    ASSERT_TRUE(text.has_value()) << json;
    EXPECT_EQ(*text, c.text) << json;
  }
}

// Every string of one and two bytes: the result is a valid JSON string; a
// well-formed input comes back unchanged, and an ill-formed one keeps its
// well-formed characters in order and gains a U+FFFD.
TEST(JsonString, EveryOneAndTwoByteInputIsValidJson) {
  for (int n = 1; n <= 2; ++n) {
    const int count = n == 1 ? 256 : 65536;
    for (int v = 0; v < count; ++v) {
      std::string in;
      if (n == 2) in += static_cast<char>(v >> 8);
      in += static_cast<char>(v & 0xFF);
      const std::string json = v0seed::json_string(in);
      const std::optional<std::string> text = decode_json_string(json);
      ASSERT_TRUE(text.has_value()) << "input bytes " << v;
      bool well_formed = true;
      std::string kept;
      for (std::size_t i = 0; i < in.size();) {
        const std::size_t len = utf8_sequence(in, i);
        if (len == 0) {
          well_formed = false;
          ++i;
        } else {
          kept.append(in, i, len);
          i += len;
        }
      }
      if (well_formed) {
        ASSERT_EQ(*text, in) << "input bytes " << v;
      } else {
        ASSERT_NE(text->find(kFFFD), std::string::npos) << "input bytes " << v;
        std::string without = *text;
        for (std::size_t at; (at = without.find(kFFFD)) != std::string::npos;)
          without.erase(at, kFFFD.size());
        ASSERT_EQ(without, kept) << "input bytes " << v;
      }
    }
  }
}

}  // namespace
