// The records of a miniSEED file, found by their fixed headers and blockette
// 1000, with the time span of each. Nothing here trusts the bytes: every
// offset is checked against the record and the file before it is read.
#include "v0seed/record_index.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace v0seed {
namespace {

constexpr std::size_t kFixedHeader = 48;
constexpr int kMinLengthExponent = 7;   // 128 bytes
constexpr int kMaxLengthExponent = 20;  // 1 MiB
// A chain longer than this cannot fit the blockettes of a record's header;
// it is a loop.
constexpr int kMaxBlockettes = 64;

class HeaderBytes {
 public:
  HeaderBytes(const unsigned char* p, bool big) : p_(p), big_(big) {}
  unsigned u16(std::size_t at) const {
    return big_ ? (unsigned{p_[at]} << 8 | p_[at + 1]) : (unsigned{p_[at + 1]} << 8 | p_[at]);
  }
  int s16(std::size_t at) const { return static_cast<int16_t>(static_cast<uint16_t>(u16(at))); }
  int32_t s32(std::size_t at) const {
    const uint32_t hi = u16(at), lo = u16(at + 2);
    return static_cast<int32_t>(big_ ? (hi << 16 | lo) : (lo << 16 | hi));
  }
  unsigned u8(std::size_t at) const { return p_[at]; }

 private:
  const unsigned char* p_;
  bool big_;
};

// Any year the field holds (a converter may write year 0 or 10000), a day
// of the year that exists.
bool plausible_date(const HeaderBytes& h) {
  const unsigned doy = h.u16(22);
  return doy >= 1 && doy <= 366;
}

std::string code(const unsigned char* p, std::size_t n) {
  std::string s(reinterpret_cast<const char*>(p), n);
  s.erase(s.find_last_not_of(" \0", std::string::npos, 2) + 1);
  return s;
}

std::string at_offset(const char* what, std::size_t offset) {
  return std::string(what) + " at byte " + std::to_string(offset);
}

}  // namespace

bool earlier(const INT_TIME& a, const INT_TIME& b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.second != b.second) return a.second < b.second;
  return a.usec < b.usec;
}

namespace {

// Reads the record at p (left bytes to the file's end) with its header in
// the given byte order. False with *why when it is not a record that way.
bool read_record(const unsigned char* p, std::size_t left, bool big, RecordSpan* r,
                 std::string* why) {
  const HeaderBytes h(p, big);
  if (!plausible_date(h)) {
    *why = "a record start date out of range";
    return false;
  }

  // Blockettes: the first 1000 gives the record length, 1001 the
  // microseconds. Chains only go forward, and the first blockette 1000 must
  // lie inside the record it gives the length of, so every blockette read
  // lies inside the record: what follows it in the file never changes it.
  std::size_t limit = std::min(left, std::size_t{1} << kMaxLengthExponent);
  int length_exponent = -1;
  int usec_offset = 0;
  std::size_t at = h.u16(46);
  for (int n = 0; at != 0 && n < kMaxBlockettes; ++n) {
    if (at < kFixedHeader || at + 4 > limit) break;
    const unsigned type = h.u16(at);
    if (type == 1000 && length_exponent < 0) {
      if (at + 8 > limit) break;
      length_exponent = static_cast<int>(h.u8(at + 6));
      if (length_exponent < kMinLengthExponent || length_exponent > kMaxLengthExponent) break;
      const std::size_t length = std::size_t{1} << length_exponent;
      if (at + 8 > length) {
        *why = "blockette 1000 outside its record";
        return false;
      }
      limit = std::min(limit, length);
    } else if (type == 1001 && at + 8 <= limit) {
      usec_offset = static_cast<int8_t>(static_cast<uint8_t>(h.u8(at + 5)));
    }
    const std::size_t next = h.u16(at + 2);
    if (next != 0 && next <= at) break;  // chains only go forward
    at = next;
  }
  if (length_exponent < 0) {
    *why = "a record without blockette 1000";
    return false;
  }
  if (length_exponent < kMinLengthExponent || length_exponent > kMaxLengthExponent) {
    *why = "a record length out of range";
    return false;
  }
  const std::size_t length = std::size_t{1} << length_exponent;
  if (length > left) {
    *why = "a record cut short";
    return false;
  }

  const int hour = static_cast<int>(h.u8(24)), minute = static_cast<int>(h.u8(25)),
            second = static_cast<int>(h.u8(26));
  const int fraction = static_cast<int>(h.u16(28));
  if (hour > 23 || minute > 59 || second > 60 || fraction > 9999) {
    *why = "a record start time out of range";
    return false;
  }

  r->length = length;
  r->station = code(p + 8, 5);
  r->location = code(p + 13, 2);
  r->channel = code(p + 15, 3);
  r->network = code(p + 18, 2);
  EXT_TIME e{};
  e.year = static_cast<int>(h.u16(20));
  e.doy = static_cast<int>(h.u16(22));
  e.hour = hour;
  e.minute = minute;
  e.second = second;
  INT_TIME start = add_time(ext_to_int(e), 0, fraction * 100 + usec_offset);
  // A time correction not yet applied (activity flag bit 1 clear) moves
  // the start; it counts ten-thousandths of a second.
  if ((h.u8(36) & 0x02) == 0) {
    const int32_t correction = h.s32(40);
    start = add_time(start, correction / 10000, (correction % 10000) * 100);
  }
  r->start = start;
  r->end = start;
  r->has_samples = false;
  const int samples = static_cast<int>(h.u16(30));
  const int factor = h.s16(32), multiplier = h.s16(34);
  if (samples > 0 && factor != 0 && multiplier != 0) {
    int seconds = 0, usecs = 0;
    time_interval2(samples, factor, multiplier, &seconds, &usecs);
    r->end = add_time(start, seconds, usecs);
    r->has_samples = true;
  }
  return true;
}

}  // namespace

bool index_records(const unsigned char* data, std::size_t size, std::vector<RecordSpan>* records,
                   std::string* why) {
  std::size_t offset = 0;
  while (offset < size) {
    const std::size_t left = size - offset;
    const unsigned char* p = data + offset;
    if (left < kFixedHeader) {
      *why = at_offset("a piece shorter than a record header", offset);
      return false;
    }
    // Sequence number (digits or blanks), then the quality indicator.
    bool header = p[6] != '\0' && std::strchr("DRQM", p[6]) != nullptr;
    for (int i = 0; i < 6 && header; ++i)
      header = (p[i] >= '0' && p[i] <= '9') || p[i] == ' ' || p[i] == '\0';
    if (!header) {
      *why = at_offset("no miniSEED record header", offset);
      return false;
    }
    // The header's byte order is the one in which it reads as a record:
    // big-endian first, as SEED's default.
    RecordSpan r;
    r.offset = offset;
    std::string big_why, little_why;
    if (!read_record(p, left, true, &r, &big_why) &&
        !read_record(p, left, false, &r, &little_why)) {
      *why = at_offset(big_why.c_str(), offset);
      return false;
    }
    offset += r.length;
    records->push_back(std::move(r));
  }
  return true;
}

}  // namespace v0seed
