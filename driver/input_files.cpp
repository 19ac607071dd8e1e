// What one input file holds: plain V0 text, a gzip stream of it, or a zip
// archive of members. Compressed data is read through a C stream of its own
// (fopencookie) that inflates into the line reader's blocks as they are
// asked for: the V0 reader is the same whatever the input, and a member
// that inflates to gigabytes costs time, never memory.
#include "input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "v0seed/message.h"
#include "v0seed/v0_multiplexor.h"

#if V0SEED_HAVE_ARCHIVES
#include <unzip.h>
#include <zlib.h>
#endif

namespace v0seed {

namespace {

#if !V0SEED_HAVE_ARCHIVES
constexpr const char* kMsgNoArchives = "%s: this build cannot read compressed input (%s)\n";
#else
constexpr const char* kMsgZipDamaged = "%s: damaged zip archive: %s\n";
constexpr const char* kMsgZipUnreadable = "%s: zip archive that cannot be read: %s\n";
constexpr const char* kMsgMemberDamaged = "%s: damaged archive member: %s\n";
constexpr const char* kMsgMemberUnreadable = "%s: archive member that cannot be read: %s\n";
constexpr const char* kMsgGzipDamaged = "%s: damaged gzip data: %s\n";
constexpr const char* kMsgFolderSkipped = "%s is a folder; skipped\n";
constexpr const char* kMsgNotV0Skipped = "%s is not V0 text; skipped\n";
#endif

enum class Kind { plain, zip, empty_zip, gzip };

// What the first bytes of a file say it is: a zip archive begins with a
// member's local header, or with the end of its list when it has no member
// (or with the marker of a split archive); a gzip stream with its magic.
Kind kind_of(const unsigned char* b, std::size_t n) {
  if (n >= 4 && b[0] == 'P' && b[1] == 'K') {
    if ((b[2] == 3 && b[3] == 4) || (b[2] == 7 && b[3] == 8)) return Kind::zip;
    // The end of the list of members, first: no member comes before it.
    if (b[2] == 5 && b[3] == 6) return Kind::empty_zip;
  }
  if (n >= 2 && b[0] == 0x1f && b[1] == 0x8b) return Kind::gzip;
  return Kind::plain;
}

void set_damage(InputDamage* damage, const char* format, std::string detail) {
  if (damage->format != nullptr) return;  // the first reason found is the one said
  damage->format = format;
  damage->detail = std::move(detail);
}

// A C stream over a reader object: T has `ssize_t read(char*, size_t)`; the
// stream owns it and destroys it when closed. It keeps the C library's own
// buffer: such a stream without one is read a byte at a time.
template <typename T>
FilePtr stream_over(std::unique_ptr<T> reader) {
  cookie_io_functions_t io{};
  io.read = [](void* cookie, char* buf, std::size_t size) -> ssize_t {
    return static_cast<T*>(cookie)->read(buf, size);
  };
  io.close = [](void* cookie) -> int {
    std::unique_ptr<T> owned(static_cast<T*>(cookie));
    return 0;
  };
  FilePtr f(fopencookie(reader.get(), "r", io));
  if (f) reader.release();  // the stream's from here on
  return f;
}

#if V0SEED_HAVE_ARCHIVES

// Bytes read from a compressed file at a time.
constexpr std::size_t kInputBlock = std::size_t{1} << 16;
// Bytes of a member looked at to tell V0 text from anything else: a line.
constexpr std::size_t kFirstBytes = 256;
// At most this many bytes are asked of zlib or minizip at once.
constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
// Decompressed data of up to this many bytes (16 MiB; a V0 file is mostly a
// few) are kept from the pass that checks them and read from memory; larger
// ones are decompressed again as they are read, so memory stays bounded.
constexpr std::size_t kHeldWhole = std::size_t{16} << 20;

// The bytes of the checking pass, while they fit in kHeldWhole.
struct Held {
  std::string bytes;
  bool fits = true;

  void add(const char* p, std::size_t n) {
    if (!fits) return;
    if (bytes.size() + n > kHeldWhole) {
      fits = false;
      std::string().swap(bytes);
      return;
    }
    bytes.append(p, n);
  }
};

// Data held whole, read from memory.
class HeldReader {
 public:
  explicit HeldReader(std::string bytes) : bytes_(std::move(bytes)) {}
  ssize_t read(char* buf, std::size_t size) {
    const std::size_t n = std::min(size, bytes_.size() - at_);
    if (n > 0) std::memcpy(buf, bytes_.data() + at_, n);
    at_ += n;
    return static_cast<ssize_t>(n);
  }

 private:
  std::string bytes_;
  std::size_t at_ = 0;
};

// A gzip file decompressed, member after member (concatenated gzip streams
// read as one, as gzip -d does); the trailer's check sum and length are
// checked by zlib at the end of each.
class GzipReader {
 public:
  // Reads fd from its start, by offset (the descriptor's own position is
  // left alone); owns it when owned.
  GzipReader(int fd, bool owned, std::shared_ptr<InputDamage> damage)
      : fd_(fd), owned_(owned ? fd : -1), in_(kInputBlock), damage_(std::move(damage)) {
    ok_ = inflateInit2(&z_, 15 + 16) == Z_OK;  // a gzip header only
  }
  ~GzipReader() {
    if (ok_) inflateEnd(&z_);
  }
  GzipReader(const GzipReader&) = delete;
  GzipReader& operator=(const GzipReader&) = delete;

  ssize_t read(char* buf, std::size_t size) {
    if (!ok_) return fail("no memory for the decompressor");
    if (failed_) return fail(nullptr);
    if (done_) return 0;
    z_.next_out = reinterpret_cast<Bytef*>(buf);
    z_.avail_out = static_cast<uInt>(size < kMostAtOnce ? size : kMostAtOnce);
    const uInt wanted = z_.avail_out;
    while (z_.avail_out > 0) {
      if (z_.avail_in == 0) {
        ssize_t n;
        do {
          n = ::pread(fd_, in_.data(), in_.size(), offset_);
        } while (n < 0 && errno == EINTR);
        if (n < 0) return fail(std::strerror(errno));
        offset_ += n;
        if (n == 0) {
          if (in_member_) return fail("cut short");
          done_ = true;
          break;
        }
        z_.next_in = in_.data();
        z_.avail_in = static_cast<uInt>(n);
      }
      if (!in_member_) {
        // Zero bytes after the last stream pad the file to a block (tapes,
        // some servers) and gzip -d passes over them; anything else after a
        // complete stream begins another one, or is damage.
        if (padding_ || z_.next_in[0] == 0) {
          padding_ = true;
          const Bytef* const begin = z_.next_in;
          const Bytef* const end = begin + z_.avail_in;
          if (std::find_if(begin, end, [](Bytef b) { return b != 0; }) != end) {
            return fail("bytes after the end of the compressed data");
          }
          z_.avail_in = 0;
          continue;
        }
        if (z_.next_in[0] != 0x1f) return fail("bytes after the end of the compressed data");
        if (inflateReset(&z_) != Z_OK) return fail("no memory for the decompressor");
        in_member_ = true;
      }
      const int rc = inflate(&z_, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) {
        in_member_ = false;
      } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
        return fail(z_.msg != nullptr ? z_.msg : "invalid compressed data");
      }
    }
    return static_cast<ssize_t>(wanted - z_.avail_out);
  }

 private:
  ssize_t fail(const char* detail) {
    failed_ = true;
    if (detail != nullptr) set_damage(damage_.get(), kMsgGzipDamaged, detail);
    errno = EIO;
    return -1;
  }

  int fd_;
  FileDescriptor owned_;
  off_t offset_ = 0;
  z_stream z_{};
  bool ok_ = false;
  std::vector<Bytef> in_;
  std::shared_ptr<InputDamage> damage_;
  bool in_member_ = true;
  bool padding_ = false;  // zero bytes after the last stream
  bool done_ = false;
  bool failed_ = false;
};

// Whether the gzip data of fd decompress whole, without error, into held;
// the damage is noted when they do not.
bool gzip_whole(int fd, const std::shared_ptr<InputDamage>& damage, Held* held) {
  GzipReader check(fd, false, damage);
  std::vector<char> scratch(kInputBlock);
  for (;;) {
    const ssize_t n = check.read(scratch.data(), scratch.size());
    if (n < 0) return false;
    if (n == 0) return true;
    held->add(scratch.data(), static_cast<std::size_t>(n));
  }
}

struct UnzCloser {
  void operator()(void* archive) const {
    if (archive != nullptr) unzClose(archive);
  }
};
using UnzPtr = std::unique_ptr<void, UnzCloser>;

// What a minizip result says of a member's data.
std::string member_error(int rc) {
  switch (rc) {
    case UNZ_ERRNO:
      return errno != 0 ? std::string("cut short or unreadable: ") + std::strerror(errno)
                        : "cut short";
    case Z_DATA_ERROR:
      return "invalid compressed data";
    case Z_MEM_ERROR:
      return "no memory for the decompressor";
    case UNZ_CRCERROR:
      return "check sum does not match";
    default:
      return "unreadable (" + std::to_string(rc) + ")";
  }
}

// The open member of an archive (the archive's current file), read from its
// start. Its end is checked: every byte the archive's list promises, and the
// check sum over them.
class MemberReader {
 public:
  MemberReader(void* archive, std::uint64_t size, std::shared_ptr<InputDamage> damage)
      : archive_(archive), size_(size), damage_(std::move(damage)) {}
  ~MemberReader() {
    if (open_) unzCloseCurrentFile(archive_);
  }
  MemberReader(const MemberReader&) = delete;
  MemberReader& operator=(const MemberReader&) = delete;

  ssize_t read(char* buf, std::size_t size) {
    if (failed_) return fail(nullptr);
    if (!open_) return 0;
    errno = 0;
    const int got =
        unzReadCurrentFile(archive_, buf, static_cast<unsigned>(std::min(size, kMostAtOnce)));
    if (got < 0) return fail(member_error(got).c_str());
    if (got > 0) {
      given_ += static_cast<std::uint64_t>(got);
      return got;
    }
    // The end: all of it, and what the check sum says.
    open_ = false;
    const int rc = unzCloseCurrentFile(archive_);
    if (given_ < size_) return fail("cut short");
    if (rc != UNZ_OK) return fail(member_error(rc).c_str());
    return 0;
  }

 private:
  ssize_t fail(const char* detail) {
    failed_ = true;
    if (detail != nullptr) set_damage(damage_.get(), kMsgMemberDamaged, detail);
    errno = EIO;
    return -1;
  }

  void* archive_;
  std::uint64_t size_;
  std::uint64_t given_ = 0;
  std::shared_ptr<InputDamage> damage_;
  bool open_ = true;
  bool failed_ = false;
};

// Reads the rest of an open member (read: minizip's results) into held,
// which holds its first bytes, and closes it (close); false after its damage
// is noted: an error, fewer bytes than the size its archive gives, a check
// sum that does not match.
template <typename Read, typename Close>
bool checked_to_end(InputDamage* damage, Held* held, std::uint64_t size, const Read& read,
                    const Close& close) {
  std::vector<char> scratch(kInputBlock);
  std::uint64_t total = held->bytes.size();
  if (size <= kHeldWhole) held->bytes.reserve(static_cast<std::size_t>(size));
  for (;;) {
    errno = 0;
    const int got = read(scratch.data(), scratch.size());
    if (got < 0) {
      set_damage(damage, kMsgMemberDamaged, member_error(got));
      close();
      return false;
    }
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    held->add(scratch.data(), static_cast<std::size_t>(got));
  }
  const int rc = close();
  if (total < size) {
    set_damage(damage, kMsgMemberDamaged, "cut short");
    return false;
  }
  if (rc != UNZ_OK) {
    set_damage(damage, kMsgMemberDamaged, member_error(rc));
    return false;
  }
  return true;
}

// Reads up to n first bytes of the archive's open member; false after its
// damage is noted.
bool first_bytes(void* archive, std::size_t n, std::string* out, InputDamage* damage) {
  out->resize(n);
  std::size_t have = 0;
  while (have < n) {
    errno = 0;
    const int got = unzReadCurrentFile(archive, &(*out)[have], static_cast<unsigned>(n - have));
    if (got < 0) {
      set_damage(damage, kMsgMemberDamaged, member_error(got));
      return false;
    }
    if (got == 0) break;
    have += static_cast<std::size_t>(got);
  }
  out->resize(have);
  return true;
}

// The current member of the archive as an input: open with its first bytes
// looked at, unreadable with its reason, or passed over (false, after its
// message).
bool member_input(void* archive, const unz_file_info64& info, Input* in) {
  // A folder is a name ending in a slash; its size says nothing.
  if (!in->name.empty() && in->name.back() == '/') {
    message(kMsgFolderSkipped, in->name.c_str());
    return false;
  }
  InputDamage* damage = in->damage.get();
  if ((info.flag & 1u) != 0) {
    set_damage(damage, kMsgMemberUnreadable, "encrypted");
    return true;
  }
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
    set_damage(damage, kMsgMemberUnreadable,
               "compression method " + std::to_string(info.compression_method) +
                   " (only stored and deflated members are read)");
    return true;
  }
  const int rc = unzOpenCurrentFile(archive);
  if (rc != UNZ_OK) {
    set_damage(damage, kMsgMemberDamaged, "its local header is damaged");
    return true;
  }
  std::string first;
  if (!first_bytes(archive, kFirstBytes, &first, damage)) {
    unzCloseCurrentFile(archive);
    return true;
  }
  if (!v0_multiplexor::startsLikeEntry(first.data(), first.size())) {
    unzCloseCurrentFile(archive);
    message(kMsgNotV0Skipped, in->name.c_str());
    return false;
  }
  // The check sum covers the whole member: it is checked before any entry
  // is read, so that no entry of a damaged member is converted.
  Held held;
  held.bytes = std::move(first);
  const bool whole = checked_to_end(
      in->damage.get(), &held, info.uncompressed_size,
      [archive](char* buf, std::size_t n) {
        return unzReadCurrentFile(archive, buf, static_cast<unsigned>(n));
      },
      [archive] { return unzCloseCurrentFile(archive); });
  if (!whole) return true;
  if (held.fits) {
    in->stream = stream_over(std::make_unique<HeldReader>(std::move(held.bytes)));
    if (!in->stream) set_damage(damage, kMsgMemberDamaged, std::strerror(errno));
    return true;
  }
  if (unzOpenCurrentFile(archive) != UNZ_OK) {
    set_damage(damage, kMsgMemberDamaged, "its local header is damaged");
    return true;
  }
  in->stream =
      stream_over(std::make_unique<MemberReader>(archive, info.uncompressed_size, in->damage));
  if (!in->stream) {
    unzCloseCurrentFile(archive);
    set_damage(damage, kMsgMemberDamaged, std::strerror(errno));
  }
  return true;
}

// The current member's information and name (a NUL byte ends it); false
// when the list cannot be read there.
bool current_member(void* archive, unz_file_info64* info, std::string* name) {
  if (unzGetCurrentFileInfo64(archive, info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
    return false;
  }
  name->assign(info->size_filename, '\0');
  if (unzGetCurrentFileInfo64(archive, info, &(*name)[0], info->size_filename, nullptr, 0, nullptr,
                              0) != UNZ_OK) {
    return false;
  }
  name->resize(std::strlen(name->c_str()));
  return true;
}

// The archive as an input whose list of members cannot be read (on).
Input damaged_list(const char* file_name, const char* detail) {
  Input in;
  in.name = file_name;
  set_damage(in.damage.get(), kMsgZipDamaged, detail);
  return in;
}

constexpr const char* kListMissing = "its list of members is missing or damaged";
constexpr const char* kListDamaged = "its list of members is damaged";

// The input of an archive that minizip would not open. minizip does not say
// why, so the file is opened once more: a refusal of the system (no
// descriptor left, no permission) is said with its reason, not taken for a
// damaged list.
Input refused_archive(const char* file_name, const char* detail) {
  FileDescriptor fd(::open(file_name, O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    const int err = errno;
    Input in;
    in.name = file_name;
    set_damage(in.damage.get(), kMsgZipUnreadable, std::strerror(err));
    return in;
  }
  return damaged_list(file_name, detail);
}

// The archive's current member to each, unless it is passed over; *handed
// tells whether it was.
int hand_member(void* archive, const char* file_name, const std::function<int(Input&)>& each,
                bool* handed) {
  *handed = false;
  unz_file_info64 info{};
  std::string member;
  if (!current_member(archive, &info, &member)) {
    Input in = damaged_list(file_name, kListDamaged);
    *handed = true;
    return each(in);
  }
  Input in;
  in.name = std::string(file_name) + ":" + member;
  if (!member_input(archive, info, &in)) return 0;
  *handed = true;
  const int status = each(in);
  in.stream.reset();  // the member is closed before the archive moves on
  return status;
}

int each_member(const char* file_name, const std::function<int(Input&)>& each) {
  UnzPtr archive(unzOpen64(file_name));
  if (!archive) {
    Input in = refused_archive(file_name, kListMissing);
    return each(in);
  }
  bool any = false;
  int rc = unzGoToFirstFile(archive.get());
  while (rc == UNZ_OK) {
    unz_file_info64 info{};
    std::string member;
    if (!current_member(archive.get(), &info, &member)) break;
    bool handed = false;
    if (const int status = hand_member(archive.get(), file_name, each, &handed); status != 0) {
      return status;
    }
    any = any || handed;
    rc = unzGoToNextFile(archive.get());
  }
  if (rc != UNZ_END_OF_LIST_OF_FILE) {
    Input in = damaged_list(file_name, kListDamaged);
    if (const int status = each(in); status != 0) return status;
    any = true;
  }
  if (!any) {
    Input in;
    in.name = file_name;
    in.holds_nothing = true;
    return each(in);
  }
  return 0;
}

#endif  // V0SEED_HAVE_ARCHIVES

}  // namespace

bool reads_compressed_inputs() {
#if V0SEED_HAVE_ARCHIVES
  return true;
#else
  return false;
#endif
}

void say_damage(const Input& input) {
  if (input.damage->format == nullptr) return;
  message(input.damage->format, input.name.c_str(), input.damage->detail.c_str());
}

#if V0SEED_HAVE_ARCHIVES
struct ArchiveMembers::List {
  UnzPtr archive;
  bool started = false;
  bool ended = false;
};
#else
struct ArchiveMembers::List {};
#endif

ArchiveMembers::ArchiveMembers() = default;
ArchiveMembers::~ArchiveMembers() = default;

bool ArchiveMembers::open(const char* file_name) {
  list_.reset();
#if V0SEED_HAVE_ARCHIVES
  FileDescriptor fd(::open(file_name, O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return false;
  struct stat st {};
  unsigned char magic[4] = {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) ||
      ::pread(fd.get(), magic, sizeof magic, 0) != static_cast<ssize_t>(sizeof magic) ||
      kind_of(magic, sizeof magic) != Kind::zip) {
    return false;
  }
  fd.reset();
  auto list = std::make_unique<List>();
  list->archive.reset(unzOpen64(file_name));
  if (!list->archive) return false;
  list_ = std::move(list);
  return true;
#else
  (void)file_name;
  return false;
#endif
}

ArchiveMembers::Next ArchiveMembers::next(MemberPlace* place) {
#if V0SEED_HAVE_ARCHIVES
  if (!list_ || list_->ended) return Next::end;
  void* archive = list_->archive.get();
  const int rc = list_->started ? unzGoToNextFile(archive) : unzGoToFirstFile(archive);
  list_->started = true;
  unz_file_info64 info{};
  std::string member;
  unz64_file_pos pos{};
  if (rc == UNZ_OK && current_member(archive, &info, &member) &&
      unzGetFilePos64(archive, &pos) == UNZ_OK) {
    place->directory_offset = pos.pos_in_zip_directory;
    place->index = pos.num_of_file;
    return Next::member;
  }
  list_->ended = true;
  return rc == UNZ_END_OF_LIST_OF_FILE ? Next::end : Next::damaged;
#else
  (void)place;
  return Next::end;
#endif
}

int for_member(const char* file_name, const MemberPlace& place,
               const std::function<int(Input&)>& each) {
#if V0SEED_HAVE_ARCHIVES
  UnzPtr archive(unzOpen64(file_name));
  unz64_file_pos pos{};
  pos.pos_in_zip_directory = place.directory_offset;
  pos.num_of_file = place.index;
  if (!archive) {
    Input in = refused_archive(file_name, kListDamaged);
    return each(in);
  }
  if (unzGoToFilePos64(archive.get(), &pos) != UNZ_OK) {
    // Changed since it was listed.
    Input in = damaged_list(file_name, kListDamaged);
    return each(in);
  }
  bool handed = false;
  return hand_member(archive.get(), file_name, each, &handed);
#else
  (void)file_name;
  (void)place;
  (void)each;
  return 0;
#endif
}

int for_damaged_list(const char* file_name, const std::function<int(Input&)>& each) {
#if V0SEED_HAVE_ARCHIVES
  Input in = damaged_list(file_name, kListDamaged);
  return each(in);
#else
  (void)file_name;
  (void)each;
  return 0;
#endif
}

int for_each_input(const char* file_name, const std::function<int(Input&)>& each) {
  Input in;
  in.name = file_name;
  // A file that cannot be opened here is opened by the walk, which says why
  // as it does for any input.
  FileDescriptor fd(::open(file_name, O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return each(in);
  // Only a regular file is looked at ahead: anything else (a pipe) is read
  // as it comes, as V0 text.
  struct stat st {};
  unsigned char magic[4] = {};
  ssize_t n = 0;
  if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode)) {
    n = ::pread(fd.get(), magic, sizeof magic, 0);
  }
  const Kind kind = kind_of(magic, n > 0 ? static_cast<std::size_t>(n) : 0);
  if (kind == Kind::plain) {
    in.stream.reset(::fdopen(fd.get(), "r"));
    if (in.stream) {
      fd.release();
      // Read in the line reader's blocks, each one read into it.
      std::setvbuf(in.stream.get(), nullptr, _IONBF, 0);
    }
    return each(in);
  }
#if V0SEED_HAVE_ARCHIVES
  if (kind == Kind::gzip) {
    // Decompressed whole first, so that no entry of damaged data is
    // converted; then the reader owns the descriptor, the stream the reader.
    Held held;
    if (!gzip_whole(fd.get(), in.damage, &held)) return each(in);
    if (held.fits) {
      in.stream = stream_over(std::make_unique<HeldReader>(std::move(held.bytes)));
    } else {
      in.stream = stream_over(std::make_unique<GzipReader>(fd.release(), true, in.damage));
    }
    if (!in.stream) set_damage(in.damage.get(), kMsgGzipDamaged, std::strerror(errno));
    return each(in);
  }
  fd.reset();
  if (kind == Kind::empty_zip) {
    in.holds_nothing = true;
    return each(in);
  }
  return each_member(file_name, each);
#else
  set_damage(in.damage.get(), kMsgNoArchives, kind == Kind::gzip ? "gzip" : "zip");
  return each(in);
#endif
}

}  // namespace v0seed
