// Parsed record layouts of the fixed-column formatter.
//
// A layout text such as "/,/,1X,'FOUNDATION TYPE - PILE',/,1X,15(,'*',)" is
// turned once into a list of items (a group followed by its own items); the
// formatter walks the list for every write and read with that text.
//
// Notation accepted (letters in either case, blanks outside literals ignored):
//   nX       n blanks (X alone is one blank)
//   Iw Iw.m  integer field, at least m digits
//   Fw.d     fixed-point real field
//   Ew.d     exponent-form real field
//   kP       scale factor for the following E fields (k may be negative)
//   Aw  A    text field of w columns, or of the value's own length
//   'text'   literal text
//   /        end of record (n/ ends n records)
//   n( ... ) repeat group, ( ... ) a group repeated once
// A count in front of I, F, E or A repeats the item (80A1).
//
// Items are separated by commas; empty items (",," or a comma right after "("
// or right before ")") mean nothing, and an unmatched ")" at the top level is
// ignored, so "73(,'=',)" and "'PROGRAM WILL NOT EXECUTE',)" are both valid.
//
// Literals: inside a literal a doubled apostrophe stands for one apostrophe
// ('POISSON''S'). A single apostrophe ends the literal only when it is followed
// by a comma, a closing parenthesis or the end of the layout; any other single
// apostrophe is part of the text, so the report's older layouts written as
// 'POISSON'S' or ' *** RUN TERMINATED BY 'STOP' KEYWORD ***' read as intended.
// A doubled apostrophe that is itself followed by a comma, a closing
// parenthesis or the end of the layout both writes one apostrophe and ends the
// literal ('ABC'',I3 is the text ABC' followed by I3).
#ifndef TREMA_FORMAT_LAYOUT_H_
#define TREMA_FORMAT_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trema::detail {

enum class ItemKind : std::uint8_t {
  kBlank,     // nX: `count` blanks
  kLiteral,   // 'text'
  kSlash,     // `count` record ends
  kScale,     // kP: `scale`
  kInteger,   // Iw or Iw.m (digits = m, or -1)
  kFixed,     // Fw.d
  kExponent,  // Ew.d
  kText,      // Aw, or A (width -1)
  kGroup,     // count( items )
};

// One item of a layout. The items of a layout are held in one flat list: a
// group is followed by its own items, up to `groupEnd`.
struct LayoutItem {
  ItemKind kind = ItemKind::kBlank;
  // A group of literals and blanks only (groups of them included): its
  // columns, all repeats, are held as one text (textStart, textLength), so
  // that a walk meets them at once.
  bool plainText = false;
  // Repeat count of a data item, number of blanks of X, number of record ends
  // of /, repeat count of a group.
  int count = 1;
  int width = -1;   // w of I, F, E, A; -1 for A without width
  int digits = -1;  // m of Iw.m, d of Fw.d and Ew.d; -1 when absent
  int scale = 0;    // k of kP
  // A literal (or a plain-text group): its text, `textLength` characters of
  // the layout's `literals` from `textStart`.
  std::uint32_t textStart = 0;
  std::uint32_t textLength = 0;
  // A group: index in the layout's items just past its own items.
  std::uint32_t groupEnd = 0;

  bool IsData() const {
    return kind == ItemKind::kInteger || kind == ItemKind::kFixed || kind == ItemKind::kExponent ||
           kind == ItemKind::kText;
  }
};

struct Layout {
  // Every item, groups followed by their contents (see LayoutItem).
  std::vector<LayoutItem> items;
  // The texts of the literals, one after the other.
  std::string literals;
  // Index in `items` where a write or read resumes when the layout is used up
  // and values remain: the last top-level group, else the first item.
  std::size_t reversionIndex = 0;
  // Empty when the text parsed cleanly; otherwise a description of the first
  // fault. Faulty items are left out, the rest of the layout is kept.
  std::string error;

  // The text of a literal item.
  std::string_view Text(const LayoutItem& item) const {
    return std::string_view(literals).substr(item.textStart, item.textLength);
  }
};

// Parses `text` into `layout` (which is reset first). Returns true when the
// text parsed without fault.
bool ParseLayout(std::string_view text, Layout& layout);

}  // namespace trema::detail

#endif  // TREMA_FORMAT_LAYOUT_H_
