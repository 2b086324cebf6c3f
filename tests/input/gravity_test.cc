// GRAV: the gravitational constant and the unit labels of the report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/foundation_test_util.h"
#include "model/analysis_model.h"

namespace trema {
namespace {

using testing::HasBlock;
using testing::HasTrimmedLine;
using testing::ModelRun;

// The 18 labels of one system, in the order of the UnitSystem record.
std::vector<std::string> LabelsOf(const UnitSystem& u) {
  // Collects the labels in a fixed order so that a whole unit system compares with one EXPECT_EQ.
  return {u.lengthLabel,         u.momentLabel,
          u.forceLabel,          u.pressureLabel,
          u.unitWeightLabel,     u.accelerationLabel,
          u.areaLabel,           u.velocityLabel,
          u.sectionInertiaLabel, u.massLabel,
          u.massInertiaLabel,    u.translationStiffnessLabel,
          u.rotationStiffnessLabel, u.crossStiffnessLabel,
          u.massEccentricityLabel, u.translationDampingLabel,
          u.crossDampingLabel,   u.rotationDampingLabel};
}

// The expected labels include their trailing blanks, since the comparison is exact.
const std::vector<std::string> kSi = {
    "m ", "kN-m ", "kN.", "kPa", "kN/m**3 ", "m/s**2 ", "m**2 ", "m/s ", "m**4 ", "Mg  ", "Mg-m**2   ", "kN/m ",
    "kN-m/rad ", "kN/rad", "Mg-m   ", "kN-sec/rad-m ", "kN-sec/rad**2", "kN-m-sec/rad**2 "};
const std::vector<std::string> kEnglish = {
    "ft", "lb-ft", "lb ", "psf", "lb/ft**3", "ft/s**2", "ft**2", "ft/s", "ft**4", "slug", "slug-ft**2", "lb/ft",
    "lb-ft/rad", "lb/rad", "slug-ft", "lb-sec/rad-ft", "lb-sec/rad**2", "lb-ft-sec/rad**2"};

// A value above 10 selects English units (system 1); 10 itself, 0 and negative values select SI
// (system 2). The echo prints two decimals; 12345 overflows that field and prints stars.
TEST(Gravity, ValueChoosesTheUnitSystem) {
  struct Case {
    const char* value;
    int system;
    const char* echo;
  };
  const std::vector<Case> cases = {
      {"9.81", 2, " GRAVITATIONAL CONSTANT SET TO   9.81 m/s**2"},
      {"32.2", 1, " GRAVITATIONAL CONSTANT SET TO  32.20 ft/s**2"},
      {"10", 2, " GRAVITATIONAL CONSTANT SET TO  10.00 m/s**2"},
      {"10.001", 1, " GRAVITATIONAL CONSTANT SET TO  10.00 ft/s**2"},
      {"0", 2, " GRAVITATIONAL CONSTANT SET TO   0.00 m/s**2"},
      {"-32.2", 2, " GRAVITATIONAL CONSTANT SET TO -32.20 m/s**2"},
      {"12345", 1, " GRAVITATIONAL CONSTANT SET TO******* ft/s**2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ModelRun run;
    const std::string& report = run.Deck(std::string("GRAV\n") + c.value + "\nSTOP\n");
    const UnitSystem& u = run.model->units;
    EXPECT_EQ(u.unitSystem, c.system);
    EXPECT_EQ(u.gravitySet, 1);
    // The constant is stored as read, whichever unit system it selects.
    EXPECT_EQ(u.gravity, std::stod(c.value));
    EXPECT_EQ(LabelsOf(u), c.system == 1 ? kEnglish : kSi);
    // The echo line is followed by its row of stars.
    EXPECT_TRUE(HasBlock(report, {c.echo, " ********************************************"})) << report;
    EXPECT_EQ(run.model->run.fatalInputError, 0);
  }
}

TEST(Gravity, EchoPrintsTheFullLabelWidth) {
  ModelRun run;
  const std::string& report = run.Deck("GRAV\n9.81\nSTOP\n");
  // The expected line keeps the trailing blank of the SI acceleration label.
  EXPECT_TRUE(testing::HasLine(report, " GRAVITATIONAL CONSTANT SET TO   9.81 m/s**2 "));
}

TEST(Gravity, LabelsAreSetWithoutEcho) {
  ModelRun run;
  // NOEC hides the echo, but the English labels are still set.
  const std::string& report = run.Deck("NOEC\nGRAV\n32.2\nSTOP\n");
  EXPECT_EQ(LabelsOf(run.model->units), kEnglish);
  EXPECT_EQ(report.find("GRAVITATIONAL"), std::string::npos);
}

// A value that cannot be read leaves the unit system at 0 and the labels as blanks of their
// widths, 2 and 16 here, and makes the error fatal.
TEST(Gravity, UnreadableValueLeavesTheLabels) {
  ModelRun run;
  const std::string& report = run.Deck("GRAV\nXYZ\nSTOP\n");
  const UnitSystem& u = run.model->units;
  EXPECT_EQ(u.gravitySet, 0);
  EXPECT_EQ(u.unitSystem, 0);
  EXPECT_EQ(u.lengthLabel, "  ");
  EXPECT_EQ(u.rotationDampingLabel, std::string(16, ' '));
  EXPECT_EQ(run.model->run.fatalInputError, 1);
  EXPECT_TRUE(HasBlock(report, {" ERROR ENCOUNTERED WHILE READING GRAV. CONSTANT", " PROGRAM WILL NOT EXECUTE"}));
  EXPECT_EQ(report.find("GRAVITATIONAL CONSTANT SET"), std::string::npos);
}

TEST(Gravity, LastValueWins) {
  ModelRun run;
  // Each GRAV keyword is echoed, and the second one replaces the system, the value and the labels.
  const std::string& report = run.Deck("GRAV\n9.81\nGRAV\n32.2\nSTOP\n");
  EXPECT_EQ(run.model->units.unitSystem, 1);
  EXPECT_EQ(run.model->units.gravity, 32.2);
  EXPECT_EQ(LabelsOf(run.model->units), kEnglish);
  EXPECT_TRUE(HasTrimmedLine(report, " GRAVITATIONAL CONSTANT SET TO   9.81 m/s**2"));
  EXPECT_TRUE(HasTrimmedLine(report, " GRAVITATIONAL CONSTANT SET TO  32.20 ft/s**2"));
}

// After a fatal input error the constant is still taken, but not echoed.
TEST(Gravity, NoEchoAfterAFatalError) {
  ModelRun run;
  // SLAB makes the input fatal first; the later GRAV still sets SI units, but without an echo.
  const std::string& report = run.Deck("FOUNDATION\nSLAB\nGRAV\n9.81\nSTOP\n");
  EXPECT_EQ(run.model->run.fatalInputError, 1);
  EXPECT_EQ(run.model->units.unitSystem, 2);
  EXPECT_EQ(run.model->units.lengthLabel, "m ");
  EXPECT_EQ(report.find("GRAVITATIONAL CONSTANT SET"), std::string::npos);
}

// A huge value is above 10: English units.
TEST(Gravity, HugeValueIsEnglish) {
  ModelRun run;
  // 1E300 is above 10, so it selects English units like any other large value.
  run.Deck("GRAV\n1E300\nSTOP\n");
  EXPECT_EQ(run.model->units.unitSystem, 1);
}

// A value beyond the double range is no number: the reader refuses it and
// the gravity section reports the failed read.
TEST(Gravity, ValueBeyondTheDoubleRangeIsRefused) {
  ModelRun run;
  // 1E999 does not fit in a double. The reader's range message quotes the word right-aligned in
  // its field, and then the gravity section reports the failed read.
  const std::string& report = run.Deck("GRAV\n1E999\nSTOP\n");
  EXPECT_TRUE(testing::HasLine(report, " *** INPUT ERROR ***    NUMBER OUT OF RANGE - \"               1E999\","));
  EXPECT_TRUE(testing::HasLine(report, " ERROR ENCOUNTERED WHILE READING GRAV. CONSTANT"));
  EXPECT_EQ(run.model->run.fatalInputError, 1);
}

// Sections read before GRAV print blank labels.
TEST(Gravity, SectionsBeforeGravityHaveBlankLabels) {
  ModelRun run;
  // No GRAV comes before the section, so the radius echo ends in a blank length label instead of a
  // unit.
  const std::string& report = run.Deck("FOUNDATION\nHALF\nCIRC\n2.0\nMASS\n1,1,1,1,0,0,0\nCONS\n0,0,0\nSTOP\n");
  EXPECT_TRUE(testing::HasLine(report, " CIRCULAR FOUNDATION  -  RADIUS =    2.000   "));
}

}  // namespace
}  // namespace trema
