#include "app/process_memory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace trema::host {

void TuneProcessMemory() {
#if defined(__GLIBC__) && defined(__linux__) && !defined(__SANITIZE_ADDRESS__)
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  // Blocks up to the largest threshold the allocator accepts come from the
  // heap, and freed memory stays there for reuse.
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  mallopt(M_TOP_PAD, 64 << 20);
  // The heap's next block starts below a large-page boundary: a filler block
  // up to the boundary, never touched beyond its header and never freed,
  // makes every later block lie in whole large pages. Its request also grows
  // the heap once, by the reserve, which is then advised for large pages.
  // (Both blocks are held for the life of the process through volatile
  // pointers: a block allocated unused may otherwise be optimised away.)
  static void* volatile front = nullptr;
  static void* volatile filler = nullptr;
  if (front != nullptr) return;
  front = std::malloc(std::size_t{64} << 10);
  if (front == nullptr) return;
  const std::uintptr_t top = reinterpret_cast<std::uintptr_t>(front) + (std::uintptr_t{64} << 10);
  const std::uintptr_t boundary = (top + 64 + kLargePage - 1) & ~(kLargePage - 1);
  filler = std::malloc(boundary - top - 32);
  if (filler == nullptr) return;
  const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
  const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(filler) + (boundary - top - 32) + kLargePage - 1) &
                               ~(kLargePage - 1);
  const std::uintptr_t last = end & ~(kLargePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

}  // namespace trema::host
