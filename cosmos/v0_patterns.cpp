// The header patterns read off a line by hand. Character classes are those
// of the C locale, in which the converter runs: white space is blank, tab,
// newline, vertical tab, form feed and carriage return; a letter in any
// case is A-Z or a-z, nothing else.
#include "v0_patterns.h"

namespace v0seed {
namespace {

bool is_space(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_upper_or_digit(char c) {
  return (c >= 'A' && c <= 'Z') || is_digit(c);
}

bool is_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Whether c is the lower-case letter lower in either case.
bool is_either_case(char c, char lower) {
  return (c | 0x20) == lower;
}

// Whether s begins with the lower-case word in any letter case.
bool starts_with_word(const char* s, const char* word) {
  for (; *word != '\0'; ++s, ++word) {
    if (*s == '\0' || !is_either_case(*s, *word)) return false;
  }
  return true;
}

// The run of characters for which in(c) holds, from s: its length.
template <typename In>
std::size_t run_of(const char* s, In in) {
  std::size_t n = 0;
  while (s[n] != '\0' && in(s[n])) ++n;
  return n;
}

}  // namespace

bool serial_group(const char* text, std::size_t* start) {
  // The leftmost match begins at the first "s/n " that a character other
  // than white space follows; group 1 is the run of such characters there.
  for (std::size_t p = 0; text[p] != '\0'; ++p) {
    if (is_either_case(text[p], 's') && text[p + 1] == '/' && is_either_case(text[p + 2], 'n') &&
        text[p + 3] == ' ' && text[p + 4] != '\0' && !is_space(text[p + 4])) {
      *start = p + 4;
      return true;
    }
  }
  return false;
}

bool scnl_groups(const char* line, std::size_t start[4], std::size_t end[4]) {
  // A match begins at a tag; none of the groups' characters is a dot or
  // white space, so at each tag the groups can end in one place only, and
  // the first tag at which they do is the match.
  static constexpr char kTag[] = "<SCNL>";
  for (std::size_t p = 0; line[p] != '\0'; ++p) {
    std::size_t i = 0;
    while (kTag[i] != '\0' && line[p + i] == kTag[i]) ++i;
    if (kTag[i] != '\0') continue;
    std::size_t at = p + i;
    // Station, channel and network: each a run of A-Z 0-9 of its lengths,
    // then a dot.
    static constexpr std::size_t kShortest[3] = {2, 3, 2};
    static constexpr std::size_t kLongest[3] = {5, 3, 2};
    bool codes = true;
    for (int g = 0; g < 3 && codes; ++g) {
      const std::size_t n = run_of(line + at, is_upper_or_digit);
      codes = n >= kShortest[g] && n <= kLongest[g] && line[at + n] == '.';
      start[g] = at;
      end[g] = at + n;
      at += n + 1;
    }
    if (!codes) continue;
    // The location: up to two of - A-Z 0-9, then one white-space character.
    const std::size_t n =
        run_of(line + at, [](char c) { return c == '-' || is_upper_or_digit(c); });
    if (n > 2 || !is_space(line[at + n])) continue;
    start[3] = at;
    end[3] = at + n;
    return true;
  }
  return false;
}

bool data_header_groups(const char* line, std::size_t start[3]) {
  // Group 1: the digits after the leading blanks.
  std::size_t at = run_of(line, [](char c) { return c == ' '; });
  if (!is_digit(line[at])) return false;
  start[0] = at;
  // The word Format, once in the line: where it occurs more often, the
  // pattern chooses among them, and the pattern itself is run.
  std::size_t word = 0;
  int words = 0;
  for (std::size_t p = at; line[p] != '\0'; ++p) {
    if (starts_with_word(line + p, "format")) {
      word = p;
      ++words;
    }
  }
  if (words != 1) return false;
  // Blanks, the equals sign, blanks, then one character and the digits of
  // group 2. When that character is a digit, blanks before it could be the
  // one character instead; the pattern itself settles that.
  at = word + 6;
  at += run_of(line + at, [](char c) { return c == ' '; });
  if (line[at] != '=') return false;
  ++at;
  at += run_of(line + at, [](char c) { return c == ' '; });
  if (line[at] == '\0' || is_digit(line[at])) return false;
  ++at;
  // Group 2, one letter, group 3.
  const std::size_t values = run_of(line + at, is_digit);
  if (values == 0 || !is_letter(line[at + values])) return false;
  start[1] = at;
  at += values + 1;
  if (!is_digit(line[at])) return false;
  start[2] = at;
  return true;
}

}  // namespace v0seed
