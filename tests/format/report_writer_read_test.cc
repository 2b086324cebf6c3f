// Reading fixed-column records: fields, cells, text, end of file, stepping back.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format/format_fixture.h"
#include "format/report_writer.h"

namespace trema {
namespace {

using testing::TempFolder;
using testing::WriteFileBytes;

// A writer with `content` opened on the input deck channel.
class ReadFixture : public ::testing::Test {
 protected:
  // Writes `content` byte for byte to deck.dat in the fixture's folder and opens it on the input
  // deck channel. The ASSERT only leaves this helper, so a test that calls it goes on after a
  // failed open.
  void Load(const std::string& content) {
    path_ = folder_.File("deck.dat");
    WriteFileBytes(path_, content);
    ASSERT_TRUE(writer_.Open(kInputDeckChannel, path_));
  }
  // One read with a single real target. The default F20.0 takes twenty columns with no implied
  // decimals, so each short record in RealFieldForms lies wholly inside the field.
  ReadOutcome ReadReal(double& value, const char* layout = "F20.0") {
    return writer_.Read(kInputDeckChannel, layout, {ReadTarget::Real(&value)});
  }
  // Reads one record with 20A4 into a single cell, so only the first four columns reach it
  // ("FOUNDATION TYPE" gives "FOUN"). The cell starts as four blanks, so a read that stores
  // nothing returns blanks. The outcome is handed back only when a pointer is given.
  Cell ReadWord(ReadOutcome* outcome = nullptr) {
    Cell word = Cell::FromText("    ");
    const ReadOutcome got = writer_.Read(kInputDeckChannel, "20A4", {ReadTarget::CellOf(&word)});
    if (outcome != nullptr) *outcome = got;
    return word;
  }

  // One writer per test, so the record position carries over from one call to the next within a
  // test.
  TempFolder folder_;
  std::string path_;
  ReportWriter writer_;
};

// One record per case. `outcome` is what that read must report.
struct NumberCase {
  std::string record;
  ReadOutcome outcome;
  double expected;  // the value read, or the preset value that must survive
};

// Each case is one record read through F20.0, with `value` reset to the preset before the read.
TEST_F(ReadFixture, RealFieldForms) {
  const double inf = std::numeric_limits<double>::infinity();
  const double preset = -77.0;
  // Blank or empty fields read as zero. A sign after the mantissa starts an exponent ("1.5+3" is
  // 1.5E3 = 1500). Embedded blanks are dropped ("1 2 3" is 123), and D also marks an exponent.
  // Overflow gives an infinity and underflow zero, not an error. In "1.0" plus 17 blanks, the text
  // fills the twenty columns, so "PILE" lies past the field and is never parsed. A tab or NUL
  // inside the field makes it bad.
  const std::vector<NumberCase> cases = {
      {"12.", ReadOutcome::kOk, 12.0},
      {std::string(17, ' ') + "1E3", ReadOutcome::kOk, 1000.0},
      {"", ReadOutcome::kOk, 0.0},
      {"          ", ReadOutcome::kOk, 0.0},
      {"PILE", ReadOutcome::kBadField, preset},
      {"12", ReadOutcome::kOk, 12.0},
      {"1.0 ", ReadOutcome::kOk, 1.0},
      {" 2.0", ReadOutcome::kOk, 2.0},
      {"1.5+3", ReadOutcome::kOk, 1500.0},
      {"1.5-3", ReadOutcome::kOk, 0.0015},
      {"-2.5E-1", ReadOutcome::kOk, -0.25},
      {"2.5e+1", ReadOutcome::kOk, 25.0},
      {"1.0D2", ReadOutcome::kOk, 100.0},
      {"1 2 3", ReadOutcome::kOk, 123.0},
      {"+.5", ReadOutcome::kOk, 0.5},
      {"-7", ReadOutcome::kOk, -7.0},
      {"0.1", ReadOutcome::kOk, 0.1},
      {"123456789012345678", ReadOutcome::kOk, 123456789012345678.0},
      {"1E999", ReadOutcome::kOk, inf},
      {"-1E999", ReadOutcome::kOk, -inf},
      {"1E-999", ReadOutcome::kOk, 0.0},
      {"1E99999999999999999", ReadOutcome::kOk, inf},
      {"1.0" + std::string(17, ' ') + "PILE", ReadOutcome::kOk, 1.0},
      {".", ReadOutcome::kBadField, preset},
      {"-", ReadOutcome::kBadField, preset},
      {"1.0X", ReadOutcome::kBadField, preset},
      {"1.2.3", ReadOutcome::kBadField, preset},
      {"E5", ReadOutcome::kBadField, preset},
      {"1E", ReadOutcome::kBadField, preset},
      {"1E+", ReadOutcome::kBadField, preset},
      {"1+2+3", ReadOutcome::kBadField, preset},
      {"--1", ReadOutcome::kBadField, preset},
      {"INF", ReadOutcome::kBadField, preset},
      {"NAN", ReadOutcome::kBadField, preset},
      {"1,5", ReadOutcome::kBadField, preset},
      {"\t1", ReadOutcome::kBadField, preset},
      {std::string("1\0", 2), ReadOutcome::kBadField, preset},
  };
  std::string content;
  // All cases share one file, one record per line, so each read, bad ones included, must consume
  // exactly one record or every later case would see the wrong line.
  for (const NumberCase& c : cases) content += c.record + "\n";
  Load(content);
  for (const NumberCase& c : cases) {
    SCOPED_TRACE("record \"" + c.record + "\"");
    double value = preset;
    EXPECT_EQ(ReadReal(value), c.outcome);
    EXPECT_EQ(value, c.expected);
  }
  // One more read after the last record meets end of file and leaves the target alone.
  double value = preset;
  EXPECT_EQ(ReadReal(value), ReadOutcome::kEndOfFile);
  EXPECT_EQ(value, preset);
}

// With F10.2 a field without a point gets two implied decimals ("12345" is 123.45). An explicit
// point overrides them ("123.4" stays 123.4).
TEST_F(ReadFixture, ImpliedDecimalsOfNarrowerFields) {
  Load("12345\n123.4\n  1 2\n");
  double value = 0.0;
  EXPECT_EQ(ReadReal(value, "F10.2"), ReadOutcome::kOk);
  EXPECT_DOUBLE_EQ(value, 123.45);
  EXPECT_EQ(ReadReal(value, "F10.2"), ReadOutcome::kOk);
  EXPECT_DOUBLE_EQ(value, 123.4);
  // Only the first three columns form the field.
  EXPECT_EQ(ReadReal(value, "F3.0"), ReadOutcome::kOk);
  // F3.0 on "  1 2" sees "  1", so the 2 in column five is outside the field.
  EXPECT_EQ(value, 1.0);
}

// Long records are cut to four columns and short or empty ones padded with blanks. Once the
// records are used up, the read reports end of file and the blank preset stays.
TEST_F(ReadFixture, WordsIntoCells) {
  Load("FOUNDATION TYPE\nAB\n\nSOIL\n");
  EXPECT_EQ(ReadWord(), Cell::FromText("FOUN"));
  EXPECT_EQ(ReadWord(), Cell::FromText("AB  "));
  EXPECT_EQ(ReadWord(), Cell::FromText("    "));
  EXPECT_EQ(ReadWord(), Cell::FromText("SOIL"));
  ReadOutcome outcome = ReadOutcome::kOk;
  EXPECT_EQ(ReadWord(&outcome), Cell::FromText("    "));
  EXPECT_EQ(outcome, ReadOutcome::kEndOfFile);
}

TEST_F(ReadFixture, CellAndTextWidthRules) {
  Load("ABCDEFGH\nPILE\nV2026.1\nABCDEF\nABCD\n" + std::string(300, 'x') + "\n");
  Cell cell;
  // A6 into a cell keeps the last four of the six columns.
  EXPECT_EQ(writer_.Read(kInputDeckChannel, "A6", {ReadTarget::CellOf(&cell)}), ReadOutcome::kOk);
  EXPECT_EQ(cell, Cell::FromText("CDEF"));
  // 80A1 fills one character per cell, blanks past the end of the record.
  std::vector<Cell> line(80, Cell::FromText("????"));
  // One target per cell of `line`, so 80A1 gives each of the eighty cells one column.
  std::vector<ReadTarget> targets;
  AppendCellTargets(targets, line);
  EXPECT_EQ(writer_.Read(kInputDeckChannel, "80A1", targets), ReadOutcome::kOk);
  EXPECT_EQ(line[0], Cell::FromChar('P'));
  EXPECT_EQ(line[3], Cell::FromChar('E'));
  EXPECT_EQ(line[4], Cell::FromChar(' '));
  EXPECT_EQ(line[79], Cell::FromChar(' '));
  // A text target of length 12 read with A12 is padded on the right to twelve characters, and the
  // old content is replaced.
  std::string version = "old";
  EXPECT_EQ(writer_.Read(kInputDeckChannel, "A12", {ReadTarget::Text(&version, 12)}), ReadOutcome::kOk);
  EXPECT_EQ(version, "V2026.1     ");
  // A text target shorter than its field keeps the last columns, as a cell does: A6 over "ABCDEF"
  // leaves "CDEF".
  std::string last4;
  EXPECT_EQ(writer_.Read(kInputDeckChannel, "A6", {ReadTarget::Text(&last4, 4)}), ReadOutcome::kOk);
  EXPECT_EQ(last4, "CDEF");
  // A text target longer than its field is padded with blanks after the four columns read.
  std::string padded;
  EXPECT_EQ(writer_.Read(kInputDeckChannel, "A4", {ReadTarget::Text(&padded, 8)}), ReadOutcome::kOk);
  EXPECT_EQ(padded, "ABCD    ");
  // The record is 300 columns, so all 256 columns of A256 come from data.
  std::string name;
  EXPECT_EQ(writer_.Read(kInputDeckChannel, "A256", {ReadTarget::Text(&name, 256)}), ReadOutcome::kOk);
  EXPECT_EQ(name, std::string(256, 'x'));
}

TEST_F(ReadFixture, SeveralRecordsPerRead) {
  Load("1.\n2.\n3.\n4.\n5.\n");
  double a = 0.0;
  double b = 0.0;
  double c = 0.0;
  // A slash moves to the next record.
  EXPECT_EQ(writer_.Read(kInputDeckChannel, "F20.0,/,F20.0", {ReadTarget::Real(&a), ReadTarget::Real(&b)}),
            ReadOutcome::kOk);
  EXPECT_EQ(a, 1.0);
  EXPECT_EQ(b, 2.0);
  // Targets left at the end of the layout continue on the next record.
  EXPECT_EQ(writer_.Read(kInputDeckChannel, "F20.0", {ReadTarget::Real(&a), ReadTarget::Real(&b)}),
            ReadOutcome::kOk);
  EXPECT_EQ(a, 3.0);
  EXPECT_EQ(b, 4.0);
  // The file ends before every target has a value: the earlier ones keep theirs.
  a = b = c = -1.0;
  EXPECT_EQ(writer_.Read(kInputDeckChannel, "F20.0,/,F20.0,/,F20.0",
                         {ReadTarget::Real(&a), ReadTarget::Real(&b), ReadTarget::Real(&c)}),
            ReadOutcome::kEndOfFile);
  // The first F20.0 takes 5 from the last record. The slash then finds no record, so `b` and `c`
  // keep -1 and the whole read reports end of file.
  EXPECT_EQ(a, 5.0);
  EXPECT_EQ(b, -1.0);
  EXPECT_EQ(c, -1.0);
}

TEST_F(ReadFixture, ReadWithoutTargetsSkipsOneRecord) {
  Load("one\ntwo\nthree\n");
  // A channel that was never opened reports end of file rather than failing.
  EXPECT_EQ(writer_.Read(kNamesChannel, "A1", {}), ReadOutcome::kEndOfFile);  // not open
  // With no targets, "A1" and an empty layout each still consume one record, so the next word
  // comes from "three".
  EXPECT_EQ(writer_.Read(kInputDeckChannel, "A1", {}), ReadOutcome::kOk);
  EXPECT_EQ(writer_.Read(kInputDeckChannel, "", {}), ReadOutcome::kOk);
  EXPECT_EQ(ReadWord(), Cell::FromText("thre"));
}

// The empty file gives end of file on every call, never a different outcome, and never touches the
// target.
TEST_F(ReadFixture, EndOfFileKeepsComing) {
  Load("");
  double value = 3.0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ReadReal(value), ReadOutcome::kEndOfFile);
    EXPECT_EQ(value, 3.0);
  }
}

TEST_F(ReadFixture, BackspaceAndRewind) {
  Load("FOUN\n2.5\nSOIL\n");
  EXPECT_EQ(ReadWord(), Cell::FromText("FOUN"));
  writer_.Backspace(kInputDeckChannel);
  EXPECT_EQ(ReadWord(), Cell::FromText("FOUN"));

  // A bad number consumes its record; stepping back reads it again as a word.
  double value = 0.0;
  EXPECT_EQ(ReadReal(value), ReadOutcome::kOk);
  EXPECT_EQ(value, 2.5);
  EXPECT_EQ(ReadReal(value), ReadOutcome::kBadField);
  writer_.Backspace(kInputDeckChannel);
  EXPECT_EQ(ReadWord(), Cell::FromText("SOIL"));

  // After the end was met, one step back only steps back over the end.
  ReadOutcome outcome = ReadOutcome::kOk;
  ReadWord(&outcome);
  EXPECT_EQ(outcome, ReadOutcome::kEndOfFile);
  // The end of file counts as a position of its own. After a read meets it, one Backspace returns
  // to just before the end, so the next read meets it again. Two steps are then needed to reach
  // "SOIL".
  writer_.Backspace(kInputDeckChannel);
  ReadWord(&outcome);
  EXPECT_EQ(outcome, ReadOutcome::kEndOfFile);
  writer_.Backspace(kInputDeckChannel);
  writer_.Backspace(kInputDeckChannel);
  EXPECT_EQ(ReadWord(), Cell::FromText("SOIL"));

  writer_.Rewind(kInputDeckChannel);
  EXPECT_EQ(ReadWord(), Cell::FromText("FOUN"));
  // Stepping back at the first record stays there.
  writer_.Rewind(kInputDeckChannel);
  writer_.Backspace(kInputDeckChannel);
  EXPECT_EQ(ReadWord(), Cell::FromText("FOUN"));
}

// LF, CRLF and a lone CR each end one record, and a last line with no line end is still a record.
// NUL and bytes above 0x7F are kept as data. Each case uses a fresh writer on a rewritten
// lines.txt. Every record is compared blank-padded to eighty columns.
TEST_F(ReadFixture, LineEnds) {
  struct Case {
    const char* name;
    std::string content;
    std::vector<std::string> records;
  };
  const std::vector<Case> cases = {
      {"CRLF", "PILE\r\n12.\r\n", {"PILE", "12."}},
      {"lone CR", "PILE\r12.\r", {"PILE", "12."}},
      {"mixed", "A\nB\r\nC\rD", {"A", "B", "C", "D"}},
      {"no line end at the end", "A\nB", {"A", "B"}},
      {"empty lines", "\n\r\n\r", {"", "", ""}},
      {"NUL and binary bytes", std::string("A\0B\n\x01\xff\n", 7), {std::string("A\0B", 3), "\x01\xff"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReportWriter writer;
    const std::string path = folder_.File("lines.txt");
    WriteFileBytes(path, c.content);
    ASSERT_TRUE(writer.Open(kWorkChannel, path));
    for (const std::string& expected : c.records) {
      std::string text;
      ASSERT_EQ(writer.Read(kWorkChannel, "A80", {ReadTarget::Text(&text, 80)}), ReadOutcome::kOk);
      EXPECT_EQ(text, expected + std::string(80 - expected.size(), ' '));
    }
    // After the last record, end of file must leave the text target as it was.
    std::string text = "unchanged";
    EXPECT_EQ(writer.Read(kWorkChannel, "A80", {ReadTarget::Text(&text, 80)}), ReadOutcome::kEndOfFile);
    EXPECT_EQ(text, "unchanged");
  }
}

// The CR of a CRLF must not reach the real field; "  1.5" reads as 1.5.
TEST_F(ReadFixture, CRLFNumberField) {
  Load("  1.5\r\n");
  double value = 0.0;
  EXPECT_EQ(ReadReal(value), ReadOutcome::kOk);
  EXPECT_EQ(value, 1.5);
}

// A cell under an F field and a real under an A field are each reported as bad fields.
TEST_F(ReadFixture, MismatchedTargetsAreBadFields) {
  Load("1.5\nABCD\n");
  Cell cell;
  EXPECT_EQ(writer_.Read(kInputDeckChannel, "F20.0", {ReadTarget::CellOf(&cell)}), ReadOutcome::kBadField);
  double value = 0.0;
  EXPECT_EQ(writer_.Read(kInputDeckChannel, "A4", {ReadTarget::Real(&value)}), ReadOutcome::kBadField);
}

TEST_F(ReadFixture, TargetsWithoutStorageSkipTheirColumns) {
  Load("  1.5   2.5\n");
  double second = 0.0;
  // A real target with no storage still consumes its six columns, so the second F6.0 reads "
  // 2.5".
  EXPECT_EQ(writer_.Read(kInputDeckChannel, "2F6.0", {ReadTarget::Real(nullptr), ReadTarget::Real(&second)}),
            ReadOutcome::kOk);
  EXPECT_EQ(second, 2.5);
}

// Free-format numbers are split by blanks or commas ("4,5" gives 4 and 5) and may run over several
// records. Once the span is full, the rest of that record is dropped, so "extra words" is never
// parsed. A leading tab is accepted here, unlike in a fixed field.
TEST_F(ReadFixture, FreeFormatNumbers) {
  Load("3\n1.0 2.0, 3.0\n4,5 6  7 extra words\n\t8\n1.0 X\n");
  double count = 0.0;
  EXPECT_EQ(writer_.ReadFree(kInputDeckChannel, std::span<double>(&count, 1)), ReadOutcome::kOk);
  EXPECT_EQ(count, 3.0);
  // Seven numbers over two records; the rest of the second is skipped.
  std::vector<double> row(7, -1.0);
  EXPECT_EQ(writer_.ReadFree(kInputDeckChannel, row), ReadOutcome::kOk);
  EXPECT_EQ(row, (std::vector<double>{1, 2, 3, 4, 5, 6, 7}));
  double one = 0.0;
  EXPECT_EQ(writer_.ReadFree(kInputDeckChannel, std::span<double>(&one, 1)), ReadOutcome::kOk);
  EXPECT_EQ(one, 8.0);
  std::vector<double> two(2, -1.0);
  // "1.0 X" stores 1.0, then stops at X with a bad field, so the second slot keeps -1. The record
  // is consumed, so the next read meets end of file.
  EXPECT_EQ(writer_.ReadFree(kInputDeckChannel, two), ReadOutcome::kBadField);
  EXPECT_EQ(two, (std::vector<double>{1.0, -1.0}));
  EXPECT_EQ(writer_.ReadFree(kInputDeckChannel, two), ReadOutcome::kEndOfFile);
}

TEST_F(ReadFixture, FreeFormatEndsEarly) {
  Load("1 2\n3\n");
  std::vector<double> values(4, 0.0);
  // Values read before the end are stored, and the fourth slot keeps its initial zero.
  EXPECT_EQ(writer_.ReadFree(kInputDeckChannel, values), ReadOutcome::kEndOfFile);
  EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 0}));
}

}  // namespace
}  // namespace trema
