// Large blocks of working memory backed by huge pages where the system has them.
#include "v0seed/large_block.h"

#include <cstdint>
#include <cstdlib>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace v0seed {

void* large_block_alloc(std::size_t n, std::size_t* size) {
  *size = 0;
  if (n > SIZE_MAX - kLargeBlockUnit) return nullptr;
  const std::size_t rounded =
      n == 0 ? kLargeBlockUnit : (n + kLargeBlockUnit - 1) & ~(kLargeBlockUnit - 1);
  void* p = nullptr;
  if (posix_memalign(&p, kLargeBlockUnit, rounded) != 0) return nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only a hint: where it is refused the block keeps ordinary pages.
  (void)madvise(p, rounded, MADV_HUGEPAGE);
#endif
  *size = rounded;
  return p;
}

}  // namespace v0seed
