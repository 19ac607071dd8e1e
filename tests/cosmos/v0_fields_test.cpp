// Line reading, column slicing and number conversion.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "v0_fields.h"
#include "v0_fields_loops.h"

namespace {

// The deterministic generator of the randomized tests.
struct Lcg {
  std::uint32_t state;
  std::uint32_t operator()() {
    state = state * 1103515245u + 12345u;
    return state >> 8;
  }
};

// Writes a well-formed eight-column field at p: blanks, an optional sign,
// then up to eight digits reaching the field's end.
void well_formed_field(char* p, Lcg& next) {
  const int digits = static_cast<int>(next() % 9);
  const int sign = static_cast<int>(next() % 3);
  for (int c = 0; c < 8; ++c) {
    const int from_end = 7 - c;
    char ch = ' ';
    if (from_end < digits) {
      ch = static_cast<char>('0' + next() % 10);
    } else if (from_end == digits && sign != 0) {
      ch = sign == 1 ? '-' : '+';
    }
    p[c] = ch;
  }
}

struct DecimalCase {
  const char* text;
  std::int32_t value;
};

TEST(V0Decimal, ReadsDecimalTextLikeAtoiButClamped) {
  const DecimalCase cases[] = {
      {"00000017", 17},     // leading zeros are decimal, not octal
      {"00000009", 9},      //
      {"0x1f", 0},          // 0x is no prefix: 0 then a letter
      {"     -12", -12},    //
      {"+7", 7},            //
      {"\t\r\n\v\f 5", 5},  // all of C's white space is skipped
      {"", 0},              //
      {"   ", 0},           //
      {"abc", 0},           //
      {"-", 0},             //
      {"12ab", 12},         //
      {"1 2", 1},           //
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", INT32_MAX},  // beyond the range: clamped
      {"-2147483649", INT32_MIN},
      {"99999999999999999999999999", INT32_MAX},
      {"-99999999999999999999999999", INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(v0_decimal(std::string_view(c.text)), c.value) << c.text;
}

TEST(V0Sample, ReadsALongIntegerAndKeepsItsLow32Bits) {
  const DecimalCase cases[] = {
      {"  00000017", 17},  // decimal, as the header integers
      {"    -12", -12},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", INT32_MIN},  // 2^31 wraps to the bottom of the range
      {"-2147483649", INT32_MAX},
      {"  4294967301", 5},  // 2^32 + 5
      {" -4294967306", -10},
      {"  8589934692", 100},         // 2^33 + 100
      {"-8589934592", 0},            // -2^33
      {"4294967295", -1},            // 2^32 - 1
      {"9223372036854775807", -1},   // LONG_MAX, low bits all ones
      {"-9223372036854775808", 0},   // LONG_MIN
      {"99999999999999999999", -1},  // beyond the long range: LONG_MAX
      {"-99999999999999999999", 0},  // LONG_MIN
      {"9223372036854775808", -1},   // one past LONG_MAX saturates
      {"-9223372036854775809", 0},   // one past LONG_MIN saturates
      {"12345678901x", -539222987},  // 12345678901 - 3 * 2^32, reading stops at the x
      {"", 0},
      {" - 5", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(v0_sample(std::string_view(c.text)), c.value) << c.text;
}

// (5I12) data: wide fields of both signs beside ordinary ones, a field cut by
// the end of the line, and one beyond it.
TEST(V0SplitSample, WideFieldsKeepTheirLow32BitsNextToOrdinaryOnes) {
  const std::string line = "  4294967301          -3 -4294967306      123456  85899346\n";
  std::int32_t out[6] = {7, 7, 7, 7, 7, 7};
  v0_split_sample(line.data(), line.size(), 12, 6, out);
  EXPECT_EQ(out[0], 5);
  EXPECT_EQ(out[1], -3);
  EXPECT_EQ(out[2], -10);
  EXPECT_EQ(out[3], 123456);
  EXPECT_EQ(out[4], 85899346);  // "  85899346\n": the line's end cuts the field
  EXPECT_EQ(out[5], 0);
  // The same text as header integers stays clamped.
  v0_split_decimal(line.data(), line.size(), 12, 3, out);
  EXPECT_EQ(out[0], INT32_MAX);
  EXPECT_EQ(out[2], INT32_MIN);
}

// Fields of up to nine columns cannot leave the 32-bit range: the sample and
// the header conversion agree on them, well-formed or not.
TEST(V0SplitSample, NarrowFieldsAgreeWithTheHeaderConversion) {
  const char alphabet[] = "      --+0123456789\tx";
  Lcg next{4242};
  for (int round = 0; round < 5000; ++round) {
    char line[90];
    for (char& c : line) c = alphabet[next() % (sizeof alphabet - 1)];
    const std::size_t w = 1 + next() % 9;
    const std::size_t len = next() % 91;
    const std::size_t count = 1 + next() % 10;
    std::int32_t samples[10];
    std::int32_t integers[10];
    v0_split_sample(line, len, w, count, samples);
    v0_split_decimal(line, len, w, count, integers);
    for (std::size_t f = 0; f < count; ++f) {
      ASSERT_EQ(samples[f], integers[f]) << "width " << w << " field " << f << " ["
                                         << std::string(v0_columns(line, len, f * w, w)) << "]";
    }
  }
}

TEST(V0Real, ReadsRealTextLikeAtof) {
  EXPECT_DOUBLE_EQ(v0_real("      37.746639"), 37.746639);
  EXPECT_DOUBLE_EQ(v0_real("   -999.000\r\n"), -999.0);
  EXPECT_DOUBLE_EQ(v0_real("1.5e2x"), 150.0);
  EXPECT_EQ(v0_real("none"), 0.0);
  EXPECT_EQ(v0_real(""), 0.0);
  // Only the given columns count: a number cut off by the field stays cut.
  EXPECT_DOUBLE_EQ(v0_real(std::string_view("12.3456", 4)), 12.3);
}

// Plain decimals take a faster road than strtod; every text, plain or not,
// must give strtod's double to the last bit (the sign of zero too): many
// digits, long fractions, values near 2^53, exponents, hexadecimal, text
// after the number, a NUL byte.
TEST(V0Real, GivesStrtodsDoubleToTheLastBit) {
  const char alphabet[] = "0123456789012345678901234567890123456789.  -+eEx\t\0";
  Lcg next{2024};
  for (int round = 0; round < 200000; ++round) {
    std::string text;
    const std::size_t len = next() % 28;
    const bool plain = round % 2 == 0;
    for (std::size_t i = 0; i < len; ++i) {
      text += plain ? "0123456789"[next() % 10] : alphabet[next() % (sizeof alphabet - 1)];
    }
    if (plain) {
      if (len > 0 && next() % 4 != 0) text[next() % len] = '.';
      if (next() % 3 == 0) text.insert(0, next() % 2 == 0 ? "-" : "  +");
      if (next() % 5 == 0) text += next() % 2 == 0 ? " 12" : "\r\n";
    }
    const std::string copy = text.substr(0, text.find('\0'));
    const double want = std::strtod(copy.c_str(), nullptr);
    const double got = v0_real(text);
    ASSERT_EQ(std::memcmp(&got, &want, sizeof got), 0)
        << "[" << copy << "]: " << got << " against strtod's " << want;
  }
  for (const char* special :
       {"9007199254740993", "9007199254740992.5", "-0.000000", "-.5", "5.", ".", "-", "1.2.3",
        "0x10", "1e5", "  -999.000000", "0.1234567890123456789012", "1.00000000000000000000001",
        "123456789012345678901", "9007199254740993.0"}) {
    const double want = std::strtod(special, nullptr);
    const double got = v0_real(special);
    EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << special;
  }
}

TEST(V0Columns, CutsAtTheEndOfTheLine) {
  const char line[] = "abcdefGARBAGE";
  EXPECT_EQ(v0_columns(line, 6, 2, 3), "cde");
  EXPECT_EQ(v0_columns(line, 6, 4, 5), "ef");
  EXPECT_EQ(v0_columns(line, 6, 6, 5), "");
  EXPECT_EQ(v0_columns(line, 6, 100, 5), "");
  EXPECT_EQ(v0_rest(line, 6, 3), "def");
}

TEST(V0SplitDecimal, ReadsEveryFieldWholeWithItsFirstCharacter) {
  const std::string line = "-1341624-1341625 -982416       7\r\n";
  std::int32_t out[4] = {1, 1, 1, 1};
  v0_split_decimal(line.data(), line.size(), 8, 4, out);
  EXPECT_EQ(out[0], -1341624);
  EXPECT_EQ(out[1], -1341625);
  EXPECT_EQ(out[2], -982416);
  EXPECT_EQ(out[3], 7);
}

TEST(V0SplitDecimal, FieldsBeyondTheLineReadAsZeroWithoutStaleBytes) {
  // The buffer holds more than the line; only len characters belong to it.
  const char buffer[] = "      12    -3       4       5";
  std::int32_t out[5] = {99, 99, 99, 99, 99};
  v0_split_decimal(buffer, 14, 8, 5, out);
  EXPECT_EQ(out[0], 12);
  EXPECT_EQ(out[1], -3);  // cut by the end of the line: "    -3"
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[4], 0);
}

TEST(V0SplitReal, ReadsFixedWidthReals) {
  const std::string line = "      37.746639    -122.386787       1.000000\n";
  double out[4];
  v0_split_real(line.data(), line.size(), 15, 4, out);
  EXPECT_DOUBLE_EQ(out[0], 37.746639);
  EXPECT_DOUBLE_EQ(out[1], -122.386787);
  EXPECT_DOUBLE_EQ(out[2], 1.0);
  EXPECT_EQ(out[3], 0.0);
}

// Reads every line of text with a reader built by make.
template <typename Make>
std::vector<std::string> read_all(const std::string& text, Make make) {
  FILE* f = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  std::rewind(f);
  std::vector<std::string> lines;
  {
    auto reader = make(f);
    while (reader->next()) lines.emplace_back(reader->text(), reader->len());
  }
  std::fclose(f);
  return lines;
}

std::unique_ptr<v0_line_reader> by_line(FILE* f) {
  return std::make_unique<v0_line_reader>(f);
}
std::unique_ptr<v0_line_reader> by_block(FILE* f) {
  return std::make_unique<v0_line_reader>(f, 4096);
}

// The reference: the lines fgets hands out with a 256-byte buffer, each as
// the C string it reads as.
std::vector<std::string> fgets_lines(const std::string& text) {
  std::vector<std::string> lines;
  FILE* f = std::tmpfile();
  std::fwrite(text.data(), 1, text.size(), f);
  std::rewind(f);
  char buf[256];
  while (std::fgets(buf, sizeof buf, f)) lines.emplace_back(buf);
  std::fclose(f);
  return lines;
}

TEST(V0LineReader, HandsOutWhatFgetsWithA256ByteBufferWould) {
  std::string text;
  text += "short\n";
  text += std::string(255, 'a') + "\n";  // 255 characters, then the newline alone
  text += std::string(600, 'b') + "\r\n";
  text += std::string("nul\0inside\n", 11);  // the text of a line ends at a NUL
  text += "\n";
  text += "last line without newline";
  const std::vector<std::string> expected = fgets_lines(text);
  ASSERT_EQ(expected[1], std::string(255, 'a'));
  ASSERT_EQ(expected[2], "\n");
  EXPECT_EQ(read_all(text, by_line), expected);
  EXPECT_EQ(read_all(text, by_block), expected);
}

TEST(V0LineReader, BlockReadingMatchesAcrossBlockBoundaries) {
  std::string text;
  for (int i = 0; i < 3000; ++i)
    text += std::string(static_cast<std::size_t>(i * 37 % 300), 'c') + "\n";
  const auto lines = read_all(text, by_line);
  EXPECT_GT(lines.size(), 3000u);  // the lines over 255 characters come in two pieces
  EXPECT_EQ(read_all(text, by_block), lines);
}

// NUL bytes, newlines, carriage returns before newlines and alone, anywhere:
// before, after and beside each other, at the 255-character cut, at block
// ends (lines cut by the end of a 4096-byte block) and in a file's last
// bytes; the block reader with every build's line scan.
TEST(V0LineReader, NulBytesAndNewlinesAnywhereGiveWhatFgetsGives) {
  Lcg next{99};
  for (int round = 0; round < 60; ++round) {
    std::string text;
    const std::size_t size = next() % 12000;
    const unsigned newline_odds = 2 + next() % 300;
    const unsigned nul_odds = 2 + next() % 400;
    const unsigned cr_odds = 3 + next() % 200;
    for (std::size_t i = 0; i < size; ++i) {
      const unsigned r = next();
      if (r % newline_odds == 0) {
        text += (r >> 4) % 2 == 0 ? "\n" : "\r\n";
      } else {
        text += r % nul_odds == 1 ? '\0' : r % cr_odds == 2 ? '\r' : 'a';
      }
    }
    const std::vector<std::string> expected = fgets_lines(text);
    for (v0seed::Isa isa : {v0seed::Isa::portable, v0seed::Isa::sse2, v0seed::Isa::avx2}) {
      if (!v0seed::isa_available(isa)) continue;
      const auto by_block_of = [isa](FILE* f) {
        return std::make_unique<v0_line_reader>(f, 4096, isa);
      };
      ASSERT_EQ(read_all(text, by_block_of), expected)
          << "round " << round << ", " << v0seed::isa_name(isa);
    }
    ASSERT_EQ(read_all(text, by_line), expected) << "round " << round;
  }
}

// Every build's line scan finds the first newline or NUL byte within its n
// characters, as a byte-at-a-time look does, at every alignment and length,
// whatever the bytes it may load past the n characters hold.
TEST(V0LineScan, EveryBuildFindsWhatAByteAtATimeLookFinds) {
  const char alphabet[] = {'a', ' ', '7', '\r', '\n', '\0'};
  Lcg next{2024};
  for (int round = 0; round < 400; ++round) {
    // Sparse or dense line ends: from about one in two bytes to one in a
    // few hundred.
    const unsigned end_odds = 2 + next() % 300;
    std::vector<char> buffer(256 + 16);
    for (char& c : buffer) {
      c = next() % end_odds == 0 ? alphabet[3 + next() % 3] : alphabet[next() % 3];
    }
    const std::size_t from = next() % 32;
    const char* s = buffer.data() + from;
    for (std::size_t n = 0; n + from + 16 <= buffer.size(); ++n) {
      const std::size_t expected = static_cast<std::size_t>(
          std::find_if(s, s + n, [](char c) { return c == '\n' || c == '\0'; }) - s);
      for (v0seed::Isa isa : {v0seed::Isa::portable, v0seed::Isa::sse2, v0seed::Isa::avx2}) {
        if (!v0seed::isa_available(isa)) continue;
        ASSERT_EQ(v0seed::detail::v0_fields_build(isa).newline_or_nul(s, n), expected)
            << v0seed::isa_name(isa) << ", " << n << " bytes from offset " << from << ", round "
            << round;
      }
    }
  }
}

// Data lines of one, three, eight, ten and thirteen eight-column values each, read in runs
// by eight_column_lines and line by line by next() in turns, as the parser
// does, must give the values and lines that next() and v0_split_decimal give
// alone: for plain lines ending in a newline or in a carriage return and a
// newline, and for lines of any other shape among them (short ones that
// together fill a line's bytes, long ones, two fields with a character
// between them, lines cut by a NUL byte, a carriage return, a tab, a letter,
// a line split in two by a newline, a carriage return within a line), at
// every place in a 4096-byte block.
TEST(V0LineReader, EightColumnLinesReadWhatLineByLineReadingReads) {
  using namespace std::string_literals;
  const std::string odd[] = {
      "  5",        "1234",       "1234567", "1234567890", "   123456   -1234",
      "  1\0 234"s, "\0  -1234"s, "",        "    123\r",  "\t      7",
      "     12x",   "-",          "       +"};
  const char spoilers[] = {'\n', '\0', '\r', '\t', 'x'};
  Lcg next{4242};
  for (const std::size_t fields : {1, 3, 8, 10, 13}) {
    for (int round = 0; round < 30; ++round) {
      const std::string eol = round % 2 == 0 ? "\n" : "\r\n";
      std::string text;
      const unsigned odd_odds = 2 + next() % 200;
      const std::size_t lines = next() % (3000 / fields);
      for (std::size_t i = 0; i < lines; ++i) {
        const unsigned r = next() % odd_odds;
        if (r == 0) {
          text += odd[next() % (sizeof odd / sizeof odd[0])];
          text += eol;
          continue;
        }
        std::string line(8 * fields, ' ');
        for (std::size_t k = 0; k < fields; ++k) well_formed_field(&line[8 * k], next);
        // One character spoilt: still one line, or two lines of its bytes;
        // or a carriage return that ends no line.
        if (r == 1) line[next() % line.size()] = spoilers[next() % sizeof spoilers];
        if (r == 2) line += "\r12";
        text += line + eol;
      }
      if (next() % 2 == 0) text += "   42";  // a last line without a newline

      std::vector<std::int32_t> expected;
      std::vector<std::int32_t> got;
      std::vector<std::int32_t> values(fields);
      FILE* f = std::tmpfile();
      std::fwrite(text.data(), 1, text.size(), f);
      std::rewind(f);
      {
        v0_line_reader r(f);
        EXPECT_EQ(r.eight_column_lines(fields, 10, nullptr), 0u);  // no block: nothing read
        while (r.next()) {
          v0_split_decimal(r.text(), r.len(), 8, fields, values.data());
          expected.insert(expected.end(), values.begin(), values.end());
        }
      }
      // Every build of the field conversion the block reader can use.
      for (v0seed::Isa isa : {v0seed::Isa::portable, v0seed::Isa::sse2, v0seed::Isa::avx2}) {
        if (!v0seed::isa_available(isa)) continue;
        got.clear();
        std::rewind(f);
        {
          v0_line_reader r(f, 4096, isa);
          for (;;) {
            const std::size_t want = next() % 50;  // 0 too: then next() alone
            std::vector<std::int32_t> run(want * fields);
            const std::size_t n = r.eight_column_lines(fields, want, run.data());
            ASSERT_LE(n, want);
            got.insert(got.end(), run.begin(),
                       run.begin() + static_cast<std::ptrdiff_t>(n * fields));
            if (!r.next()) break;
            v0_split_decimal(r.text(), r.len(), 8, fields, values.data());
            got.insert(got.end(), values.begin(), values.end());
          }
        }
        ASSERT_EQ(got, expected) << fields << " fields, round " << round << ", "
                                 << v0seed::isa_name(isa);
      }
      std::fclose(f);
    }
  }
}

TEST(V0LineReader, LeavesTheStreamAfterTheLastLineWhenReadingLineByLine) {
  FILE* f = std::tmpfile();
  std::fputs("one\ntwo\nthree\n", f);
  std::rewind(f);
  {
    v0_line_reader r(f);
    ASSERT_TRUE(r.next());
    ASSERT_TRUE(r.next());
    EXPECT_EQ(std::string(r.terminated()), "two\n");
  }
  char buf[16];
  ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "three\n");
  std::fclose(f);
}

}  // namespace

namespace {

// The conversions this build and processor can run: each must agree with
// the plain one.
std::vector<v0seed::Isa> available_isas() {
  std::vector<v0seed::Isa> out;
  for (v0seed::Isa isa : {v0seed::Isa::portable, v0seed::Isa::sse2, v0seed::Isa::avx2}) {
    if (v0seed::isa_available(isa)) out.push_back(isa);
  }
  return out;
}

using v0seed::isa_name;

// Eight-column fields take a faster road; it must agree with the plain
// conversion on every kind of field, well-formed or not.
TEST(V0SplitDecimal, EightColumnFieldsAgreeWithThePlainConversion) {
  const char alphabet[] = "      --+0123456789\t\r\nx.";
  Lcg next{12345};
  for (int round = 0; round < 20000; ++round) {
    char line[80];
    for (char& c : line) c = alphabet[next() % (sizeof alphabet - 1)];
    if (round % 2 == 0) {
      // Mostly well-formed: blanks, a sign, digits.
      for (int f = 0; f < 10; ++f) well_formed_field(line + f * 8, next);
    }
    for (v0seed::Isa isa : available_isas()) {
      std::int32_t out[10];
      v0_split_decimal(isa, line, sizeof line, 8, 10, out);
      for (int f = 0; f < 10; ++f) {
        const std::string_view field(line + f * 8, 8);
        ASSERT_EQ(out[f], v0_decimal(field))
            << isa_name(isa) << " field [" << std::string(field) << "]";
      }
    }
  }
}

}  // namespace

namespace {

// Eight-column lines go four, two and one field at a time, whichever fits
// the fields asked for and the line's length; every way must give what the
// plain conversion gives for the field as the line holds it.
TEST(V0SplitDecimal, EveryFieldCountAndLineLengthAgreesWithThePlainConversion) {
  const char alphabet[] = "        -+0123456789\tx";
  Lcg next{777};
  for (int round = 0; round < 3000; ++round) {
    char buffer[96];
    for (char& c : buffer) c = alphabet[next() % (sizeof alphabet - 1)];
    // Most fields well-formed, so that the wide steps are taken, with now and
    // then one that breaks the rule anywhere in the line.
    for (int f = 0; f < 12; ++f) {
      if (next() % 8 == 0) continue;
      well_formed_field(buffer + f * 8, next);
    }
    const std::size_t count = 1 + next() % 12;
    const std::size_t len = next() % 97;
    for (v0seed::Isa isa : available_isas()) {
      std::int32_t out[12];
      for (auto& v : out) v = 12345;
      v0_split_decimal(isa, buffer, len, 8, count, out);
      for (std::size_t f = 0; f < count; ++f) {
        const std::string_view field = v0_columns(buffer, len, f * 8, 8);
        ASSERT_EQ(out[f], v0_decimal(field))
            << isa_name(isa) << " field " << f << " of " << count << ", line length " << len
            << ": [" << std::string(field) << "]";
      }
      for (std::size_t f = count; f < 12; ++f) ASSERT_EQ(out[f], 12345) << "written past count";
    }
  }
}

}  // namespace
