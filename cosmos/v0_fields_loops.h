// The loops of the field conversion, written once over the step that
// converts four eight-column fields (Four) and the one that converts two (Two),
// and compiled by each instruction set's build with its own steps: portable
// (v0_fields.cpp), SSE2 (v0_fields_sse2.cpp) and AVX2 (v0_fields_avx2.cpp).
// Each build also carries the line reader's scan for a line's end. Private to
// the V0 reader.
#ifndef V0SEED_COSMOS_V0_FIELDS_LOOPS_H
#define V0SEED_COSMOS_V0_FIELDS_LOOPS_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "v0_numbers.h"
#include "v0seed/isa.h"

namespace v0seed {
namespace detail {

// One instruction set's build of the field conversion.
struct V0FieldsBuild {
  // v0_split_decimal of one line.
  void (*split_decimal)(const char* line, std::size_t len, std::size_t w, std::size_t count,
                        std::int32_t* out);
  // Converts consecutive lines of `fields` eight-column fields from s (avail
  // bytes readable), at most count of them, as long as every field of a line
  // keeps the rule of the wide conversion (blanks, an optional sign, digits to
  // the field's end) and the line ends right after its fields, in a newline or
  // in a carriage return and a newline. Such fields hold no newline and no NUL
  // byte, and convert as v0_split_decimal converts them. Returns the bytes of
  // the lines converted, their number in *lines; the line after them (if any
  // is readable) is of another shape or has a field off the rule, and
  // out[*lines * fields] on may have been written.
  std::size_t (*rule_lines)(const char* s, std::size_t avail, std::size_t fields, std::size_t count,
                            std::int32_t* out, std::size_t* lines);
  // Four lines of one eight-column field at p at once, each ending in a
  // newline (stride 9) or in a carriage return and a newline (stride 10), with
  // 4 * stride bytes readable; false, with nothing written, when one of them
  // is of another shape or its field breaks the rule of the four-field step.
  bool (*four_one_field_lines)(const char* p, std::size_t stride, std::int32_t* out);
  // The line reader's scan: the offset of the first newline or NUL byte among
  // the n characters at s, n if there is none. May load up to 15 bytes past
  // s + n (they must be readable), which are never counted.
  std::size_t (*newline_or_nul)(const char* s, std::size_t n);
};

extern const V0FieldsBuild kV0FieldsPortable;  // v0_fields.cpp
#ifdef V0SEED_X86_64_BUILDS
extern const V0FieldsBuild kV0FieldsSse2;  // v0_fields_sse2.cpp
extern const V0FieldsBuild kV0FieldsAvx2;  // v0_fields_avx2.cpp
#endif

// The build of an instruction set (isa_available(isa)): its own, or the
// best one below it.
const V0FieldsBuild& v0_fields_build(Isa isa);
// The build of active_isa(), chosen once.
const V0FieldsBuild& active_v0_fields_build();

// The line scan of the portable build, a byte at a time.
struct ScanPlain {
  static std::size_t newline_or_nul(const char* s, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (s[i] == '\n' || s[i] == '\0') return i;
    }
    return n;
  }
};

// A build without a two-field step.
struct NoTwo {
  static constexpr bool kHas = false;
  static bool convert(const char*, std::int32_t*) { return false; }
};

// The length of a line of `chars` characters at p with its line end, a
// newline or a carriage return and a newline (avail bytes readable); 0 when
// the line does not end there. The characters themselves are not looked at.
inline std::size_t line_length(const char* p, std::size_t avail, std::size_t chars) {
  if (avail > chars && p[chars] == '\n') return chars + 1;
  if (avail > chars + 1 && p[chars] == '\r' && p[chars + 1] == '\n') return chars + 2;
  return 0;
}

// Fields j .. count - 1, the first of them at column b: eight-column fields
// two at a time (where the build has a two-field step, Two) and one at a
// time, then any width with the plain conversion.
template <typename Two>
__attribute__((noinline)) void split_decimal_rest(const char* line, std::size_t len, std::size_t w,
                                                  std::size_t count, std::int32_t* out,
                                                  std::size_t j, std::size_t b) {
  if (w == 8) {
    for (; Two::kHas && j + 2 <= count && b + 16 <= len; j += 2, b += 16) {
      if (Two::convert(line + b, out + j)) continue;
      for (std::size_t k = 0; k < 2; ++k) {
        const char* f = line + b + 8 * k;
        if (!eight_columns(f, out + j + k)) out[j + k] = decimal(f, f + 8);
      }
    }
    for (; j < count && b + 8 <= len; ++j, b += 8) {
      if (!eight_columns(line + b, out + j)) out[j] = decimal(line + b, line + b + 8);
    }
  }
  for (; j < count; ++j, b += w) {
    if (b >= len) {
      out[j] = 0;
      continue;
    }
    const std::size_t e = (len - b < w) ? len : b + w;
    out[j] = decimal(line + b, line + e);
  }
}

// The splitting loop, with the conversion of four eight-column fields at a
// time given by Four (false when one of them breaks the rule). One to three
// fields left after the last four are converted with the three fields before
// them, which get the same values again, so that a (10I8) line takes three
// steps. Whatever the four-field steps leave goes to split_decimal_rest.
template <typename Four, typename Two>
__attribute__((always_inline)) inline void split_decimal(const char* line, std::size_t len,
                                                         std::size_t w, std::size_t count,
                                                         std::int32_t* out) {
  std::size_t j = 0;
  std::size_t b = 0;
  if (w == 8) {
    for (; j + 4 <= count && b + 32 <= len; j += 4, b += 32) {
      if (!Four::convert(line + b, out + j)) break;
    }
    const std::size_t left = count - j;
    if (left > 0 && left < 4 && j >= 4 - left && b + 8 * left <= len &&
        Four::convert(line + b - 8 * (4 - left), out + j - (4 - left))) {
      return;
    }
  }
  if (j < count) split_decimal_rest<Two>(line, len, w, count, out, j, b);
}

// The fields of one line for rule_lines, four at a time with Four; the last
// one to three fields are converted with the fields before them.
template <typename Four>
__attribute__((always_inline)) inline bool rule_fields(const char* p, std::size_t fields,
                                                       std::int32_t* out) {
  if (fields < 4) {
    for (std::size_t j = 0; j < fields; ++j) {
      if (!eight_columns(p + 8 * j, out + j)) return false;
    }
    return true;
  }
  std::size_t j = 0;
  for (; j + 4 <= fields; j += 4) {
    if (!Four::convert(p + 8 * j, out + j)) return false;
  }
  return j == fields || Four::convert(p + 8 * (fields - 4), out + fields - 4);
}

template <typename Four>
__attribute__((always_inline)) inline std::size_t rule_lines_with(const char* s, std::size_t avail,
                                                                  std::size_t fields,
                                                                  std::size_t count,
                                                                  std::int32_t* out,
                                                                  std::size_t* lines) {
  const std::size_t chars = 8 * fields;
  std::size_t used = 0;
  std::size_t done = 0;
  while (done < count) {
    const std::size_t n = line_length(s + used, avail - used, chars);
    if (n == 0 || !rule_fields<Four>(s + used, fields, out + done * fields)) break;
    used += n;
    ++done;
  }
  *lines = done;
  return used;
}

// Four lines of one eight-column field at p at once, each ending in a
// newline (stride 9) or in a carriage return and a newline (stride 10), with
// 4 * stride bytes readable; false, with nothing written, when one of them is
// of another shape or its field breaks the rule of the four-field conversion.
template <typename Four>
__attribute__((always_inline)) inline bool four_eight_column_lines(const char* p,
                                                                   std::size_t stride,
                                                                   std::int32_t* out) {
  for (std::size_t k = 1; k <= 4; ++k) {
    if (p[k * stride - 1] != '\n' || (stride == 10 && p[k * stride - 2] != '\r')) return false;
  }
  char fields[32];
  for (std::size_t k = 0; k < 4; ++k) std::memcpy(fields + 8 * k, p + stride * k, 8);
  return Four::convert(fields, out);
}

// The build made of the steps Four and Two and the line scan Scan, for the
// instruction sets whose code the compiler emits from ordinary functions: the
// portable and the SSE2 builds. (The AVX2 build writes its own functions,
// each with the target attribute.)
template <typename Four, typename Two, typename Scan>
struct PlainBuild {
  static void split(const char* line, std::size_t len, std::size_t w, std::size_t count,
                    std::int32_t* out) {
    split_decimal<Four, Two>(line, len, w, count, out);
  }
  static std::size_t rule(const char* s, std::size_t avail, std::size_t fields, std::size_t count,
                          std::int32_t* out, std::size_t* lines) {
    return rule_lines_with<Four>(s, avail, fields, count, out, lines);
  }
  static bool four(const char* p, std::size_t stride, std::int32_t* out) {
    return four_eight_column_lines<Four>(p, stride, out);
  }
  static constexpr V0FieldsBuild kBuild = {split, rule, four, Scan::newline_or_nul};
};

}  // namespace detail
}  // namespace v0seed

#endif  // V0SEED_COSMOS_V0_FIELDS_LOOPS_H
