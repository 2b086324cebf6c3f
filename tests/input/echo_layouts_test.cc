// Echo and message layouts of the soil and load sections, pinned as whole
// consecutive lines of the report: the quadratic harmonic load, the headings
// of the six transient load codes, and the soil section met before any
// foundation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace trema::testing {
namespace {

// True when `block` stands in `text` as consecutive lines.
bool HasBlock(const std::string& text, const std::vector<std::string>& block) {
  const std::vector<std::string> lines = Lines(text);
  for (std::size_t i = 0; i + block.size() <= lines.size(); ++i) {
    bool same = true;
    for (std::size_t k = 0; k < block.size() && same; ++k) same = lines[i + k] == block[k];
    if (same) return true;
  }
  return false;
}

TEST(EchoLayouts, QuadraticHarmonicLoadInEnglishUnits) {
  // 20, 10 and 5 rad/s print in Hz as omega / (2 x 3.14); coefficients of
  // force carry the mass-eccentricity label, those of moment the mass-inertia
  // label.
  const RunFiles run =
      RunDeck("GRAV\n32.2\nLOAD\nHARM\nCONS\nQUAD\n20.0, 10.0, 5.0\n1, 2, 3, 4, 5, 6\n0, 0, 0, 0\nSTOP\n");
  EXPECT_TRUE(HasBlock(run.report, {"",
                                    "",
                                    " HARMONIC LOAD, QUADRATIC",
                                    " ************************",
                                    "",
                                    " MAXIMUM FREQUENCY .............. 3.185E+00 Hz",
                                    " MINIMUM FREQUENCY .............. 1.592E+00 Hz",
                                    " STEP FREQUENCY ................. 7.962E-01 Hz",
                                    " FORCE COEFF. IN X-DIRECTION  ... 1.000E+00 slug-ft",
                                    " FORCE COEFF. IN Y-DIRECTION  ... 2.000E+00 slug-ft",
                                    " FORCE COEFF. IN Z-DIRECTION  ... 3.000E+00 slug-ft",
                                    " MOMENT COEFF. ABOUT X-AXIS  .... 4.000E+00 slug-ft**2",
                                    " MOMENT COEFF. ABOUT Y-AXIS  .... 5.000E+00 slug-ft**2",
                                    " MOMENT COEFF. ABOUT Z-AXIS  .... 6.000E+00 slug-ft**2",
                                    "1"}))
      << run.report;
}

// Each code has its heading: forces with the force label on the heading line,
// the moment about x with its label on a line of its own (and no empty line
// before the values), the other moments like the forces.
TEST(EchoLayouts, TransientLoadCodeHeadings) {
  const RunFiles run = RunDeck(
      "GRAV\n32.2\nLOAD\nTRAN\nCONS\n2, 0.01, 6\n1\n1, 2\n2\n3, 4\n3\n5, 6\n4\n7, 8\n5\n9, 10\n6\n11, 12\nSTOP\n");
  const std::string& report = run.report;
  EXPECT_TRUE(HasBlock(report, {"", "", " TRANSIENT LOAD", " **************", "",
                                " NUMBER OF POINTS  ..............     2",
                                " TIME INTERVAL BETWEEN POINTS  ..  0.010 SEC",
                                " NUMBER OF LOADS  ...............  6", "",
                                " LOAD TYPE CODE - 1 (FORCE IN X-DIRECTION)", "", " LOAD AMPLITUDES lb ", "",
                                "    1.000E+00", "    2.000E+00", "",
                                " LOAD TYPE CODE - 2 (FORCE IN Y-DIRECTION)", "", " LOAD AMPLITUDES lb ", "",
                                "    3.000E+00", "    4.000E+00", "",
                                " LOAD TYPE CODE - 3 (FORCE IN Z-DIRECTION)", "", " LOAD AMPLITUDES lb ", "",
                                "    5.000E+00", "    6.000E+00", "",
                                " LOAD TYPE CODE - 4 (ROTATION ABOUT X-AXIS)", "", " LOAD AMPLITUDES", " lb-ft",
                                "    7.000E+00", "    8.000E+00", "",
                                " LOAD TYPE CODE - 5 (ROTATION ABOUT Y-AXIS)", "", " LOAD AMPLITUDES lb-ft", "",
                                "    9.000E+00", "    1.000E+01", "",
                                " LOAD TYPE CODE - 6 (ROTATION ABOUT Z-AXIS)", "", " LOAD AMPLITUDES lb-ft", "",
                                "    1.100E+01", "    1.200E+01", "1"}))
      << report;
}

// Without a foundation type the soil constants cannot be read: the message
// names the routine; the word after CONS is then taken as the missing BELO.
TEST(EchoLayouts, SoilBeforeFoundationHasNoFoundationType) {
  const RunFiles run = RunDeck("GRAV\n9.81\nSOIL\nCONS\nSTOP\n");
  EXPECT_TRUE(HasBlock(run.report, {"", "", " THE FOUNDATION TYPE HAS NOT BEEN ESTABLISHED",
                                    "    THE PROGRAM SHOULD NEVER ENCOUNTER THIS ERROR (SOLCST)", "", "",
                                    " BELOW SUBKEYWORD IS EXPECTED TO FOLLOW SOIL CON   STANT DATA",
                                    " PROGRAM WILL NOT EXECUTE", "", "",
                                    " *** INPUT ERROR ***    END OF FILE ENCOUNTERED WHILE"}))
      << run.report;
  EXPECT_TRUE(HasLine(run.report, "*** FATAL ERROR IN INPUT DATA ***"));
}

}  // namespace
}  // namespace trema::testing
