#include "numerics/parallel_for.h"

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "numerics/large_pages.h"

namespace trema {
namespace {

// Every item is handed out exactly once, in ranges of the grain (all at once
// on one thread), whatever the numbers of threads, items and the grain.
TEST(ParallelForTest, CoversEveryItemOnce) {
  struct Case {
    int threads;
    std::size_t count;
    std::size_t grain;
  };
  for (const Case c : {Case{1, 10, 3}, Case{4, 10, 3}, Case{8, 1000, 7}, Case{3, 5, 100}, Case{16, 33, 1},
                       Case{0, 12, 0}, Case{4, 0, 5}}) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.count << " items, grain " << c.grain);
    std::vector<std::atomic<int>> seen(c.count);
    std::atomic<int> badRange{0};
    const std::size_t grain = c.grain == 0 ? 1 : c.grain;
    const bool oneThread = c.threads <= 1 || c.count <= grain;
    ParallelFor(c.threads, c.count, c.grain, [&](std::size_t begin, std::size_t end) {
      const bool whole = begin == 0 && end == c.count;
      const bool range = begin % grain == 0 && end > begin && end - begin <= grain && end <= c.count;
      if (oneThread ? !whole : !range) ++badRange;
      for (std::size_t i = begin; i < end; ++i) ++seen[i];
    });
    EXPECT_EQ(0, badRange.load());
    for (std::size_t i = 0; i < c.count; ++i) ASSERT_EQ(1, seen[i].load()) << "item " << i;
  }
}

TEST(ParallelForTest, FailureReachesTheCaller) {
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    EXPECT_THROW(ParallelFor(threads, 100, 10,
                             [](std::size_t begin, std::size_t end) {
                               if (begin <= 50 && 50 < end) throw std::runtime_error("item 50");
                             }),
                 std::runtime_error);
  }
}

TEST(ParallelForTest, ThreadsFollowTheSettingThenTheEnvironment) {
  EXPECT_EQ(1, AvailableThreads(6, true));
  EXPECT_EQ(6, AvailableThreads(6, false));
  EXPECT_GE(AvailableThreads(0, false), 1);
}

// Working arrays on large pages keep their contents when they grow, and large
// ones start on a large-page boundary so that all of them can be backed so.
TEST(LargePagesTest, VectorsGrowAndKeepTheirContents) {
  LargeVector<double> v;
  for (const std::size_t n : {std::size_t{10}, std::size_t{300'000}, std::size_t{1'000'000}, std::size_t{50}}) {
    const std::size_t before = v.size();
    ResizeLarge(v, n);
    ASSERT_EQ(n, v.size());
    for (std::size_t i = 0; i < std::min(before, n); ++i) ASSERT_EQ(static_cast<double>(i), v[i]) << i;
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<double>(i);
    if (v.capacity() * sizeof(double) >= (std::size_t{2} << 20)) {
      EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(v.data()) % (std::uintptr_t{2} << 20));
    }
  }
  std::vector<int> plain{1, 2, 3};
  ResizeLarge(plain, 5);
  EXPECT_EQ((std::vector<int>{1, 2, 3, 0, 0}), plain);
}

}  // namespace
}  // namespace trema
