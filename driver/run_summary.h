// The run summary (--summary FILE): one JSON object per line for every
// channel entry met, written as soon as the entry is done, so that a run
// that is killed leaves the lines of the entries finished before it.
#ifndef V0SEED_RUN_SUMMARY_H
#define V0SEED_RUN_SUMMARY_H

#include <cstddef>
#include <map>
#include <string>

#include "v0seed/channel_writer.h"
#include "v0seed/message.h"
#include "v0seed/owners.h"
#include "v0seed/stream_codes.h"
#include "v0seed/v0_cosmos.h"

namespace v0seed {

class RunSummary {
 public:
  RunSummary() = default;
  ~RunSummary();
  RunSummary(const RunSummary&) = delete;
  RunSummary& operator=(const RunSummary&) = delete;

  // Creates (or empties) the file and starts keeping every message, which
  // still goes on to the sink in place. False with errno set when the file
  // cannot be made.
  bool open(const std::string& path);

  // The input file whose entries follow.
  void begin_file(const char* input_name);
  // Entry n of it is about to be read: the messages from here on are its own.
  void begin_entry(int n);

  // One line for the entry in hand: a channel the writer handled. A report
  // whose outcome is not known yet (settles_with) has its line held until
  // settle() tells it.
  void channel(const ChannelReport& report);
  // The outcome of a held line, which is then written.
  void settle(const Settled& settled);
  // An entry passed over before the writer (dataless, another stage, no samples).
  void passed_over(const StreamCodes& codes);
  // An entry that could not be read.
  void malformed();
  // The input file could not be opened: one line with a null entry.
  void unreadable();

  // Whether every line was written; after a failure the rest are not tried.
  bool ok() const { return ok_; }

 private:
  static void keep(const char* text, void* context);
  // The line of the entry in hand with these fields (its messages with it);
  // *fields_at, when asked for, tells where the fields begin in it.
  std::string line_text(const std::string& fields, std::size_t* fields_at = nullptr);
  void write_line(const std::string& fields);
  void put(const std::string& line);

  FileDescriptor fd_;
  std::string path_;
  bool ok_ = true;
  MessageSink passed_on_ = nullptr;
  void* passed_on_context_ = nullptr;
  std::string input_;
  int entry_ = 0;
  std::string messages_;  // of the entry in hand
  // Lines held for their outcome, by the path of the file it waits on; the
  // outcome's name is outcome_length characters at outcome_at.
  struct Waiting {
    std::string line;
    std::size_t outcome_at = 0;
    std::size_t outcome_length = 0;
  };
  std::map<std::string, Waiting> waiting_;
};

// Text as a JSON string, quotes included: escaped as RFC 8259 asks, and any
// byte sequence that is not UTF-8 replaced by U+FFFD, so that the result is
// valid JSON whatever bytes a V0 file holds.
std::string json_string(const std::string& text);

// ISO 8601 UTC with microseconds: 2014-08-24T10:20:21.187000Z (second 60
// inside an inserted leap second).
std::string iso_time(const INT_TIME& t);

}  // namespace v0seed

#endif  // V0SEED_RUN_SUMMARY_H
