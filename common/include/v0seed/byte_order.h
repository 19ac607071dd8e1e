// The host's byte order, known when compiling: records and data words are
// written in a chosen order, and eight text columns are read as one number,
// on hosts of either order.
#ifndef V0SEED_BYTE_ORDER_H
#define V0SEED_BYTE_ORDER_H

#include <cstdint>
#include <cstring>

namespace v0seed {

#if defined(__BYTE_ORDER__) && defined(__ORDER_BIG_ENDIAN__) && \
    __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool kHostBigEndian = true;
#else
constexpr bool kHostBigEndian = false;
#endif

// Eight bytes as one number whose lowest byte is the first, on either host.
inline std::uint64_t load_little_endian_64(const char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if (kHostBigEndian) v = __builtin_bswap64(v);
  return v;
}

}  // namespace v0seed

#endif  // V0SEED_BYTE_ORDER_H
