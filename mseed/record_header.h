// The bytes of a record header: the fixed header's fields, blockette 1000
// and the chain of blockettes. Private to the library.
#ifndef V0SEED_MSEED_RECORD_HEADER_H
#define V0SEED_MSEED_RECORD_HEADER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "fixed_header.h"
#include "pack_reporter.h"
#include "v0seed/mseed.h"
#include "v0seed/timescale.h"

namespace v0seed {
namespace detail {

// Six characters of the sequence number: zero-padded decimal, or the first
// six characters of a longer number.
inline void put_sequence(unsigned char* rec, int seq) {
  unsigned char* dst = rec + fixed_header::kSequenceNumber.offset;
  constexpr int width = static_cast<int>(fixed_header::kSequenceNumber.width);
  if (seq >= 0 && seq < 1000000) {
    for (int i = width - 1; i >= 0; --i) {
      dst[i] = static_cast<unsigned char>('0' + seq % 10);
      seq /= 10;
    }
    return;
  }
  char text[16];
  std::snprintf(text, sizeof text, "%06d", seq);
  std::memcpy(dst, text, width);
}

inline std::size_t round_up(std::size_t v, std::size_t unit) {
  return (v + unit - 1) / unit * unit;
}

// The fields of a record header that change from record to record: the
// sequence number, the start time t (h.hdrtime as calendar time) and the
// number of samples.
inline void put_record_fields(unsigned char* rec, int seq_no, const EXT_TIME& t, int nsamples,
                              bool big) {
  using namespace fixed_header;
  put_sequence(rec, seq_no);
  put(rec, kYear, static_cast<uint16_t>(t.year), big);
  put(rec, kDayOfYear, static_cast<uint16_t>(t.doy), big);
  put(rec, kHour, static_cast<uint8_t>(t.hour), big);
  put(rec, kMinute, static_cast<uint8_t>(t.minute), big);
  put(rec, kSecond, static_cast<uint8_t>(t.second), big);
  put(rec, kTimeUnused, 0, big);
  put(rec, kFraction, static_cast<uint16_t>(t.usec / 100), big);
  put(rec, kSampleCount, static_cast<uint16_t>(nsamples), big);
}

// Fills the bytes of blockette 1000 of h (record length 2^exponent), adding
// the node when h has none; throws std::bad_alloc after saying which part
// could not be allocated.
void attach_blockette_1000(DATA_HDR& h, int exponent, Reporter& report);

// Bytes the blockettes of list take in a record, each rounded up to 4 bytes;
// their number is added to *count. Nodes shorter than their type and
// next-offset prefix are not written.
std::size_t blockette_bytes(const BS* list, std::size_t* count);

// The fixed header and blockettes of one record starting at t (h.hdrtime as
// calendar time), with extra's blockettes after h's; the data section from
// first_data on is left to the frame packing.
void write_record_head(unsigned char* rec, const DATA_HDR& h, const EXT_TIME& t, const BS* extra,
                       int nsamples, std::size_t first_data);

}  // namespace detail
}  // namespace v0seed

#endif  // V0SEED_MSEED_RECORD_HEADER_H
