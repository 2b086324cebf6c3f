// The plot data file: its record layouts and, for every load type, the
// sequence of records a run writes with and without printed constants.
#include "analysis/plot_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analysis_fixture.h"

namespace trema {
namespace {

using testing::AnalysisFiles;
using testing::Lines;
using testing::Numbers;

// Removes the first MATR record, so the same deck runs without the constants records; a deck
// without MATR comes back unchanged.
std::string WithoutConstants(std::string deck) {
  const std::size_t at = deck.find("MATR\n");
  if (at != std::string::npos) deck.erase(at, 5);
  return deck;
}

// Puts a MATR record just before the FOUNDATION line, which the deck must contain; the plot then
// gains the constants records.
std::string WithConstants(const std::string& deck) {
  const std::size_t at = deck.find("FOUNDATION\n");
  EXPECT_NE(at, std::string::npos);
  return deck.substr(0, at) + "MATR\n" + deck.substr(at);
}

// Each writer appends one record. A count is right-aligned in 12 columns, a constants record is
// the frequency followed by its eight values, a motion row is the frequency followed by six
// motions, and a spectrum row is the frequency followed by three values.
TEST(PlotRecords, Layouts) {
  AnalysisFiles files;
  RunContext& context = files.context();
  WritePlotCount(context, 5);
  WritePlotCount(context, -4);
  WritePlotCount(context, 1024);
  const double stiffness[8] = {1.0, -2.5, 3.0e6, 0.0, 1.0e-3, 7.0, -8.0, 9.0};
  const double damping[8] = {10, 20, 30, 40, 50, 60, 70, 80};
  WritePlotConstants(context, 12.5, stiffness, damping);
  const double motion[6] = {1.5e-4, 0.0, -2.0, 3.0, 4.0, 5.0};
  WritePlotMotionRow(context, 0.08, motion);
  WritePlotSpectrumRow(context, 100000.0, 1.0, 2.0, 3.0);
  const std::vector<std::string> lines = Lines(files.Plot());
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[0], "           5");
  EXPECT_EQ(lines[1], "          -4");
  EXPECT_EQ(lines[2], "        1024");
  EXPECT_EQ(lines[3],
            "  0.12500000E+02  0.10000000E+01 -0.25000000E+01  0.30000000E+07  0.00000000E+00  0.10000000E-02  "
            "0.70000000E+01 -0.80000000E+01  0.90000000E+01");
  // The second constants record carries the damping values behind the same frequency, 12.5.
  EXPECT_EQ(Numbers(lines[4]), (std::vector<double>{12.5, 10, 20, 30, 40, 50, 60, 70, 80}));
  EXPECT_EQ(lines[5],
            "     0.0800    1.5000000E-04  0.0000000E+00 -2.0000000E+00  3.0000000E+00  4.0000000E+00  "
            "5.0000000E+00");
  // 100 000 rad/s overflows F10.4.
  EXPECT_EQ(lines[6], "            **********      1.0000000E+00      2.0000000E+00      3.0000000E+00");
}

struct RunCase {
  const char* name;
  std::string deck;
  std::vector<int> numbersPerRecord;  // expected count of numbers of each record
};

// Checks the number of plot lines first and then how many numbers each line parses to, so a
// missing or extra record fails before any per-record check.
void ExpectRecords(const RunCase& c) {
  SCOPED_TRACE(c.name);
  const testing::RunFiles run = testing::RunDeck(c.deck);
  const std::vector<std::string> plot = Lines(run.plot);
  ASSERT_EQ(plot.size(), c.numbersPerRecord.size()) << run.plot;
  for (std::size_t i = 0; i < plot.size(); ++i) {
    EXPECT_EQ(static_cast<int>(Numbers(plot[i]).size()), c.numbersPerRecord[i]) << "record " << i + 1 << ": " << plot[i];
  }
}

// Appends the group what to v, times times over. Repeat({1}, {7}, 3) gives {1, 7, 7, 7}; nesting
// Repeat({1}, {9, 9}, 3) inside it gives the ten records of the harmonic run with constants.
std::vector<int> Repeat(std::vector<int> v, std::initializer_list<int> what, int times) {
  for (int t = 0; t < times; ++t) v.insert(v.end(), what);
  return v;
}

TEST(PlotRecords, HarmonicRun) {
  const std::string deck = testing::TestDeck("analysis_half_space.dat");  // three frequencies, MATR
  // A count record, then one seven-number motion row per frequency: the frequency and six motions.
  ExpectRecords({"without constants", WithoutConstants(deck), Repeat({1}, {7}, 3)});
  // With constants, each of the three frequencies adds a pair of nine-number records ahead of all
  // the motion rows.
  ExpectRecords({"with constants", deck, Repeat(Repeat({1}, {9, 9}, 3), {7}, 3)});

  // Constants records come in pairs with the same frequency, in frequency order.
  const std::vector<std::string> plot = Lines(testing::RunDeck(deck).plot);
  ASSERT_EQ(plot.size(), 10u);
  EXPECT_EQ(plot[0], "           3");
  for (std::size_t n = 0; n < 3; ++n) {
    EXPECT_EQ(Numbers(plot[1 + 2 * n])[0], Numbers(plot[2 + 2 * n])[0]);
  }
  EXPECT_EQ(Numbers(plot[3])[0], 10.0);
  EXPECT_EQ(Numbers(plot[5])[0], 20.0);
  EXPECT_EQ(Numbers(plot[8])[0], 10.0);
}

TEST(PlotRecords, HarmonicRunWithMaximumBelowMinimum) {
  const std::string deck = testing::TestDeck("analysis_half_space.dat");
  std::string reversed = deck;
  reversed.replace(reversed.find("20.0, 0.0, 10.0"), 15, "0.0, 20.0, 10.0");
  const testing::RunFiles run = testing::RunDeck(reversed);
  // With the two frequency bounds swapped, the count record is -1 and nothing follows it.
  EXPECT_EQ(run.plot, "          -1\n");
}

TEST(PlotRecords, TransientRun) {
  const std::string deck = testing::TestDeck("analysis_transient.dat");  // n_p = 8, no MATR
  // The transient plot opens with two count records and then eight seven-number rows; with
  // constants, five constants pairs come between the first count and the second.
  ExpectRecords({"without constants", deck, Repeat({1, 1}, {7}, 8)});
  ExpectRecords({"with constants", WithConstants(deck), Repeat(Repeat(Repeat({1}, {9, 9}, 5), {1}, 1), {7}, 8)});
  const std::vector<std::string> plot = Lines(testing::RunDeck(deck).plot);
  ASSERT_EQ(plot.size(), 10u);
  EXPECT_EQ(plot[0], "           5");
  EXPECT_EQ(plot[1], "           8");
  // Motion row m, on line m + 1, starts with 0.01 times m.
  for (int m = 1; m <= 8; ++m) EXPECT_NEAR(Numbers(plot[static_cast<std::size_t>(m + 1)])[0], 0.01 * m, 1e-9);
}

TEST(PlotRecords, RandomRun) {
  const std::string deck = testing::TestDeck("analysis_random.dat");  // four points, no MATR
  // Four translation rows, then four rotation rows, each the frequency followed by three values.
  ExpectRecords({"without constants", deck, Repeat({1}, {4}, 8)});
  ExpectRecords({"with constants", WithConstants(deck), Repeat(Repeat({1}, {9, 9}, 4), {4}, 8)});
  const std::vector<std::string> plot = Lines(testing::RunDeck(deck).plot);
  ASSERT_EQ(plot.size(), 9u);
  EXPECT_EQ(plot[0], "           4");
  for (std::size_t k = 0; k < 4; ++k) {
    const double omega = 10.0 * static_cast<double>(k + 1);
    EXPECT_EQ(Numbers(plot[1 + k])[0], omega);  // translations
    EXPECT_EQ(Numbers(plot[5 + k])[0], omega);  // rotations
  }
}

}  // namespace
}  // namespace trema
