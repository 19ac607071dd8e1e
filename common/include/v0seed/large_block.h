// Large blocks of working memory: the sample array of an entry, the records
// of a channel, the block a file is read into.
//
// Memory a process has not touched yet is handed to it page by page, each
// first touch a page fault; for blocks of megabytes those faults can cost
// more than the work done in them (many times more on virtual machines). A
// large block is therefore aligned to, and a whole number of, 2 MiB units,
// and the kernel is asked to back it with huge pages (Linux transparent huge
// pages), one fault per unit. Elsewhere it is plain malloc memory.
//
// Internal to v0seed: shared by the V0 reader and the channel writer, not
// installed.
#ifndef V0SEED_LARGE_BLOCK_H
#define V0SEED_LARGE_BLOCK_H

#include <cstddef>

namespace v0seed {

// The unit of a large block: the size of a huge page on x86-64 and arm64.
constexpr std::size_t kLargeBlockUnit = std::size_t{1} << 21;

// A block of at least n bytes, n rounded up to whole units (at least one),
// aligned to a unit; *size receives the rounded size. The block comes from
// the C library's allocator: release it with std::free (std::realloc works
// too, without the alignment). Null (and *size 0) when it cannot be had.
void* large_block_alloc(std::size_t n, std::size_t* size);

}  // namespace v0seed

#endif  // V0SEED_LARGE_BLOCK_H
