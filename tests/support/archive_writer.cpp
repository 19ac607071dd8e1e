// Zip archives and gzip data for the tests, written with minizip and zlib.
#include "archive_writer.h"

#include <zip.h>
#include <zlib.h>

#include <stdexcept>

namespace v0seed_test {

namespace {

void check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error(what);
}

}  // namespace

void write_zip(const std::string& path, const std::vector<ZipMember>& members) {
  zipFile zf = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  check(zf != nullptr, "cannot make the zip archive " + path);
  bool ok = true;
  for (const ZipMember& m : members) {
    zip_fileinfo info{};
    uLong crc = 0;
    // The encryption header goes out ahead of the data and carries check bytes taken from the CRC,
    // so the CRC must be known before the member is opened.
    if (m.password != nullptr) {
      crc = crc32(0, reinterpret_cast<const Bytef*>(m.bytes.data()),
                  static_cast<uInt>(m.bytes.size()));
    }
    // A large member at the fastest level: it packs small all the same.
    const int method = m.deflated ? Z_DEFLATED : 0;
    const int level = !m.deflated ? 0 : m.repeat > 1 ? 1 : Z_BEST_COMPRESSION;
    // Negative window bits make raw deflate, since a zip member has no zlib header. The last
    // argument turns on zip64 sizes for repeated members, which may pass 4 GiB.
    ok = ok &&
         zipOpenNewFileInZip3_64(zf, m.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, method,
                                 level, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                 m.password, crc, m.repeat > 1 ? 1 : 0) == ZIP_OK;
    // An empty member is opened and closed without a write, and the first failed write ends the
    // loop.
    for (std::uint64_t i = 0; ok && !m.bytes.empty() && i < m.repeat; ++i) {
      ok = zipWriteInFileInZip(zf, m.bytes.data(), static_cast<unsigned>(m.bytes.size())) == ZIP_OK;
    }
    ok = ok && zipCloseFileInZip(zf) == ZIP_OK;
  }
  // zipClose stands before && ok so that it runs after a failure too; the handle is released
  // before check can throw.
  ok = zipClose(zf, nullptr) == ZIP_OK && ok;
  check(ok, "cannot write the zip archive " + path);
}

std::string gzip_of(const std::string& data) {
  z_stream z{};
  // Adding 16 to the window bits of 15 asks zlib for a gzip header and trailer.
  check(deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK,
        "zlib cannot start");
  // deflateBound leaves room for the worst case, so a single deflate call with Z_FINISH can end
  // the stream.
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  // The state is freed before rc is checked, because check may throw.
  deflateEnd(&z);
  check(rc == Z_STREAM_END, "zlib cannot compress");
  return out;
}

}  // namespace v0seed_test
