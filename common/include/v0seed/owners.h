// Owners of what the C library hands out: open streams and malloc'd memory.
// Every part of v0seed that holds one uses these, so each kind of resource is
// released in exactly one way.
#ifndef V0SEED_OWNERS_H
#define V0SEED_OWNERS_H

#include <cstdio>
#include <cstdlib>
#include <memory>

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

}  // namespace v0seed

#endif  // V0SEED_OWNERS_H
