// Whole writes: layout, values and the exact text that reaches the file.
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "format/format_fixture.h"
#include "format/report_writer.h"

namespace trema {
namespace {

using testing::Render;

// Builds the expected runs of spaces, so that long padded lines in the cases below stay readable;
// Blanks(0) is the empty string.
std::string Blanks(std::size_t n) { return std::string(n, ' '); }
// Joins `times` copies of `text`; for zero or a negative count the loop never runs and the result
// is empty.
std::string Repeat(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

// One table row. `name` and `layout` go into the failure trace, `values` are handed to Render, and
// `expected` is the whole rendered text, including the newline that ends each record.
struct Case {
  const char* name;
  std::string layout;
  FieldValues values;
  std::string expected;
};

// Each row is checked with EXPECT_EQ, so a failing row does not stop the rest. SCOPED_TRACE tags
// any failure in that iteration with the row's name and layout.
void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.layout);
    EXPECT_EQ(Render(c.layout, c.values), c.expected);
  }
}

// Literals, record ends and repeat counts. Empty items between commas, as in "73(,'=',)", are
// skipped. "2/" ends two records. A doubled apostrophe writes one apostrophe, while a lone
// apostrophe that a letter or parenthesis follows stays inside the literal. A stray closing
// parenthesis adds nothing, and nothing is taken as carriage control.
TEST(ReportWriterWrite, RecordsLiteralsAndRepeatGroups) {
  // Even an empty layout writes one newline: the write call itself ends the last record. "1X,A1,/"
  // therefore gives two newlines, one for the slash and one for the end of the call.
  RunCases({
      {"rule of 73 equals signs", "5X,73(,'=',)", {}, Blanks(5) + std::string(73, '=') + "\n"},
      {"two empty records then text", "/,/,'** COMPUTATIONS COMPLETED **'", {},
       "\n\n** COMPUTATIONS COMPLETED **\n"},
      {"title underline", "/,/,1X,'FOUNDATION TYPE - PILE',/,1X,15(,'*',)", {},
       "\n\n FOUNDATION TYPE - PILE\n " + std::string(15, '*') + "\n"},
      {"stray closing parenthesis", "/,/,' GRAVITATIONAL CONSTANT NOT SET',/,' PROGRAM WILL NOT EXECUTE',)", {},
       "\n\n GRAVITATIONAL CONSTANT NOT SET\n PROGRAM WILL NOT EXECUTE\n"},
      {"a 1 in column 1 is text", "'1',/,/,/,' *** RUN TERMINATED BY 'STOP' KEYWORD ***'", {},
       "1\n\n\n *** RUN TERMINATED BY 'STOP' KEYWORD ***\n"},
      {"doubled apostrophe", "1X,'LAYER  POISSON''S  RATIO'", {}, " LAYER  POISSON'S  RATIO\n"},
      {"single apostrophe inside a literal", "1X,'SHEAR WAVE    UNIT    POISSON'S   MATERIAL'", {},
       " SHEAR WAVE    UNIT    POISSON'S   MATERIAL\n"},
      {"quoted word inside a literal", "/,/,' 'CONSTANT' KEYWORD MISSING FOR LOAD DESCRIPTION',)", {},
       "\n\n 'CONSTANT' KEYWORD MISSING FOR LOAD DESCRIPTION\n"},
      {"apostrophe before a parenthesis", "1X,'   AREA       '(X)      (Y)',/,1X,A2", {"FT"},
       "    AREA       '(X)      (Y)\n FT\n"},
      {"literal ending in an apostrophe", "'IT''S',1X,'''',I2", {5}, "IT'S ' 5\n"},
      {"literal with a closing parenthesis", "'CONSTANT (',1P,E10.3,') ***'", {9.81},
       "CONSTANT ( 9.810E+00) ***\n"},
      {"empty layout", "", {}, "\n"},
      {"slash ends a record, the call ends the next", "1X,A1,/", {"A"}, " A\n\n"},
      {"repeated slash count", "'A',2/,'B'", {}, "A\n\nB\n"},
      {"slash inside a group", "2(I2,/)", {1, 2}, " 1\n 2\n\n"},
      {"nested groups", "2(1X,2('<',I1,'>'))", {1, 2, 3, 4}, " <1><2> <3><4>\n"},
      {"blanks between items are ignored", " 1X , I3 , 2 X , F6.2 ", {5, 1.5}, "   5    1.50\n"},
      {"lower case items", "1x,i3,f6.2,1p,e10.3", {5, 1.5, 1234.5}, "   5  1.50 1.235E+03\n"},
  });
}

TEST(ReportWriterWrite, IntegerFields) {
  // Worked example: I5.3 of -7 gives "-007", four columns, right-justified to " -007". The
  // smallest int needs exactly 11 columns.
  RunCases({
      {"overflow", "I3", {1000}, "***\n"},
      {"year", "I4", {2026}, "2026\n"},
      {"two digits of zero", "I2.2", {0}, "00\n"},
      {"leading zero", "I2.2", {7}, "07\n"},
      {"negative", "I5", {-42}, "  -42\n"},
      {"negative overflow", "I3", {-100}, "***\n"},
      {"negative with minimum digits", "I5.3", {-7}, " -007\n"},
      {"smallest int", "I11", {std::numeric_limits<int>::min()}, "-2147483648\n"},
      {"real in an integer field", "I4", {2.0}, "****\n"},
      {"text in an integer field", "I4", {"AB"}, "****\n"},
      {"date line", "15X,'Date:  January ',I2.2,', ',I4,5X,'Time:  ',I2.2,':',I2.2,':',I2.2",
       {5, 2026, 9, 3, 7}, Blanks(15) + "Date:  January 05, 2026" + Blanks(5) + "Time:  09:03:07\n"},
  });
}

// Fw.d fields. -0.5 in F6.3 is "-0.500". With one column less, the zero before the point is
// dropped ("-.500"); with two columns less the field is all asterisks. Ties round away from zero,
// but on the stored binary value: 0.145 lies just below the tie and gives 0.14. A value that
// rounds to zero loses its minus sign.
TEST(ReportWriterWrite, FixedFields) {
  // NaN and the infinities are written as right-justified words ("NaN", "Inf", "-Inf"). Only when
  // the word and its sign do not fit, as with F3.1 of -inf, does the field turn to asterisks.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Rounding can add a digit: 9999.9996 to three decimals is "10000.000", nine columns, so F9.3
  // fits and F8.3 overflows. F4.0 still writes the point ("  3.").
  RunCases({
      {"overflow", "F8.3", {123456.0}, "********\n"},
      {"zero before the point dropped when one column short", "F5.3", {-0.5}, "-.500\n"},
      {"zero before the point kept when there is room", "F6.3", {-0.5}, "-0.500\n"},
      {"positive one column short", "F4.3", {0.5}, ".500\n"},
      {"two columns short", "F4.3", {-0.5}, "****\n"},
      {"negative rounding to zero has no sign", "F5.2", {-0.001}, " 0.00\n"},
      {"negative zero", "F5.2", {-0.0}, " 0.00\n"},
      {"exact tie rounds away from zero", "F5.2", {0.125}, " 0.13\n"},
      {"negative exact tie", "F5.2", {-0.125}, "-0.13\n"},
      {"0.145 is stored below the tie", "F5.2", {0.145}, " 0.14\n"},
      {"0.135 is stored above the tie", "F5.2", {0.135}, " 0.14\n"},
      {"tie with no decimals", "F4.0", {2.5}, "  3.\n"},
      {"negative tie with no decimals", "F4.0", {-2.5}, " -3.\n"},
      {"below one with no decimals", "F3.0", {0.4}, " 0.\n"},
      {"carry into a new digit", "F9.3", {9999.9996}, "10000.000\n"},
      {"carry into overflow", "F8.3", {9999.9996}, "********\n"},
      {"integer value", "F6.2", {3}, "  3.00\n"},
      {"large value", "F12.5", {1e20}, "************\n"},
      {"huge value", "F12.5", {1e300}, "************\n"},
      {"tiny value", "F8.3", {1e-300}, "   0.000\n"},
      {"many decimals", "F22.17", {0.1}, "   0.10000000000000001\n"},
      {"NaN", "F8.3", {nan}, "     NaN\n"},
      {"infinity", "F8.3", {inf}, "     Inf\n"},
      {"negative infinity", "F4.1", {-inf}, "-Inf\n"},
      {"infinity too narrow", "F3.1", {-inf}, "***\n"},
      {"text in a real field", "F6.2", {"ABC"}, "******\n"},
      {"mass component overflow", "1X,I3,1X,F11.3", {1, 12345678.9}, "   1 ***********\n"},
  });
}

// Ew.d fields under the kP scale factor. At scale 0 the form is 0.ddd; 1P moves one digit before
// the point and keeps d decimals; -1P shifts in a leading zero and keeps d-1 significant digits
// ("0.012E+05"). An exponent of magnitude 100 or more drops the letter E to make room for three
// digits: 1.234e99 is 0.1234e100, giving "0.123+100".
TEST(ReportWriterWrite, ExponentFields) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // A carry renormalises the exponent: 0.99996 rounded to three digits is 1.000, so it is written
  // as 0.100E+01. Once set, the scale factor holds for later E fields until the next P, holds
  // across reversion, and leaves F fields unscaled.
  RunCases({
      {"scale 0", "E10.3", {1234.5}, " 0.123E+04\n"},
      {"scale 1", "1P,E13.5", {1234.5}, "  1.23450E+03\n"},
      {"negative", "E11.3", {-1234.5}, " -0.123E+04\n"},
      {"zero before the point dropped when one column short", "E9.3", {-1234.5}, "-.123E+04\n"},
      {"two columns short", "E8.3", {-1234.5}, "********\n"},
      {"zero", "E10.3", {0.0}, " 0.000E+00\n"},
      {"zero at scale 1", "1P,E12.5", {0.0}, " 0.00000E+00\n"},
      {"negative zero", "1P,E12.5", {-0.0}, " 0.00000E+00\n"},
      {"exponent 100 drops the E", "E10.3", {1.234e99}, " 0.123+100\n"},
      {"exponent -99 keeps the E", "E10.3", {1e-100}, " 0.100E-99\n"},
      {"exponent -100", "E10.3", {1.5e-101}, " 0.150-100\n"},
      {"scale 1 three-digit exponent", "1P,E10.3", {2.5e-300}, " 2.500-300\n"},
      {"smallest denormal", "1P,E10.3", {4.9406564584124654e-324}, " 4.941-324\n"},
      {"largest double", "1P,E10.3", {1.7976931348623157e308}, " 1.798+308\n"},
      {"rounding carries into the exponent", "E10.3", {0.99996}, " 0.100E+01\n"},
      {"scale 1 carry", "1P,E10.3", {9.9996}, " 1.000E+01\n"},
      {"exact tie rounds away from zero", "E12.4", {1234.5}, "  0.1235E+04\n"},
      {"negative exact tie", "1P,E9.1", {-0.125}, " -1.3E-01\n"},
      {"tie at scale 1", "1P,E8.1", {0.125}, " 1.3E-01\n"},
      {"small negative", "E11.3", {-0.000123456}, " -0.123E-03\n"},
      {"integer value", "1P,E10.3", {150}, " 1.500E+02\n"},
      {"negative scale", "-1P,E11.3", {1234.5}, "  0.012E+05\n"},
      {"scale 2", "2P,E11.3", {1234.5}, "  12.35E+02\n"},
      {"NaN", "E10.3", {nan}, "       NaN\n"},
      {"infinity", "1P,E10.3", {-inf}, "      -Inf\n"},
      {"scale stays until the next P", "1P,E10.3,0P,F6.2,E10.3", {1.0, 2.0, 3.0},
       " 1.000E+00  2.00 0.300E+01\n"},
      {"scale 1 does not touch F fields", "1P,E10.3,F6.2", {1.0, 2.0}, " 1.000E+00  2.00\n"},
      {"scale persists across reversion", "E12.4,1P,E12.4", {1234.5, 1234.5, 1234.5, 1234.5},
       "  0.1235E+04  1.2345E+03\n  1.2345E+03  1.2345E+03\n"},
      {"side soil row", "1X,1P,E9.2,1X,0P,F11.4,3X,F5.3,3X,F7.3,)", {150.0, 18.5, 0.25, 0.05},
       "  1.50E+02     18.5000   0.250     0.050\n"},
  });
}

// Aw fields. Plain text shorter than w is right-justified, and text longer than w keeps its
// leftmost w characters. A Cell written short keeps blanks after the word ("<AB  >"). A without a
// width writes the value at its own length. Bytes such as NUL pass through unchanged, and a number
// in an A field gives asterisks.
TEST(ReportWriterWrite, TextFields) {
  RunCases({
      {"short text right-justified", "A4", {"AB"}, "  AB\n"},
      {"long text cut on the right", "A2", {"ABCD"}, "AB\n"},
      {"cell first character", "A1", {Cell::FromText("XYZ")}, "X\n"},
      {"cell in a wide field", "A6", {Cell::FromText("ABCD")}, "  ABCD\n"},
      {"cell of a short word keeps its blanks", "'<',A4,'>'", {Cell::FromText("AB")}, "<AB  >\n"},
      {"text at its own length", "5X,'Name of output file         : ',A,A", {"report", ".txt"},
       Blanks(5) + "Name of output file         : report.txt\n"},
      {"number in a text field", "A3", {5}, "***\n"},
      {"500-character line", "A", {std::string(500, 'q')}, std::string(500, 'q') + "\n"},
      {"text with binary bytes", "A5", {std::string("a\0b\x01z", 5)}, std::string("a\0b\x01z", 5) + "\n"},
  });
}

// Writing stops at the first data item that has no value left. Literals, blanks and record ends
// that come before that item are still written, and nothing after it is.
TEST(ReportWriterWrite, ValuesRunningOut) {
  FieldValues line;
  std::vector<Cell> cells;
  std::string text;
  // 80 single-character cells cycling A to Z (i % 26). The first 132A1 uses them all, so the slash
  // and the second group are never reached and only one record results.
  for (int i = 0; i < 80; ++i) {
    const char c = static_cast<char>('A' + i % 26);
    cells.push_back(Cell::FromChar(c));
    text.push_back(c);
  }
  AppendCells(line, cells);
  // In the MASS row, 7 values cover A4, A2 and five A2 items of the group. The sixth group pass
  // writes its 8X and then stops at the missing A2, which leaves eight trailing blanks.
  RunCases({
      {"80 cells into two lines of 132", "1X,132A1,/,1X,132A1", line, " " + text + "\n"},
      {"stop at the next data item", "1X,I3,' A',I3,' B'", {1}, "   1 A\n"},
      {"no values at all", "1X,I3,' A'", {}, " \n"},
      {"trailing blanks before the missing item are written", "11X,A4,7X,A2,6(,8X,A2,)",
       {"MASS", "FT", "FT", "FT", "FT", "FT", "FT"},
       Blanks(11) + "MASS" + Blanks(7) + "FT" + Repeat(Blanks(8) + "FT", 5) + Blanks(8) + "\n"},
      {"values ending with the layout", "1X,I3,1X,I3", {1, 2}, "   1   2\n"},
      {"record end and literal before the missing item", "1X,I3,/,'X',I3", {1}, "   1\nX\n"},
      {"nothing to write before the first item", "I3,'X'", {}, "\n"},
      {"more values than a layout without data items", "'ABC'", {1, 2}, "ABC\n"},
  });
}

// Reversion: when values remain at the end of the layout, the record ends and writing resumes at
// the last top-level parenthesised group, or at the start of the layout when there is none. Each
// resumed pass writes its leading slashes and literals again.
TEST(ReportWriterWrite, Reversion) {
  FieldValues cells20;
  std::string text20;
  for (int i = 0; i < 20; ++i) {
    // Each cell's text is a letter, "bc" and a digit, four characters in all; for example i = 12
    // gives "mbc2". The 20 cells therefore make 80 characters in text20.
    const Cell cell = Cell::FromText(std::string(1, static_cast<char>('a' + i)) + "bc" + std::to_string(i % 10));
    cells20.emplace_back(cell);
    text20 += std::string(cell.view());
  }
  const std::string message = " *** INPUT ERROR ***    ALPHANUMERIC ENCOUNTERED - \"";
  const std::string layout = "/,/,' *** INPUT ERROR ***    ALPHANUMERIC ENCOUNTERED - \"',5A4,'\",'";
  std::string four;
  // 5A4 takes five four-character cells per pass, so pass k shows characters 20k to 20k+19. The
  // closing literal after 5A4 is written before the layout ends.
  for (int k = 0; k < 4; ++k) four += "\n\n" + message + text20.substr(static_cast<std::size_t>(20 * k), 20) + "\",\n";
  FieldValues cells5(cells20.begin(), cells20.begin() + 5);

  // 5X followed by 1P,E14.7 of 1234.5: 1.2345000E+03 is 13 characters, right-justified to 14
  // columns.
  const std::string e147 = Blanks(5) + " 1.2345000E+03";
  // With seven values, F10.4 takes 1.5 and the group takes three. Reversion goes only to the 3(
  // group, so the second record has no 12X or F field. With five values, the second record ends
  // with the 5X written before the missing E field.
  RunCases({
      {"alphanumeric message four times", layout, cells20, four},
      {"alphanumeric message given five cells", layout, cells5, "\n\n" + message + text20.substr(0, 20) + "\",\n"},
      {"reversion to the last top-level group", "12X,F10.4,3(,5X,1P,E14.7,)",
       {1.5, 1234.5, 1234.5, 1234.5, 1234.5, 1234.5, 1234.5},
       Blanks(12) + "    1.5000" + Repeat(e147, 3) + "\n" + Repeat(e147, 3) + "\n"},
      {"reversion with a partial last record", "12X,F10.4,3(,5X,1P,E14.7,),)", {1.5, 1234.5, 1234.5, 1234.5, 1234.5},
       Blanks(12) + "    1.5000" + Repeat(e147, 3) + "\n" + e147 + Blanks(5) + "\n"},
      {"reversion to the first item", "1X,I3,)", {1, 2, 3}, "   1\n   2\n   3\n"},
      {"one row per segment", "1X,I3,5X,F7.3,)", {1, 0.5, 2, 1.25},
       "   1" + Blanks(5) + "  0.500\n   2" + Blanks(5) + "  1.250\n"},
      {"group reversion keeps its count", "'H',2(1X,I1)", {1, 2, 3, 4, 5},
       "H 1 2\n 3 4\n 5 \n"},
  });
}

// The inner braces end the writer's life before ReadFileBytes reads the file. Writing with an
// empty value list gives the same text as writing with no list at all.
TEST(ReportWriterWrite, EmptyLineAndConsole) {
  testing::TempFolder folder;
  const std::string path = folder.File("r.txt");
  {
    ReportWriter writer;
    ASSERT_TRUE(writer.Open(kReportChannel, path));
    writer.Write(kReportChannel, "'A'");
    writer.WriteEmptyLine(kReportChannel);
    writer.Write(kReportChannel, "'B'", {});
  }
  EXPECT_EQ(testing::ReadFileBytes(path), "A\n\nB\n");

  // The console: prompts out, one line per read in.
  const std::string outPath = folder.File("console_out.txt");
  const std::string inPath = folder.File("console_in.txt");
  // The first line ends in CR LF and the second in LF only. A256 gives back the line without the
  // CR, padded with blanks to 256: "deck.dat" plus 248 blanks.
  testing::WriteFileBytes(inPath, "deck.dat\r\nreport.txt\n");
  std::FILE* in = std::fopen(inPath.c_str(), "rb");
  std::FILE* out = std::fopen(outPath.c_str(), "wb");
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  {
    ReportWriter writer;
    // Giving console streams makes the console channel open. The test closes both FILE pointers
    // itself, after the writer's scope has ended.
    writer.SetConsoleStreams(in, out);
    EXPECT_TRUE(writer.IsOpen(kConsoleChannel));
    writer.Write(kConsoleChannel, "/,/,7X,'ENTER A FILE NAME FOR YOUR INPUT FILE.',/,' ENTER >'");
    std::string name;
    EXPECT_EQ(writer.Read(kConsoleChannel, "A256", {ReadTarget::Text(&name, 256)}), ReadOutcome::kOk);
    EXPECT_EQ(name, "deck.dat" + Blanks(248));
    EXPECT_EQ(writer.Read(kConsoleChannel, "A256", {ReadTarget::Text(&name, 256)}), ReadOutcome::kOk);
    EXPECT_EQ(name, "report.txt" + Blanks(246));
    // Past the last line the read reports kEndOfFile and leaves `name` as the previous read set
    // it.
    EXPECT_EQ(writer.Read(kConsoleChannel, "A256", {ReadTarget::Text(&name, 256)}), ReadOutcome::kEndOfFile);
    EXPECT_EQ(name, "report.txt" + Blanks(246));
  }
  std::fclose(in);
  std::fclose(out);
  // Each slash and the end of the call write one newline, so the " ENTER >" prompt is followed by
  // a newline in the output.
  EXPECT_EQ(testing::ReadFileBytes(outPath), "\n\n       ENTER A FILE NAME FOR YOUR INPUT FILE.\n ENTER >\n");
}

// Layouts are parsed once for the whole process and shared: writers on
// several threads at once, with layouts new to the process and known ones,
// write what one writer alone writes.
TEST(ReportWriterWrite, WritersOnSeveralThreadsShareLayouts) {
  std::vector<std::string> layouts;
  for (int k = 1; k <= 40; ++k) {
    layouts.push_back("'SHARED ',I" + std::to_string(k % 9 + 2) + ",2(,1X,F" + std::to_string(k + 8) + ".3,),/,A");
  }
  const FieldValues values = {42, 3.25, -0.5, "TEXT"};
  std::vector<std::vector<std::string>> expected;
  {
    ReportWriter alone;
    // The reference records come from one writer on this thread, before any worker starts.
    for (const std::string& layout : layouts) expected.push_back(alone.Format(layout, values));
  }
  // One counter per thread. Each thread writes only its own slot, and the slots are read only
  // after every join.
  std::vector<int> mismatches(8, 0);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < mismatches.size(); ++t) {
    // `t` is captured by value, so each thread keeps its own index; all else is shared by
    // reference.
    threads.emplace_back([&, t] {
      ReportWriter writer;
      for (int pass = 0; pass < 50; ++pass) {
        for (std::size_t i = 0; i < layouts.size(); ++i) {
          // Each thread also brings layouts of its own, new to the process.
          const std::string own = "'T" + std::to_string(t) + "P" + std::to_string(pass) + "',I3";
          if (writer.Format(own, FieldValues{7}) != std::vector<std::string>{"T" + std::to_string(t) + "P" + std::to_string(pass) + "  7"}) {
            ++mismatches[t];
          }
          // The offset t * 7 spreads the threads over different layouts at the same moment; for
          // example t = 2 and i = 0 gives k = 14.
          const std::size_t k = (i + t * 7) % layouts.size();
          if (writer.Format(layouts[k], values) != expected[k]) ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < mismatches.size(); ++t) EXPECT_EQ(mismatches[t], 0) << "thread " << t;
}

// Beyond the layouts the process keeps, a writer keeps those it parses to
// itself: every layout still writes what it says.
TEST(ReportWriterWrite, ManyDistinctLayoutsStillWriteWhatTheySay) {
  ReportWriter writer;
  // Widths 1 to 6000 make 6000 distinct layouts. A width of w gives w - 1 blanks and then "5", so
  // I1 gives just "5".
  for (int width = 1; width <= 6000; ++width) {
    const std::string layout = "I" + std::to_string(width);
    const FieldValues five = {5};
    const std::vector<std::string> records = writer.Format(layout, five);
    ASSERT_EQ(records.size(), 1u) << width;
    ASSERT_EQ(records[0], Blanks(static_cast<std::size_t>(width - 1)) + "5") << width;
    // And again, from wherever it is kept.
    ASSERT_EQ(writer.Format(layout, five), records) << width;
  }
}

// Every call on a closed channel returns without effect. Read reports kEndOfFile and leaves its
// target at 7.0. Backspace and Rewind are called only to show that they return.
TEST(ReportWriterWrite, ClosedChannelsDropWrites) {
  ReportWriter writer;
  EXPECT_FALSE(writer.IsOpen(kPlotChannel));
  writer.Write(kPlotChannel, "1X,I3", {5});
  writer.WriteEmptyLine(kPlotChannel);
  double value = 7.0;
  EXPECT_EQ(writer.Read(kPlotChannel, "F20.0", {ReadTarget::Real(&value)}), ReadOutcome::kEndOfFile);
  EXPECT_EQ(value, 7.0);
  writer.Backspace(kPlotChannel);
  writer.Rewind(kPlotChannel);
  // Null console streams leave the console channel with nowhere to write or read: the prompt is
  // dropped, and the read ends as at end of file.
  writer.SetConsoleStreams(nullptr, nullptr);
  writer.Write(kConsoleChannel, "'prompt'");
  EXPECT_EQ(writer.Read(kConsoleChannel, "F20.0", {ReadTarget::Real(&value)}), ReadOutcome::kEndOfFile);
}

}  // namespace
}  // namespace trema
