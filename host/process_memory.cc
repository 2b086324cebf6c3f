#include "process_memory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace trema::host {

void TuneProcessMemory() {
#if defined(__GLIBC__) && defined(__linux__)
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  // Blocks up to the largest threshold the allocator accepts come from the
  // heap, and freed memory stays there for reuse.
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  mallopt(M_TOP_PAD, 64 << 20);
  // One growth of the heap, by the reserve, advised for large pages.
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  // Held through a volatile pointer: a block allocated and freed unused may
  // otherwise be optimised away, and the heap would not grow here.
  void* volatile probe = std::malloc(std::size_t{1} << 20);
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  std::free(probe);
  const std::uintptr_t first = (before + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t last = after & ~(kLargePage - 1);
  if (after > before && last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace trema::host
