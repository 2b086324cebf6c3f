// A table of a fixed number of rows that starts all zero, for the model's
// large working tables (transient and random spectra, response tables).
//
// Its storage is memory the system hands out already zero, never written
// before a row is: a mapping of its own for a large table, calloc for a small
// one (the allocator may have to clear memory it reuses). A run touches only
// the pages of the rows it uses, and a run that uses none (a harmonic load
// leaves the random and transient tables alone) costs no page of them. Rows are plain data (trivially copyable, all
// bits zero meaning zero), so a copy is a copy of the bytes. The number of
// rows never changes.
#ifndef TREMA_MODEL_ZEROED_TABLE_H_
#define TREMA_MODEL_ZEROED_TABLE_H_

#include <sys/mman.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace trema {

template <typename T>
class ZeroedTable {
  static_assert(std::is_trivially_copyable_v<T>, "rows are copied as bytes");

 public:
  explicit ZeroedTable(std::size_t rows) : rows_(rows), data_(Allocate(rows)) {}
  ~ZeroedTable() { Release(data_, rows_); }

  ZeroedTable(const ZeroedTable& other) : rows_(other.rows_), data_(Allocate(other.rows_)) {
    if (rows_ > 0) std::memcpy(static_cast<void*>(data_), other.data_, rows_ * sizeof(T));
  }
  ZeroedTable& operator=(const ZeroedTable& other) {
    if (this != &other) {
      ZeroedTable copy(other);
      Swap(copy);
    }
    return *this;
  }
  ZeroedTable(ZeroedTable&& other) noexcept : rows_(std::exchange(other.rows_, 0)), data_(std::exchange(other.data_, nullptr)) {}
  ZeroedTable& operator=(ZeroedTable&& other) noexcept {
    Swap(other);
    return *this;
  }

  std::size_t size() const { return rows_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + rows_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + rows_; }

 private:
  // Tables from this size (two pages) on get a mapping of their own: a
  // mapping costs two calls to the system, a page touched by the allocator
  // clearing it costs more.
  static constexpr std::size_t kMappedBytes = std::size_t{8} * 1024;

  static bool Mapped(std::size_t rows) { return rows * sizeof(T) >= kMappedBytes; }

  static T* Allocate(std::size_t rows) {
    if (rows == 0) return nullptr;
    if (rows > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    if (Mapped(rows)) {
      void* p = ::mmap(nullptr, rows * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) throw std::bad_alloc();
      return static_cast<T*>(p);
    }
    void* p = std::calloc(rows, sizeof(T));
    if (p == nullptr) throw std::bad_alloc();
    return static_cast<T*>(p);
  }

  static void Release(T* data, std::size_t rows) {
    if (data == nullptr) return;
    if (Mapped(rows)) {
      ::munmap(static_cast<void*>(data), rows * sizeof(T));
    } else {
      std::free(data);
    }
  }

  void Swap(ZeroedTable& other) noexcept {
    std::swap(rows_, other.rows_);
    std::swap(data_, other.data_);
  }

  std::size_t rows_ = 0;
  T* data_ = nullptr;
};

}  // namespace trema

#endif  // TREMA_MODEL_ZEROED_TABLE_H_
