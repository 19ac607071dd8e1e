// Converting one input file: its entries, one after another, each checked and
// handed to the channel writer; malformed entries and unreadable files are
// reported and cost the rest of that file only.
#ifndef V0SEED_CONVERT_FILE_H
#define V0SEED_CONVERT_FILE_H

#include "run_summary.h"
#include "v0seed/channel_writer.h"
#include "v0seed/stream_codes.h"
#include "v0seed/v0_cosmos.h"
#include "walk_file.h"

namespace v0seed {

// Checks one entry and converts it when it passes. A dataless entry, an entry
// of another processing stage and an entry without samples are reported
// through the message sink with the input file's name and skipped (result 0).
// Otherwise the result is the channel writer's: 0 written, anything else a
// failure that the writer has already reported.
int convert_entry(v0_cosmos* entry, char* file_name);

// Walks every entry of the named V0 file into the working directory.
// Returns 0 when the file was walked to its end or skipped (a file that
// cannot be opened, a malformed entry: both reported); otherwise the channel
// writer's failure result, after "error handling %s; quitting\n": the caller
// ends the run.
int convert_file(char* file_name);

// The same through writer, with a line in summary (when not null) for every
// entry met.
int convert_file(char* file_name, v0seed::ChannelWriter& writer, v0seed::RunSummary* summary);

// Writes the summary lines (when summary is not null) of the writer's
// outcomes that became known; every outcome is taken either way.
void settle(ChannelWriter& writer, RunSummary* summary);

// What converting one file does with what its walk meets, in the walk's
// order: the channel writer's files and the summary's lines. A walk on the
// same thread calls it as it goes (convert_file); a walk on another thread
// records what it met and the writing thread plays it back here later.
class FileConversion : public WalkObserver {
 public:
  // Starts the file's part of the summary.
  FileConversion(char* file_name, ChannelWriter& writer, RunSummary* summary);

  void entry_begins(int n) override;
  void entry_passed_over(v0_cosmos* entry) override;
  void entry_malformed() override;
  void file_unreadable() override;
  // An entry passed over, by the codes it carries.
  void passed_over(const StreamCodes& codes);

  // Writes the entry (with its records packed ahead, or null): 0, or the
  // writer's failure result after its messages.
  int channel(v0_cosmos* entry, const RecordsAhead* ahead = nullptr);
  // After a failed channel and the walk's last line: the failed entry's
  // summary line.
  void failed();

 private:
  char* file_name_;
  ChannelWriter& writer_;
  RunSummary* summary_;
  int entry_ = 0;
  ChannelReport report_;
};

}  // namespace v0seed

#endif  // V0SEED_CONVERT_FILE_H
