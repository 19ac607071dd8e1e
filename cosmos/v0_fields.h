// Column slicing and number conversion of V0 lines: the text to numbers of
// the header arrays and the data lines. Columns are counted from 0; columns
// beyond the end of a line read as empty text.
#ifndef V0SEED_V0_FIELDS_H
#define V0SEED_V0_FIELDS_H

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "v0_line_reader.h"
#include "v0seed/isa.h"

// Last terminator position a field layout may need: the parser's line buffer
// holds 258 characters, so k fields of width w must satisfy k * w <= 257.
constexpr long long V0_MAX_FIELD_SPAN = 257;

// The n characters at column col of a line of len characters, cut at the end
// of the line (empty when col lies beyond it).
inline std::string_view v0_columns(const char* line, std::size_t len, std::size_t col,
                                   std::size_t n) {
  if (col >= len) return {line + len, 0};
  return {line + col, (len - col < n) ? len - col : n};
}
// The text from column col to the end of the line.
inline std::string_view v0_rest(const char* line, std::size_t len, std::size_t col) {
  return v0_columns(line, len, col, len);
}

// Decimal integer as the C library's atoi reads it (leading white space, an
// optional sign, the digits that follow, 0 when there are none), except that a
// value beyond the 32-bit range is clamped to it. Leading zeros are decimal
// and 0x is no prefix: 00000017 reads as 17, 0x1f as 0.
std::int32_t v0_decimal(std::string_view s);
inline std::int32_t v0_decimal(const char* b, const char* e) {
  return v0_decimal(std::string_view(b, static_cast<std::size_t>(e - b)));
}

// Sample value: the decimal integer read as a 64-bit long integer (strtol's
// range: a value beyond it becomes LONG_MAX or LONG_MIN) and stored as its low
// 32 bits, two's complement. 4294967301 reads as 5, -4294967306 as -10,
// 2147483648 as -2147483648. Leading zeros are decimal, as in v0_decimal.
std::int32_t v0_sample(std::string_view s);

// Real number as the C library's atof reads it (0 for text that is no number).
double v0_real(std::string_view s);

// Splits a line into fixed-width fields: field j spans columns j*w to
// (j+1)*w - 1, whole, first character included; a field cut by the end of the
// line keeps what is there, and one entirely beyond it reads as 0. Converts
// fields 0 .. count-1 with v0_decimal into out. Requires w >= 1.
void v0_split_decimal(const char* line, std::size_t len, std::size_t w, std::size_t count,
                      std::int32_t* out);

// v0_split_decimal with the build of a given instruction set
// (v0seed::isa_available(isa)); the one above uses v0seed::active_isa()'s.
// Every build gives the same values.
void v0_split_decimal(v0seed::Isa isa, const char* line, std::size_t len, std::size_t w,
                      std::size_t count, std::int32_t* out);
// The same with v0_sample, for the data array. Fields of up to nine columns
// cannot leave the 32-bit range, so they take v0_split_decimal's fast road.
void v0_split_sample(const char* line, std::size_t len, std::size_t w, std::size_t count,
                     std::int32_t* out);
// The same with v0_real.
void v0_split_real(const char* line, std::size_t len, std::size_t w, std::size_t count,
                   double* out);

#endif  // V0SEED_V0_FIELDS_H
