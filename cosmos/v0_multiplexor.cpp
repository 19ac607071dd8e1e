// The reader of one V0 file: hands out its entries one at a time.
#include "v0seed/v0_multiplexor.h"

#include <cerrno>
#include <cstdint>

#include "v0_fields.h"
#include "v0_line_reader.h"
#include "v0seed/message.h"

namespace {

constexpr const char* kMsgFileIo = "file IO exception: %s\n";
constexpr const char* kMsgReadProblem = "Read problem";
// Bytes read from the file at a time.
constexpr std::size_t kBlockSize = std::size_t{1} << 16;

// The record of the last entry of the reader destroyed last on this thread:
// the next reader of the thread takes over its sample storage, whose pages
// are in place already.
std::unique_ptr<v0_cosmos>& spare_record() {
  thread_local std::unique_ptr<v0_cosmos> spare;
  return spare;
}

}  // namespace

v0_multiplexor::file_io_exception::file_io_exception(const char* s) : error_(errno) {
  v0seed::message(kMsgFileIo, s ? s : "");
}

v0_multiplexor::file_io_exception::file_io_exception(const char* s, int error) : error_(error) {
  v0seed::message(kMsgFileIo, s ? s : "");
}

v0_multiplexor::v0_multiplexor(char* fname) : file_name(fname), v0FileStarted(false) {
  v0 = std::make_unique<v0_cosmos>();
  v0->setFilename(file_name);
  errno = 0;
  fptr.reset(std::fopen(file_name, "r"));
  if (!fptr) throw file_io_exception(kMsgReadProblem, errno);
  // The line reader reads large blocks of its own: without a stream buffer
  // each block is one read straight into it, not a read into the stream's
  // buffer and a copy (nor a short read to fill that buffer first).
  std::setvbuf(fptr.get(), nullptr, _IONBF, 0);
  start();
}

v0_multiplexor::v0_multiplexor(char* fname, v0seed::FilePtr stream)
    : fptr(std::move(stream)), file_name(fname), v0FileStarted(false) {
  v0 = std::make_unique<v0_cosmos>();
  v0->setFilename(file_name);
  start();
}

void v0_multiplexor::start() {
  if (std::unique_ptr<v0_cosmos>& spare = spare_record()) {
    v0->_take_samples(*spare);
    spare.reset();
  }
  reader = std::make_unique<v0_line_reader>(fptr.get(), kBlockSize);
}

// The members go in reverse order: the line reader before the file it reads.
// The record in hand is kept for the sample storage it holds.
v0_multiplexor::~v0_multiplexor() {
  if (v0) spare_record() = std::move(v0);
}

v0_cosmos* v0_multiplexor::getNext() {
  handed_ = nullptr;
  if (v0FileStarted) {
    // A fresh record for the next entry; it takes over the sample storage of
    // the entry before, which is released here, so the samples of one entry
    // after another do not each claim new memory.
    auto next = std::make_unique<v0_cosmos>();
    if (v0) {
      next->_take_samples(*v0);
    } else if (spares_) {
      // The entry before was taken: a record its taker is done with lends
      // its storage instead.
      if (std::unique_ptr<v0_cosmos> spare = spares_()) next->_take_samples(*spare);
    }
    v0 = std::move(next);
    v0->setFilename(file_name);
  }
  const std::uint64_t lines_before = reader->lines_read();
  if (!v0->parse(*reader)) {
    // No further entry. A stream that failed (a directory, an I/O error)
    // must not pass for a file that simply ended.
    if (std::ferror(fptr.get())) throw file_io_exception(kMsgReadProblem, reader->read_error());
    // An entry whose first line was read and that still gave nothing is one
    // the parser gave up on.
    stopped_early_ = reader->lines_read() != lines_before;
    return nullptr;
  }
  v0FileStarted = true;
  handed_ = v0.get();
  return handed_;
}

std::unique_ptr<v0_cosmos> v0_multiplexor::takeEntry() {
  if (handed_ == nullptr) return nullptr;
  handed_ = nullptr;
  return std::move(v0);
}

bool v0_multiplexor::startsLikeEntry(const char* bytes, std::size_t n) {
  const std::size_t limit = n < V0_MAX_LINE_CHARS ? n : V0_MAX_LINE_CHARS;
  std::size_t len = 0;
  // The line's text ends at a newline or a NUL byte, as the line reader's.
  while (len < limit && bytes[len] != '\n' && bytes[len] != '\0') ++len;
  return v0_decimal(v0_rest(bytes, len, NUM_TEXT_LINES_COL)) >= 2;
}
