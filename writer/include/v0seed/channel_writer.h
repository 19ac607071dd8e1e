// The channel writer: one V0 entry into miniSEED, in the working directory
// (entry_to_mseed) or in an output folder of either layout (ChannelWriter).
#ifndef V0SEED_CHANNEL_WRITER_H
#define V0SEED_CHANNEL_WRITER_H

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "v0seed/output_file.h"
#include "v0seed/output_layout.h"
#include "v0seed/owners.h"
#include "v0seed/stream_codes.h"
#include "v0seed/v0_cosmos.h"

// Writes the entry's samples as 512-byte Steim2 records to
// STA.NET.CHA.LOC.D.YYYY.DDD.HHMM.ms. Returns 0 when the file was written
// completely, -1 when the output file cannot be created ("Can't open %s for
// writing": the file cannot be made, or cannot take the final name, as when a
// directory has that name), 1 on every other failure (each after its message
// through the message sink). "Can't open" and "Error writing MiniSEED data."
// are followed by a line with the output name and the system's reason.
//
// The file is replaced atomically (v0seed/output_file.h): the records go to a
// file in the working directory that takes the final name only after every
// record was written, and is removed on any failure and on any signal that
// ends the process. A failed or interrupted channel thus leaves no file of
// its own and an earlier file of the same name intact.
// An entry whose station, network, channel or location code contains '/'
// (the name would leave the working directory), or whose sampling interval
// gives no positive sample rate, is refused before anything is created:
// result 1 after a message naming the input file.
//
// A name that this process already wrote is not replaced: the new records are
// merged into it (ChannelWriter). A file whose bytes would not change is left
// untouched.
int entry_to_mseed(v0_cosmos* entry);

// The same, with the name of the input file the entry came from, which the
// refusal messages name. (Addition: the entry does not hand out its file name.)
int entry_to_mseed(v0_cosmos* entry, const char* file_name);

namespace v0seed {

class EntryLayout;
class FlatLedger;
class WaitingRecords;
struct PartPlan;

// Where a run writes.
struct OutputSettings {
  std::string folder = ".";  // created with its parents when missing
  Layout layout = Layout::flat;
  // The caller calls finish() when the run ends. The flat layout's first
  // write of a name then leaves a file that already holds the new recording
  // as it is, and finish() drops the earlier run's other records from it,
  // unless a later write of this run claims them: converting the same
  // inputs again rewrites nothing. Without it the first write replaces the
  // file at once.
  bool replace_at_finish = false;
};

// What became of one channel entry.
enum class Outcome {
  written,    // a new file, or a file replaced by the flat layout's first write
  merged,     // new records merged into a file that held records
  unchanged,  // every file it goes to already held exactly these bytes
  skipped,    // passed over, no fault: a dataless entry, one of another stage
  failed,     // not written: refused (the run goes on), or a failure (the run
              // ends, unless it keeps going)
};
const char* outcome_name(Outcome outcome);

struct ChannelReport {
  Outcome outcome = Outcome::failed;
  bool named = false;  // codes, rate and times below are known
  StreamCodes codes;
  INT_TIME last{};  // the time of the last sample
  int samples = 0;
  std::vector<std::string> outputs;  // every file touched, relative to the folder
  // Not empty when the outcome is not known yet: the flat layout's first
  // write of this file (its path as opened) found every record of the
  // recording there and left it as it was, but the file holds records of an
  // earlier run too. They go at finish(), and the file is then written,
  // unless later writes of the run claim them all, and it is unchanged;
  // ChannelWriter::take_settled() tells which.
  std::string settles_with;
};

// The outcome of a write that waited (ChannelReport::settles_with), once
// known.
struct Settled {
  std::string path;
  Outcome outcome = Outcome::unchanged;
};

// Writes channel entries into one output folder for a whole run.
//
// Flat layout: STA.NET.CHA.LOC.D.YYYY.DDD.HHMM.ms as entry_to_mseed names it.
// The first write of a name in a run replaces what an earlier run left there;
// a later write of the same name merges (v0seed/record_merge.h).
// SDS layout: YEAR/NET/STA/CHA.D/NET.STA.LOC.CHA.D.YEAR.DDD, one file per
// UTC day of the channel, each part's records numbered from 1; every write
// merges into what the day file holds, from whatever run or writer. The
// read-merge-replace of a day file holds an exclusive lock (flock) on its
// channel folder, so processes writing one tree at once never lose each
// other's records. Codes that cannot name folders are refused: result 0,
// outcome failed, and the run goes on.
//
// Every file is written complete-or-nothing (v0seed/output_file.h), and a
// file whose bytes would not change is left untouched.
class ChannelWriter {
 public:
  explicit ChannelWriter(OutputSettings settings);
  ~ChannelWriter();
  ChannelWriter(const ChannelWriter&) = delete;
  ChannelWriter& operator=(const ChannelWriter&) = delete;

  // Writes one entry; entry_number (1-based) is named in the SDS refusals.
  // Returns 0 (written, merged, unchanged, or refused) or entry_to_mseed's
  // failure results -1 and 1, each after its messages; *report tells which.
  int write(v0_cosmos* entry, const char* input_name, int entry_number, ChannelReport* report);

  // Ends the run's writing (replace_at_finish): drops from the flat files
  // the records of earlier runs that no write of this run claimed. Returns 0,
  // or -1 or 1 after the messages of a file that could not be written.
  int finish();

  // The outcomes that became known since the last call, of writes that
  // waited: after a write that claimed a file's last waiting records
  // (unchanged), and after finish() (written, or failed when the file could
  // not be rewritten).
  std::vector<Settled> take_settled();

 private:
  struct Part;
  struct Merge;
  // One file of an entry: 0, or -1 or 1 after the messages.
  int write_part(const Part& part, Outcome* outcome, bool* waits);
  // The steps of write_part.
  bool folder_ready(const std::string& path);
  bool take_lock(const PartPlan& plan, FileDescriptor* lock);
  int merge_with_file(const Part& part, int fd, off_t size, Merge* merge);
  int replace_or_wait(const Part& part, const Merge& merge, Outcome* outcome, bool* waits);
  int replace_merged(const Part& part, const Merge& merge, Outcome* outcome);
  // A file at finish(): without the records that still wait.
  int drop_waiting(const std::string& path, WaitingRecords& waiting, Outcome* outcome);
  int stream_to_file(const Part& part);
  int replace_whole(const std::string& path, const std::vector<unsigned char>& bytes);
  int write_file(const std::string& path, const std::function<int(OutputFile&, bool*)>& fill);

  OutputSettings settings_;
  // The files of an entry and what becomes of the records they hold.
  std::unique_ptr<EntryLayout> layout_;
  std::unordered_set<std::string> folders_;  // folders known to exist
  // Flat files whose first write of the run left them as they were: the
  // records of earlier runs that finish() drops unless claimed meanwhile.
  std::unique_ptr<FlatLedger> ledger_;
  std::vector<Settled> settled_;
};

}  // namespace v0seed

#endif  // V0SEED_CHANNEL_WRITER_H
