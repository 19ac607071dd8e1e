// The header of a binary SAC file written big-endian (mseed2sac -f 4), read
// for tests: 70 floats, 40 integers, then texts of 8 characters (KEVNM 16).
#ifndef V0SEED_TESTS_SUPPORT_SAC_HEADER_H
#define V0SEED_TESTS_SUPPORT_SAC_HEADER_H

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace v0seed_test {

class SacHeader {
 public:
  explicit SacHeader(std::string bytes) : bytes_(std::move(bytes)) {}
  bool complete() const { return bytes_.size() >= 632; }
  // Float word index (0 to 69), as SAC numbers them: DELTA 0, O 7, ...
  float real(int index) const {
    const uint32_t w = word(index);
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
  }
  // Integer word index (0 to 39 after the floats): NZYEAR 0, NZJDAY 1, ...
  int32_t integer(int index) const { return static_cast<int32_t>(word(70 + index)); }
  // A text at the byte offset from the first text (KSTNM 0, KEVNM 8), of
  // 8 characters (16 for KEVNM), without the blanks at its ends.
  std::string text(int offset, size_t length = 8) const {
    std::string t = bytes_.substr(440 + offset, length);
    const size_t b = t.find_first_not_of(' ');
    if (b == std::string::npos) return "";
    return t.substr(b, t.find_last_not_of(' ') - b + 1);
  }

 private:
  uint32_t word(int index) const {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w = (w << 8) | static_cast<unsigned char>(bytes_[4 * index + i]);
    return w;
  }
  std::string bytes_;
};

// Header word indexes and text offsets.
constexpr int kSacScale = 3, kSacO = 7, kSacStla = 31, kSacStlo = 32, kSacStel = 33, kSacStdp = 34,
              kSacEvla = 35, kSacEvlo = 36, kSacEvdp = 38, kSacCmpaz = 57, kSacCmpinc = 58;
constexpr int kSacNzyear = 0, kSacNzjday = 1, kSacNzhour = 2, kSacNzmin = 3, kSacNzsec = 4,
              kSacNzmsec = 5;
constexpr int kSacKstnm = 0, kSacKevnm = 8, kSacKhole = 24, kSacKcmpnm = 160, kSacKnetwk = 168,
              kSacKinst = 184;
constexpr float kSacUndefined = -12345.0f;

}  // namespace v0seed_test

#endif  // V0SEED_TESTS_SUPPORT_SAC_HEADER_H
