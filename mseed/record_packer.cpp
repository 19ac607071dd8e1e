// The record loop: differences formed window by window, Steim frames packed
// record by record, each record's header written in full once and then
// copied with its sequence number, start time and sample count filled in.
#include "record_packer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "data_hdr_detail.h"
#include "record_header.h"
#include "v0seed/timescale.h"

namespace v0seed {
namespace {

constexpr const char* kMsgInvalidBlksize = "Warning: invalid blksize: %d\n";
constexpr const char* kMsgNoDiffBuffer = "Error mallocing diff buffer\n";
constexpr const char* kMsgNoWorkBuffer = "Error: mallocing minbits in pack_steim1\n";
constexpr const char* kMsgHeaderNotInitialized = "Error: initializing MiniSEED header";
constexpr const char* kMsgTooWide = "Error: Unable to represent difference in <= 30 bits\n";
constexpr const char* kMsgPackingFailed = "Error packing %s data\n";
constexpr const char* kMsgNoRoomForData = "Error: blockettes do not fit in a record of %d bytes\n";
constexpr const char* kMsgUnimplementedFormat = "ms_pack_data: Unimplemented data format: %d\n";

// Differences formed at a time: few enough (48 KB of work memory) to stay in
// the nearest caches, many enough that the overlap re-formed at each window
// (one record's worth) costs little.
constexpr std::size_t kWindowDifferences = 8192;
// The record's sample count is a 16-bit field: no record may carry more, so
// very long records use only as many frames as can hold that many samples.
constexpr int kMaxRecordSamples = 65535;

using detail::attach_blockette_1000;
using detail::blockette_bytes;
namespace fixed_header = detail::fixed_header;
using detail::put_record_fields;
using detail::round_up;
using detail::write_record_head;

}  // namespace

int RecordPacker::prepare(DATA_HDR* h, BS* x, int n, const int* s) {
  hdr = h;
  extra = x;
  samples = s;
  count = static_cast<std::size_t>(n);
  scheme = hdr->data_type == STEIM1 ? SteimScheme::steim1 : SteimScheme::steim2;
  scheme_name = data_format_name(hdr->data_type);
  blksize = hdr->blksize;
  if (blksize < 128 || (blksize & (blksize - 1)) != 0) {
    report.say(kMsgInvalidBlksize, blksize);
    return -2;
  }
  exponent = __builtin_ctz(static_cast<unsigned>(blksize));

  // The differences are formed window by window, each window large enough
  // for the differences of the next record and the packer's lookahead, so
  // the work memory is bounded by the record length, not by n.
  const int per_frame = scheme == SteimScheme::steim2 ? 7 * kSteimFrameWords : 4 * kSteimFrameWords;
  max_frames = kMaxRecordSamples / per_frame;
  const std::size_t record_frames = std::min<std::size_t>(
      static_cast<std::size_t>(blksize) / kSteimFrameBytes, static_cast<std::size_t>(max_frames));
  lookahead = record_frames * per_frame + kSteimPadding;
  window = std::max<std::size_t>(kWindowDifferences, 2 * lookahead);
  diffs.reset(static_cast<int32_t*>(std::malloc((window + kSteimPadding) * sizeof(int32_t))));
  if (!diffs) {
    report.say("%s", kMsgNoDiffBuffer);
    return -3;
  }
  // Per-difference work bytes: the fits of each difference (then the pair
  // totals of the words), then the word sizes chosen from them.
  work_bytes.reset(static_cast<uint8_t*>(std::malloc(2 * (window + kSteimPadding))));
  if (!work_bytes) {
    report.say("%s", kMsgNoWorkBuffer);
    report.say(kMsgPackingFailed, scheme_name);
    return -2;
  }
  counts = work_bytes.get() + window + kSteimPadding;

  // The working copy of the caller's header, blockettes included.
  try {
    work = std::make_unique<DATA_HDR>(*hdr);
  } catch (const std::bad_alloc&) {
    report.say("%s", detail::kMsgNoDataHdr);
    return -2;
  }
  return 0;
}

bool RecordPacker::attach_1000() {
  try {
    attach_blockette_1000(*work, exponent, report);
  } catch (const std::bad_alloc&) {
    report.say("%s", kMsgHeaderNotInitialized);
    return false;
  }
  return true;
}

bool RecordPacker::blockettes_fit() {
  std::size_t blockettes = 0;
  const std::size_t rest_blockettes = blockette_bytes(work->pblockettes.get(), &blockettes);
  first_data_rest = round_up(fixed_header::kBytes + rest_blockettes, 64);
  first_data_first =
      round_up(fixed_header::kBytes + rest_blockettes + blockette_bytes(extra, &blockettes), 64);
  if (first_data_first >= static_cast<std::size_t>(blksize) || first_data_first > 0xFFFF ||
      blockettes > 255) {
    report.say(kMsgNoRoomForData, blksize);
    return false;
  }
  return true;
}

std::size_t RecordPacker::pack(unsigned char* out, std::size_t max_records, bool* too_wide) {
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
      report.say("%s", kMsgTooWide);
      report.say(kMsgPackingFailed, scheme_name);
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

const RecordPacker::Duration& RecordPacker::duration(int samples_in_record) {
  Duration& d = durations[static_cast<unsigned>(samples_in_record) % kDurations];
  if (d.samples != samples_in_record) {
    d.samples = samples_in_record;
    time_interval2(samples_in_record, work->sample_rate, work->sample_rate_mult, &d.seconds,
                   &d.usecs);
  }
  return d;
}

namespace detail {

bool steim_format(int data_type, Reporter& report) {
  if (data_type == STEIM1 || data_type == STEIM2) return true;
  report.say(kMsgUnimplementedFormat, data_type);
  return false;
}

}  // namespace detail
}  // namespace v0seed
