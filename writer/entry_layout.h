// The two layouts of an output folder as the channel writer sees them: each
// plans the files an entry goes to, with for each its path, the header its
// records start from, what becomes of the records it holds already, and the
// lock its rewriting holds.
#ifndef V0SEED_WRITER_ENTRY_LAYOUT_H
#define V0SEED_WRITER_ENTRY_LAYOUT_H

#include <memory>
#include <string>
#include <vector>

#include "v0seed/channel_writer.h"
#include "v0seed/mseed.h"
#include "v0seed/stream_codes.h"
#include "v0seed/timescale.h"
#include "v0seed/v0_cosmos.h"

namespace v0seed {

// The header every record of a channel starts from; null when it cannot be
// allocated.
DataHdrPtr record_header(const StreamCodes& name);
// The header of records of the channel from the sample at start on.
DATA_HDR part_header(const DATA_HDR& channel, const INT_TIME& start);

// What a file that holds records already does with them.
enum class EarlierRecords {
  // Merged with the new records (v0seed/record_merge.h), and the file
  // replaced only when the merged bytes differ from it.
  merged,
  // Replaced by the new records, unless it holds these very records.
  replaced,
  // The same, except that a file holding every new record byte for byte is
  // left as it is and its other records wait in the run's FlatLedger
  // (OutputSettings::replace_at_finish).
  waiting,
};

// One file's worth of an entry.
struct PartPlan {
  std::string relative;     // the file, relative to the output folder
  std::string path;         // as opened, the output folder included
  std::string lock_folder;  // held while the file is read, merged and replaced; empty: none
  EarlierRecords earlier = EarlierRecords::merged;
  DATA_HDR header;  // the header of its records
  int first = 0;    // its first sample in the entry
  int count = 0;    // how many samples
};

class EntryLayout {
 public:
  // The layout settings.layout names, writing into settings.folder.
  static std::unique_ptr<EntryLayout> make(const OutputSettings& settings);
  virtual ~EntryLayout() = default;

  // Whether the entry's codes can be written in this layout; a refusal has
  // been said, naming the input and the entry (1-based).
  virtual bool accepts(v0_cosmos* entry, const char* input, int entry_number) const = 0;
  // The files of a channel of npts samples (channel: its records' header),
  // in the order they are written.
  virtual std::vector<PartPlan> plan(const StreamCodes& name, const DATA_HDR& channel,
                                     int npts) const = 0;
  // The part was written (or found as it would have been written).
  virtual void written(const PartPlan& part) = 0;
};

}  // namespace v0seed

#endif  // V0SEED_WRITER_ENTRY_LAYOUT_H
