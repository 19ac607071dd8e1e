// The flat layout's account of the records an earlier run left in files
// that this run's first write of their name did not rewrite.
#ifndef V0SEED_WRITER_FLAT_LEDGER_H
#define V0SEED_WRITER_FLAT_LEDGER_H

#include <map>
#include <string>
#include <vector>

#include "v0seed/record_index.h"
#include "v0seed/record_merge.h"

namespace v0seed {

// The records of an earlier run that wait in one flat file: copies of their
// bytes, counted by RecordCopies (a file may hold two copies of a record,
// and each copy waits, is claimed or goes on its own).
class WaitingRecords {
 public:
  // The earlier records of the file (bytes) that are not its copies of the
  // run's new records (counts.matched).
  WaitingRecords(const std::vector<unsigned char>& bytes, const MergeCounts& counts);
  // The views in records_ point into bytes_, which a move leaves in place.
  WaitingRecords(WaitingRecords&&) = default;
  WaitingRecords& operator=(WaitingRecords&&) = default;
  WaitingRecords(const WaitingRecords&) = delete;
  WaitingRecords& operator=(const WaitingRecords&) = delete;

  // A later write merged into the file (bytes): the earlier records it
  // claims wait no more. Whether none waits now.
  bool claim(const std::vector<unsigned char>& bytes, const MergeCounts& counts);
  // The file's records (bytes, indexed as records) without the waiting
  // ones, in file order; each waiting copy drops one record.
  std::vector<unsigned char> drop_from(const std::vector<unsigned char>& bytes,
                                       const std::vector<RecordSpan>& records);
  const RecordCopies& records() const { return records_; }

 private:
  std::vector<char> bytes_;
  RecordCopies records_;
};

// The first write of a flat name in a run replaces what an earlier run left
// there. When the file holds every record of the new recording already, it
// is left as it is instead, and its other records wait here: they go when
// the run ends (finish) unless a later write of the same name in the run
// claims them. So the file always holds the run's records plus the waiting
// ones, and converting the same inputs again rewrites nothing.
class FlatLedger {
 public:
  // The first write of path left the file (bytes) as it was: every earlier
  // record that is not the file's copy of a new record waits. Whether any
  // does.
  bool hold(const std::string& path, const std::vector<unsigned char>& bytes,
            const MergeCounts& counts);
  // A later write of path merged into the file (bytes): the earlier records
  // it claims wait no more; they stay or go with it. Whether this claimed
  // the last of the file's waiting records.
  bool claim(const std::string& path, const std::vector<unsigned char>& bytes,
             const MergeCounts& counts);
  // Removes and returns every file's waiting records, by path in name order.
  std::map<std::string, WaitingRecords> take_all();

 private:
  std::map<std::string, WaitingRecords> waiting_;
};

}  // namespace v0seed

#endif  // V0SEED_WRITER_FLAT_LEDGER_H
