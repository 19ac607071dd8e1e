// The run summary (--summary FILE): one JSON object per line for every
// channel entry met (and for every input that held none), written as soon as
// the entry is done, so that a run that is killed leaves the lines of the
// entries finished before it. The file is appended to, never emptied, one
// write per line: runs in parallel and runs over days share one file and
// keep every line whole, each line naming its run.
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

  // Opens the file for appending (made when missing, never emptied) and
  // starts keeping every message, which still goes on to the sink in place.
  // run: the "run" member of every line (run_id()). False with errno set
  // when the file cannot be opened.
  bool open(const std::string& path, const std::string& run);

  // The input file whose entries follow.
  void begin_file(const char* input_name);
  // Entry n of it is about to be read: the messages from here on are its own.
  void begin_entry(int n);
  // A line for the entry in hand's message that is not said (not passed on).
  void note(const std::string& text);

  // One line for the entry in hand: a channel the writer handled. A report
  // whose outcome is not known yet (settles_with) has its line held until
  // settle() tells it.
  void channel(const ChannelReport& report);
  // The outcome of a held line, which is then written.
  void settle(const Settled& settled);
  // An entry passed over before the writer: skipped when dataless or of
  // another stage, failed when without_samples.
  void passed_over(const StreamCodes& codes, bool without_samples);
  // An entry that could not be read: failed.
  void malformed();
  // The input file could not be opened or read, or held no entry: one
  // failed line with a null entry.
  void unreadable();

  // Whether every line was written; after a failure the rest are not tried.
  bool ok() const { return ok_; }

 private:
  static void keep(const char* text, void* context);
  // The line of the entry in hand, begun: its run, file and entry.
  std::string line_begun() const;
  // Ends the line with the entry's messages, which are then forgotten.
  void end_line(std::string* line);
  void put(const std::string& line);

  FileDescriptor fd_;
  std::string path_;
  std::string run_;  // the run member, as JSON
  // The file ended in a line cut short (a run killed while writing it): the
  // first line written begins on a line of its own.
  bool begin_with_newline_ = false;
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

// This run's identifier in the summary: its start, UTC to the second, and
// its process id, "2026-12-18T13:48:22Z/12345". Fixed at the first call.
const std::string& run_id();

// ISO 8601 UTC with microseconds: 2014-08-24T10:20:21.187000Z (second 60
// inside an inserted leap second).
std::string iso_time(const INT_TIME& t);

}  // namespace v0seed

#endif  // V0SEED_RUN_SUMMARY_H
