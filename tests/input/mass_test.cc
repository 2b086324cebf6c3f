// The MASS subkeyword: the seven totals and the listing of the mass
// component file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/foundation_test_util.h"
#include "model/analysis_model.h"

namespace trema {
namespace {

using testing::FindLine;
using testing::HasBlock;
using testing::HasTrimmedLine;
using testing::ModelRun;

// With GRAV 9.81 the echo uses Mg and m units; the EnglishLabels case shows that GRAV 32.2 gives
// slug and ft instead.
const std::string kHead = "GRAV\n9.81\nFOUNDATION\nHALF\nCIRC\n2.0\n";
const std::string kTail = "CONS\n0,0,0\nSTOP\n";
// The seven values land in massTotal, massIxx, massIyy, massIzz, massIxy, massIxz and massIyz in
// that order, as the first test checks.
const std::string kTotals = "MASS\n120.5,250,260,300,1.5,-2,0.25\n";

// Each total is echoed with a five-decimal mantissa and an exponent, so 120.5 becomes 1.20500E+02.
const std::vector<std::string> kTotalsEcho = {
    " MASS CONSTANTS",
    " **************",
    "",
    " TOTAL MASS OF FOOTING  ......... 1.20500E+02 Mg",
    " MASS MOMENT ABOUT X-AXIS  ...... 2.50000E+02 Mg-m**2",
    " MASS MOMENT ABOUT Y-AXIS  ...... 2.60000E+02 Mg-m**2",
    " MASS MOMENT ABOUT Z-AXIS  ...... 3.00000E+02 Mg-m**2",
    " CROSS PRODUCT X-Y  ............. 1.50000E+00 Mg-m**2",
    " CROSS PRODUCT X-Z  .............-2.00000E+00 Mg-m**2",  // a sign fills the field
    " CROSS PRODUCT Y-Z  ............. 2.50000E-01 Mg-m**2",
};

// The component count sits right-justified after the dash, so 2 shows as "-  2".
const std::vector<std::string> kComponentHeading = {
    " MASS COMPONENTS  NUMBER OF DEFINED MASSES -  2",
    " ***************",
    "",
    "   NO.     MASS     x-local   y-local   z-local  LENGTH-X  LENGTH-Y  LENGTH-Z",
    "           Mg         m         m         m         m         m         m",
};

TEST(MassSection, TotalsAreStoredAndEchoed) {
  ModelRun run;
  // No component file is passed here, so only the totals are echoed and checked.
  const std::string& report = run.Deck(kHead + kTotals + kTail);
  const MassModel& m = run.model->mass;
  EXPECT_EQ(m.massTotal, 120.5);
  EXPECT_EQ(m.massIxx, 250.0);
  EXPECT_EQ(m.massIyy, 260.0);
  EXPECT_EQ(m.massIzz, 300.0);
  EXPECT_EQ(m.massIxy, 1.5);
  EXPECT_EQ(m.massIxz, -2.0);
  EXPECT_EQ(m.massIyz, 0.25);
  EXPECT_TRUE(HasBlock(report, kTotalsEcho));
  EXPECT_EQ(run.model->run.fatalInputError, 0);
}

TEST(MassSection, EnglishLabels) {
  ModelRun run;
  const std::string& report =
      run.Deck("GRAV\n32.2\nFOUNDATION\nHALF\nCIRC\n2.0\nMASS\n1,2,3,4,5,6,7\n" + kTail);
  EXPECT_TRUE(HasTrimmedLine(report, " TOTAL MASS OF FOOTING  ......... 1.00000E+00 slug"));
  EXPECT_TRUE(HasTrimmedLine(report, " CROSS PRODUCT Y-Z  ............. 7.00000E+00 slug-ft**2"));
}

// Six totals and then CONS: the item reader's message, the mass error, the
// previous product of inertia in the echo, and CONS read by the section.
TEST(MassSection, SixNumbersThenConstants) {
  ModelRun run;
  // A value is set before the run so the test can show that a seventh total that is never read
  // leaves this value in place, and that the echo shows it as 7.50000E+00.
  run.model->mass.massIyz = 7.5;
  const std::string mass = "1\n1 1 1 0 0 0 0\n";
  const std::string& report = run.Deck(kHead + "MASS\n1,2,3,4,5,6\n" + kTail, mass);
  // The item reader meets CONS where the seventh number should be and echoes that record padded to
  // 20 columns.
  const int alpha =
      FindLine(report, " *** INPUT ERROR ***    ALPHANUMERIC ENCOUNTERED - \"CONS                \",");
  ASSERT_GE(alpha, 0) << report;
  const int error = FindLine(report, " ERROR ENCOUNTERED IN FOUNDATION MASS DESCRIPTION");
  EXPECT_GT(error, alpha);
  // Searching from the line after the mass error must find the message on exactly that next line.
  EXPECT_EQ(FindLine(report, " PROGRAM WILL NOT EXECUTE", error + 1), error + 1);
  EXPECT_EQ(run.model->run.fatalInputError, 1);
  EXPECT_EQ(run.model->mass.massIxz, 6.0);
  EXPECT_EQ(run.model->mass.massIyz, 7.5);
  EXPECT_TRUE(HasTrimmedLine(report, " CROSS PRODUCT Y-Z  ............. 7.50000E+00 Mg-m**2"));
  // The component listing still appears after the error, so reading the file does not depend on
  // the totals being valid.
  EXPECT_TRUE(HasTrimmedLine(report, " MASS COMPONENTS  NUMBER OF DEFINED MASSES -  1"));
  // This line shows that the rest of the deck is still read after CONS.
  EXPECT_TRUE(HasTrimmedLine(report, " HALF-SPACE FOUNDATION"));
}

TEST(MassSection, ComponentsAreListedAndOverflowShowsAsterisks) {
  ModelRun run;
  // The second component's seven values span two lines, so values separated by blanks or commas
  // are collected across line ends.
  const std::string mass = "2\n10.5, 0.25, -1.5, 2, 1, 2, 3\n12345678.9 1 2\n   3 4 5 6\n";
  const std::string& report = run.Deck(kHead + kTotals + kTail, mass);
  std::vector<std::string> expected = kTotalsEcho;
  expected.push_back("");
  expected.push_back("");
  expected.insert(expected.end(), kComponentHeading.begin(), kComponentHeading.end());
  // The first column holds the component number and each value has three decimals; the second row
  // shows a value too wide for its field.
  expected.push_back("   1      10.500     0.250    -1.500     2.000     1.000     2.000     3.000");
  // 12345678.900 needs twelve columns; F11.3 has eleven.
  expected.push_back("   2 ***********     1.000     2.000     3.000     4.000     5.000     6.000");
  EXPECT_TRUE(HasBlock(report, expected)) << report;
  // A file read without trouble produces no MASS COMPONENT FILE message.
  EXPECT_EQ(report.find("MASS COMPONENT FILE"), std::string::npos);
}

TEST(MassSection, NoComponentTableForACountOfZero) {
  ModelRun run;
  // With a count of zero the table and its heading are left out, and the values after the count
  // are ignored.
  const std::string& report = run.Deck(kHead + kTotals + kTail, "0\n1 2 3 4 5 6 7\n");
  EXPECT_TRUE(HasBlock(report, kTotalsEcho));
  EXPECT_EQ(report.find("MASS COMPONENTS"), std::string::npos);
  EXPECT_EQ(report.find("MASS COMPONENT FILE"), std::string::npos);
}

TEST(MassSection, NoEchoReadsOnlyTheTotals) {
  ModelRun run;
  // With NOEC the totals are still stored, and no text containing MASS appears in the report.
  const std::string& report = run.Deck("NOEC\n" + kHead + kTotals + kTail, "1\n1 2 3 4 5 6 7\n");
  EXPECT_EQ(run.model->mass.massIyz, 0.25);
  EXPECT_EQ(report.find("MASS"), std::string::npos);
}

// The component file is only listed: whatever is wrong with it is reported
// after what could be listed, and the run goes on.
TEST(MassSection, UnreadableComponentFiles) {
  struct Case {
    const char* name;
    const char* file;
    std::vector<std::string> tail;  // the report lines after the totals
  };
  const std::vector<Case> cases = {
      {"missing", "", {"", " *** MASS COMPONENT FILE COULD NOT BE READ - NO COMPONENTS LISTED ***"}},
      {"count not a number", "two\n", {"", " *** MASS COMPONENT FILE HOLDS A VALUE THAT IS NOT A NUMBER ***"}},
      {"ends early",
       "3\n1 2 3 4 5 6 7\n",
       {"   1       1.000     2.000     3.000     4.000     5.000     6.000     7.000", "",
        " *** MASS COMPONENT FILE ENDED AFTER   1 OF   3 COMPONENTS ***"}},
      {"ends inside a component",
       "2\n1 2 3 4 5 6 7\n8 9\n",
       {"   1       1.000     2.000     3.000     4.000     5.000     6.000     7.000", "",
        " *** MASS COMPONENT FILE ENDED AFTER   1 OF   2 COMPONENTS ***"}},
      {"value not a number",
       "2\n1 2 3 4 5 6 7\n1 2 x 4 5 6 7\n",
       {"   1       1.000     2.000     3.000     4.000     5.000     6.000     7.000", "",
        " *** MASS COMPONENT FILE HOLDS A VALUE THAT IS NOT A NUMBER ***"}},
      // A huge count stops at the end of the file.
      {"huge count",
       "1E9\n1 2 3 4 5 6 7\n",
       {"   1       1.000     2.000     3.000     4.000     5.000     6.000     7.000", "",
        " *** MASS COMPONENT FILE ENDED AFTER   1 OF *** COMPONENTS ***"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModelRun run;
    const std::string& report = run.Deck(kHead + kTotals + kTail, c.file);
    std::vector<std::string> expected = {kTotalsEcho.back()};
    expected.insert(expected.end(), c.tail.begin(), c.tail.end());
    // When no component rows can be listed, the message follows the last totals line directly. In
    // every other case rows come between them, so only the case's tail is matched.
    if (std::string(c.name) == "missing" || std::string(c.name) == "count not a number") {
      EXPECT_TRUE(HasBlock(report, expected)) << report;
    } else {
      EXPECT_TRUE(HasBlock(report, c.tail)) << report;
    }
    // Problems in the component file are only reported and never make the input fatal.
    EXPECT_EQ(run.model->run.fatalInputError, 0);
    EXPECT_TRUE(HasTrimmedLine(report, " HALF-SPACE FOUNDATION"));
  }
}

// Each MASS lists the file from its start.
TEST(MassSection, SecondSectionListsTheFileAgain) {
  ModelRun run;
  const std::string section = "FOUNDATION\nHALF\nCIRC\n2.0\n" + kTotals + "CONS\n0,0,0\n";
  // One component file serves both sections, and each listing restarts at component 1, so row 1
  // appears twice.
  const std::string& report = run.Deck("GRAV\n9.81\n" + section + section + "STOP\n", "1\n1 2 3 4 5 6 7\n");
  EXPECT_EQ(testing::CountLines(report,
                                "   1       1.000     2.000     3.000     4.000     5.000     6.000     7.000"),
            2);
  EXPECT_EQ(report.find("MASS COMPONENT FILE"), std::string::npos);
}

}  // namespace
}  // namespace trema
