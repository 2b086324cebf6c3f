// The FOUNDATION section as a whole: the four foundation types, the order of
// its items, its error endings, the capacity limits and the options after the
// pile elements.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "input/item_reader.h"
#include "model/analysis_model.h"
#include "input/foundation_test_util.h"
#include "support/test_support.h"

namespace trema {
namespace {

using testing::CountLines;
using testing::FindLine;
using testing::HasBlock;
using testing::kFatalEnd;
using testing::kStopEnd;
using testing::kWillNotExecute;
using testing::TestDeck;
using testing::ModelRun;

// Matches a report line after its trailing blanks are removed, so echo lines padded with blanks
// still compare equal to the shorter text given here.
bool HasLine(const std::string& report, std::string_view line) { return testing::HasTrimmedLine(report, line); }

// Pieces of decks.
const std::string kGravSi = "GRAV\n9.81\n";
// A MASS keyword with one row of seven values, which the section reads right after the geometry.
const std::string kMassData = "MASS\n100,200,300,400,0,0,0\n";
// Constants block: a row of three values, then a row of seven; the pile step reads it after the
// pile rows.
const std::string kPileConstants = "CONS\n0,0,0.5\n12.0,24.0,500,0.25,0.05,0.6,2.5E7\n";
// Builds n element rows numbered 1 to n, each followed by the same seven values; for example, n =
// 2 gives rows starting "1," and "2,". The last value, 0.0127, is what the capacity test expects
// in pileTorsionConst for the last row.
std::string ElementRows(int n) {
  std::string rows;
  for (int k = 1; k <= n; ++k) rows += std::to_string(k) + ",1.0,0.3,0.3,0.2827,0.00636,0.00636,0.0127\n";
  return rows;
}
// A pile foundation of one pile in `layers` layers, up to the end of ELEM.
std::string OnePileDeck(int layers) {
  // Circular radius 2.0, fixed heads and one pile numbered 1 at (0,0), with as many element rows
  // as layers. The deck is left open after ELEM so each test can append the words that the tip and
  // options steps meet.
  return kGravSi + "FOUNDATION\nPILE\nCIRC\n2.0\n" + kMassData + "LAYE\n" + std::to_string(layers) +
         "\nFIXE\n1\n1,0,0\n" + kPileConstants + "ELEM\n" + ElementRows(layers);
}

// Reads a complete pile-group deck from a file and checks both the stored model and every echo
// block, including the end-bearing tip and the interaction option.
TEST(FoundationSection, PileGroupDeckFillsTheModelAndEchoesEveryItem) {
  ModelRun run;
  const std::string& report = run.Deck(TestDeck("foundation_pile_group.dat"));
  const AnalysisModel& m = *run.model;
  const FoundationModel& f = m.foundation;

  EXPECT_EQ(m.run.fatalInputError, 0);
  EXPECT_EQ(f.foundationType, 1);
  EXPECT_EQ(f.geometryType, 1);
  EXPECT_EQ(f.footingRadius, 2.0);
  EXPECT_EQ(m.soil.soilMediaKind, 1);
  // Counts are stored as doubles, just as they are read from the deck.
  EXPECT_EQ(m.soil.layerCount, 3.0);
  EXPECT_EQ(f.headFixed, 1.0);
  EXPECT_EQ(f.pileCount, 2.0);
  EXPECT_EQ(f.pileX[0], 0.0);
  EXPECT_EQ(f.pileY[0], -1.5);
  EXPECT_EQ(f.pileY[1], 1.5);
  EXPECT_EQ(f.youngsModulus, 2.5e7);
  EXPECT_EQ(m.soil.layerThickness[2], 4.0);
  EXPECT_EQ(f.endBearing, 1);
  EXPECT_EQ(f.batteredOn, 1);
  EXPECT_EQ(f.interactionOn, 1);
  EXPECT_EQ(f.interactionCount, 1);
  EXPECT_EQ(f.pileDirectionAngles[0][0], 10.0);
  EXPECT_EQ(f.pileDirectionAngles[4][1], -10.0);

  EXPECT_TRUE(HasBlock(report, {" FOUNDATION TYPE - PILE", " ***************"}));
  EXPECT_TRUE(HasBlock(report, {" CIRCULAR FOUNDATION  -  RADIUS =    2.000 m", " *******************"}));
  EXPECT_TRUE(HasBlock(report, {" NUMBER OF LAYERS OR ELEMENTS -   3", " ****************************"}));
  // The deck has fixed heads, so the pinned echo must be absent.
  EXPECT_FALSE(HasLine(report, " PILES ARE PINNED AT BUTT"));
  EXPECT_TRUE(HasBlock(report, {" LOCATION OF PILES", " *****************", "", " PILE       X           Y",
                                "  NO.     LOCATION    LOCATION", "             m            m",
                                "   1        0.000      -1.500", "   2        0.000       1.500"}));
  EXPECT_TRUE(HasBlock(report, {" PILE TIP CONDITION : END-BEARING", " ********************************"}));
  EXPECT_TRUE(HasBlock(report, {" PILE-SOIL-PILE INTERACTION IS CONSIDERED",
                                " ****************************************"}));
  // The section ends after the second option; STOP then ends the input.
  EXPECT_TRUE(HasLine(report, kStopEnd));
  // No word was handed to the dispatcher as unknown, so the section consumed every item of the
  // deck.
  EXPECT_EQ(report.find("UNRECOGNIZED"), std::string::npos);
}

TEST(FoundationSection, HalfSpaceReturnsAfterTheConstants) {
  ModelRun run;
  const std::string& report = run.Deck(TestDeck("foundation_half_space.dat"));
  const AnalysisModel& m = *run.model;
  EXPECT_EQ(m.run.fatalInputError, 0);
  EXPECT_EQ(m.foundation.foundationType, 2);
  EXPECT_EQ(m.foundation.geometryType, 2);
  EXPECT_EQ(m.soil.soilMediaKind, 1);
  EXPECT_EQ(m.foundation.cgHeight, 0.75);
  EXPECT_EQ(m.mass.massIyz, 3.0);
  EXPECT_TRUE(HasBlock(report, {" FOUNDATION TYPE - HALF-SPACE", " ***************"}));
  // The labels in ft show that the deck's gravity value put this run in English units.
  EXPECT_TRUE(HasLine(report, " RECTANGULAR FOUNDATION  -     4.000 ft  BY    2.000 ft"));
  EXPECT_TRUE(HasBlock(report, {" HALF-SPACE FOUNDATION", " *********************", "",
                                " X-LOCATION CENTRE OF GRAV  .....     0.10000 ft",
                                " Y-LOCATION CENTRE OF GRAV  .....    -0.20000 ft",
                                " HEIGHT OF CENTRE OF GRAV  ......     0.75000 ft"}));
  // No layers, head condition or piles are read for a footing.
  EXPECT_EQ(report.find("NUMBER OF LAYERS"), std::string::npos);
  EXPECT_EQ(report.find("LOCATION OF PILES"), std::string::npos);
  EXPECT_TRUE(HasLine(report, kStopEnd));
  EXPECT_EQ(report.find("UNRECOGNIZED"), std::string::npos);
}

// The stratum type reads two more values after the centre-of-gravity data, embedment and then
// depth, and echoes all five in one block.
TEST(FoundationSection, StratumReadsEmbedmentAndDepth) {
  ModelRun run;
  const std::string& report = run.Deck(TestDeck("foundation_stratum.dat"));
  const AnalysisModel& m = *run.model;
  EXPECT_EQ(m.run.fatalInputError, 0);
  EXPECT_EQ(m.foundation.foundationType, 3);
  EXPECT_EQ(m.foundation.stratumEmbedment, 1.5);
  EXPECT_EQ(m.foundation.stratumDepth, 6.0);
  EXPECT_TRUE(HasBlock(report, {" FOUNDATION TYPE - STRATUM", " ***************"}));
  EXPECT_TRUE(HasBlock(report, {" STRATUM PROPERTIES", " ******************", "",
                                " X-LOCATION CENTRE OF GRAV  .....     0.00000 m",
                                " Y-LOCATION CENTRE OF GRAV  .....     0.00000 m",
                                " HEIGHT OF CENTRE OF GRAV  ......     0.50000 m",
                                " DEPTH OF EMBEDMENT  ............     1.50000 m",
                                " DEPTH OF LAYER  ................     6.00000 m"}));
}

TEST(FoundationSection, MultilayerHasFixedHeadsAndNoPiles) {
  ModelRun run;
  // Presets pinned heads, so the check below proves that the multilayer type sets fixed heads
  // itself.
  run.model->foundation.headFixed = 0.0;
  const std::string& report = run.Deck(TestDeck("foundation_multilayer.dat"));
  const AnalysisModel& m = *run.model;
  EXPECT_EQ(m.run.fatalInputError, 0);
  EXPECT_EQ(m.foundation.foundationType, 4);
  EXPECT_EQ(m.foundation.headFixed, 1.0);
  EXPECT_EQ(m.soil.layerCount, 2.0);
  EXPECT_EQ(m.soil.layerThickness[1], 3.5);
  // The last value of the second element row.
  EXPECT_EQ(m.foundation.pileTorsionConst[1], 127.2);
  // No tip word follows the elements in this deck, so the floating default stays.
  EXPECT_EQ(m.foundation.endBearing, 0);
  EXPECT_TRUE(HasBlock(report, {" FOUNDATION TYPE - MULTILAYER", " ***************"}));
  EXPECT_TRUE(HasBlock(report, {" FOUNDATION PROPERTIES", " *********************"}));
  EXPECT_EQ(report.find("LOCATION OF PILES"), std::string::npos);
  EXPECT_TRUE(HasLine(report, kStopEnd));
  EXPECT_EQ(report.find("UNRECOGNIZED"), std::string::npos);
}

TEST(FoundationSection, PinnedHeadsAreEchoedOnlyWithEcho) {
  // PARA takes the place of LAYE, so no layer count is read, and the single element row carries
  // six values without a leading number.
  const std::string body = "FOUNDATION\nPILE\nCIRC\n2.0\n" + kMassData +
                           "PARA\nPINN\n1\n1,0,0\n" + kPileConstants +
                           "ELEM\n0.3,0.3,0.2827,0.00636,0.00636,0.0127\nSTOP\n";
  {
    ModelRun run;
    const std::string& report = run.Deck(kGravSi + body);
    EXPECT_EQ(run.model->foundation.headFixed, 0.0);
    EXPECT_EQ(run.model->soil.soilMediaKind, 2);
    EXPECT_TRUE(HasBlock(report, {" SOIL MEDIA IS PARABOLIC", " ***********************"}));
    EXPECT_TRUE(HasBlock(report, {" PILES ARE PINNED AT BUTT", " ************************"}));
  }
  {
    ModelRun run;
    // NOECHO before the same body hides every foundation echo, but the pinned head is still
    // stored.
    const std::string& report = run.Deck(kGravSi + "NOECHO\n" + body);
    EXPECT_EQ(run.model->foundation.headFixed, 0.0);
    EXPECT_EQ(report.find("PINNED"), std::string::npos);
    EXPECT_EQ(report.find("FOUNDATION TYPE"), std::string::npos);
    EXPECT_EQ(report.find("LOCATION OF PILES"), std::string::npos);
  }
}


// Every error of the section ends it: its message, then the refusal line;
// the rest of the section is left to the keyword dispatcher.
TEST(FoundationSection, ErrorEndings) {
  // A valid pile prefix through the mass, so each pile case fails at a later step.
  const std::string pileHead = "FOUNDATION\nPILE\nCIRC\n2.0\n" + kMassData;
  struct Case {
    const char* name;
    std::string deck;
    const char* message;
  };
  // Each deck fails at the step that its case name gives. For example, "interaction without its
  // number" sends SOIL to the geometry step, because INTE without a count starts over there.
  const std::vector<Case> cases = {
      {"type", "FOUNDATION\nCIRC\n2.0\n", " INVALID KEYWORD - CIRC FOR FOUNDATION TYPE"},
      {"unknown type", "FOUNDATION\nSLAB\n", " INVALID KEYWORD - SLAB FOR FOUNDATION TYPE"},
      {"geometry", "FOUNDATION\nHALF\nSQUA\n", " INVALID KEYWORD - SQUA FOR GEOMETRY TYPE"},
      {"mass", "FOUNDATION\nHALF\nCIRC\n2.0\nCONS\n0,0,0\n", " INVALID KEYWORD - CONS FOR MASS INFORMATION"},
      {"multilayer parabolic", "FOUNDATION\nMULT\nCIRC\n2.0\n" + kMassData + "PARA\n",
       " MULTILAYER FOUNDATION IS NOT ALLOWED A PARABOLIC SOIL MEDIA"},
      {"soil media", pileHead + "FIXE\n", " INVALID KEYWORD - FIXE FOR SOIL MEDIA TYPE"},
      {"layer count", pileHead + "LAYE\nFIXE\n", " ERROR ENCOUNTERED WHILE READING NUMBER OF LAYERS"},
      {"layer capacity", pileHead + "LAYE\n31\n", " ERROR - NUMBER OF LAYERS EXCEEDS 30"},
      {"head", pileHead + "LAYE\n2\nCONS\n", " INVALID KEYWORD - CONS FOR FIXED OR PINNED INFOR   MATION"},
      {"pile count", pileHead + "LAYE\n2\nFIXE\nCONS\n", " ERROR ENCOUNTERED WHILE READING NUMBER OF PILES"},
      {"pile capacity", pileHead + "LAYE\n2\nFIXE\n501\n", " ERROR - NUMBER OF PILES EXCEEDS 500"},
      {"pile number", pileHead + "LAYE\n2\nFIXE\n2\n1,0,0\nCONS\n",
       " ERROR ENCOUNTERED WHILE READING PILE NUMBER"},
      {"pile x", pileHead + "LAYE\n2\nFIXE\n1\n1\nCONS\n", " ERROR ENCOUNTERED WHILE READING PILE X-LOCATOR"},
      {"pile y", pileHead + "LAYE\n2\nFIXE\n1\n1,0\nCONS\n", " ERROR ENCOUNTERED WHILE READING PILE Y-LOCATOR"},
      {"constants", "FOUNDATION\nHALF\nCIRC\n2.0\n" + kMassData + "ELEM\n",
       " INVALID KEYWORD - ELEM FOR CONSTANT INFORMATION"},
      {"elements", pileHead + "LAYE\n1\nFIXE\n1\n1,0,0\n" + kPileConstants + "END-\n",
       " INVALID KEYWORD - END- FOR ELEMENT INFORMATION"},
      {"interaction without its number", pileHead + "LAYE\n1\nFIXE\n1\n1,0,0\n" + kPileConstants + "ELEM\n" +
                                             ElementRows(1) + "INTE\nSOIL\n",
       " INVALID KEYWORD - SOIL FOR GEOMETRY TYPE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelRun run;
    // STOP is appended so the dispatcher has an end after the section gives up.
    const std::string& report = run.Deck(kGravSi + c.deck + "STOP\n");
    const int at = FindLine(report, c.message);
    ASSERT_GE(at, 0) << report;
    // The refusal line must come directly after the message, with nothing in between.
    EXPECT_EQ(FindLine(report, kWillNotExecute, at + 1), at + 1);
    EXPECT_EQ(run.model->run.fatalInputError, 1);
    // The fatal ending wins over the STOP that the dispatcher reads later.
    EXPECT_TRUE(HasLine(report, kFatalEnd));
  }
}

// SLAB is first reported as an unknown word and only then refused as a foundation type.
TEST(FoundationSection, UnknownTypeWordIsReportedBeforeTheTypeError) {
  ModelRun run;
  const std::string& report = run.Deck(kGravSi + "FOUNDATION\nSLAB\nSTOP\n");
  const int unknown = FindLine(report, " UNRECOGNIZED KEYWORD - SLAB");
  ASSERT_GE(unknown, 0);
  EXPECT_GT(FindLine(report, " INVALID KEYWORD - SLAB FOR FOUNDATION TYPE"), unknown);
}

TEST(FoundationSection, ErrorLeavesTheRestOfTheSectionToTheDispatcher) {
  ModelRun run;
  // The type error consumes CIRC; the radius is then an unknown word and MASS
  // a misplaced subkeyword.
  const std::string& report = run.Deck(kGravSi + "FOUNDATION\nCIRC\n2.0\n" + kMassData + "STOP\n");
  EXPECT_TRUE(HasLine(report, " UNRECOGNIZED KEYWORD - 2.0"));
  EXPECT_TRUE(HasLine(report, " MASS SUBKEYWORD MUST BE PRECEEDED BY ONE OFFOU   NDATION, SOIL OR LOAD KEYWORDS"));
  // The section stopped before the geometry step, so the geometry type keeps its initial value.
  EXPECT_EQ(run.model->foundation.geometryType, 0);
}

// The counts are tested as read, before any rounding: 30 layers and 500 piles
// fit, anything above is refused before an entry is stored.
TEST(FoundationSection, CapacityLimitsOfLayersAndPiles) {
  struct Case {
    const char* layers;
    const char* piles;
    bool refused;
    const char* message;
    // After a refused pile count, the value that the model is expected to hold.
    double pileCountAsRead;
  };
  // 30.2 and 500.4 would round down to the limits, yet they are refused because the test uses the
  // value as read. A refused layer count is not stored, while a refused pile count stays in the
  // model as read.
  const std::vector<Case> cases = {
      {"30", "1", false, nullptr, 1.0},
      {"30.2", "1", true, " ERROR - NUMBER OF LAYERS EXCEEDS 30", 0.0},
      {"31", "1", true, " ERROR - NUMBER OF LAYERS EXCEEDS 30", 0.0},
      {"1E300", "1", true, " ERROR - NUMBER OF LAYERS EXCEEDS 30", 0.0},
      {"1", "500", false, nullptr, 500.0},
      {"1", "500.4", true, " ERROR - NUMBER OF PILES EXCEEDS 500", 500.4},
      {"1", "501", true, " ERROR - NUMBER OF PILES EXCEEDS 500", 501.0},
      {"1", "1E300", true, " ERROR - NUMBER OF PILES EXCEEDS 500", 1E300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layers) + " layers, " + c.piles + " piles");
    // Only the cases exactly at a limit need that many rows; the refused cases stop before their
    // rows are read.
    const int layerRows = std::string_view(c.layers) == "30" ? 30 : 1;
    const int pileRows = std::string_view(c.piles) == "500" ? 500 : 1;
    std::string piles;
    for (int k = 1; k <= pileRows; ++k) {
      const std::string number = std::to_string(k);
      // Pile k is written as number k, x = k + 0.5 and y = -k. For example, pile 500 gives x 500.5
      // and y -500, which the checks below compare for the last pile.
      piles += number + "," + number + ".5,-" + number + "\n";
    }
    const std::string deck = kGravSi + "FOUNDATION\nPILE\nCIRC\n2.0\n" + kMassData + "LAYE\n" + c.layers +
                             "\nFIXE\n" + c.piles + "\n" + piles + kPileConstants + "ELEM\n" +
                             ElementRows(layerRows) + "STOP\n";
    ModelRun run;
    // A marker value, so the check below can show that a refused layer count leaves the old count
    // in place.
    run.model->soil.layerCount = 7.0;
    const std::string& report = run.Deck(deck);
    const AnalysisModel& m = *run.model;
    if (!c.refused) {
      EXPECT_EQ(m.run.fatalInputError, 0) << report;
      EXPECT_EQ(m.soil.layerCount, static_cast<double>(layerRows));
      EXPECT_EQ(m.foundation.pileCount, static_cast<double>(pileRows));
      EXPECT_EQ(m.foundation.pileX[static_cast<std::size_t>(pileRows - 1)], pileRows + 0.5);
      EXPECT_EQ(m.foundation.pileY[static_cast<std::size_t>(pileRows - 1)], -pileRows);
      // The last element row's final value lands at the index of the last layer.
      EXPECT_EQ(m.foundation.pileTorsionConst[static_cast<std::size_t>(layerRows - 1)], 0.0127);
      continue;
    }
    const int at = FindLine(report, c.message);
    ASSERT_GE(at, 0) << report;
    EXPECT_EQ(FindLine(report, kWillNotExecute, at + 1), at + 1);
    EXPECT_EQ(m.run.fatalInputError, 1);
    if (std::string_view(c.message).find("LAYERS") != std::string_view::npos) {
      EXPECT_EQ(m.soil.layerCount, 7.0);  // refused: the previous count stays
    } else {
      EXPECT_EQ(m.foundation.pileCount, c.pileCountAsRead);  // the number as read
    }
  }
}

TEST(FoundationSection, LayerCountEchoIsRounded) {
  ModelRun run;
  // MULT reads no head condition and no piles, so the constants come right after the layer count.
  const std::string& report = run.Deck(kGravSi + "FOUNDATION\nMULT\nCIRC\n2.0\n" + kMassData + "LAYE\n2.4\n" +
                                       kPileConstants + "ELEM\n" + ElementRows(2) + "STOP\n");
  EXPECT_EQ(run.model->soil.layerCount, 2.4);
  // The stored count stays 2.4, while the echo prints it rounded as 2.
  EXPECT_TRUE(HasLine(report, " NUMBER OF LAYERS OR ELEMENTS -   2"));
  EXPECT_EQ(run.model->run.fatalInputError, 0);
}

// Counts below zero pass the section (they are not tested for being
// positive) and then read no entries at all.
TEST(FoundationSection, NegativeCountsReadNothing) {
  ModelRun run;
  const std::string& report =
      run.Deck(kGravSi + "FOUNDATION\nPILE\nCIRC\n2.0\n" + kMassData + "LAYE\n-1E300\nFIXE\n-3\n" +
               kPileConstants + "ELEM\nSTOP\n");
  EXPECT_EQ(run.model->foundation.pileCount, -3.0);
  EXPECT_EQ(run.model->run.fatalInputError, 0) << report;
  EXPECT_TRUE(HasLine(report, " NUMBER OF LAYERS OR ELEMENTS - ***"));
  EXPECT_TRUE(HasLine(report, kStopEnd));
}

// After ELEM a foreign keyword is stepped back by the tip step and by the
// options step, and read once by the dispatcher.
TEST(FoundationSection, ForeignKeywordAfterElementsIsSteppedBack) {
  ModelRun run;
  // MATR is stepped back twice and acted on once by the dispatcher, so its echo appears a single
  // time.
  const std::string& report = run.Deck(OnePileDeck(1) + "MATR\nSTOP\n");
  EXPECT_EQ(run.model->run.printMatrices, 1);
  EXPECT_EQ(CountLines(report, " STIFFNESS AND DAMPING CONSTANTS TO BE PRINTED"), 1);
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  EXPECT_TRUE(HasLine(report, kStopEnd));
}

TEST(FoundationSection, UnknownWordAfterElementsIsReportedByEachReader) {
  ModelRun run;
  // Each of the three readers that meets XYZ reports it, yet none of them makes the error fatal.
  const std::string& report = run.Deck(OnePileDeck(1) + "XYZ\nSTOP\n");
  // Tip step, options step and dispatcher each read it.
  EXPECT_EQ(CountLines(report, " UNRECOGNIZED KEYWORD - XYZ"), 3);
  EXPECT_EQ(run.model->run.fatalInputError, 0);
}

// A deck that ends after the elements: the tip step and the options step
// each meet the end and step back over it, and the dispatcher meets it too.
TEST(FoundationSection, DeckEndingAfterElements) {
  ModelRun run;
  const std::string& report = run.Deck(OnePileDeck(1));
  // Each of the three readers prints the end-of-file message; the run then stops without a fatal
  // error, and the tip stays floating.
  EXPECT_EQ(CountLines(report, " *** INPUT ERROR ***    END OF FILE ENCOUNTERED WHILE"), 3);
  EXPECT_TRUE(HasLine(report, " END OF FILE ENCOUNTERED - PROGRAM STOP EXECUTED"));
  EXPECT_EQ(run.model->run.fatalInputError, 0);
  EXPECT_EQ(run.model->foundation.endBearing, 0);
}

TEST(FoundationSection, MultilayerReturnsAfterTheTipCondition) {
  ModelRun run;
  const std::string& report = run.Deck(kGravSi + "FOUNDATION\nMULT\nCIRC\n2.0\n" + kMassData + "LAYE\n1\n" +
                                       kPileConstants + "ELEM\n" + ElementRows(1) + "END-\nINTE\n1\nSTOP\n");
  EXPECT_EQ(run.model->foundation.endBearing, 1);
  EXPECT_EQ(run.model->foundation.interactionOn, 0);
  EXPECT_TRUE(HasLine(report, " INTE SUBKEYWORD MUST BE PRECEEDED BY FOUNDATION KEYWORD"));
}

TEST(FoundationSection, BatterAndInteractionInEitherOrder) {
  const std::string batter = "BATT\n1,XZ,5\n";
  const std::string inte = "INTE\n2\n";
  // The battered and interaction options are accepted in either order. The count of 2 comes from
  // the first INTE, not from the third one, which the dispatcher refuses.
  for (const bool batterFirst : {true, false}) {
    SCOPED_TRACE(batterFirst ? "BATT first" : "INTE first");
    ModelRun run;
    // A third option after both is no longer the section's.
    const std::string options = batterFirst ? batter + inte : inte + batter;
    const std::string& report = run.Deck(OnePileDeck(1) + options + "INTE\n3\nSTOP\n");
    const FoundationModel& f = run.model->foundation;
    EXPECT_EQ(f.batteredOn, 1);
    EXPECT_EQ(f.interactionOn, 1);
    EXPECT_EQ(f.interactionCount, 2);
    // Filled from the BATT row "1,XZ,5".
    EXPECT_EQ(f.pileDirectionAngles[0][0], 5.0);
    EXPECT_TRUE(HasLine(report, " INTE SUBKEYWORD MUST BE PRECEEDED BY FOUNDATION KEYWORD"));
    // The third INTE's count is then reported as an unknown word.
    EXPECT_TRUE(HasLine(report, " UNRECOGNIZED KEYWORD - 3."));
    EXPECT_EQ(run.model->run.fatalInputError, 0);
  }
}

TEST(FoundationSection, InteractionCountIsRoundedAndTipWordAfterItHasNoEffect) {
  ModelRun run;
  // 2.5 rounds up to an interaction count of 3. The END-BEARING word after the options neither
  // sets end bearing nor produces any message in the report.
  const std::string& report = run.Deck(OnePileDeck(1) + "INTE\n2.5\nEND-BEARING\nSTOP\n");
  const FoundationModel& f = run.model->foundation;
  EXPECT_EQ(f.interactionOn, 1);
  EXPECT_EQ(f.interactionCount, 3);
  EXPECT_EQ(f.endBearing, 0);
  EXPECT_EQ(report.find("END-BEARING"), std::string::npos);
  EXPECT_EQ(report.find("END- SUBKEYWORD"), std::string::npos);
  EXPECT_EQ(run.model->run.fatalInputError, 0);
}

TEST(FoundationSection, FloatingTipIsTheDefault) {
  ModelRun run;
  // FLOATING leaves end bearing at 0 and prints neither a tip echo nor a subkeyword message.
  const std::string& report = run.Deck(OnePileDeck(1) + "FLOATING\nSTOP\n");
  EXPECT_EQ(run.model->foundation.endBearing, 0);
  EXPECT_EQ(report.find("TIP CONDITION"), std::string::npos);
  EXPECT_EQ(report.find("FLOA SUBKEYWORD"), std::string::npos);
}

// INTE without its number takes the next word as a geometry word.
TEST(FoundationSection, InteractionWithoutNumberRestartsAtTheGeometry) {
  ModelRun run;
  // The new radius overwrites the first one and is echoed again. The section then reads the mass,
  // and STOP arrives where a soil media word is expected.
  const std::string& report = run.Deck(OnePileDeck(1) + "INTE\nCIRC\n3.0\n" + kMassData + "STOP\n");
  const AnalysisModel& m = *run.model;
  EXPECT_EQ(m.foundation.interactionOn, 1);
  EXPECT_EQ(m.foundation.footingRadius, 3.0);
  EXPECT_TRUE(HasLine(report, " CIRCULAR FOUNDATION  -  RADIUS =    3.000 m"));
  // The section goes on from the mass: STOP is not a soil media word.
  const int at = FindLine(report, " INVALID KEYWORD - STOP FOR SOIL MEDIA TYPE");
  ASSERT_GE(at, 0);
  EXPECT_EQ(FindLine(report, kWillNotExecute, at + 1), at + 1);
  // That soil media refusal is fatal, unlike the unknown words that the dispatcher meets.
  EXPECT_EQ(m.run.fatalInputError, 1);
}

TEST(FoundationSection, SecondSectionOverwritesTheFirst) {
  ModelRun run;
  // Two complete sections in one deck; the stratum values of the second section replace the
  // half-space values of the first.
  run.Deck(kGravSi + "FOUNDATION\nHALF\nCIRC\n2.0\n" + kMassData + "CONS\n0,0,0\n" +
           "FOUNDATION\nSTRA\nCIRC\n5.0\n" + kMassData + "CONS\n0,0,0\n1,10\nSTOP\n");
  EXPECT_EQ(run.model->foundation.foundationType, 3);
  EXPECT_EQ(run.model->foundation.footingRadius, 5.0);
  // Index 4 of stratumRadii holds the second section's radius.
  EXPECT_EQ(run.model->foundation.stratumRadii[4], 5.0);
  EXPECT_EQ(run.model->run.fatalInputError, 0);
}

}  // namespace
}  // namespace trema
