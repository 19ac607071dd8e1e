// miniSEED data records written byte by byte from the SEED 2.4 layout, for the
// tests of the record index and the merge: made without the project's
// encoder, so that a fault shared by the encoder and the index cannot hide.
// The samples are never decoded by the code under test, so the data area
// holds a fill byte that tells records apart.
#ifndef V0SEED_TESTS_RECORD_BYTES_H
#define V0SEED_TESTS_RECORD_BYTES_H

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace writer_test {

struct RecordFields {
  std::string seq = "000001";
  char quality = 'D';
  std::string station = "STA", location = "00", channel = "HNZ", network = "XX";
  int year = 2014, doy = 7, hour = 4, minute = 5, second = 6;
  int fraction = 0;  // ten-thousandths of a second
  int samples = 100;
  int factor = 100, multiplier = 1;
  int activity = 0;        // bit 1 (0x02): the time correction is applied already
  int32_t correction = 0;  // ten-thousandths of a second
  int exponent = 9;        // record length 2^exponent
  bool little = false;     // header in little-endian order
  bool b1001 = false;      // blockette 1001 after blockette 1000
  int usec = 0;            // its microseconds (-50..99)
  unsigned char fill = 0;  // every byte of the data area
};

class Writer {
 public:
  Writer(std::vector<unsigned char>* b, bool little) : b_(b), little_(little) {}
  void u8(std::size_t at, unsigned v) { (*b_)[at] = static_cast<unsigned char>(v); }
  void u16(std::size_t at, unsigned v) {
    const unsigned char hi = static_cast<unsigned char>(v >> 8),
                        lo = static_cast<unsigned char>(v & 0xFF);
    (*b_)[at] = little_ ? lo : hi;
    (*b_)[at + 1] = little_ ? hi : lo;
  }
  void u32(std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      const unsigned char byte = static_cast<unsigned char>(v >> (8 * i));
      (*b_)[little_ ? at + i : at + 3 - i] = byte;
    }
  }
  void text(std::size_t at, const std::string& s, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) (*b_)[at + i] = i < s.size() ? s[i] : ' ';
  }

 private:
  std::vector<unsigned char>* b_;
  bool little_;
};

inline std::vector<unsigned char> make_record(const RecordFields& s) {
  // A length exponent out of the usual range still gets a 512-byte record.
  const std::size_t length =
      s.exponent >= 7 && s.exponent <= 16 ? std::size_t{1} << s.exponent : 512;
  std::vector<unsigned char> b(length, s.fill);
  Writer w(&b, s.little);
  w.text(0, s.seq, 6);
  b[6] = static_cast<unsigned char>(s.quality);
  b[7] = ' ';
  w.text(8, s.station, 5);
  w.text(13, s.location, 2);
  w.text(15, s.channel, 3);
  w.text(18, s.network, 2);
  w.u16(20, static_cast<unsigned>(s.year));
  w.u16(22, static_cast<unsigned>(s.doy));
  w.u8(24, static_cast<unsigned>(s.hour));
  w.u8(25, static_cast<unsigned>(s.minute));
  w.u8(26, static_cast<unsigned>(s.second));
  w.u8(27, 0);
  w.u16(28, static_cast<unsigned>(s.fraction));
  w.u16(30, static_cast<unsigned>(s.samples));
  w.u16(32, static_cast<uint16_t>(static_cast<int16_t>(s.factor)));
  w.u16(34, static_cast<uint16_t>(static_cast<int16_t>(s.multiplier)));
  w.u8(36, static_cast<unsigned>(s.activity));
  w.u8(37, 0);
  w.u8(38, 0);
  w.u8(39, s.b1001 ? 2 : 1);
  w.u32(40, static_cast<uint32_t>(s.correction));
  w.u16(44, 64);
  w.u16(46, 48);
  // Blockette 1000: Steim2, big-endian data, the record length.
  w.u16(48, 1000);
  w.u16(50, s.b1001 ? 56 : 0);
  w.u8(52, 11);
  w.u8(53, 1);
  w.u8(54, static_cast<unsigned>(s.exponent));
  w.u8(55, 0);
  // Blockette 1001: timing quality, microseconds, frame count.
  w.u16(56, s.b1001 ? 1001 : 0);
  w.u16(58, 0);
  w.u8(60, s.b1001 ? 100 : 0);
  w.u8(61, static_cast<uint8_t>(static_cast<int8_t>(s.b1001 ? s.usec : 0)));
  w.u8(62, 0);
  w.u8(63, s.b1001 ? 7 : 0);
  return b;
}

inline std::vector<unsigned char> concat(const std::vector<std::vector<unsigned char>>& parts) {
  std::vector<unsigned char> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Bytes that end exactly where an unreadable page begins: a read one byte
// past the end stops the test process with SIGSEGV instead of passing
// unnoticed.
class GuardedBytes {
 public:
  explicit GuardedBytes(const std::vector<unsigned char>& bytes) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t data_pages = (bytes.size() + page - 1) / page + 1;
    total_ = (data_pages + 1) * page;
    void* m = ::mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) throw std::runtime_error("mmap failed");
    base_ = static_cast<unsigned char*>(m);
    unsigned char* guard = base_ + data_pages * page;
    if (::mprotect(guard, page, PROT_NONE) != 0) throw std::runtime_error("mprotect failed");
    data_ = guard - bytes.size();
    if (!bytes.empty()) std::memcpy(data_, bytes.data(), bytes.size());
    size_ = bytes.size();
  }
  ~GuardedBytes() { ::munmap(base_, total_); }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;
  const unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  unsigned char* base_ = nullptr;
  unsigned char* data_ = nullptr;
  std::size_t total_ = 0;
  std::size_t size_ = 0;
};

}  // namespace writer_test

#endif  // V0SEED_TESTS_RECORD_BYTES_H
