// Reading the lines of a V0 stream and turning their columns into numbers.
//
// A line is what fgets with a 256-byte buffer hands back: at most 255
// characters, up to and including the first newline; a longer line comes in
// pieces that each count as a line. A line's text ends at its first NUL byte,
// as it would for any C string function reading it. Columns are counted from 0;
// columns beyond the end of a line read as empty text.
#ifndef V0SEED_V0_FIELDS_H
#define V0SEED_V0_FIELDS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

// Characters a line may hold, newline included (the terminator makes 256).
constexpr std::size_t V0_MAX_LINE_CHARS = 255;
// Last terminator position a field layout may need: the parser's line buffer
// holds 258 characters, so k fields of width w must satisfy k * w <= 257.
constexpr long long V0_MAX_FIELD_SPAN = 257;

// Hands out the lines of one stream. Two ways of reading:
// - on a stream borrowed for one entry (v0_line_reader(FILE*)): line by line
//   with the stream's own buffering, so the stream stands exactly after the
//   last line handed out;
// - in blocks (v0_line_reader(FILE*, block_size)): large reads into a buffer the
//   reader owns, for a reader that lives as long as the stream and reads every
//   entry of it. The stream then stands wherever the last block ended. The
//   block outlives the reader: the next block reader of the process takes it
//   over (files are read one after another, on one thread), so a run over
//   many files touches fresh memory for the first file only.
class v0_line_reader {
 public:
  explicit v0_line_reader(std::FILE* f);
  v0_line_reader(std::FILE* f, std::size_t block_size);
  ~v0_line_reader();
  v0_line_reader(const v0_line_reader&) = delete;
  v0_line_reader& operator=(const v0_line_reader&) = delete;

  // Reads the next line. False when there is none (end of stream or a read
  // error); the previous line is then no longer valid.
  bool next();

  // The line read last: text() points at len() characters; the text is not
  // necessarily followed by a NUL (use terminated() for C string functions).
  const char* text() const { return line_; }
  std::size_t len() const { return len_; }
  // The line read last as a NUL-terminated copy, valid until the next call.
  const char* terminated();

  // Reads up to count lines of `fields` eight-column fields each, the data
  // lines of (1I8) and (10I8) entries: 8 * fields characters other than
  // newline and NUL, then a newline or a carriage return and a newline (at
  // most 255 characters in all). The fields of line i go to out[i * fields]
  // on, as v0_split_decimal(line, len, 8, fields, ...) converts them for the
  // line next() would hand out. Stops before the first line of any other
  // shape (and at the end of the stream) and returns the number of lines
  // read, which next() then does not hand out again; there is no line read
  // last afterwards (text() is null until next()). Reads nothing (returns 0)
  // from a reader without a block.
  std::size_t eight_column_lines(std::size_t fields, std::size_t count, std::int32_t* out);

 private:
  bool refill();

  // Bytes past the block's capacity that a line scan may load.
  static constexpr std::size_t k_scan_width = 16;

  std::FILE* f_;
  const char* line_ = nullptr;
  std::size_t len_ = 0;
  char copy_[V0_MAX_LINE_CHARS + 3] = {};
  struct free_deleter {
    void operator()(char* p) const;
  };
  // The block of the last block reader destroyed, for the next one.
  struct spare_block {
    std::unique_ptr<char[], free_deleter> block;
    std::size_t bytes = 0;
  };
  static spare_block& spare();
  std::unique_ptr<char[], free_deleter> block_;
  std::size_t block_bytes_ = 0;  // what block_ holds: at least cap_ + k_scan_width
  std::size_t cap_ = 0;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
};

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

// Instruction sets the field conversion is built for: any processor (the
// x86-64 baseline there), and AVX2 on x86-64 processors that have it. Both
// give the same values; v0_split_decimal above uses the fastest available.
enum class v0_isa { portable, avx2 };
// True when the conversion for isa is built in and this processor can run it.
bool v0_isa_available(v0_isa isa);
// v0_split_decimal with the conversion of a given instruction set.
void v0_split_decimal(v0_isa isa, const char* line, std::size_t len, std::size_t w,
                      std::size_t count, std::int32_t* out);
// The same with v0_sample, for the data array. Fields of up to nine columns
// cannot leave the 32-bit range, so they take v0_split_decimal's fast road.
void v0_split_sample(const char* line, std::size_t len, std::size_t w, std::size_t count,
                     std::int32_t* out);
// The same with v0_real.
void v0_split_real(const char* line, std::size_t len, std::size_t w, std::size_t count,
                   double* out);

#endif  // V0SEED_V0_FIELDS_H
