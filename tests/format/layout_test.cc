// The record layout parser: items, groups, reversion point and faulty texts.
#include "format/layout.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format/format_fixture.h"
#include "format/report_writer.h"

namespace trema::detail {
namespace {

// A compact picture of items [from, to) of a parsed layout, for table tests.
std::string Describe(const Layout& layout, std::size_t from, std::size_t to) {
  // Writes each item as count, letter and width. A group is written as its count followed by its
  // members inside brackets.
  std::string out;
  for (std::size_t i = from; i < to; ++i) {
    const LayoutItem& item = layout.items[i];
    if (!out.empty()) out += ' ';
    switch (item.kind) {
      case ItemKind::kBlank: out += std::to_string(item.count) + "X"; break;
      case ItemKind::kLiteral: out += "[" + std::string(layout.Text(item)) + "]"; break;
      case ItemKind::kSlash: out += std::to_string(item.count) + "/"; break;
      case ItemKind::kScale: out += std::to_string(item.scale) + "P"; break;
      case ItemKind::kInteger:
        out += std::to_string(item.count) + "I" + std::to_string(item.width);
        // Digits below zero mean none were given, so "I3" and "I3.2" are told apart.
        if (item.digits >= 0) out += "." + std::to_string(item.digits);
        break;
      case ItemKind::kFixed:
        out += std::to_string(item.count) + "F" + std::to_string(item.width) + "." + std::to_string(item.digits);
        break;
      case ItemKind::kExponent:
        out += std::to_string(item.count) + "E" + std::to_string(item.width) + "." + std::to_string(item.digits);
        break;
      case ItemKind::kText:
        // A negative width stands for a bare A with no width.
        out += std::to_string(item.count) + "A" + (item.width >= 0 ? std::to_string(item.width) : "");
        break;
      case ItemKind::kGroup:
        // `groupEnd` is one past the group's last member. The members are described by recursion,
        // and `i` is set so the loop's ++i resumes just after the group.
        out += std::to_string(item.count) + "(" + Describe(layout, i + 1, item.groupEnd) + ")";
        i = item.groupEnd - 1;
        break;
    }
  }
  return out;
}

// The whole layout; the reversion point counts items of the flat list.
std::string Describe(const Layout& layout) { return Describe(layout, 0, layout.items.size()); }

TEST(LayoutParser, ItemsGroupsAndReversionPoint) {
  struct Case {
    const char* text;
    const char* items;
    std::size_t reversion;
  };
  // Across these cases, the reversion index is the flat index of the last outermost group, or 0
  // when there is none. In "12X,F10.4,3(…)" the group sits at index 2. Unmatched closing brackets
  // and empty items between commas are skipped. Quotes inside a literal: 'IT''S' gives IT'S, while
  // a quote before a comma ends the literal, so 'ABC'',I3 keeps ABC' and then reads I3.
  const std::vector<Case> cases = {
      {"1X,I3,6X,F7.3,5X,F7.3", "1X 1I3 6X 1F7.3 5X 1F7.3", 0},
      {"5X,73(,'=',)", "5X 73([=])", 1},
      {"12X,F10.4,3(,5X,1P,E14.7,)", "12X 1F10.4 3(5X 1P 1E14.7)", 2},
      {"12X,F10.4,3(,5X,1P,E14.7,),)", "12X 1F10.4 3(5X 1P 1E14.7)", 2},
      {"' PROGRAM WILL NOT EXECUTE',)", "[ PROGRAM WILL NOT EXECUTE]", 0},
      {"/,/,1X,'A',/,1X,15(,'*',),/,/,2(I2),'B'", "1/ 1/ 1X [A] 1/ 1X 15([*]) 1/ 1/ 2(1I2) [B]", 10},
      {"2(1X,3(A1,'-'),/)", "2(1X 3(1A1 [-]) 1/)", 0},
      {"80A1", "80A1", 0},
      {"20A4", "20A4", 0},
      {"5X,'Name : ',A,A", "5X [Name : ] 1A 1A", 0},
      {"15X,I2.2,':',I4", "15X 1I2.2 [:] 1I4", 0},
      {"1P,E13.5,0P,F6.2,-1P,E9.2", "1P 1E13.5 0P 1F6.2 -1P 1E9.2", 0},
      {"'A',3/,'B'", "[A] 3/ [B]", 0},
      {"X,2X", "1X 2X", 0},
      {"(1X,I3)", "1(1X 1I3)", 0},
      {",,1X,,", "1X", 0},
      {"", "", 0},
      {"'POISSON''S'", "[POISSON'S]", 0},
      {"'POISSON'S  MATERIAL'", "[POISSON'S  MATERIAL]", 0},
      {"'   AREA       '(X)      (Y)',/", "[   AREA       '(X)      (Y)] 1/", 0},
      {"' 'CONSTANT' KEYWORD',)", "[ 'CONSTANT' KEYWORD]", 0},
      {"'\"',5A4,'\",'", "[\"] 5A4 [\",]", 0},
      {"'CONSTANT (',1P,E10.3,') ***'", "[CONSTANT (] 1P 1E10.3 [) ***]", 0},
      {"'IT''S',''''", "[IT'S] [']", 0},
      {"'ABC'',I3", "[ABC'] 1I3", 0},
      {"'',I3", "[] 1I3", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Layout layout;
    EXPECT_TRUE(ParseLayout(c.text, layout)) << layout.error;
    EXPECT_EQ(Describe(layout), c.items);
    EXPECT_EQ(layout.reversionIndex, c.reversion);
  }
}

TEST(LayoutParser, FaultsAreReportedAndSkipped) {
  struct Case {
    const char* text;
    const char* items;  // what is kept
  };
  // Each faulty item is dropped while the rest is kept. A group left open is closed at the end of
  // the text, and a literal left open runs to the end of the text.
  const std::vector<Case> cases = {
      {"I", ""},
      {"F5", ""},
      {"E10", ""},
      {"1X,Q3,I2", "1X 1I2"},
      {"I0", ""},
      {"A0", ""},
      {"3(1X,I2", "3(1X 1I2)"},
      {"'open literal", "[open literal]"},
      {"P,I2", "1I2"},
      {"+2X", ""},
      {"999999999X,I2", "1I2"},
      {"1X,I3.,I2", "1X 1I2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Layout layout;
    EXPECT_FALSE(ParseLayout(c.text, layout));
    EXPECT_FALSE(layout.error.empty());
    EXPECT_EQ(Describe(layout), c.items);
  }
}

// Arbitrary texts as layouts must neither crash nor hang a write or a read.
TEST(LayoutParser, ArbitraryTextsAreHarmless) {
  std::mt19937 random(20260101u);
  const std::string alphabet = "0123456789XIFEAPxifeap'()/,. -+\"Q";
  testing::TempFolder folder;
  const std::string path = folder.File("fuzz.txt");
  // The work file holds a real, a text, an empty record and an integer, so every read target has
  // something to consume.
  testing::WriteFileBytes(path, "1.5\nABCD\n\n2\n");
  ReportWriter writer;
  ASSERT_TRUE(writer.Open(kWorkChannel, path));
  // Console output goes to a temporary file, so the thousands of writes print nothing.
  std::FILE* sink = std::tmpfile();
  writer.SetConsoleStreams(nullptr, sink);
  // Faulty layouts are reported on the error stream; keep the test output clean.
  std::fflush(stderr);
  const int savedError = ::dup(2);
  std::FILE* discard = std::tmpfile();
  const int discarded = discard != nullptr ? ::dup(::fileno(discard)) : -1;
  if (discarded >= 0) ::dup2(discarded, 2);
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    const int length = static_cast<int>(random() % 24);
    for (int k = 0; k < length; ++k) text.push_back(alphabet[random() % alphabet.size()]);
    Layout layout;
    ParseLayout(text, layout);
    // The values mix integers, reals, text, a cell and 1e300. Whatever data items the random
    // layout holds, each meets both fitting and overflowing values.
    writer.Write(kConsoleChannel, text, {1, 2.5, "AB", Cell::FromText("CD"), -7, 1e300});
    double value = 0.0;
    Cell cell;
    std::string word;
    // Rewinding before each read starts every layout from the first record instead of past the end
    // of the file.
    writer.Rewind(kWorkChannel);
    writer.Read(kWorkChannel, text, {ReadTarget::Real(&value), ReadTarget::CellOf(&cell), ReadTarget::Text(&word, 3)});
  }
  if (sink != nullptr) std::fclose(sink);
  // This flush pushes the error text buffered during the loop into the discard file before
  // descriptor 2 is restored.
  std::fflush(stderr);
  if (savedError >= 0) ::dup2(savedError, 2);
  if (savedError >= 0) ::close(savedError);
  if (discarded >= 0) ::close(discarded);
  if (discard != nullptr) std::fclose(discard);
}

}  // namespace
}  // namespace trema::detail
