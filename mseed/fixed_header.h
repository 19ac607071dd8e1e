// The layout of a data record's header, in one place: every field of the
// 48-byte fixed section and of blockettes 1000 and 1001, named with where it
// lies and what it holds, read and written in either byte order. The record
// writer (record_header) and the record index (record_index.cpp) both go
// through it, so that what one writes the other reads at the same place.
// Private to the library.
#ifndef V0SEED_MSEED_FIXED_HEADER_H
#define V0SEED_MSEED_FIXED_HEADER_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

namespace v0seed {
namespace detail {

// A binary field of type T (its width is T's) at offset bytes from the start
// of its header: the record for the fixed section, the blockette's own first
// byte for a blockette.
template <typename T>
struct Field {
  static_assert(std::is_integral<T>::value && sizeof(T) <= 4,
                "a field is an integer of 1 to 4 bytes");
  using value_type = T;
  static constexpr std::size_t width = sizeof(T);
  std::size_t offset;
};

// A text field: ASCII characters padded on the right with blanks.
struct TextField {
  std::size_t offset;
  std::size_t width;
};

namespace fixed_header {

constexpr std::size_t kBytes = 48;

constexpr TextField kSequenceNumber{0, 6};  // decimal digits
constexpr Field<uint8_t> kQuality{6};       // 'D', 'R', 'Q' or 'M'
constexpr Field<uint8_t> kReserved{7};      // a blank
constexpr TextField kStation{8, 5};
constexpr TextField kLocation{13, 2};
constexpr TextField kChannel{15, 3};
constexpr TextField kNetwork{18, 2};
// The start time of the record's first sample.
constexpr Field<uint16_t> kYear{20};
constexpr Field<uint16_t> kDayOfYear{22};
constexpr Field<uint8_t> kHour{24};
constexpr Field<uint8_t> kMinute{25};
constexpr Field<uint8_t> kSecond{26};  // 60 inside an inserted leap second
constexpr Field<uint8_t> kTimeUnused{27};
constexpr Field<uint16_t> kFraction{28};  // ten-thousandths of a second
constexpr Field<uint16_t> kSampleCount{30};
// Samples per second: factor f and multiplier m, each a rate when positive
// and a period when negative.
constexpr Field<int16_t> kRateFactor{32};
constexpr Field<int16_t> kRateMultiplier{34};
constexpr Field<uint8_t> kActivityFlags{36};
constexpr Field<uint8_t> kIoFlags{37};
constexpr Field<uint8_t> kQualityFlags{38};
constexpr Field<uint8_t> kBlocketteCount{39};
constexpr Field<int32_t> kTimeCorrection{40};   // ten-thousandths of a second
constexpr Field<uint16_t> kDataOffset{44};      // where the samples begin
constexpr Field<uint16_t> kFirstBlockette{46};  // offset in the record; 0: none

// Activity flag: the time correction is in the start time already.
constexpr uint8_t kCorrectionApplied = 0x02;

}  // namespace fixed_header

// The fields every blockette starts with.
namespace blockette {

constexpr Field<uint16_t> kType{0};
constexpr Field<uint16_t> kNext{2};  // offset of the next in the record; 0: the last
constexpr std::size_t kPrefixBytes = 4;

}  // namespace blockette

// Blockette 1000: the encoding of the samples and the record length.
namespace blockette_1000 {

constexpr uint16_t kNumber = 1000;
constexpr std::size_t kBytes = 8;
constexpr Field<uint8_t> kEncoding{4};
constexpr Field<uint8_t> kWordOrder{5};       // of the samples: 1 big-endian
constexpr Field<uint8_t> kLengthExponent{6};  // the record holds 2^exponent bytes
constexpr Field<uint8_t> kReserved{7};

}  // namespace blockette_1000

// Blockette 1001: timing quality and the microseconds the start time's
// ten-thousandths leave out.
namespace blockette_1001 {

constexpr uint16_t kNumber = 1001;
constexpr std::size_t kBytes = 8;
constexpr Field<uint8_t> kTimingQuality{4};
constexpr Field<int8_t> kMicroseconds{5};
constexpr Field<uint8_t> kReserved{6};
constexpr Field<uint8_t> kFrameCount{7};

}  // namespace blockette_1001

// The value of field f in the header that starts at header, read most
// significant byte first when big.
template <typename T>
T get(const unsigned char* header, Field<T> f, bool big) {
  using U = std::make_unsigned_t<T>;
  const unsigned char* p = header + f.offset;
  U v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    v = static_cast<U>(v << 8 | p[big ? i : sizeof(T) - 1 - i]);
  }
  return static_cast<T>(v);
}

// Writes value into field f of the header that starts at header, most
// significant byte first when big. The value's type is the field's: a wider number converts
// to it (keeping its low bytes) where the call is made.
template <typename T>
void put(unsigned char* header, Field<T> f, typename Field<T>::value_type value, bool big) {
  using U = std::make_unsigned_t<T>;
  U v = static_cast<U>(value);
  unsigned char* p = header + f.offset;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    p[big ? sizeof(T) - 1 - i : i] = static_cast<unsigned char>(v & 0xFFu);
    v = static_cast<U>(v >> 8);
  }
}

// Text field f without the blanks (or NULs) that pad it on the right.
inline std::string get_text(const unsigned char* header, TextField f) {
  std::string s(reinterpret_cast<const char*>(header + f.offset), f.width);
  s.erase(s.find_last_not_of(" \0", std::string::npos, 2) + 1);
  return s;
}

// Writes text into field f: its characters up to the first NUL, at most cap
// of them and at most the field's width, then blanks to the field's end.
inline void put_text(unsigned char* header, TextField f, const char* text, std::size_t cap) {
  std::size_t len = 0;
  while (len < f.width && len < cap && text[len] != '\0') ++len;
  std::memcpy(header + f.offset, text, len);
  std::memset(header + f.offset + len, ' ', f.width - len);
}

}  // namespace detail
}  // namespace v0seed

#endif  // V0SEED_MSEED_FIXED_HEADER_H
