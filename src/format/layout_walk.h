// The one walk over a parsed record layout, shared by writing and reading.
//
// Writing and reading a record layout go through the same steps: items in
// order, groups and data items repeated by their counts, `/` ending records,
// the walk stopping when the values (or targets) run out, and reversion when
// the layout ends with some left. The walk owns those steps; a visitor says
// what each step means for its direction (produce columns or consume them,
// end a record or fetch the next one, format a value or store a target).
#ifndef TREMA_FORMAT_LAYOUT_WALK_H_
#define TREMA_FORMAT_LAYOUT_WALK_H_

#include <concepts>
#include <cstddef>
#include <string_view>
#include <vector>

#include "format/layout.h"

namespace trema::detail {

// What a walk asks of its visitor:
//   Blank(count)        nX met: `count` columns.
//   Literal(text)       a quoted literal met: its columns.
//   Scale(k)            kP met: the scale of the E fields that follow.
//   RecordEnd()         one record ends (each of n/, and each reversion);
//                       false stops the walk (a read met the end of the file).
//   Field(item, index)  a data item takes value or target `index` (they are
//                       taken in order, each once); false stops the walk.
template <typename V>
concept LayoutVisitor = requires(V visitor, const LayoutItem& item, std::size_t index) {
  visitor.Blank(1);
  visitor.Literal(std::string_view());
  visitor.Scale(1);
  { visitor.RecordEnd() } -> std::convertible_to<bool>;
  { visitor.Field(item, index) } -> std::convertible_to<bool>;
};

// Walks `layout` over `count` values or targets. The walk stops at a data item
// once all `count` are taken, or when the visitor stops it. When the layout
// ends with some left, the record ends and the walk resumes at the reversion
// point (the last top-level group, with its count, or the first item); a pass
// that took none ends the walk, so a layout without data items is walked once.
// The record in progress when the walk ends is the caller's to close.
template <LayoutVisitor Visitor>
class LayoutWalk {
 public:
  LayoutWalk(Visitor& visitor, std::size_t count) : visitor_(visitor), count_(count) {}

  void Run(const Layout& layout) {
    const std::vector<LayoutItem>& items = layout.items;
    std::size_t start = 0;
    std::size_t passStart = 0;
    while (Items(layout, start, items.size())) {
      if (next_ >= count_ || next_ == passStart) return;
      if (!visitor_.RecordEnd()) return;
      passStart = next_;
      start = layout.reversionIndex;
    }
  }

 private:
  // Walks items [from, to) of `layout`, a group with its own items; false
  // when the walk stops inside them.
  bool Items(const Layout& layout, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to;) {
      const LayoutItem& item = layout.items[i];
      if (item.kind == ItemKind::kGroup) {
        // Literals and blanks only: all their columns at once.
        if (item.plainText) {
          visitor_.Literal(layout.Text(item));
          i = item.groupEnd;
          continue;
        }
        for (int r = 0; r < item.count; ++r) {
          if (!Items(layout, i + 1, item.groupEnd)) return false;
        }
        i = item.groupEnd;
        continue;
      }
      if (!Item(layout, item)) return false;
      ++i;
    }
    return true;
  }

  bool Item(const Layout& layout, const LayoutItem& item) {
    switch (item.kind) {
      case ItemKind::kBlank:
        visitor_.Blank(item.count);
        return true;
      case ItemKind::kLiteral:
        visitor_.Literal(layout.Text(item));
        return true;
      case ItemKind::kSlash:
        for (int r = 0; r < item.count; ++r) {
          if (!visitor_.RecordEnd()) return false;
        }
        return true;
      case ItemKind::kScale:
        visitor_.Scale(item.scale);
        return true;
      default:
        for (int r = 0; r < item.count; ++r) {
          if (next_ >= count_) return false;
          if (!visitor_.Field(item, next_++)) return false;
        }
        return true;
    }
  }

  Visitor& visitor_;
  std::size_t count_;
  std::size_t next_ = 0;
};

// Walks `layout` over `count` values or targets with `visitor` (see LayoutWalk).
template <LayoutVisitor Visitor>
void WalkLayout(const Layout& layout, std::size_t count, Visitor& visitor) {
  LayoutWalk<Visitor>(visitor, count).Run(layout);
}

}  // namespace trema::detail

#endif  // TREMA_FORMAT_LAYOUT_WALK_H_
