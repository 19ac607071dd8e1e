// New records of a channel merged into the records a file already holds, so
// that no recording is ever lost: an earlier record of the same channel goes
// only when the new recording covers its whole time span, or when it is a
// copy of a new record byte for byte; every other record stays, and the
// file's records are ordered by start time.
#ifndef V0SEED_RECORD_MERGE_H
#define V0SEED_RECORD_MERGE_H

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "v0seed/timescale.h"

namespace v0seed {

// Copies of records counted by their bytes: the one way records of two files
// (or of a file and a run's ledger) are matched. A file may hold two copies
// of one record, and each copy is matched on its own. The counted bytes are
// views: whoever adds a record keeps its bytes for as long as this lives.
class RecordCopies {
 public:
  void add(std::string_view record) { ++copies_[record]; }
  // Takes one copy of record away; false when none is left.
  bool take(std::string_view record) {
    const auto at = copies_.find(record);
    if (at == copies_.end()) return false;
    if (--at->second == 0) copies_.erase(at);
    return true;
  }
  bool empty() const { return copies_.empty(); }
  // The copies left of record.
  int count(std::string_view record) const {
    const auto at = copies_.find(record);
    return at == copies_.end() ? 0 : at->second;
  }
  // The copies left of every record.
  std::size_t size() const {
    std::size_t n = 0;
    for (const auto& kv : copies_) n += static_cast<std::size_t>(kv.second);
    return n;
  }

 private:
  std::unordered_map<std::string_view, int> copies_;
};

// The bytes of the record at offset, length bytes long, in a file's bytes.
std::string_view record_bytes(const std::vector<unsigned char>& file, std::size_t offset,
                              std::size_t length);

// The channel of the new records, with its codes as the record headers carry
// them, and the span of the whole new recording: its first sample to its last
// sample plus one sampling interval.
struct MergeChannel {
  std::string network, station, location, channel;
  INT_TIME from{};
  INT_TIME to{};
};

struct MergeCounts {
  int kept = 0;      // earlier records kept beside the new ones
  int replaced = 0;  // earlier records inside the new recording's span or copies of
                     // new records, dropped
  int added = 0;     // new records
  // Whether the file holds every new record byte for byte already. Nothing
  // else stands in for a new record: an earlier version of it, or another
  // recording over its time, may hold other samples.
  bool already_held = false;
  // For each earlier record, in file order: whether it is the file's copy of
  // a new record (each new record is matched with at most one earlier
  // record of its bytes), and whether the new recording claims it (such a
  // record, or one it drops).
  std::vector<bool> matched;
  std::vector<bool> claimed;
  // Where each earlier record lies in the file: offset and length.
  std::vector<std::pair<std::size_t, std::size_t>> earlier_records;
};

// Merges the new records (fresh) into the file's bytes (earlier) and leaves
// the result in *merged: the kept earlier records and the new ones, ordered
// by start time (records starting together by codes, then by their bytes, so
// that the order never depends on which came first). Returns false, with
// the reason in *why, when earlier is not a file of miniSEED records.
bool merge_records(const std::vector<unsigned char>& earlier,
                   const std::vector<unsigned char>& fresh, const MergeChannel& channel,
                   std::vector<unsigned char>* merged, MergeCounts* counts, std::string* why);

}  // namespace v0seed

#endif  // V0SEED_RECORD_MERGE_H
