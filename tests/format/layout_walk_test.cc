// The walk over a parsed layout: groups of literals and blanks held as one
// text are walked as the groups they stand for.
#include "format/layout_walk.h"

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "format/layout.h"

namespace trema::detail {
namespace {

// Writes down every step of a walk: blanks and literals as their columns,
// record ends, scale factors and the value each data item takes.
class StepRecorder {
 public:
  explicit StepRecorder(std::size_t stopAtRecord = 1000) : stopAtRecord_(stopAtRecord) {}

  void Blank(int count) { steps_.append(static_cast<std::size_t>(count), ' '); }
  void Literal(std::string_view text) { steps_ += text; }
  void Scale(int scale) { steps_ += "{" + std::to_string(scale) + "P}"; }
  bool RecordEnd() {
    steps_ += '\n';
    return ++records_ < stopAtRecord_;
  }
  bool Field(const LayoutItem& item, std::size_t index) {
    steps_ += "<" + std::to_string(static_cast<int>(item.kind)) + ":" + std::to_string(index) + ">";
    return true;
  }
  const std::string& steps() const { return steps_; }

 private:
  std::size_t stopAtRecord_;
  std::size_t records_ = 0;
  std::string steps_;
};

// The steps of a walk over `layout` as parsed, and over the same layout with
// every group walked item by item.
void ExpectSameWalkAsItemByItem(const Layout& layout, std::size_t values, std::size_t stopAtRecord = 1000) {
  Layout itemByItem = layout;
  for (LayoutItem& item : itemByItem.items) item.plainText = false;
  StepRecorder held(stopAtRecord);
  StepRecorder walked(stopAtRecord);
  WalkLayout(layout, values, held);
  WalkLayout(itemByItem, values, walked);
  EXPECT_EQ(held.steps(), walked.steps()) << values << " values";
}

TEST(LayoutWalk, GroupsOfLiteralsAndBlanksAreHeldAsOneText) {
  struct Case {
    const char* text;
    bool plain;        // the first group
    const char* held;  // its text when plain
  };
  const std::vector<Case> cases = {
      {"15(,'*',)", true, "***************"},
      {"3('ab',1X)", true, "ab ab ab "},
      {"2(1X,2('-'))", true, " -- --"},
      {"2(2('<'),3X,'>')", true, "<<   ><<   >"},
      {"0('*')", true, ""},
      {"()", true, ""},
      {"2(I3,'x')", false, ""},
      {"2('x',/)", false, ""},
      {"2('x',1P)", false, ""},
      {"2('x',2(A1))", false, ""},
      {"5000('*')", false, ""},  // beyond the longest text kept
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Layout layout;
    ASSERT_TRUE(ParseLayout(c.text, layout)) << layout.error;
    ASSERT_FALSE(layout.items.empty());
    EXPECT_EQ(layout.items[0].plainText, c.plain);
    if (c.plain) {
      EXPECT_EQ(layout.Text(layout.items[0]), c.held);
    }
    for (std::size_t values = 0; values < 4; ++values) ExpectSameWalkAsItemByItem(layout, values);
  }
}

// Reversion to a group of literals, values running out around one, a walk
// stopped by a record end: the same steps as item by item.
TEST(LayoutWalk, HeldGroupsWalkAsTheirItems) {
  const char* const layouts[] = {
      "I3,2('*',1X)",
      "1X,I3,/,1X,9(,'*',),/,2(I2,'-'),3('=')",
      "'A',2(1X,2('-')),F5.2,4(1X,'.'),/",
      "/,/,1X,'FREQUENCY  -  ',F12.4,' Hz ','(',F12.4,' rad./sec.)',/,1X,9(,'*',),/,/,1X,'STIFFNESS',/,1X,23(,'*',)",
      "3(2('ab'),I2,2('c')),5X,6('d')",
  };
  for (const char* text : layouts) {
    SCOPED_TRACE(text);
    Layout layout;
    ASSERT_TRUE(ParseLayout(text, layout)) << layout.error;
    for (std::size_t values = 0; values < 9; ++values) {
      ExpectSameWalkAsItemByItem(layout, values);
      ExpectSameWalkAsItemByItem(layout, values, 2);
    }
  }
}

// Layouts put together at random from literals, blanks, data items, record
// ends, scale factors and nested groups.
TEST(LayoutWalk, RandomLayoutsWalkAsTheirItems) {
  std::mt19937 random(515u);
  const char* const pieces[] = {"'*'", "'ab'", "1X", "3X", "I3", "F6.2", "1P", "/", "''''", "A2"};
  for (int i = 0; i < 5000; ++i) {
    std::string text;
    int open = 0;
    const int length = 1 + static_cast<int>(random() % 12);
    for (int k = 0; k < length; ++k) {
      if (!text.empty() && text.back() != '(') text += ',';
      const auto pick = static_cast<std::size_t>(random() % 14);
      if (pick < 10) {
        text += pieces[pick];
      } else if (pick < 12) {
        text += std::to_string(random() % 5) + "(";
        ++open;
      } else if (open > 0) {
        text += ")";
        --open;
      } else {
        text += pieces[0];
      }
    }
    for (; open > 0; --open) text += ")";
    SCOPED_TRACE(text);
    Layout layout;
    ParseLayout(text, layout);
    for (std::size_t values = 0; values < 6; ++values) ExpectSameWalkAsItemByItem(layout, values, 1 + values);
  }
}

}  // namespace
}  // namespace trema::detail
