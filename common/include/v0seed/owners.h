// Owners of what the C library hands out: open streams, file descriptors and
// malloc'd memory.
// Every part of v0seed that holds one uses these, so each kind of resource is
// released in exactly one way.
#ifndef V0SEED_OWNERS_H
#define V0SEED_OWNERS_H

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace v0seed {

// Closes a stream from fopen.
struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Releases memory from malloc, realloc, posix_memalign or large_block_alloc.
struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
// A malloc'd object or array: MallocPtr<char>, MallocPtr<int32_t[]>.
template <typename T>
using MallocPtr = std::unique_ptr<T, FreeDeleter>;

// An open file descriptor (from open), closed with its owner; -1 for none.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // Gives the descriptor up without closing it.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

}  // namespace v0seed

#endif  // V0SEED_OWNERS_H
