// The reader of one COSMOS V0 file: opens it and hands out its entries one at
// a time, each freshly parsed into a record of its own.
#ifndef V0SEED_V0_MULTIPLEXOR_H
#define V0SEED_V0_MULTIPLEXOR_H

#include <cstdio>
#include <functional>
#include <memory>

#include "v0seed/owners.h"
#include "v0seed/v0_cosmos.h"

class v0_line_reader;

class v0_multiplexor {
 public:
  // A V0 file that cannot be opened. The constructor writes
  // "file IO exception: <s>" and a newline through the message sink at once.
  class file_io_exception {
   public:
    // The system's reason is errno as it stands when the exception is made.
    explicit file_io_exception(const char* s);
    file_io_exception(const char* s, int error);
    // The errno value of the failed call (ENOENT, EISDIR, EACCES, ...), 0
    // when there was none. (Addition: the exception carried nothing.)
    int error() const { return error_; }

   private:
    int error_ = 0;
  };

  // Opens the file and prepares the first record; throws file_io_exception
  // ("Read problem") when the file cannot be opened. The name is borrowed and
  // must outlive the reader.
  explicit v0_multiplexor(char* fname);
  // Reads an open stream that nothing has read from yet (a file opened by
  // the caller, a member of an archive, decompressed data); fname names it
  // in messages and entries. Its buffering is the caller's: a file is best
  // read unbuffered (_IONBF, each block one read), a stream of the C
  // library's cookies with a buffer (unbuffered, it reads byte by byte).
  // (Addition.)
  v0_multiplexor(char* fname, v0seed::FilePtr stream);
  // Closes the file and releases the record in hand.
  ~v0_multiplexor();
  v0_multiplexor(const v0_multiplexor&) = delete;
  v0_multiplexor& operator=(const v0_multiplexor&) = delete;

  // The next entry, or null when there is none. The entry belongs to the
  // reader and stays valid until the next call or the reader's destruction.
  // v0_cosmos::format_exception from the parser passes through unchanged.
  // When no further entry is found because reading the file failed (the name
  // is a directory, or the device reports an error) it throws
  // file_io_exception ("Read problem") instead of returning null.
  v0_cosmos* getNext();

  // Whether the last getNext returned null because the parser gave up on an
  // entry it had begun, after its own message (the data header line without
  // its Format, no memory for the samples): the rest of the file is passed
  // over. False at the file's true end. (Addition.)
  bool stoppedEarly() const { return stopped_early_; }

  // Hands the entry getNext returned last over to the caller, who may keep
  // it after the reader is gone (its file name is still borrowed). Null when
  // there is none in hand.
  std::unique_ptr<v0_cosmos> takeEntry();

  // Where the next entry after a taken one finds sample storage to reuse: a
  // record the caller is done with, or null for fresh storage. Asked once
  // for each entry read after takeEntry.
  using SpareRecords = std::function<std::unique_ptr<v0_cosmos>()>;
  void setSpareRecords(SpareRecords spares) { spares_ = std::move(spares); }

  // Whether the first n bytes of a stream begin as an entry does: a first
  // line (its text up to a newline, a NUL byte or 255 characters) that gives
  // at least two text lines, as the parser asks of an entry's first line: a
  // stream that does not would give no entry.
  // (Addition: tells V0 text from other members of an archive.)
  static bool startsLikeEntry(const char* bytes, std::size_t n);

 private:
  void start();

  std::unique_ptr<v0_cosmos> v0;
  v0seed::FilePtr fptr;
  char* file_name;
  bool v0FileStarted;
  // Reads the file's lines in large blocks across all of its entries.
  std::unique_ptr<v0_line_reader> reader;
  SpareRecords spares_;
  v0_cosmos* handed_ = nullptr;  // the entry getNext returned last, while in hand
  bool stopped_early_ = false;
};

#endif  // V0SEED_V0_MULTIPLEXOR_H
