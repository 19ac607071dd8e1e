// The record loop of one channel: fixed header, blockettes and Steim frames,
// record after record, into whatever memory the caller gives. ms_pack_data
// runs it into a buffer it grows, RecordBatches into a batch it reuses.
// Private to the library.
#ifndef V0SEED_MSEED_RECORD_PACKER_H
#define V0SEED_MSEED_RECORD_PACKER_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "pack_reporter.h"
#include "record_clock.h"
#include "steim.h"
#include "v0seed/mseed.h"
#include "v0seed/owners.h"

namespace v0seed {

// The state of one channel's packing: the working copy of the header, the
// window of differences and where the next record starts. ms_pack_data packs
// into a buffer it grows; RecordBatches packs into a batch buffer it reuses.
class RecordPacker {
 public:
  explicit RecordPacker(char* message) : report(message) {}

  // Checks the record length, sets aside the work memory and copies the
  // caller's header: 0, or a code after its message.
  int prepare(DATA_HDR* h, BS* x, int n, const int* s);

  // Adds blockette 1000 to the working header: false after its message.
  bool attach_1000();

  // The offsets and the number of blockettes are 16- and 8-bit fields, and
  // at least one data frame must follow them: false after its message.
  bool blockettes_fit();

  bool finished() const { return done >= count; }

  // Packs records into out, at most max_records of blksize bytes, until every
  // sample is in a record. Returns the records completed; *too_wide is set
  // (after the messages) when a Steim2 difference stopped the packing.
  std::size_t pack(unsigned char* out, std::size_t max_records, bool* too_wide);

  detail::Reporter report;
  int blksize = 0;
  int nrec = 0;  // records completed

 private:
  // The time n samples take (time_interval2), kept for the record lengths
  // met so far: a channel's records hold few distinct numbers of samples.
  struct Duration {
    int samples = -1;
    int seconds = 0;
    int usecs = 0;
  };
  const Duration& duration(int samples_in_record);
  static constexpr unsigned kDurations = 256;
  Duration durations[kDurations];

  DATA_HDR* hdr = nullptr;
  BS* extra = nullptr;
  const int* samples = nullptr;
  std::size_t count = 0;
  SteimScheme scheme = SteimScheme::steim2;
  const char* scheme_name = nullptr;
  int exponent = 0;
  int max_frames = 0;
  std::size_t lookahead = 0;
  std::size_t window = 0;
  MallocPtr<int32_t> diffs;
  MallocPtr<uint8_t> work_bytes;
  uint8_t* counts = nullptr;
  std::unique_ptr<DATA_HDR> work;
  detail::RecordClock clock;
  // The header of the records after the first, once written.
  unsigned char head[256];
  bool head_made = false;
  std::size_t first_data_first = 0;
  std::size_t first_data_rest = 0;
  std::size_t done = 0;
  // The window holds the differences of samples base .. base + filled - 1.
  std::size_t base = 0;
  std::size_t filled = 0;
};

namespace detail {

// Steim1 and Steim2 are packed; any other data format is refused after its
// message.
bool steim_format(int data_type, Reporter& report);

}  // namespace detail
}  // namespace v0seed

#endif  // V0SEED_MSEED_RECORD_PACKER_H
