// ms_pack_data: packs a channel's samples into consecutive miniSEED records
// in one memory buffer: the 48-byte fixed header, blockette 1000 (and any
// further blockettes of the header), then Steim frames up to the record's end.
// Record start times advance record by record on the leap-second time scale.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "data_hdr_detail.h"
#include "record_clock.h"
#include "steim.h"
#include "v0seed/message.h"
#include "v0seed/mseed.h"
#include "v0seed/owners.h"
#include "v0seed/timescale.h"

namespace {

const char* const kUnimplementedFormat = "ms_pack_data: Unimplemented data format: %d\n";
const char* const kInvalidBlksize = "Warning: invalid blksize: %d\n";
const char* const kNoDiffBuffer = "Error mallocing diff buffer\n";
const char* const kNoRecordBuffer = "Error mallocing Mini-SEED buffer\n";
const char* const kNoBlocketteNode = "Error: unable to malloc BS\n";
const char* const kNoBlocketteBytes = "Error: unable to malloc blockette\n";
const char* const kHeaderNotInitialized = "Error: initializing MiniSEED header";
const char* const kNoWorkBuffer = "Error: mallocing minbits in pack_steim1\n";
const char* const kTooWide = "Error: Unable to represent difference in <= 30 bits\n";
const char* const kPackingFailed = "Error packing %s data\n";
const char* const kNoRoomForData = "Error: blockettes do not fit in a record of %d bytes\n";

constexpr int kFixedHeaderBytes = 48;
constexpr int kBlockette1000Bytes = 8;
constexpr int kRecordsPerGrowth = 1000;
// Differences formed at a time: few enough (48 KB of work memory) to stay in
// the nearest caches, many enough that the overlap re-formed at each window
// (one record's worth) costs little.
constexpr std::size_t kWindowDifferences = 8192;
// The record's sample count is a 16-bit field: no record may carry more, so
// very long records use only as many frames as can hold that many samples.
constexpr int kMaxRecordSamples = 65535;

using v0seed::MallocPtr;

// Where the messages of one call go: standard error, or the caller's message
// buffer (appended, cut to MS_PACK_MESSAGE_SIZE characters with the NUL).
class Reporter {
 public:
  explicit Reporter(char* message) : message_(message) {
    if (message_ != nullptr) message_[0] = '\0';
  }

  void say(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    if (message_ == nullptr) {
      v0seed::vmessage(format, args);
    } else if (used_ + 1 < static_cast<std::size_t>(MS_PACK_MESSAGE_SIZE)) {
      const std::size_t room = MS_PACK_MESSAGE_SIZE - used_;
      const int written = std::vsnprintf(message_ + used_, room, format, args);
      if (written > 0) {
        used_ +=
            static_cast<std::size_t>(written) < room ? static_cast<std::size_t>(written) : room - 1;
      }
    }
    va_end(args);
  }

  // Ends a failed call: error mode 0 ends the process, mode 1 returns code.
  int fail(int code) const {
    if (wavepack_op_mode == 0) {
      if (message_ != nullptr) v0seed::message("%s", message_);
      std::exit(1);
    }
    return code;
  }

 private:
  char* message_;
  std::size_t used_ = 0;
};

inline void put16(unsigned char* p, unsigned v, bool big) {
  if (big) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
  } else {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
  }
}

inline void put32(unsigned char* p, uint32_t v, bool big) {
  if (big) {
    put16(p, v >> 16, true);
    put16(p + 2, v & 0xFFFFu, true);
  } else {
    put16(p, v & 0xFFFFu, false);
    put16(p + 2, v >> 16, false);
  }
}

inline void pad_code(unsigned char* dst, const char* code, std::size_t width, std::size_t cap) {
  std::size_t len = 0;
  while (len < width && len < cap && code[len] != '\0') ++len;
  std::memcpy(dst, code, len);
  std::memset(dst + len, ' ', width - len);
}

// Six characters of the sequence number: zero-padded decimal, or the first
// six characters of a longer number.
void put_sequence(unsigned char* dst, int seq) {
  if (seq >= 0 && seq < 1000000) {
    for (int i = 5; i >= 0; --i) {
      dst[i] = static_cast<unsigned char>('0' + seq % 10);
      seq /= 10;
    }
    return;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%06d", seq);
  std::memcpy(dst, text, 6);
}

inline std::size_t round_up(std::size_t v, std::size_t unit) {
  return (v + unit - 1) / unit * unit;
}

// Fills bytes of blockette 1000 for the header; throws std::bad_alloc after
// saying which part could not be allocated.
void attach_blockette_1000(DATA_HDR& h, int exponent, Reporter& report) {
  BS* node = nullptr;
  for (BS* p = h.pblockettes.get(); p != nullptr; p = p->next.get()) {
    if (p->type == 1000) {
      node = p;
      break;
    }
  }
  if (node == nullptr) {
    std::unique_ptr<BS> fresh;
    try {
      fresh = std::make_unique<BS>();
    } catch (const std::bad_alloc&) {
      report.say("%s", kNoBlocketteNode);
      throw;
    }
    fresh->next = std::move(h.pblockettes);
    h.pblockettes = std::move(fresh);
    node = h.pblockettes.get();
  }
  try {
    node->pb.assign(kBlockette1000Bytes, 0);
  } catch (const std::bad_alloc&) {
    report.say("%s", kNoBlocketteBytes);
    throw;
  }
  const bool big = h.hdr_wordorder != 0;
  node->type = 1000;
  node->len = kBlockette1000Bytes;
  node->wordorder = static_cast<uint16_t>(big ? 1 : 0);
  put16(node->pb.data(), 1000, big);
  put16(node->pb.data() + 2, 0, big);
  node->pb[4] = static_cast<unsigned char>(h.data_type);
  node->pb[5] = static_cast<unsigned char>(h.data_wordorder);
  node->pb[6] = static_cast<unsigned char>(exponent);
  node->pb[7] = 0;
}

// Bytes the blockettes take in a record, each rounded up to 4 bytes, and
// their number; nodes shorter than their type and next-offset prefix are
// not written.
std::size_t blockette_bytes(const BS* list, std::size_t* count) {
  std::size_t total = 0;
  for (; list != nullptr; list = list->next.get()) {
    if (list->len >= 4) {
      total += round_up(list->len, 4);
      ++*count;
    }
  }
  return total;
}

// Writes the blockettes of list into the record at offset, chaining their
// next-offset fields; the last link is left for the caller (0 when nothing
// follows). Returns the offset after them and the number written.
std::size_t write_blockettes(unsigned char* rec, std::size_t offset, const BS* list, bool big,
                             unsigned char** last_link, int* count) {
  for (; list != nullptr; list = list->next.get()) {
    if (list->len < 4) continue;
    if (*last_link != nullptr) put16(*last_link, static_cast<unsigned>(offset), big);
    unsigned char* at = rec + offset;
    const std::size_t room = round_up(list->len, 4);
    const std::size_t have = list->pb.size() < list->len ? list->pb.size() : list->len;
    std::memset(at, 0, room);
    std::memcpy(at, list->pb.data(), have);
    put16(at, list->type, big);
    put16(at + 2, 0, big);
    *last_link = at + 2;
    ++*count;
    offset += room;
  }
  return offset;
}

// The fields of a record header that change from record to record: the
// sequence number, the start time t (h.hdrtime as calendar time) and the
// number of samples.
void put_record_fields(unsigned char* rec, int seq_no, const EXT_TIME& t, int nsamples, bool big) {
  put_sequence(rec, seq_no);
  put16(rec + 20, static_cast<unsigned>(t.year), big);
  put16(rec + 22, static_cast<unsigned>(t.doy), big);
  rec[24] = static_cast<unsigned char>(t.hour);
  rec[25] = static_cast<unsigned char>(t.minute);
  rec[26] = static_cast<unsigned char>(t.second);
  rec[27] = 0;
  put16(rec + 28, static_cast<unsigned>(t.usec / 100), big);
  put16(rec + 30, static_cast<unsigned>(nsamples), big);
}

// The fixed header and blockettes of one record starting at t (h.hdrtime as
// calendar time); the data section is written by the frame packing.
void write_record_head(unsigned char* rec, const DATA_HDR& h, const EXT_TIME& t, const BS* extra,
                       int nsamples, std::size_t first_data) {
  const bool big = h.hdr_wordorder != 0;
  std::memset(rec, 0, first_data);
  put_record_fields(rec, h.seq_no, t, nsamples, big);
  rec[6] = static_cast<unsigned char>(h.record_type);
  rec[7] = ' ';
  pad_code(rec + 8, h.station_id, 5, sizeof h.station_id);
  pad_code(rec + 13, h.location_id, 2, sizeof h.location_id);
  pad_code(rec + 15, h.channel_id, 3, sizeof h.channel_id);
  pad_code(rec + 18, h.network_id, 2, sizeof h.network_id);
  put16(rec + 32, static_cast<unsigned>(h.sample_rate) & 0xFFFFu, big);
  put16(rec + 34, h.sample_rate != 0 ? static_cast<unsigned>(h.sample_rate_mult) & 0xFFFFu : 0,
        big);
  rec[36] = h.activity_flags;
  rec[37] = h.io_flags;
  rec[38] = h.data_quality_flags;
  put32(rec + 40, static_cast<uint32_t>(h.num_ticks_correction), big);
  put16(rec + 44, static_cast<unsigned>(first_data), big);
  unsigned char* last_link = nullptr;
  int count = 0;
  std::size_t offset =
      write_blockettes(rec, kFixedHeaderBytes, h.pblockettes.get(), big, &last_link, &count);
  write_blockettes(rec, offset, extra, big, &last_link, &count);
  rec[39] = static_cast<unsigned char>(count);
  put16(rec + 46, count > 0 ? static_cast<unsigned>(kFixedHeaderBytes) : 0u, big);
}

}  // namespace

namespace v0seed {

// The state of one channel's packing: the working copy of the header, the
// window of differences and where the next record starts. ms_pack_data packs
// into a buffer it grows; RecordBatches packs into a batch buffer it reuses.
class RecordPacker {
 public:
  explicit RecordPacker(char* message) : report(message) {}

  // Checks the record length, sets aside the work memory and copies the
  // caller's header: 0, or a code after its message.
  int prepare(DATA_HDR* h, BS* x, int n, const int* s) {
    hdr = h;
    extra = x;
    samples = s;
    count = static_cast<std::size_t>(n);
    scheme = hdr->data_type == STEIM1 ? SteimScheme::steim1 : SteimScheme::steim2;
    scheme_name = data_format_name(hdr->data_type);
    blksize = hdr->blksize;
    if (blksize < 128 || (blksize & (blksize - 1)) != 0) {
      report.say(kInvalidBlksize, blksize);
      return -2;
    }
    exponent = __builtin_ctz(static_cast<unsigned>(blksize));

    // The differences are formed window by window, each window large enough
    // for the differences of the next record and the packer's lookahead, so
    // the work memory is bounded by the record length, not by n.
    const int per_frame =
        scheme == SteimScheme::steim2 ? 7 * kSteimFrameWords : 4 * kSteimFrameWords;
    max_frames = kMaxRecordSamples / per_frame;
    const std::size_t record_frames = std::min<std::size_t>(
        static_cast<std::size_t>(blksize) / kSteimFrameBytes, static_cast<std::size_t>(max_frames));
    lookahead = record_frames * per_frame + kSteimPadding;
    window = std::max<std::size_t>(kWindowDifferences, 2 * lookahead);
    diffs.reset(static_cast<int32_t*>(std::malloc((window + kSteimPadding) * sizeof(int32_t))));
    if (!diffs) {
      report.say("%s", kNoDiffBuffer);
      return -3;
    }
    // Per-difference work bytes: the fits of each difference (then the pair
    // totals of the words), then the word sizes chosen from them.
    work_bytes.reset(static_cast<uint8_t*>(std::malloc(2 * (window + kSteimPadding))));
    if (!work_bytes) {
      report.say("%s", kNoWorkBuffer);
      report.say(kPackingFailed, scheme_name);
      return -2;
    }
    counts = work_bytes.get() + window + kSteimPadding;

    // The working copy of the caller's header, blockettes included.
    try {
      work = std::make_unique<DATA_HDR>(*hdr);
    } catch (const std::bad_alloc&) {
      report.say("%s", v0seed::detail::kMsgNoDataHdr);
      return -2;
    }
    return 0;
  }

  // Adds blockette 1000 to the working header: false after its message.
  bool attach_1000() {
    try {
      attach_blockette_1000(*work, exponent, report);
    } catch (const std::bad_alloc&) {
      report.say("%s", kHeaderNotInitialized);
      return false;
    }
    return true;
  }

  // The offsets and the number of blockettes are 16- and 8-bit fields, and
  // at least one data frame must follow them: false after its message.
  bool blockettes_fit() {
    std::size_t blockettes = 0;
    const std::size_t rest_blockettes = blockette_bytes(work->pblockettes.get(), &blockettes);
    first_data_rest = round_up(kFixedHeaderBytes + rest_blockettes, 64);
    first_data_first =
        round_up(kFixedHeaderBytes + rest_blockettes + blockette_bytes(extra, &blockettes), 64);
    if (first_data_first >= static_cast<std::size_t>(blksize) || first_data_first > 0xFFFF ||
        blockettes > 255) {
      report.say(kNoRoomForData, blksize);
      return false;
    }
    return true;
  }

  bool finished() const { return done >= count; }

  // Packs records into out, at most max_records of blksize bytes, until every
  // sample is in a record. Returns the records completed; *too_wide is set
  // (after the messages) when a Steim2 difference stopped the packing.
  std::size_t pack(unsigned char* out, std::size_t max_records, bool* too_wide) {
    *too_wide = false;
    std::size_t made = 0;
    while (done < count && made < max_records) {
      if (base + filled < count && base + filled - done < lookahead) {
        base = done;
        filled = std::min(window, count - base);
        form_differences(scheme, samples + base, filled, base == 0 ? hdr->xm1 : samples[base - 1],
                         diffs.get(), work_bytes.get(), counts);
      }
      unsigned char* rec = out + made * static_cast<std::size_t>(blksize);
      const bool first_record = nrec == 0;
      const std::size_t first_data = first_record ? first_data_first : first_data_rest;
      int nframes =
          static_cast<int>((static_cast<std::size_t>(blksize) - first_data) / kSteimFrameBytes);
      if (nframes > max_frames) {
        std::memset(rec + first_data, 0, static_cast<std::size_t>(blksize) - first_data);
        nframes = max_frames;
      }
      const FramesResult packed =
          pack_frames(scheme, samples + base, diffs.get(), counts, work_bytes.get(), done - base,
                      filled, rec + first_data, nframes, work->data_wordorder != 0);
      if (packed.too_wide) {
        report.say("%s", kTooWide);
        report.say(kPackingFailed, scheme_name);
        *too_wide = true;
        return made;
      }
      const int in_record = static_cast<int>(packed.packed);
      const EXT_TIME start = clock.header_time(work->hdrtime);
      if (first_record || !head_made) {
        write_record_head(rec, *work, start, first_record ? extra : nullptr, in_record, first_data);
      }
      if (!first_record) {
        // Every record after the first has the same header but for its
        // sequence number, start time and number of samples: the first of
        // them is written in full and kept, the others copy it.
        if (head_made) {
          std::memcpy(rec, head, first_data);
          put_record_fields(rec, work->seq_no, start, in_record, work->hdr_wordorder != 0);
        } else if (first_data <= sizeof head) {
          std::memcpy(head, rec, first_data);
          head_made = true;
        }
      }

      const Duration& step = duration(in_record);
      // The header time is the start time unless the caller set them apart.
      const bool same = work->hdrtime.year == work->begtime.year &&
                        work->hdrtime.second == work->begtime.second &&
                        work->hdrtime.usec == work->begtime.usec;
      work->begtime = clock.add(work->begtime, step.seconds, step.usecs);
      work->hdrtime = same ? work->begtime : clock.add(work->hdrtime, step.seconds, step.usecs);
      ++work->seq_no;
      ++nrec;
      ++made;
      done += packed.packed;
    }
    if (done >= count) {
      const int n = static_cast<int>(count);
      hdr->x0 = samples[0];
      hdr->xn = samples[n - 1];
      hdr->xm1 = n >= 2 ? samples[n - 2] : hdr->xn;
      hdr->xm2 = n >= 3 ? samples[n - 3] : hdr->xm1;
    }
    return made;
  }

  Reporter report;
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
  const Duration& duration(int samples_in_record) {
    Duration& d = durations[static_cast<unsigned>(samples_in_record) % kDurations];
    if (d.samples != samples_in_record) {
      d.samples = samples_in_record;
      time_interval2(samples_in_record, work->sample_rate, work->sample_rate_mult, &d.seconds,
                     &d.usecs);
    }
    return d;
  }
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

}  // namespace v0seed

namespace {

// Steim1 and Steim2 are packed; any other data format is refused after its
// message.
bool steim_format(int data_type, Reporter& report) {
  if (data_type == STEIM1 || data_type == STEIM2) return true;
  report.say(kUnimplementedFormat, data_type);
  return false;
}

int pack_steim(DATA_HDR* hdr, BS* extra, int n, const int* samples, int* nblocks, char** buffer,
               int buffer_len, char* message) {
  v0seed::RecordPacker packer(message);
  Reporter& report = packer.report;
  const int prepared = packer.prepare(hdr, extra, n, samples);
  if (prepared != 0) return report.fail(prepared);
  const std::size_t blksize = static_cast<std::size_t>(packer.blksize);

  // The record buffer: the caller's (from malloc, buffer_len bytes) or ours.
  MallocPtr<unsigned char> records(reinterpret_cast<unsigned char*>(*buffer));
  *buffer = nullptr;
  std::size_t capacity =
      buffer_len > 0 && records ? static_cast<std::size_t>(buffer_len) / blksize : 0;
  const auto hand_over = [&]() { *buffer = reinterpret_cast<char*>(records.release()); };
  const auto grow = [&]() {
    const std::size_t wanted = (capacity + kRecordsPerGrowth) * blksize;
    void* bigger = std::realloc(records.get(), wanted);
    if (bigger == nullptr) return false;
    records.release();
    records.reset(static_cast<unsigned char*>(bigger));
    capacity += kRecordsPerGrowth;
    return true;
  };
  if (capacity == 0 && !grow()) {
    report.say("%s", kNoRecordBuffer);
    hand_over();
    return report.fail(-3);
  }
  if (!packer.attach_1000()) return report.fail(-2);  // the record buffer is released here
  if (!packer.blockettes_fit()) {
    hand_over();
    return report.fail(-2);
  }
  while (!packer.finished()) {
    const std::size_t nrec = static_cast<std::size_t>(packer.nrec);
    if (nrec == capacity && !grow()) {
      report.say("%s", kNoRecordBuffer);
      hand_over();
      *nblocks = packer.nrec;
      return report.fail(-3);
    }
    bool too_wide = false;
    packer.pack(records.get() + nrec * blksize, capacity - nrec, &too_wide);
    if (too_wide) {
      hand_over();
      *nblocks = packer.nrec;
      return report.fail(-5);
    }
  }
  *nblocks = packer.nrec;
  hand_over();
  return n;
}

}  // namespace

namespace v0seed {

RecordBatches::RecordBatches(DATA_HDR* hdr, BS* extra, int n, const int* samples) {
  if (hdr == nullptr || n <= 0 || samples == nullptr) {
    status_ = -2;
    return;
  }
  try {
    packer_ = std::make_unique<RecordPacker>(nullptr);
  } catch (const std::bad_alloc&) {
    Reporter report(nullptr);
    report.say("%s", kNoRecordBuffer);
    status_ = report.fail(-3);
    return;
  }
  Reporter& report = packer_->report;
  if (!steim_format(hdr->data_type, report)) {
    status_ = report.fail(-2);
    return;
  }
  status_ = packer_->prepare(hdr, extra, n, samples);
  if (status_ != 0) {
    status_ = report.fail(status_);
    return;
  }
  // Whole records, at least one, however long a record is.
  const std::size_t length = static_cast<std::size_t>(packer_->blksize);
  batch_records_ =
      static_cast<int>(std::max<std::size_t>(1, static_cast<std::size_t>(kBatchBytes) / length));
  batch_.reset(static_cast<char*>(std::malloc(static_cast<std::size_t>(batch_records_) * length)));
  if (!batch_) {
    report.say("%s", kNoRecordBuffer);
    status_ = report.fail(-3);
    return;
  }
  if (!packer_->attach_1000() || !packer_->blockettes_fit()) status_ = report.fail(-2);
}

RecordBatches::~RecordBatches() = default;

int RecordBatches::record_length() const {
  return packer_ ? packer_->blksize : 0;
}

int RecordBatches::next() {
  if (status_ != 0) return status_;
  bool too_wide = false;
  const std::size_t made = packer_->pack(reinterpret_cast<unsigned char*>(batch_.get()),
                                         static_cast<std::size_t>(batch_records_), &too_wide);
  if (too_wide) {
    status_ = packer_->report.fail(-5);
    return status_;
  }
  return static_cast<int>(made);
}

}  // namespace v0seed

int ms_pack_data(DATA_HDR* hdr, BS* extra, int n, int* samples, int* nblocks, char** buffer,
                 int buffer_len, char* message) {
  Reporter report(message);
  if (hdr == nullptr || nblocks == nullptr || buffer == nullptr) return -2;
  if (!steim_format(hdr->data_type, report)) return report.fail(-2);
  if (n <= 0 || samples == nullptr) return -2;
  return pack_steim(hdr, extra, n, samples, nblocks, buffer, buffer_len, message);
}
