// The report's frame: title page, date-and-time block, page headers.
#include "report/report_frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/run_engine.h"
#include "support/test_support.h"

namespace trema {
namespace {

using testing::Lines;
using testing::ReadFile;
using testing::TempDir;

// Each case traces one input through the split: trailing blanks and a carriage return are dropped,
// a relative path is joined to the working directory (with a separator added when that directory
// lacks one, and the drive taken from it), the name ends at the last dot, an extension keeps at
// most the dot and four characters (".abcdefg" gives ".abcd"), a leading-dot name has no
// extension, and a blank path gives four empty parts.
TEST(SplitDisplayPath, SplitsIntoDriveDirectoryNameAndExtension) {
  struct Case {
    const char* path;
    const char* cwd;
    const char* drive;
    const char* directory;
    const char* name;
    const char* extension;
  };
  const std::vector<Case> cases = {
      {"C:\\jobs\\pile1.dat", "/home/u", "C:", "\\jobs\\", "pile1", ".dat"},
      {"/data/jobs/pile1.dat   ", "/home/u", "", "/data/jobs/", "pile1", ".dat"},
      {"/data/jobs/pile1.dat\r", "/home/u", "", "/data/jobs/", "pile1", ".dat"},
      {"deck.dat", "/home/u", "", "/home/u/", "deck", ".dat"},
      {"runs/deck.dat", "/home/u/", "", "/home/u/runs/", "deck", ".dat"},
      {"deck.dat", "/", "", "/", "deck", ".dat"},
      {"/x/model.abcdefg", "/", "", "/x/", "model", ".abcd"},
      {"/x/model.in.long", "/", "", "/x/", "model.in", ".long"},
      {"/x/README", "/", "", "/x/", "README", ""},
      {"/x/.hidden", "/", "", "/x/", ".hidden", ""},
      {"deck.dat", "D:\\work", "D:", "\\work\\", "deck", ".dat"},
      {"", "/home/u", "", "", "", ""},
      {"     ", "/home/u", "", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const detail::PathParts parts = detail::SplitDisplayPath(c.path, c.cwd);
    EXPECT_EQ(parts.drive, c.drive);
    EXPECT_EQ(parts.directory, c.directory);
    EXPECT_EQ(parts.name, c.name);
    EXPECT_EQ(parts.extension, c.extension);
  }
}

// Each test writes to a report file in its own temporary directory and reads the lines back with
// Report.
class ReportFrameTest : public ::testing::Test {
 protected:
  // The report channel must be open and the model given its run defaults before any writer runs,
  // since the headers print the default title.
  void SetUp() override {
    context_.io.Open(kReportChannel, (dir_.path() / "report.out").string());
    SetRunDefaults(*model_);
  }
  // Closes the channel before reading, so every line written is in the file; call it once, after
  // all writing.
  std::vector<std::string> Report() {
    context_.io.Close(kReportChannel);
    return Lines(ReadFile(dir_.path() / "report.out"));
  }
  // Pads text with blanks to a fixed width (256 by default), as the run options hold names, so the
  // writers must trim them.
  static std::string Name(const std::string& text, std::size_t width = 256) {
    std::string padded = text;
    padded.resize(width, ' ');
    return padded;
  }

  TempDir dir_;
  std::unique_ptr<AnalysisModel> model_ = std::make_unique<AnalysisModel>();
  RunContext context_;
};

// Each header adds two blank lines, the title, a blank line, then the heading indented (22 blanks
// for the data echo, 33 for results) over an underline of asterisks as long as the heading.
TEST_F(ReportFrameTest, PageHeadersRepeatTheTitle) {
  int status = 0;
  WritePageHeader(context_, *model_, kDataEchoHeader, status);
  // The writer sets the flag to 1; it is reset so the second call is checked on its own.
  EXPECT_EQ(status, 1);
  status = 0;
  WritePageHeader(context_, *model_, kResultsHeader, status);
  EXPECT_EQ(status, 1);
  // One leading blank plus the default title, padded to 81 characters.
  std::string title = std::string(" ") + kDefaultTitle;
  title.resize(81, ' ');
  EXPECT_EQ(Report(), (std::vector<std::string>{
                          "", "", title, "",
                          std::string(22, ' ') + "DATA ECHO", std::string(22, ' ') + "*********",
                          "", "", title, "",
                          std::string(33, ' ') + "RESULTS", std::string(33, ' ') + "*******",
                      }));
}

TEST_F(ReportFrameTest, TitlePageShowsVersionAuthorAndFiles) {
  RunOptions& run = model_->run;
  // The version's trailing blanks are kept in the printed version line.
  run.programVersion = "2026.1      ";
  run.preparedBy = Name("A. Engineer");
  run.inputPathForDisplay = Name("C:\\jobs\\pile1.dat");
  // Only the file's name appears, with its extension cut to four characters, so this prints as
  // "pile1.repo".
  run.reportFileName = Name("out/pile1.report");
  run.plotFileName = Name("pile1.plt");
  WriteTitlePage(context_, *model_);
  const std::vector<std::string> lines = Report();
  const std::string rule = "     " + std::string(73, '=');
  const std::vector<std::string> expected = {
      rule,
      "",
      std::string(20, ' ') + "      Trema Version 2026.1      ",
      "",
      std::string(20, ' ') + "     D Y N A M I C   R E S P O N S E",
      std::string(20, ' ') + "    O F   S H A L L O W   &   D E E P",
      std::string(20, ' ') + "          F O U N D A T I O N S",
      "",
      rule,
      "",
      "",
      "     This model was prepared by:",
      "     A. Engineer",
      "",
      "",
      "",
      "     Path to file locations      : C:\\jobs\\",
      "     Name of input data file     : pile1.dat",
      "     Name of output file         : pile1.repo",
      "     Name of plot output file    : pile1.plt",
      "",
      "     " + std::string(73, '-'),
      std::string(26, ' ') + "Time and Date of Analysis",
      "     " + std::string(73, '-'),
      "",
  };
  // The one line beyond the fixed block is the date and time, which change from run to run and are
  // checked by shape below.
  ASSERT_EQ(lines.size(), expected.size() + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i], expected[i]);
  }
  // Fifteen blanks, "Date:  ", the month's name, " dd, yyyy", five blanks,
  // "Time:  hh:mm:ss".
  const std::string& line = lines.back();
  static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
  const std::string prefix = std::string(15, ' ') + "Date:  ";
  ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
  std::string rest = line.substr(prefix.size());
  bool month = false;
  // Month names with their blank never prefix one another, and the rest then starts with a digit,
  // so at most one name is stripped.
  for (const char* name : kMonths) {
    const std::string m = std::string(name) + " ";
    if (rest.rfind(m, 0) == 0) {
      rest = rest.substr(m.size());
      month = true;
    }
  }
  ASSERT_TRUE(month) << line;
  // "dd, yyyy     Time:  hh:mm:ss"
  const std::string shape = "99, 9999     Time:  99:99:99";
  ASSERT_EQ(rest.size(), shape.size()) << line;
  // Every '9' in the shape must be a digit; every other character must match exactly.
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (shape[i] == '9') {
      EXPECT_TRUE(rest[i] >= '0' && rest[i] <= '9') << line;
    } else {
      EXPECT_EQ(rest[i], shape[i]) << line;
    }
  }
}

TEST_F(ReportFrameTest, EmptyAuthorLeavesFiveBlanks) {
  model_->run.inputPathForDisplay = Name("/runs/a.dat");
  WriteTitlePage(context_, *model_);
  const std::vector<std::string> lines = Report();
  ASSERT_GT(lines.size(), 13u);
  EXPECT_EQ(lines[11], "     This model was prepared by:");
  // With no author given, the author line is just its five-blank indent.
  EXPECT_EQ(lines[12], "     ");
  // The rest of the layout is unchanged, and a path without a drive shows only its directory.
  EXPECT_EQ(lines[16], "     Path to file locations      : /runs/");
  EXPECT_EQ(lines[17], "     Name of input data file     : a.dat");
}

}  // namespace
}  // namespace trema
