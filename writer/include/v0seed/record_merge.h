// New records of a channel merged into the records a file already holds, so
// that no recording is ever lost: an earlier record of the same channel goes
// only when the new recording covers its whole time span; every other record
// stays, and the file's records are ordered by start time.
#ifndef V0SEED_RECORD_MERGE_H
#define V0SEED_RECORD_MERGE_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "v0seed/timescale.h"

namespace v0seed {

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
  int replaced = 0;  // earlier records inside the new recording's span, dropped
  int added = 0;     // new records
  // Whether the file holds the new recording already: some of its records
  // are there byte for byte, and each of the others is there too or its
  // time is covered by the file's records of the channel (a recording
  // written after it that won there). Converting a recording again then
  // changes nothing.
  bool already_held = false;
  // For each earlier record, in file order: whether it has the bytes of a
  // new record, and whether the new recording claims it (such a record, or
  // one dropped).
  std::vector<bool> same_bytes;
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
