// Zip archives and gzip data written by the tests and the fuzz targets that
// read them (minizip's and zlib's writers): never kept as files of the
// repository. Failures throw std::runtime_error.
#ifndef V0SEED_TESTS_SUPPORT_ARCHIVE_WRITER_H
#define V0SEED_TESTS_SUPPORT_ARCHIVE_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace v0seed_test {

struct ZipMember {
  std::string name;
  std::string bytes;
  bool deflated = true;            // else stored
  const char* password = nullptr;  // encrypted with it when set
  std::uint64_t repeat = 1;        // bytes written this many times (a large member)
};

// Writes a zip archive of the members, in their order.
void write_zip(const std::string& path, const std::vector<ZipMember>& members);

// Data as one gzip stream.
std::string gzip_of(const std::string& data);

}  // namespace v0seed_test

#endif  // V0SEED_TESTS_SUPPORT_ARCHIVE_WRITER_H
