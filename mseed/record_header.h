// The bytes of a record header: the fixed header's fields, blockette 1000
// and the chain of blockettes. Private to the library.
#ifndef V0SEED_MSEED_RECORD_HEADER_H
#define V0SEED_MSEED_RECORD_HEADER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "pack_reporter.h"
#include "v0seed/mseed.h"
#include "v0seed/timescale.h"

namespace v0seed {
namespace detail {

constexpr int kFixedHeaderBytes = 48;
constexpr int kBlockette1000Bytes = 8;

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
inline void put_sequence(unsigned char* dst, int seq) {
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

// The fields of a record header that change from record to record: the
// sequence number, the start time t (h.hdrtime as calendar time) and the
// number of samples.
inline void put_record_fields(unsigned char* rec, int seq_no, const EXT_TIME& t, int nsamples,
                              bool big) {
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
