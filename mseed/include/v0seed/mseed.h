// miniSEED record encoding: SEED 2.4 data records with a 48-byte fixed header,
// blockette 1000 and Steim2 (or Steim1) compressed samples.
#ifndef V0SEED_MSEED_H
#define V0SEED_MSEED_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "v0seed/owners.h"
#include "v0seed/timescale.h"

// SEED data encoding format codes.
constexpr int INT_16 = 1;
constexpr int INT_24 = 2;
constexpr int INT_32 = 3;
constexpr int IEEE_FP_SP = 4;
constexpr int IEEE_FP_DP = 5;
constexpr int STEIM1 = 10;
constexpr int STEIM2 = 11;

// Name of an encoding format code ("STEIM2" for 11, "UNKNOWN" for a code
// without a name). The table starts with {0, "UNKNOWN"} and ends with an entry
// whose name is null.
struct DATA_FORMAT_NAME {
  int code;
  const char* name;
};
extern const DATA_FORMAT_NAME data_format_table[];
const char* data_format_name(int code);

struct BS;

// Owner of a list of blockettes: a header's list, or the rest of a list after
// a node. Copying copies every node, so a copied DATA_HDR is a whole header of
// its own; copying and releasing walk the list node by node, so a long list
// never recurses deeply.
class BlocketteList {
 public:
  BlocketteList() = default;
  BlocketteList(std::nullptr_t) {}  // NOLINT: a null list, as for a null pointer
  BlocketteList(std::unique_ptr<BS> head) : head_(std::move(head)) {}  // NOLINT
  BlocketteList(const BlocketteList& other);
  BlocketteList(BlocketteList&& other) noexcept = default;
  BlocketteList& operator=(const BlocketteList& other);
  BlocketteList& operator=(BlocketteList&& other) noexcept;
  ~BlocketteList();

  BS* get() const { return head_.get(); }
  BS* operator->() const { return head_.get(); }
  BS& operator*() const { return *head_; }
  explicit operator bool() const { return head_ != nullptr; }
  friend bool operator==(const BlocketteList& list, std::nullptr_t) { return !list.head_; }
  friend bool operator!=(const BlocketteList& list, std::nullptr_t) { return !!list.head_; }

 private:
  void clear() noexcept;
  std::unique_ptr<BS> head_;
};

// What a blockette holds besides its link: its bytes (type and next-offset
// prefix included), number, length and byte order.
struct BlocketteBytes {
  std::vector<unsigned char> pb;
  uint16_t type = 0;
  uint16_t len = 0;
  uint16_t wordorder = 0;
};

// One blockette of a record header and the rest of the list after it.
struct BS : BlocketteBytes {
  BlocketteList next;
};

inline void BlocketteList::clear() noexcept {
  std::unique_ptr<BS> node = std::move(head_);
  while (node) {
    std::unique_ptr<BS> rest = std::move(node->next.head_);
    node = std::move(rest);
  }
}

inline BlocketteList::~BlocketteList() {
  clear();
}

inline BlocketteList::BlocketteList(const BlocketteList& other) {
  std::unique_ptr<BS>* tail = &head_;
  for (const BS* from = other.get(); from != nullptr; from = from->next.get()) {
    *tail = std::make_unique<BS>();
    static_cast<BlocketteBytes&>(**tail) = *from;
    tail = &(*tail)->next.head_;
  }
}

inline BlocketteList& BlocketteList::operator=(const BlocketteList& other) {
  if (this != &other) *this = BlocketteList(other);
  return *this;
}

inline BlocketteList& BlocketteList::operator=(BlocketteList&& other) noexcept {
  if (this != &other) {
    clear();
    head_ = std::move(other.head_);
  }
  return *this;
}

// Description of the records of one channel. A copy is a whole header of its
// own, blockettes included.
struct DATA_HDR {
  int seq_no = 0;
  char station_id[6] = {};
  char location_id[3] = {};
  char channel_id[4] = {};
  char network_id[3] = {};
  INT_TIME begtime = {0, 0, 0};
  INT_TIME endtime = {0, 0, 0};
  INT_TIME hdrtime = {0, 0, 0};
  int num_samples = 0;
  int num_data_frames = 0;
  int sample_rate = 0;
  int sample_rate_mult = 1;
  int num_blockettes = 0;
  int num_ticks_correction = 0;
  int first_data = 0;
  int first_blockette = 0;
  BlocketteList pblockettes;
  int data_type = 0;
  int blksize = 0;
  unsigned char activity_flags = 0;
  unsigned char io_flags = 0;
  unsigned char data_quality_flags = 0;
  signed char hdr_wordorder = 0;
  signed char data_wordorder = 0;
  char record_type = 'D';
  char cextra[2] = {};
  int x0 = 0;
  int xn = 0;
  int xm1 = 0;
  int xm2 = 0;
  float rate_spsec = 0;
};

// Byte-order codes: 1 most significant byte first, 0 least significant first.
// Sets the order that headers created afterwards receive; returns order.
int set_hdr_wordorder(int order);
int set_data_wordorder(int order);
// The host's byte order (0 on little-endian hosts).
int get_my_wordorder();

// A new header with its defaults and the process-wide byte orders (the host's
// where one is still unset); null, after a message, if it cannot be allocated.
DATA_HDR* new_data_hdr();
// Releases a header with its blockettes; null is ignored.
void free_data_hdr(DATA_HDR* hdr);

// Owner of a header from new_data_hdr.
struct DataHdrDeleter {
  void operator()(DATA_HDR* hdr) const { free_data_hdr(hdr); }
};
using DataHdrPtr = std::unique_ptr<DATA_HDR, DataHdrDeleter>;

// Packs n samples into consecutive records described by hdr (extra blockettes,
// if any, into the first record only). With *buffer null on entry the record
// buffer is allocated here; the caller releases it with std::free. Returns n
// and sets *nblocks on success; a negative code after a message (to standard
// error, or into message when not null) on failure: -2 bad argument or failed
// step, -3 allocation failure, -5 a difference wider than 30 bits (then
// *nblocks counts the records completed). On success x0, xn, xm1 and xm2 of
// hdr are updated; nothing else of hdr changes.
//
// Packs data_type 11 (Steim2) and 10 (Steim1); every other code is refused
// with -2. In error mode 0 (wavepack_op_mode) a failure with a message ends
// the process with exit status 1 instead of returning.
//
// Details of this encoder:
// - A null hdr, nblocks, buffer or samples is a bad argument: -2, no message.
// - A non-null *buffer on entry must come from std::malloc and hold
//   buffer_len bytes; records are written into it and it is enlarged with
//   std::realloc when full. *buffer is replaced by the (possibly moved)
//   buffer on return; it is null only after the blockette 1000 failure.
// - After a failure other than that one *buffer holds the buffer, which the
//   caller releases; none of its records is to be written.
// - message, when not null, must hold MS_PACK_MESSAGE_SIZE characters: it is
//   emptied at the call's start and receives the call's messages one after
//   another, cut to fit and always NUL-terminated.
// - Blockette 1000 comes first in every record, followed by hdr's other
//   blockettes (written with their bytes as given, the type and next-offset
//   prefix rewritten in the header byte order; a node shorter than 4 bytes is
//   skipped) and, in the first record, by extra. Blockettes that leave no room
//   for one data frame (or more than 255 of them, or data beyond byte 65535)
//   are refused with -2 after "Error: blockettes do not fit in a record of
//   %d bytes\n".
// - The sample count of a record is a 16-bit field, so records longer than
//   needed for 65535 samples leave their further frames zero.
// - Steim1 differences are taken modulo 2^32 (a reader's 32-bit integration
//   restores the samples), so Steim1 never fails on wide differences.
// - Byte order 0 (least significant byte first) is honoured for the header
//   fields and the data words; as Steim readers expect, 8-bit differences
//   stay in sample order and Steim1 16-bit differences each in their own
//   byte order.
constexpr int MS_PACK_MESSAGE_SIZE = 512;

int ms_pack_data(DATA_HDR* hdr, BS* extra, int n, int* samples, int* nblocks, char** buffer,
                 int buffer_len, char* message);

// Owner of a record buffer handed out by ms_pack_data.
using MsBufferPtr = v0seed::MallocPtr<char>;

namespace v0seed {

class RecordPacker;

// Packs a channel's records a batch at a time into a buffer of its own: the
// records ms_pack_data makes of the same header and samples, byte for byte,
// without holding them all in memory at once. A writer writes each batch
// out before it asks for the next, so the records stay in the processor's
// caches from packing to writing. Messages and the error mode are those of
// ms_pack_data (messages through the message sink); hdr's x0, xn, xm1 and xm2 are
// updated once the last record is packed.
class RecordBatches {
 public:
  // Records of a batch: 64 KiB of 512-byte records.
  static constexpr int kBatchBytes = 1 << 16;

  // Prepares the packing of n samples described by hdr (extra blockettes into
  // the first record only). hdr, extra and samples stay the caller's and must
  // outlive the batches. status() tells whether packing can start.
  RecordBatches(DATA_HDR* hdr, BS* extra, int n, const int* samples);
  ~RecordBatches();
  RecordBatches(const RecordBatches&) = delete;
  RecordBatches& operator=(const RecordBatches&) = delete;

  // 0 when the records can be packed; otherwise the negative code that
  // ms_pack_data returns for these arguments, after the same messages.
  int status() const { return status_; }

  // Packs the next batch: the number of records now in records() (each
  // record_length() bytes), 0 once every sample is in a record, or a
  // negative code after its messages (-5 for a difference wider than 30
  // bits); after a failure no record of the channel is to be written.
  int next();
  const char* records() const { return batch_.get(); }
  int record_length() const;

 private:
  std::unique_ptr<RecordPacker> packer_;
  MallocPtr<char> batch_;
  int batch_records_ = 0;
  int status_ = 0;
};

}  // namespace v0seed

#endif  // V0SEED_MSEED_H
