// The line reader: lines of a V0 stream one at a time, through the stream's
// own buffer or from large blocks, and runs of data lines converted at once.
#include "v0_line_reader.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "v0_fields.h"
#include "v0_fields_loops.h"
#include "v0_numbers.h"

using v0seed::detail::decimal;
using v0seed::detail::eight_columns;
using v0seed::detail::line_length;

namespace {

// fgets without the per-call stream lock where the C library offers it; the
// converter runs on one thread.
char* read_line(char* buf, int size, std::FILE* f) {
#ifdef __GLIBC__
  return fgets_unlocked(buf, size, f);
#else
  return std::fgets(buf, size, f);
#endif
}

}  // namespace

v0_line_reader::v0_line_reader(std::FILE* f) : f_(f) {}

v0_line_reader::SpareBlock& v0_line_reader::spare() {
  thread_local SpareBlock s;
  return s;
}

v0_line_reader::v0_line_reader(std::FILE* f, std::size_t block_size, v0seed::Isa isa)
    : f_(f), build_(&v0seed::detail::v0_fields_build(isa)) {
  // Past its capacity the block keeps room for the line scan's last 16-byte
  // load. The block of an earlier reader is taken when it is large enough:
  // its pages are in place already, where a fresh block costs a page fault
  // (and the clearing of a page) for every 4 KiB it is read into.
  const std::size_t want = block_size < 4096 ? 4096 : block_size;
  SpareBlock& s = spare();
  if (s.block && s.bytes >= want + kScanWidth) {
    block_ = std::move(s.block);
    block_bytes_ = s.bytes;
    s.bytes = 0;
  } else {
    block_.reset(static_cast<char*>(std::malloc(want + kScanWidth)));
    if (!block_) throw std::bad_alloc();
    block_bytes_ = want + kScanWidth;
  }
  cap_ = want;
  struct stat st {};
  const long at = std::ftell(f_);
  if (fstat(fileno(f_), &st) == 0 && S_ISREG(st.st_mode) && at >= 0 && st.st_size > at) {
    file_left_ = static_cast<std::size_t>(st.st_size - at);
  }
}

v0_line_reader::~v0_line_reader() {
  SpareBlock& s = spare();
  if (block_ && block_bytes_ >= s.bytes) {
    s.block = std::move(block_);
    s.bytes = block_bytes_;
  }
}

bool v0_line_reader::refill() {
  const std::size_t rest = end_ - pos_;
  if (rest > 0 && pos_ > 0) std::memmove(block_.get(), block_.get() + pos_, rest);
  pos_ = 0;
  end_ = rest;
  const std::size_t want = cap_ - end_;
  const std::size_t got = std::fread(block_.get() + end_, 1, want, f_);
  end_ += got;
  file_left_ -= got < file_left_ ? got : file_left_;
  if (got < want) {
    eof_ = true;  // end of stream or read error: nothing more comes
    if (std::ferror(f_) && read_error_ == 0) read_error_ = errno != 0 ? errno : EIO;
  }
  // The scan may load bytes past the end; they are defined, and never counted.
  std::memset(block_.get() + end_, 0, kScanWidth);
  return got > 0;
}

bool v0_line_reader::next() {
  if (!block_) {
    if (read_line(copy_, static_cast<int>(V0_MAX_LINE_CHARS + 1), f_) == nullptr) {
      if (std::ferror(f_) && read_error_ == 0) read_error_ = errno != 0 ? errno : EIO;
      line_ = nullptr;
      len_ = 0;
      return false;
    }
    line_ = copy_;
    len_ = std::strlen(copy_);
    ++lines_read_;
    return true;
  }
  if (end_ - pos_ < V0_MAX_LINE_CHARS && !eof_) refill();
  if (pos_ >= end_) {
    line_ = nullptr;
    len_ = 0;
    return false;
  }
  const char* s = block_.get() + pos_;
  const std::size_t avail = end_ - pos_ < V0_MAX_LINE_CHARS ? end_ - pos_ : V0_MAX_LINE_CHARS;
  const std::size_t k = build_->newline_or_nul(s, avail);
  std::size_t take;
  if (k == avail) {
    take = len_ = avail;  // no newline within reach: a piece of a long line
  } else if (s[k] == '\n') {
    take = len_ = k + 1;
  } else {
    // A NUL byte ends the line's text, as it does for a line read by fgets;
    // the line itself still runs to its newline.
    const void* nl = std::memchr(s + k, '\n', avail - k);
    take = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - s) + 1 : avail;
    len_ = k;
  }
  pos_ += take;
  line_ = s;
  ++lines_read_;
  return true;
}

std::size_t v0_line_reader::eight_column_lines(std::size_t fields, std::size_t count,
                                               std::int32_t* out) {
  if (!block_) return 0;
  line_ = nullptr;
  len_ = 0;
  const std::size_t chars = 8 * fields;
  if (fields == 0 || chars + 1 > V0_MAX_LINE_CHARS) return 0;
  std::size_t done = 0;
  for (;;) {
    if (end_ - pos_ < V0_MAX_LINE_CHARS && !eof_) refill();
    const char* const s = block_.get() + pos_;
    const std::size_t avail = end_ - pos_;
    std::size_t used = 0;
    while (done < count && avail - used >= chars + 1) {
      if (fields > 1) {
        std::size_t lines = 0;
        used += build_->rule_lines(s + used, avail - used, fields, count - done,
                                   out + done * fields, &lines);
        done += lines;
        if (done == count || avail - used < chars + 1) break;
      }
      const char* const p = s + used;
      const std::size_t n = line_length(p, avail - used, chars);
      if (n == 0) break;
      if (fields == 1 && count - done >= 4 && avail - used >= 4 * n &&
          build_->four_one_field_lines(p, n, out + done)) {
        used += 4 * n;
        done += 4;
        continue;
      }
      if (fields == 1) {
        // A field eight_columns takes holds only blanks, signs and digits. A
        // NUL byte would end the line's text, but the conversion stops at it
        // just the same.
        if (!eight_columns(p, out + done)) {
          if (std::memchr(p, '\n', 8) != nullptr) break;  // a shorter line
          out[done] = decimal(p, p + 8);
        }
      } else {
        // A field off the rule: a NUL byte would end the line's text before
        // its last fields.
        if (build_->newline_or_nul(p, chars) != chars) break;
        build_->split_decimal(p, n, 8, fields, out + done * fields);
      }
      used += n;
      ++done;
    }
    pos_ += used;
    // Done, a line of another shape, or the end of the stream: the rest is
    // for next().
    if (done == count || avail - used >= chars + 1 || eof_) return done;
  }
}

const char* v0_line_reader::terminated() {
  if (line_ == nullptr) {
    copy_[0] = '\0';
    return copy_;
  }
  if (line_ != copy_) {
    std::memcpy(copy_, line_, len_);
    line_ = copy_;
  }
  copy_[len_] = '\0';
  return copy_;
}
