// trema: the command-line host of the engine library.
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "host_app.h"

namespace {

// A run allocates and frees buffers of a few megabytes (the engine's
// results, the page, results.json) and the engine its matrices. Fresh pages
// cost a fault each, which is dear on some machines: the heap is grown once,
// by a large step, kept (never trimmed or mapped apart), and backed by huge
// pages where the system offers them on request.
void PrepareHeap() {
  constexpr std::size_t kHugePage = std::size_t{2} << 20;
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // the largest glibc takes
  mallopt(M_TRIM_THRESHOLD, 512 << 20);
  mallopt(M_TOP_PAD, 64 << 20);
  const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
  void* grow = std::malloc(kHugePage);
  const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
  if (grow != nullptr) static_cast<volatile char*>(grow)[0] = 0;  // a real allocation, not optimised away
  std::free(grow);
  const std::uintptr_t begin = (before + kHugePage - 1) & ~(kHugePage - 1);
  if (after > begin + kHugePage) {
    madvise(reinterpret_cast<void*>(begin), (after - begin) & ~(kHugePage - 1), MADV_HUGEPAGE);
  }
}

}  // namespace

int main(int argc, char** argv) {
  PrepareHeap();
  return trema::host::Main(argc, argv);
}
