// Writing and reading with one layout agree: the records a write produces are
// the records a read with the same layout and as many targets consumes, and
// every field reads back the value written into it.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format/format_fixture.h"
#include "format/report_writer.h"

namespace trema {
namespace {

using testing::ReadFileBytes;
using testing::TempFolder;

// `values` holds exactly what the layout is given to write, so the read must use as many targets
// as this list has entries.
struct RoundTripCase {
  const char* name;
  const char* layout;
  FieldValues values;  // integers and reals exact at their field's decimals, cells
};

// What one target read back: a real for a numeric value, a cell for a cell.
struct ReadBack {
  // The defaults cannot come from any case, so a target the read never fills fails the comparison.
  double real = -999.0;
  Cell cell = Cell::FromText("????");
};

// The inclusive range `from`..`to`; it is empty when `from` exceeds `to`.
FieldValues Integers(int from, int to) {
  FieldValues values;
  for (int i = from; i <= to; ++i) values.emplace_back(i);
  return values;
}

TEST(ReportWriterRoundTrip, ReadBackWithTheLayoutThatWrote) {
  FieldValues cells20;
  for (int i = 0; i < 20; ++i) {
    // Twenty four-character cells from "abc0" to "tbc9": the letter follows `i` and the digit is
    // `i` % 10. That is four passes of the layout's 5A4.
    cells20.emplace_back(Cell::FromText(std::string(1, static_cast<char>('a' + i)) + "bc" + std::to_string(i % 10)));
  }
  const std::vector<RoundTripCase> cases = {
      {"fields, blanks and literals in one record", "1X,I3,6X,F7.3,' M',5X,F7.3", {1, 0.5, -2.25}},
      {"no values", "1X,I3", {}},
      {"reversion to the last top-level group", "12X,F10.4,3(,5X,1P,E14.7,)",
       {1.5, 1234.5, 1234.5, 1234.5, 1234.5, 1234.5, 1234.5}},
      {"reversion with a partial last record", "12X,F10.4,3(,5X,1P,E14.7,),)", {1.5, 1234.5, 1234.5, 1234.5, 1234.5}},
      {"reversion to the first item", "E12.4", {1250.0, -0.5, 0.0}},
      {"group reversion keeps its count", "'H',2(1X,I1)", Integers(1, 5)},
      {"record end and literal before the missing item", "1X,I3,/,'X',I3", {1}},
      {"slashes at the end", "I3,/,/", {7}},
      {"leading record ends repeated by reversion", "/,/,' ALPHANUMERIC - \"',5A4,'\",'", cells20},
      {"group then a record of its own", "2(F7.2,2X),/,1X,I5", {0.5, 1.5, 42, 2.25, 3.75, 7}},
      {"nested groups", "2(1X,2(I2,1X),'|')", Integers(1, 11)},
      {"cells between numbers", "1X,A4,2X,I2", {Cell::FromText("PILE"), 3, Cell::FromText("SOIL"), 4}},
      {"multiple record ends in one item", "I2,2/,I2", {1, 2, 3}},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const std::string path = folder.File("records.txt");
    {
      // The writer is destroyed at the end of this block, before the file is read back and
      // reopened.
      ReportWriter writer;
      ASSERT_TRUE(writer.Open(kWorkChannel, path));
      writer.Write(kWorkChannel, c.layout, c.values);
    }
    const std::string bytes = ReadFileBytes(path);
    // Each record ends in '\n', so the newline count is the number of records written.
    const auto written = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));

    std::vector<ReadBack> read(c.values.size());
    std::vector<ReadTarget> targets;
    for (std::size_t i = 0; i < c.values.size(); ++i) {
      // The target's kind follows the value's. Integers are read back into real targets.
      targets.push_back(c.values[i].kind() == FieldValue::Kind::kCell ? ReadTarget::CellOf(&read[i].cell)
                                                                        : ReadTarget::Real(&read[i].real));
    }
    ReportWriter reader;
    ASSERT_TRUE(reader.Open(kWorkChannel, path));
    ASSERT_EQ(reader.Read(kWorkChannel, c.layout, targets), ReadOutcome::kOk) << bytes;
    // The read must stop exactly at the records the write produced: its position equals the
    // newline count, and one more read meets end of file.
    EXPECT_EQ(reader.RecordPosition(kWorkChannel), written) << bytes;
    double spare = 0.0;
    EXPECT_EQ(reader.Read(kWorkChannel, "F20.0", {ReadTarget::Real(&spare)}), ReadOutcome::kEndOfFile) << bytes;

    for (std::size_t i = 0; i < c.values.size(); ++i) {
      SCOPED_TRACE("value " + std::to_string(i));
      const FieldValue& value = c.values[i];
      switch (value.kind()) {
        case FieldValue::Kind::kCell:
          EXPECT_EQ(read[i].cell, Cell::FromText(value.text()));
          break;
        case FieldValue::Kind::kInteger:
          // Integers are compared as the double the real target holds, so 42 must read back as
          // 42.0.
          EXPECT_EQ(read[i].real, static_cast<double>(value.integer()));
          break;
        default:
          EXPECT_EQ(read[i].real, value.real());
          break;
      }
    }
  }
}

}  // namespace
}  // namespace trema
