// The result tables of the report, column for column: the stiffness and
// damping tables of both passes, the special output banner, and the headings
// and rows of the harmonic, transient and random tables. Headings are pinned
// as whole lines; the numbers of a row are checked against the plot data
// file, which carries the same values at a higher precision.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis_fixture.h"
#include "support/closeness.h"

namespace trema {
namespace {

using testing::Lines;
using testing::Numbers;
using testing::RunDeck;
using testing::RunFiles;
using testing::TestDeck;

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// True when `block` stands in `lines` as consecutive lines, its first line
// at or after `from`; `at` receives the index of its first line.
bool HasBlockAt(const std::vector<std::string>& lines, const std::vector<std::string>& block, int& at,
                std::size_t from = 0) {
  for (std::size_t i = from; i + block.size() <= lines.size(); ++i) {
    bool same = true;
    for (std::size_t k = 0; k < block.size() && same; ++k) same = lines[i + k] == block[k];
    if (same) {
      at = static_cast<int>(i);
      return true;
    }
  }
  at = -1;
  return false;
}

double Field(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

using testing::IsClose;
using testing::Relative;

// One line of a constants table: its dotted text and the width of its label.
struct TableLine {
  const char* text;
  int labelWidth;
};

// The lines of the stiffness table (layout of the first pass): dotted text of
// 31 columns after one blank, a 13-column exponent field, a blank and the
// label at its full width.
const TableLine kStiffnessLines[8] = {
    {"HORIZONTAL TRANSLATION (KXX) ..", 5}, {"HORIZONTAL TRANSLATION (KYY) ..", 5},
    {"VERTICAL TRANSLATION (KWW)  ...", 5}, {"ROTATION (KPPX) .............. ", 9},
    {"ROTATION (KPPY)  ..............", 9}, {"TORSION (KZT)  ................", 9},
    {"CROSS-STIFFNESS (KXP)  ........", 6}, {"CROSS-STIFFNESS (KYP) ........ ", 6},
};
const TableLine kDampingLines[8] = {
    {"HORIZONTAL TRANSLATION (CXX) ..", 13}, {"HORIZONTAL TRANSLATION (CYY) ..", 13},
    {"VERTICAL TRANSLATION (CWW)  ...", 13}, {"ROTATION (CPPX)  ..............", 16},
    {"ROTATION (CPPY)  ..............", 16}, {"TORSION (CZT)  ................", 16},
    {"CROSS-STIFFNESS (CXP)  ........", 13}, {"CROSS-STIFFNESS (CYP)  ........", 13},
};
const char* const kStiffnessLabels[8] = {"kN/m ",     "kN/m ",     "kN/m ",  "kN-m/rad ",
                                         "kN-m/rad ", "kN-m/rad ", "kN/rad", "kN/rad"};
const char* const kDampingLabels[8] = {"kN-sec/rad-m ",    "kN-sec/rad-m ",    "kN-sec/rad-m ",
                                       "kN-m-sec/rad**2 ", "kN-m-sec/rad**2 ", "kN-m-sec/rad**2 ",
                                       "kN-sec/rad**2",    "kN-sec/rad**2"};

// Checks one table line: text, field and label, and the printed value
// against `exact`.
void ExpectTableLine(const std::string& line, const TableLine& expected, const char* label, double exact) {
  SCOPED_TRACE(line);
  const std::string text = std::string(" ") + expected.text;
  ASSERT_EQ(text.size(), 32u);
  ASSERT_EQ(line.size(), 32u + 13u + 1u + static_cast<std::size_t>(expected.labelWidth));
  EXPECT_EQ(line.substr(0, 32), text);
  EXPECT_EQ(line.substr(45), std::string(" ") + label);
  // 1P,E13.5: one digit before the point, five after it, a two-digit exponent.
  const std::string field = line.substr(32, 13);
  EXPECT_EQ(field.substr(field.size() - 10, 1), ".");
  EXPECT_EQ(field.substr(field.size() - 4, 1), "E");
  EXPECT_TRUE(IsClose(Field(field), exact, Relative(6e-6).Plus(1e-300)));
}

TEST(ReportTableLayouts, StiffnessTablesOfBothPassesAndSpecialOutputBanner) {
  const RunFiles run = RunDeck(TestDeck("analysis_half_space.dat"));
  const std::vector<std::string> lines = Lines(run.report);
  const std::vector<std::string> plot = Lines(run.plot);
  ASSERT_EQ(plot.size(), 1u + 2u * 3u + 3u) << run.plot;

  std::vector<int> tables;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(" FREQUENCY  -  ", 0) == 0) tables.push_back(static_cast<int>(i));
  }
  ASSERT_EQ(tables.size(), 6u) << run.report;
  // 0.0001 rad/s (single) stands for the zero frequency; Hz is omega / (2 x 3.14).
  EXPECT_EQ(lines[static_cast<std::size_t>(tables[0])], " FREQUENCY  -        0.0000 Hz (      0.0001 rad./sec.)");
  EXPECT_EQ(lines[static_cast<std::size_t>(tables[1])], " FREQUENCY  -        1.5924 Hz (     10.0000 rad./sec.)");
  EXPECT_EQ(lines[static_cast<std::size_t>(tables[2])], " FREQUENCY  -        3.1847 Hz (     20.0000 rad./sec.)");

  for (std::size_t n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    const auto first = static_cast<std::size_t>(tables[n]);
    const auto second = static_cast<std::size_t>(tables[n + 3]);
    EXPECT_EQ(lines[second], lines[first]);
    const std::vector<std::string> frame = {" *********", "", " STIFFNESS CONSTANTS (K)", " " + std::string(23, '*'),
                                            ""};
    for (std::size_t k = 0; k < frame.size(); ++k) {
      EXPECT_EQ(lines[first + 1 + k], frame[k]);
      EXPECT_EQ(lines[second + 1 + k], frame[k]);
    }
    const std::vector<double> stiffness = Numbers(plot[1 + 2 * n]);
    const std::vector<double> damping = Numbers(plot[2 + 2 * n]);
    ASSERT_EQ(stiffness.size(), 9u);
    ASSERT_EQ(damping.size(), 9u);
    // First pass: eight stiffness lines, the damping heading, eight damping
    // lines, in the order of the plot records.
    for (std::size_t k = 0; k < 8; ++k) {
      ExpectTableLine(lines[first + 6 + k], kStiffnessLines[k], kStiffnessLabels[k], stiffness[k + 1]);
    }
    EXPECT_EQ(lines[first + 14], "");
    EXPECT_EQ(lines[first + 15], " DAMPING CONSTANTS (C)");
    EXPECT_EQ(lines[first + 16], " " + std::string(21, '*'));
    EXPECT_EQ(lines[first + 17], "");
    for (std::size_t k = 0; k < 8; ++k) {
      ExpectTableLine(lines[first + 18 + k], kDampingLines[k], kDampingLabels[k], damping[k + 1]);
    }
    // Second pass, a footing without side layers: the six diagonal lines of
    // each table as in the first pass, and no cross terms.
    for (std::size_t k = 0; k < 6; ++k) {
      EXPECT_EQ(lines[second + 6 + k], lines[first + 6 + k]);
      EXPECT_EQ(lines[second + 16 + k], lines[first + 18 + k]);
    }
    EXPECT_EQ(lines[second + 12], "");
    EXPECT_EQ(lines[second + 13], " DAMPING CONSTANTS (C)");
    EXPECT_EQ(lines[second + 14], " " + std::string(21, '*'));
    EXPECT_EQ(lines[second + 15], "");
    if (second + 22 < lines.size()) {
      EXPECT_EQ(lines[second + 22], "");
    }
  }

  // The banner of the second pass, then its results page header.
  int banner = -1;
  ASSERT_TRUE(HasBlockAt(lines,
                         {"", "", "", "************** SPECIAL OUTPUT OPTION **************", "",
                          " CONCENTRATED HORIZONTAL AND ROCKING STIFFNESS ", " WITHOUT SEPARATED COUPLING TERMS",
                          " ---------------------------------------------", "", "",
                          " ANALYSIS TEST - MASSLESS DISC ON HALF-SPACE" + std::string(37, ' '), "",
                          "                                 RESULTS", "                                 *******"},
                         banner))
      << run.report;
  EXPECT_GT(banner, tables[2]);
  EXPECT_LT(banner, tables[3]);

  // One progress line per printed frequency and pass.
  const std::vector<std::string> progress = Lines(run.progress);
  int at = -1;
  EXPECT_TRUE(HasBlockAt(progress, {"", " N :    2  , FREQUENCY :       1.5924 Hz "}, at));
  EXPECT_TRUE(HasBlockAt(progress, {"", " N :    2  , FREQUENCY :       1.5924 Hz "}, at,
                         static_cast<std::size_t>(at) + 2));
}

TEST(ReportTableLayouts, HarmonicTableHeadingAndRows) {
  const RunFiles run = RunDeck(TestDeck("analysis_half_space.dat"));
  const std::vector<std::string> lines = Lines(run.report);
  int at = -1;
  ASSERT_TRUE(HasBlockAt(
      lines,
      {"", "", "                        FOOTING RESPONSE AMPLITUDES", "                        ---------------------------",
       "", "    FREQ.    FREQ.     TRANS. X    TRANS. Y    VERTICAL   ROT ABOUT   ROT ABOUT   TORSIONAL",
       "     Hz    rad/sec    DIRECTION   DIRECTION                 X AXIS       Y AXIS            ",
       "                        (UOX)       (UOY)       (UOZ)       (EPOX)      (EPOY)      (EPOZ)",
       "                          m           m           m           rad         rad         rad",
       "   ------  -------    ---------   ---------   ---------   ---------   ---------   ---------"},
      at))
      << run.report;
  const std::vector<std::string> plot = Lines(run.plot);
  const char* const frequencies[3] = {"     0.00     0.00  ", "     1.59    10.00  ", "     3.18    20.00  "};
  for (std::size_t n = 0; n < 3; ++n) {
    const std::string& row = lines[static_cast<std::size_t>(at) + 10 + n];
    SCOPED_TRACE(row);
    // 2X,F7.2,2X,F7.2,2X,6(,1X,1P,E11.4,)
    ASSERT_EQ(row.size(), 2u + 7u + 2u + 7u + 2u + 6u * 12u);
    EXPECT_EQ(row.substr(0, 20), frequencies[n]);
    const std::vector<double> exact = Numbers(plot[plot.size() - 3 + n]);
    ASSERT_EQ(exact.size(), 7u);
    for (std::size_t d = 0; d < 6; ++d) {
      const std::string field = row.substr(20 + 12 * d, 12);
      EXPECT_EQ(field[0], ' ');
      EXPECT_EQ(field.substr(8, 1), "E");
      EXPECT_TRUE(IsClose(Field(field), exact[d + 1], Relative(6e-5).Plus(1e-300)));
    }
  }
}

TEST(ReportTableLayouts, TransientTableHeadingAndRowsInEnglishUnits) {
  const RunFiles run = RunDeck(Replaced(TestDeck("analysis_transient.dat"), "GRAV\n9.81\n", "GRAV\n32.2\n"));
  const std::vector<std::string> lines = Lines(run.report);
  int at = -1;
  ASSERT_TRUE(HasBlockAt(
      lines,
      {"", "", "                        FOOTING RESPONSE AMPLITUDES", "                        ---------------------------",
       "", "           TRANS. X   TRANS. Y    VERTICAL     ROT ABOUT     ROT ABOUT  TORSIONAL",
       "   TIME    DIRECTION  DIRECTION                 X AXIS       Y AXIS            ",
       "    sec      (OUX)      (UOY)       (UOZ)       (EPOX)       (EPOY)      (EPOZ)",
       "               ft         ft          ft         rad          rad         rad",
       " -------   ---------   ---------   --------     ---------    ---------   --------"},
      at))
      << run.report;
  const std::vector<std::string> plot = Lines(run.plot);
  ASSERT_EQ(plot.size(), 1u + 1u + 8u) << run.plot;
  EXPECT_EQ(Numbers(plot[0]), std::vector<double>{5.0});
  EXPECT_EQ(Numbers(plot[1]), std::vector<double>{8.0});
  for (std::size_t m = 0; m < 8; ++m) {
    const std::string& row = lines[static_cast<std::size_t>(at) + 10 + m];
    SCOPED_TRACE(row);
    // 1X,F7.2,2X,6(,1X,1P,E11.4,)
    ASSERT_EQ(row.size(), 1u + 7u + 2u + 6u * 12u);
    const std::vector<double> exact = Numbers(plot[2 + m]);
    ASSERT_EQ(exact.size(), 7u);
    char time[16];
    std::snprintf(time, sizeof time, " %7.2f  ", 0.01 * static_cast<double>(m + 1));
    EXPECT_EQ(row.substr(0, 10), time);
    for (std::size_t d = 0; d < 6; ++d) {
      EXPECT_TRUE(IsClose(Field(row.substr(10 + 12 * d, 12)), exact[d + 1], Relative(6e-5).Plus(1e-300)));
    }
  }
  EXPECT_EQ(static_cast<std::size_t>(at) + 18, lines.size());
}

TEST(ReportTableLayouts, RandomStatisticsAndSpectraHeadingsAndRows) {
  const RunFiles run = RunDeck(TestDeck("analysis_random.dat"));
  const std::vector<std::string> lines = Lines(run.report);
  const std::string rule = "      ---------    --------------    ----------    -------------        ------";
  int translations = -1;
  ASSERT_TRUE(HasBlockAt(lines,
                         {"", "", "      DEGREE OF       APPARENT         PEAK        DISPLAC. (m )         DISP.",
                          "       FREEDOM     FREQUENCY (Hz)    FACTOR (G)    STANDARD DEV.         PEAK ", rule},
                         translations))
      << run.report;
  int rotations = -1;
  ASSERT_TRUE(HasBlockAt(lines,
                         {"", "", "      DEGREE OF       APPARENT         PEAK        ROTATION (rad)        ROT.",
                          "       FREEDOM     FREQUENCY (Hz)    FACTOR (G)    STANDARD DEV.         PEAK ", rule},
                         rotations))
      << run.report;
  // 8X,I3,11X,F8.4,9X,F5.2,5X,E14.4,3X,E14.4: one row per degree of freedom.
  for (int d = 1; d <= 6; ++d) {
    const int heading = d <= 3 ? translations : rotations;
    const std::string& row = lines[static_cast<std::size_t>(heading + 5 + (d - 1) % 3)];
    SCOPED_TRACE(row);
    ASSERT_EQ(row.size(), 8u + 3u + 11u + 8u + 9u + 5u + 5u + 14u + 3u + 14u);
    EXPECT_EQ(row.substr(0, 11), "          " + std::to_string(d));
    EXPECT_EQ(row.substr(11, 11), std::string(11, ' '));
    EXPECT_EQ(row[25], '.');  // F8.4 in columns 23 to 30
    EXPECT_EQ(row[41], '.');  // F5.2 in columns 40 to 44
    EXPECT_EQ(row.substr(53, 2), "0.");  // E14.4 in columns 50 to 63, scale 0
    EXPECT_EQ(row[59], 'E');
    EXPECT_EQ(row.substr(70, 2), "0.");  // E14.4 in columns 67 to 80
    EXPECT_EQ(row[76], 'E');
  }

  int curves = -1;
  ASSERT_TRUE(HasBlockAt(lines,
                         {"", "", "               RESPONSE SPECTRA CURVE OF TRANSLATION (m**2 /(rad/s))",
                          "               -------------------------------------",
                          "               FREQUENCY       X DIR.            Y DIR.            Z DIR.",
                          "                  (Hz)  "},
                         curves))
      << run.report;
  int rotationCurves = -1;
  ASSERT_TRUE(HasBlockAt(lines,
                         {"", "", "               RESPONSE SPECTRA CURVE OF ROTATION (rad**2/(rad/s))",
                          "               ----------------------------------",
                          "               FREQUENCY    ABOUT X AXIS      ABOUT Y AXIS      ABOUT Z AXIS",
                          "                  (Hz)  "},
                         rotationCurves))
      << run.report;
  ASSERT_EQ(rotationCurves, curves + 6 + 4);

  // Rows: the frequency in Hz with pi = 3.1415927 (single) when the constants
  // are not printed, the plot rows in rad/s.
  const std::vector<std::string> plot = Lines(run.plot);
  ASSERT_EQ(plot.size(), 1u + 8u) << run.plot;
  const char* const hertz[4] = {"    1.5915", "    3.1831", "    4.7746", "    6.3662"};
  for (std::size_t k = 0; k < 8; ++k) {
    const std::size_t first = static_cast<std::size_t>(k < 4 ? curves : rotationCurves) + 6 + k % 4;
    const std::string& row = lines[first];
    SCOPED_TRACE(row);
    // 12X,F10.4,3(,5X,1P,E13.6,)
    ASSERT_EQ(row.size(), 12u + 10u + 3u * 18u);
    EXPECT_EQ(row.substr(0, 22), std::string(12, ' ') + hertz[k % 4]);
    const std::vector<double> exact = Numbers(plot[1 + k]);
    ASSERT_EQ(exact.size(), 4u);
    EXPECT_EQ(exact[0], 10.0 * static_cast<double>(k % 4 + 1));
    for (std::size_t d = 0; d < 3; ++d) {
      EXPECT_TRUE(IsClose(Field(row.substr(22 + 18 * d, 18)), exact[d + 1], Relative(6e-7).Plus(1e-300)));
    }
  }
}

}  // namespace
}  // namespace trema
