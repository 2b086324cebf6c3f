// Fixed-size tables that start all zero, on either kind of storage (a small
// table from the allocator, a large one mapped on its own): zero rows,
// writable rows, copies that are independent, moves that leave the source
// empty.
#include "model/zeroed_table.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <utility>

namespace trema {
namespace {

using Row = std::array<std::complex<double>, 6>;

TEST(ZeroedTable, StartsZeroAndKeepsWhatIsWrittenOnEitherStorage) {
  // 96-byte rows: 10 rows are allocated, 1024 rows mapped.
  for (const std::size_t rows : {std::size_t{1}, std::size_t{10}, std::size_t{1024}, std::size_t{5000}}) {
    SCOPED_TRACE(rows);
    ZeroedTable<Row> table(rows);
    ASSERT_EQ(table.size(), rows);
    for (const Row& row : table) {
      for (const std::complex<double>& z : row) {
        EXPECT_EQ(z, std::complex<double>(0.0, 0.0));
        EXPECT_FALSE(std::signbit(z.real()));
      }
    }
    table[rows - 1][5] = {1.5, -2.0};
    table[0][0] = {3.0, 0.25};

    ZeroedTable<Row> copy(table);
    EXPECT_EQ(copy[rows - 1][5], std::complex<double>(1.5, -2.0));
    EXPECT_EQ(copy[0][0], std::complex<double>(3.0, 0.25));
    copy[0][0] = {7.0, 7.0};
    EXPECT_EQ(table[0][0], std::complex<double>(3.0, 0.25));

    ZeroedTable<Row> assigned(3);
    assigned = table;
    ASSERT_EQ(assigned.size(), rows);
    EXPECT_EQ(assigned[rows - 1][5], std::complex<double>(1.5, -2.0));

    ZeroedTable<Row> moved(std::move(assigned));
    EXPECT_EQ(moved.size(), rows);
    EXPECT_EQ(assigned.size(), 0u);  // NOLINT(bugprone-use-after-move): moved from, then empty
    EXPECT_EQ(moved[0][0], std::complex<double>(3.0, 0.25));

    ZeroedTable<Row> other(2);
    other = std::move(moved);
    EXPECT_EQ(other.size(), rows);
    EXPECT_EQ(other[rows - 1][5], std::complex<double>(1.5, -2.0));
  }
}

TEST(ZeroedTable, EmptyTableHasNoRows) {
  ZeroedTable<Row> table(0);
  EXPECT_EQ(table.size(), 0u);
  EXPECT_EQ(table.begin(), table.end());
  const ZeroedTable<Row> copy(table);
  EXPECT_EQ(copy.size(), 0u);
}

}  // namespace
}  // namespace trema
