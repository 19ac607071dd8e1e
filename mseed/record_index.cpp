// The records of a miniSEED file, found by their fixed headers and blockette
// 1000, with the time span of each. Nothing here trusts the bytes: every
// offset is checked against the record and the file before it is read.
#include "v0seed/record_index.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "fixed_header.h"

namespace v0seed {
namespace {

namespace fixed_header = detail::fixed_header;
namespace blockette = detail::blockette;
namespace blockette_1000 = detail::blockette_1000;
namespace blockette_1001 = detail::blockette_1001;
using detail::Field;
using detail::get_text;

constexpr int kMinLengthExponent = 7;   // 128 bytes
constexpr int kMaxLengthExponent = 20;  // 1 MiB
// A chain longer than this cannot fit the blockettes of a record's header;
// it is a loop.
constexpr int kMaxBlockettes = 64;

// The bytes of a header (a record's, or a blockette's) in one byte order.
class HeaderBytes {
 public:
  HeaderBytes(const unsigned char* p, bool big) : p_(p), big_(big) {}
  template <typename T>
  T operator[](Field<T> f) const {
    return detail::get(p_, f, big_);
  }
  // The blockette at offset.
  HeaderBytes at(std::size_t offset) const { return HeaderBytes(p_ + offset, big_); }

 private:
  const unsigned char* p_;
  bool big_;
};

// Any year the field holds (a converter may write year 0 or 10000), a day
// of the year that exists.
bool plausible_date(const HeaderBytes& h) {
  const unsigned doy = h[fixed_header::kDayOfYear];
  return doy >= 1 && doy <= 366;
}

std::string at_offset(const char* what, std::size_t offset) {
  return std::string(what) + " at byte " + std::to_string(offset);
}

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
  std::size_t at = h[fixed_header::kFirstBlockette];
  for (int n = 0; at != 0 && n < kMaxBlockettes; ++n) {
    if (at < fixed_header::kBytes || at + blockette::kPrefixBytes > limit) break;
    const HeaderBytes b = h.at(at);
    const unsigned type = b[blockette::kType];
    if (type == blockette_1000::kNumber && length_exponent < 0) {
      if (at + blockette_1000::kBytes > limit) break;
      length_exponent = b[blockette_1000::kLengthExponent];
      if (length_exponent < kMinLengthExponent || length_exponent > kMaxLengthExponent) break;
      const std::size_t length = std::size_t{1} << length_exponent;
      if (at + blockette_1000::kBytes > length) {
        *why = "blockette 1000 outside its record";
        return false;
      }
      limit = std::min(limit, length);
    } else if (type == blockette_1001::kNumber && at + blockette_1001::kBytes <= limit) {
      usec_offset = b[blockette_1001::kMicroseconds];
    }
    const std::size_t next = b[blockette::kNext];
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

  const int hour = h[fixed_header::kHour], minute = h[fixed_header::kMinute],
            second = h[fixed_header::kSecond];
  const int fraction = h[fixed_header::kFraction];
  if (hour > 23 || minute > 59 || second > 60 || fraction > 9999) {
    *why = "a record start time out of range";
    return false;
  }

  r->length = length;
  r->station = get_text(p, fixed_header::kStation);
  r->location = get_text(p, fixed_header::kLocation);
  r->channel = get_text(p, fixed_header::kChannel);
  r->network = get_text(p, fixed_header::kNetwork);
  EXT_TIME e{};
  e.year = h[fixed_header::kYear];
  e.doy = h[fixed_header::kDayOfYear];
  e.hour = hour;
  e.minute = minute;
  e.second = second;
  INT_TIME start = add_time(ext_to_int(e), 0, fraction * 100 + usec_offset);
  // A time correction not yet applied moves the start; it counts
  // ten-thousandths of a second.
  if ((h[fixed_header::kActivityFlags] & fixed_header::kCorrectionApplied) == 0) {
    const int32_t correction = h[fixed_header::kTimeCorrection];
    start = add_time(start, correction / 10000, (correction % 10000) * 100);
  }
  r->start = start;
  r->has_samples = false;
  const int samples = h[fixed_header::kSampleCount];
  const int factor = h[fixed_header::kRateFactor], multiplier = h[fixed_header::kRateMultiplier];
  if (samples > 0 && factor != 0 && multiplier != 0) {
    r->end = sample_time(start, factor, multiplier, samples);
    r->has_samples = true;
  } else {
    r->end = start;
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
    if (left < fixed_header::kBytes) {
      *why = at_offset("a piece shorter than a record header", offset);
      return false;
    }
    // Sequence number (digits or blanks), then the quality indicator.
    const unsigned char quality = p[fixed_header::kQuality.offset];
    bool header = quality != '\0' && std::strchr("DRQM", quality) != nullptr;
    const unsigned char* sequence = p + fixed_header::kSequenceNumber.offset;
    for (std::size_t i = 0; i < fixed_header::kSequenceNumber.width && header; ++i)
      header =
          (sequence[i] >= '0' && sequence[i] <= '9') || sequence[i] == ' ' || sequence[i] == '\0';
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
