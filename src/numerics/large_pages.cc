/*
 * Allocates and frees large working buffers: a request of at least one 2 MiB large page is rounded
 * up to whole pages, aligned on a page boundary by aligned_alloc and advised for transparent large
 * pages, while a smaller one goes through operator new. FreeLarge must be given the same byte
 * count, since that count alone picks the matching release.
 */
#include "numerics/large_pages.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace trema {
namespace {

constexpr std::size_t kLargePageBytes = std::size_t{2} << 20;

}  // namespace

void AdviseLargePages(void* data, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr auto kLargePage = static_cast<std::uintptr_t>(kLargePageBytes);
  if (data == nullptr || bytes < kLargePageBytes) return;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  // The start is rounded up and the end down, so only whole pages inside the range are advised;
  // begin 0x1FF000 with 4 MiB gives first 0x200000 and last 0x400000, one page.
  const std::uintptr_t first = (begin + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t last = (begin + bytes) & ~(kLargePage - 1);
  // Only a hint: a system without transparent large pages refuses it, and
  // the buffer is then used as it is.
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

void* AllocateLarge(std::size_t bytes) {
  if (bytes < kLargePageBytes) return ::operator new(bytes);
  const std::size_t rounded = (bytes + kLargePageBytes - 1) / kLargePageBytes * kLargePageBytes;
  void* p = std::aligned_alloc(kLargePageBytes, rounded);
  if (p == nullptr) throw std::bad_alloc();
  AdviseLargePages(p, rounded);
  return p;
}

void FreeLarge(void* p, std::size_t bytes) {
  if (bytes < kLargePageBytes) {
    ::operator delete(p);
  } else {
    std::free(p);
  }
}

}  // namespace trema
