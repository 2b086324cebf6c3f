// Numbers at the edges of the double and single ranges: a deck number beyond
// the double range is refused by the item reader, a load value beyond the
// single range by the load section, and an analysis whose stiffness or
// response overflows stops with a message instead of printing infinities.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace trema {
namespace {

using testing::Count;
using testing::HasLine;
using testing::RunDeck;

const char* const kFatal = "*** FATAL ERROR IN INPUT DATA ***";

// A complete half-space deck; MASS, the load amplitudes and the frequency
// range are filled in by the cases.
std::string HalfSpaceDeck(const std::string& mass, const std::string& amplitudes,
                          const std::string& range = "40.0, 10.0, 10.0", const std::string& kind = "NONQ") {
  return "GRAV\n9.81\nFOUNDATION\nHALF\nCIRC\n2.0\nMASS\n" + mass +
         "\nCONS\n0.0, 0.0, 0.5\nSOIL\nCONS\n0\nBELO\n200.0, 18.0, 0.3, 0.05\nLOAD\nHARM\nCONS\n" + kind + "\n" +
         range + "\n" + amplitudes + "\n0, 0, 0, 0\nRUN\n";
}

bool HasNonFiniteField(const std::string& text) {
  return text.find("Inf") != std::string::npos || text.find("NaN") != std::string::npos;
}

TEST(NumberRange, NumbersBeyondTheDoubleRangeAreRefusedWithTheirRecord) {
  struct Case {
    const char* name;
    const char* total;  // the first mass value as written in the deck
    const char* record; // the work record as echoed (20 columns)
  };
  const Case cases[] = {
      {"overflow", "1E999", "               1E999"},
      {"negative overflow", "-1E999", "              -1E999"},
      {"long exponent", "1E99999999", "          1E99999999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto files = RunDeck(HalfSpaceDeck(std::string(c.total) + ", 20, 20, 30, 0, 0, 0", "1, 0, 1, 0, 0, 0"));
    EXPECT_TRUE(
        HasLine(files.report, std::string(" *** INPUT ERROR ***    NUMBER OUT OF RANGE - \"") + c.record + "\","));
    EXPECT_TRUE(HasLine(files.report, " ERROR ENCOUNTERED IN FOUNDATION MASS DESCRIPTION"));
    EXPECT_TRUE(HasLine(files.report, kFatal));
    EXPECT_FALSE(HasNonFiniteField(files.report));
  }
}

TEST(NumberRange, NumbersBelowTheDoubleRangeReadAsZero) {
  const auto files = RunDeck(HalfSpaceDeck("10, 20, 20, 30, 1E-999, -1E-999, 0", "1, 0, 1, 0, 0, 0"));
  EXPECT_EQ(Count(files.report, "INPUT ERROR"), 0);
  EXPECT_FALSE(HasLine(files.report, kFatal));
  EXPECT_TRUE(HasLine(files.progress, "** RESPONSE TO HARMONIC LOAD **"));
}

TEST(NumberRange, MassComponentsBeyondTheDoubleRangeEndTheListing) {
  const std::string deck = HalfSpaceDeck("10, 20, 20, 30, 0, 0, 0", "1, 0, 1, 0, 0, 0");
  const auto files = RunDeck(deck, "3\n1.0 0 0 0 1 1 1\n2.0 1E999 1 1 1 1 1\n3.0 1 1 1 1 1 1\n");
  EXPECT_TRUE(HasLine(files.report, "   1       1.000     0.000     0.000     0.000     1.000     1.000     1.000"));
  EXPECT_TRUE(HasLine(files.report, " *** MASS COMPONENT FILE HOLDS A VALUE BEYOND THE RANGE OF NUMBERS ***"));
  EXPECT_EQ(Count(files.report, "   3       3.000"), 0);
  EXPECT_FALSE(HasNonFiniteField(files.report));
  // The listing only shows the components: the run goes on.
  EXPECT_FALSE(HasLine(files.report, kFatal));
}

TEST(NumberRange, LoadValuesMustFitTheSingleRange) {
  struct Case {
    const char* name;
    std::string deck;
    bool refused;
  };
  const std::string mass = "10, 20, 20, 30, 0, 0, 0";
  const Case cases[] = {
      // 3.4028235E38 still rounds to the largest single value; 3.4028236E38
      // rounds to infinity.
      {"largest single force", HalfSpaceDeck(mass, "3.4028235E38, 0, 0, 0, 0, 0"), false},
      {"force beyond", HalfSpaceDeck(mass, "3.4028236E38, 0, 0, 0, 0, 0"), true},
      {"negative moment beyond", HalfSpaceDeck(mass, "0, 0, 0, -1E39, 0, 0"), true},
      {"moment from lever arms beyond",
       "GRAV\n9.81\nFOUNDATION\nHALF\nCIRC\n2.0\nMASS\n" + mass +
           "\nCONS\n0.0, 0.0, 0.5\nSOIL\nCONS\n0\nBELO\n200.0, 18.0, 0.3, 0.05\nLOAD\nHARM\nCONS\nNONQ\n"
           "40.0, 10.0, 10.0\n0, 1E30, 0, 0, 0, 0\n0, 0, 1E10, 0\nRUN\n",
       true},
      {"transient value beyond",
       "GRAV\n9.81\nFOUNDATION\nHALF\nCIRC\n2.0\nMASS\n" + mass +
           "\nCONS\n0.0, 0.0, 0.5\nSOIL\nCONS\n0\nBELO\n200.0, 18.0, 0.3, 0.05\nLOAD\nTRAN\nCONS\n4, 0.01, 1\n3\n"
           "1, 1E39, 1, 1\nRUN\n",
       true},
      {"transient spectrum beyond (sum of four values)",
       "GRAV\n9.81\nFOUNDATION\nHALF\nCIRC\n2.0\nMASS\n" + mass +
           "\nCONS\n0.0, 0.0, 0.5\nSOIL\nCONS\n0\nBELO\n200.0, 18.0, 0.3, 0.05\nLOAD\nTRAN\nCONS\n4, 0.01, 1\n3\n"
           "3E38, 3E38, 3E38, 3E38\nRUN\n",
       true},
      {"random value beyond",
       "GRAV\n9.81\nFOUNDATION\nHALF\nCIRC\n2.0\nMASS\n" + mass +
           "\nCONS\n0.0, 0.0, 0.5\nSOIL\nCONS\n0\nBELO\n200.0, 18.0, 0.3, 0.05\nLOAD\nRAND\nCONS\n"
           "40.0, 10.0, 4, 100.0, 1\n1, 1\n1.0, -1E39, 3.0, 4.0\nRUN\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto files = RunDeck(c.deck);
    EXPECT_EQ(HasLine(files.report, " ERROR - LOAD VALUE BEYOND THE SINGLE PRECISION RANGE (3.4E+38)"), c.refused);
    EXPECT_EQ(HasLine(files.report, "  ERROR ENCOUNTERED IN LOAD DESCRIPTION"), c.refused);
    EXPECT_EQ(HasLine(files.report, kFatal), c.refused);
  }
}

TEST(NumberRange, AnOverflowingAnalysisStopsWithAMessage) {
  // Quadratic loads at 1E199..1E200 rad/s: omega squared overflows.
  const auto files = RunDeck(
      HalfSpaceDeck("10, 20, 20, 30, 0, 0, 0", "1, 0, 1, 0, 0, 0", "1E200, 1E199, 1E199", "QUAD"));
  EXPECT_EQ(Count(files.report, " rad/s IS NOT A FINITE NUMBER ***"), 1);
  EXPECT_TRUE(HasLine(files.report, " *** CHECK FOR ZERO OR EXTREME DIMENSIONS, SOIL OR PILE DATA - PROGRAM WILL "
                                    "NOT EXECUTE ***"));
  EXPECT_FALSE(HasNonFiniteField(files.report));
  EXPECT_FALSE(HasNonFiniteField(files.plot));
  EXPECT_EQ(testing::Lines(files.progress).back(), "** COMPUTATIONS COMPLETED **");
}

}  // namespace
}  // namespace trema
