// Walking one input file: its entries, one after another, each checked and
// handed to an action; malformed entries and unreadable files are reported
// and cost the rest of that file only. v0seed's action writes the entry's
// miniSEED file; v0stationxml's describes its channel.
#ifndef V0SEED_WALK_FILE_H
#define V0SEED_WALK_FILE_H

#include <functional>
#include <memory>

#include "input_files.h"
#include "v0seed/v0_cosmos.h"
#include "v0seed/v0_multiplexor.h"

namespace v0seed {

// What is done with an entry that has samples of stage V0; file_name is the
// input file's name as the list gave it. 0: go on with the next entry.
// Anything else is a failure that the action has reported: the walk ends.
using EntryAction = std::function<int(v0_cosmos* entry, char* file_name)>;

// Whether the entry has samples of stage V0. A dataless entry, an entry of
// another processing stage and an entry without samples are reported
// through the message sink with the input file's name, and give false.
bool entry_has_samples(v0_cosmos* entry, const char* file_name);

// What a walk tells beside its messages, entry by entry: v0seed's run
// summary and the entry numbers of its messages come from here.
class WalkObserver {
 public:
  virtual ~WalkObserver() = default;
  // Entry n (from 1) of the file is about to be read; there may be none.
  virtual void entry_begins(int n) { (void)n; }
  // The entry was passed over (dataless, another stage, no samples), after
  // its message.
  virtual void entry_passed_over(v0_cosmos* entry) { (void)entry; }
  // The entry could not be read; the rest of the file is skipped. After the
  // messages: a malformed entry, or one the reader gave up on
  // (v0_multiplexor::stoppedEarly).
  virtual void entry_malformed() {}
  // The file could not be opened or read, after the messages; error is the
  // system's reason (errno), 0 when unknown or when the messages gave one of
  // their own (damaged compressed data).
  virtual void file_unreadable(int error) { (void)error; }
  // The file was read to its end and held no entry at all (an empty file,
  // an archive without a member of V0 text).
  // Nothing has been said about it.
  virtual void file_without_entries() {}
  // The action failed for the entry in hand: after the walk's last line
  // about it ("error handling %s; quitting"), or, for an observer that
  // keeps going, in its place.
  virtual void channel_failed() {}
  // Whether the walk goes on with the next entry after the action failed
  // (--keep-going) rather than ending.
  virtual bool keeps_going() const { return false; }
  // Whether the run must end now, after the entry in hand (a run that keeps
  // going and can no longer keep its account).
  virtual bool run_ends() const { return false; }
};

// Walks every entry of the named V0 file (every member of V0 text, when it
// is a zip archive; the text decompressed, when it is gzip) and hands each
// one that has samples to the action, with the input's name (FILE, or
// ARCHIVE:MEMBER). Returns 0 when every input was walked to its end or
// skipped (an input that cannot be opened or read, a malformed entry: both
// reported); otherwise the action's failure result, after "error handling
// %s; quitting\n": the caller ends the run.
int walk_file(char* file_name, const EntryAction& action);

// Walks one input (for_each_input) named file_name, which the reader and
// its entries borrow, telling observer (when not null) what becomes of each
// entry. The result as walk_file's; an observer that keeps going hears of a
// failed action instead (and says what it says of it), and the walk goes
// on; one whose run ends makes the walk return 1 after the entry in hand.
int walk_input(char* file_name, Input& input, const EntryAction& action, WalkObserver* observer);

// An action that keeps the entries it is handed (to convert them on another
// thread): the entry is its own from here on.
using KeepingAction = std::function<int(std::unique_ptr<v0_cosmos> entry, char* file_name)>;
// The same walk with such an action; the reader makes each entry after a
// kept one in a record from spares (when set), whose sample storage it reuses.
int walk_input(char* file_name, Input& input, const KeepingAction& action, WalkObserver* observer,
               const v0_multiplexor::SpareRecords& spares);

// The walk's last line when an action fails: "error handling %s; quitting\n".
void report_quitting(const char* file_name);

}  // namespace v0seed

#endif  // V0SEED_WALK_FILE_H
