// Converting one input file: its entries, one after another, each checked and
// handed to the channel writer; malformed entries and unreadable files are
// reported and cost the rest of that file only.
#ifndef V0SEED_CONVERT_FILE_H
#define V0SEED_CONVERT_FILE_H

#include "progress.h"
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

// What a run keeps of what became of its inputs besides the files: the
// summary lines, the progress line, and the counts of what failed. One for
// the run, used on the thread that writes.
struct RunAccount {
  RunSummary* summary = nullptr;  // --summary FILE, or null
  Progress* progress = nullptr;   // --progress on a terminal, or null
  // --keep-going: a channel that cannot be written costs that channel only.
  bool keep_going = false;

  // Input files met, and those with a failure: one that could not be read,
  // held no entry, or has an entry counted in entries_failed.
  int files = 0;
  int files_failed = 0;
  // Entries met (given a number), and those that failed: malformed, without
  // samples, or a channel not written. Dataless entries and entries of
  // another stage are passed over, not failed.
  int entries = 0;
  int entries_failed = 0;

  // Whether the run, keeping going, can no longer keep its summary and so
  // must end.
  bool must_end() const { return keep_going && summary != nullptr && !summary->ok(); }
};

// Walks every entry of the named V0 file (of each of its inputs: the
// members of a zip archive) into writer, with account told of every entry
// met; each input is an input of the account and of the summary. Returns 0
// when the file was walked to its end or skipped (a file that cannot be
// opened, a malformed entry: both reported); otherwise the channel writer's
// failure result, after "error handling %s; quitting\n": the caller ends the
// run.
int convert_file(char* file_name, ChannelWriter& writer, RunAccount& account);

// One input of a file (for_each_input) walked into writer as convert_file
// walks each.
int convert_input(Input& input, ChannelWriter& writer, RunAccount& account);

// Writes the summary lines (when summary is not null) of the writer's
// outcomes that became known; every outcome is taken either way.
void settle(ChannelWriter& writer, RunSummary* summary);

// What converting one file does with what its walk meets, in the walk's
// order: the channel writer's files, the summary's lines and the account's
// counts. A walk on the same thread calls it as it goes (convert_file); a
// walk on another thread records what it met and the writing thread plays
// it back here later.
class FileConversion : public WalkObserver {
 public:
  // Starts the input's part of the summary (the progress line counts the
  // listed file: ListedFile).
  FileConversion(char* file_name, ChannelWriter& writer, RunAccount& account);
  ~FileConversion() override;
  FileConversion(const FileConversion&) = delete;
  FileConversion& operator=(const FileConversion&) = delete;

  void entry_begins(int n) override;
  void entry_passed_over(v0_cosmos* entry) override;
  void entry_malformed() override;
  void file_unreadable(int error) override;
  void file_without_entries() override;
  // After a failed channel and the walk's last line ("error handling %s;
  // quitting"), or in its place when the run keeps going ("error handling
  // %s; going on"): the failed entry's summary line.
  void channel_failed() override;
  bool keeps_going() const override { return account_.keep_going; }
  bool run_ends() const override { return account_.must_end(); }

  // An entry passed over, by the codes it carries; without_samples: for
  // want of samples (a failure), not as a dataless entry or one of another
  // stage.
  void passed_over(const StreamCodes& codes, bool without_samples);

  // Writes the entry: 0, or the writer's failure result after its messages.
  int channel(v0_cosmos* entry);

 private:
  // A line about the input that a run keeping going says, and the summary
  // keeps in any run: a run without --keep-going says exactly what earlier
  // versions said.
  void account_line(const std::string& text);
  void entry_failed();
  void file_failed();

  char* file_name_;
  ChannelWriter& writer_;
  RunAccount& account_;
  int entry_ = 0;
  bool failed_ = false;  // something of this file failed
  ChannelReport report_;
};

// A file of the list while its inputs (the members of an archive) are
// converted: the progress line counts it, and its size, when it is done.
class ListedFile {
 public:
  ListedFile(const char* file_name, Progress* progress);
  ~ListedFile();
  ListedFile(const ListedFile&) = delete;
  ListedFile& operator=(const ListedFile&) = delete;

 private:
  Progress* progress_;
};

// Whether an entry passed over lacks samples (a failure), rather than being
// dataless or of another processing stage.
bool passed_over_without_samples(v0_cosmos* entry);

}  // namespace v0seed

#endif  // V0SEED_CONVERT_FILE_H
