// Large working arrays backed by large pages where the system offers them.
//
// A fresh buffer of many megabytes is otherwise brought in one small page at
// a time on first touch, and each of those faults is costly (more so under
// virtualisation). The advice changes no contents and no results; where the
// system does not offer large pages it has no effect.
#ifndef TREMA_NUMERICS_LARGE_PAGES_H_
#define TREMA_NUMERICS_LARGE_PAGES_H_

#include <cstddef>
#include <vector>

namespace trema {

// Advises large pages for the whole large pages inside [data, data + bytes),
// a range not touched yet.
void AdviseLargePages(void* data, std::size_t bytes);

// v.reserve(n), the storage it grows into advised for large pages first
// (the elements it holds are moved there, touching their part of it).
template <typename T, typename A>
void ReserveLarge(std::vector<T, A>& v, std::size_t n) {
  if (n > v.capacity()) {
    v.reserve(n);
    AdviseLargePages(v.data() + v.size(), (v.capacity() - v.size()) * sizeof(T));
  }
}

// Storage of at least one large page on large-page boundaries, advised for
// large pages (the whole of it can then be backed by them); less through
// operator new. Throws std::bad_alloc when there is no memory.
void* AllocateLarge(std::size_t bytes);
void FreeLarge(void* p, std::size_t bytes);

// An allocator for working arrays of many megabytes.
template <typename T>
struct LargePageAllocator {
  using value_type = T;
  LargePageAllocator() = default;
  template <typename U>
  explicit LargePageAllocator(const LargePageAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(AllocateLarge(n * sizeof(T))); }
  void deallocate(T* p, std::size_t n) { FreeLarge(p, n * sizeof(T)); }
  friend bool operator==(const LargePageAllocator&, const LargePageAllocator&) { return true; }
};

template <typename T>
using LargeVector = std::vector<T, LargePageAllocator<T>>;

// v.resize(n) after ReserveLarge(v, n).
template <typename T, typename A>
void ResizeLarge(std::vector<T, A>& v, std::size_t n) {
  ReserveLarge(v, n);
  v.resize(n);
}

}  // namespace trema

#endif  // TREMA_NUMERICS_LARGE_PAGES_H_
