// Values computed lately on one thread, by the exact bits of their inputs.
#ifndef TREMA_NUMERICS_RECENT_VALUES_H_
#define TREMA_NUMERICS_RECENT_VALUES_H_

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

namespace trema {

// A few values with the exact bits of the inputs they were computed from:
// a hit returns what the computation gives for those inputs, so results do
// not depend on what was asked before. Kept per thread (thread_local), so
// that the computations stay safe on several threads.
template <std::size_t kKeySize, typename Value, std::size_t kEntries = 8>
class RecentValues {
 public:
  using Key = std::array<double, kKeySize>;

  // The value kept for `key`, or null.
  const Value* Find(const Key& key) const {
    for (std::size_t i = 0; i < used_; ++i) {
      if (std::memcmp(entries_[i].key.data(), key.data(), sizeof(Key)) == 0) return &entries_[i].value;
    }
    return nullptr;
  }

  // Keeps `value` for `key`, in place of the oldest entry once all are used.
  void Store(const Key& key, const Value& value) {
    entries_[next_] = Entry{key, value};
    next_ = (next_ + 1) % kEntries;
    used_ = std::max(used_, next_ == 0 ? kEntries : next_);
  }

  template <typename Compute>
  Value Get(const Key& key, Compute compute) {
    if (const Value* kept = Find(key)) return *kept;
    const Value value = compute();
    Store(key, value);
    return value;
  }

 private:
  struct Entry {
    Key key;
    Value value;
  };
  std::array<Entry, kEntries> entries_{};
  std::size_t used_ = 0;
  std::size_t next_ = 0;
};

}  // namespace trema

#endif  // TREMA_NUMERICS_RECENT_VALUES_H_
