// Reading the lines of a V0 stream.
//
// A line is what fgets with a 256-byte buffer hands back: at most 255
// characters, up to and including the first newline; a longer line comes in
// pieces that each count as a line. A line's text ends at its first NUL byte,
// as it would for any C string function reading it.
#ifndef V0SEED_V0_LINE_READER_H
#define V0SEED_V0_LINE_READER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "v0seed/isa.h"
#include "v0seed/owners.h"

namespace v0seed {
namespace detail {
struct V0FieldsBuild;
}  // namespace detail
}  // namespace v0seed

// Characters a line may hold, newline included (the terminator makes 256).
constexpr std::size_t V0_MAX_LINE_CHARS = 255;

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
  // The block reader scans its lines and converts data lines
  // (eight_column_lines) with the build of the field conversion for isa
  // (v0seed::isa_available(isa)).
  v0_line_reader(std::FILE* f, std::size_t block_size, v0seed::Isa isa = v0seed::active_isa());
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

  // Bytes still to be handed out, as far as the reader knows: what its block
  // holds and, for a regular file read in blocks, what the file held beyond
  // it when the reader started. Only a hint (a file can grow or shrink under
  // the reader); 0 for a reader without a block.
  std::size_t bytes_left() const { return end_ - pos_ + file_left_; }

  // Lines next() has handed out so far: a reader that handed out none has
  // met no entry.
  std::uint64_t lines_read() const { return lines_read_; }
  // The errno value of a read that failed (the stream is then in error), 0
  // while none has.
  int read_error() const { return read_error_; }

 private:
  bool refill();

  // Bytes past the block's capacity that a line scan may load.
  static constexpr std::size_t kScanWidth = 16;

  std::FILE* f_;
  const v0seed::detail::V0FieldsBuild* build_ = nullptr;  // the block reader's conversion
  const char* line_ = nullptr;
  std::size_t len_ = 0;
  char copy_[V0_MAX_LINE_CHARS + 3] = {};
  // The block of the last block reader destroyed on this thread, for the next one.
  struct SpareBlock {
    v0seed::MallocPtr<char[]> block;
    std::size_t bytes = 0;
  };
  static SpareBlock& spare();
  v0seed::MallocPtr<char[]> block_;
  std::size_t block_bytes_ = 0;  // what block_ holds: at least cap_ + kScanWidth
  std::size_t cap_ = 0;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::size_t file_left_ = 0;  // bytes of a regular file not read into the block yet
  bool eof_ = false;
  std::uint64_t lines_read_ = 0;
  int read_error_ = 0;
};

#endif  // V0SEED_V0_LINE_READER_H
