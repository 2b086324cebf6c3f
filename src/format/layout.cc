#include "format/layout.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

namespace trema::detail {
namespace {

// Counts and widths above this are taken as a typing error in the layout.
constexpr long kMaxNumber = 100000;
// Longest text a group of literals and blanks is turned into.
constexpr std::size_t kMaxPlainText = 4096;

class LayoutParser {
 public:
  LayoutParser(std::string_view text, Layout& layout) : text_(text), layout_(layout) {}

  void Parse() {
    // Offsets into the layout are held in 32 bits.
    if (text_.size() > std::numeric_limits<std::uint32_t>::max()) {
      Fail("layout too long");
      layout_.error = error_;
      return;
    }
    // Items and literals take at most one entry (one character) per
    // character of the text: room for a usual layout at once.
    layout_.items.reserve(std::min<std::size_t>(text_.size() / 3 + 1, 64));
    ParseList(/*nested=*/false);
    layout_.items.shrink_to_fit();
    layout_.literals.shrink_to_fit();
    // The last top-level group.
    layout_.reversionIndex = 0;
    for (std::size_t i = 0; i < layout_.items.size();) {
      const LayoutItem& item = layout_.items[i];
      if (item.kind == ItemKind::kGroup) {
        layout_.reversionIndex = i;
        i = item.groupEnd;
      } else {
        ++i;
      }
    }
    layout_.error = error_;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  void SkipBlanks() {
    while (!AtEnd() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
  }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static char Upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

  void Fail(std::string_view what) {
    if (error_.empty()) {
      error_ = std::string(what) + " at column " + std::to_string(pos_ + 1) + " of layout \"" +
               std::string(text_) + "\"";
    }
  }

  // Skips the rest of a faulty item, up to the next comma or parenthesis.
  void SkipItem() {
    while (!AtEnd() && text_[pos_] != ',' && text_[pos_] != ')' && text_[pos_] != '(') ++pos_;
  }

  // Reads an unsigned decimal number; -1 when there is none or it is too large.
  long ReadNumber() {
    SkipBlanks();
    if (!IsDigit(Peek())) return -1;
    long value = 0;
    bool tooLarge = false;
    while (!AtEnd() && (IsDigit(text_[pos_]) || text_[pos_] == ' ')) {
      if (text_[pos_] != ' ') {
        value = value * 10 + (text_[pos_] - '0');
        if (value > kMaxNumber) tooLarge = true, value = kMaxNumber;
      }
      ++pos_;
    }
    return tooLarge ? -1 : value;
  }

  static bool EndsLiteral(std::string_view text, std::size_t at) {
    return at >= text.size() || text[at] == ',' || text[at] == ')';
  }

  // At an opening apostrophe: reads the literal up to its closing apostrophe
  // and appends its text to the layout's literals.
  void ReadLiteral() {
    ++pos_;
    std::string& result = layout_.literals;
    while (!AtEnd()) {
      const char c = text_[pos_];
      if (c != '\'') {
        result.push_back(c);
        ++pos_;
        continue;
      }
      if (Peek(1) == '\'') {
        result.push_back('\'');
        pos_ += 2;
        if (EndsLiteral(text_, pos_)) return;
        continue;
      }
      if (EndsLiteral(text_, pos_ + 1)) {
        ++pos_;
        return;
      }
      result.push_back('\'');
      ++pos_;
    }
    Fail("unterminated literal");
  }

  // Reads the width and decimals of a data item after its letter.
  bool ReadDataItem(char letter, int count, LayoutItem& item) {
    item.count = count;
    const long width = ReadNumber();
    switch (letter) {
      case 'A':
        item.kind = ItemKind::kText;
        if (width == 0) return false;
        item.width = static_cast<int>(width);  // -1: the value's own length
        return true;
      case 'I':
        item.kind = ItemKind::kInteger;
        break;
      case 'F':
        item.kind = ItemKind::kFixed;
        break;
      default:
        item.kind = ItemKind::kExponent;
        break;
    }
    if (width <= 0) return false;
    item.width = static_cast<int>(width);
    SkipBlanks();
    if (Peek() == '.') {
      ++pos_;
      const long digits = ReadNumber();
      if (digits < 0) return false;
      item.digits = static_cast<int>(digits);
    } else if (letter != 'I') {
      return false;  // F and E need their decimals
    }
    return true;
  }

  void ParseList(bool nested) {
    std::vector<LayoutItem>& items = layout_.items;
    while (true) {
      SkipBlanks();
      if (AtEnd()) {
        if (nested) Fail("missing closing parenthesis");
        return;
      }
      const char c = text_[pos_];
      if (c == ',') {
        ++pos_;
        continue;
      }
      if (c == ')') {
        ++pos_;
        if (nested) return;
        continue;  // an unmatched closing parenthesis at the end of a layout means nothing
      }
      if (c == '\'') {
        LayoutItem item;
        item.kind = ItemKind::kLiteral;
        const std::size_t start = layout_.literals.size();
        ReadLiteral();
        item.textStart = static_cast<std::uint32_t>(start);
        item.textLength = static_cast<std::uint32_t>(layout_.literals.size() - start);
        items.push_back(item);
        continue;
      }
      if (c == '/') {
        ++pos_;
        LayoutItem item;
        item.kind = ItemKind::kSlash;
        items.push_back(item);
        continue;
      }
      if (c == '(') {
        ++pos_;
        ParseGroup(1);
        continue;
      }

      // An optionally signed count, then the item letter.
      const std::size_t start = pos_;
      bool negative = false;
      if (c == '-' || c == '+') {
        negative = c == '-';
        ++pos_;
      }
      long count = -1;
      if (IsDigit(Peek())) {
        count = ReadNumber();
        if (count < 0) {
          Fail("count too large");
          SkipItem();
          continue;
        }
      }
      SkipBlanks();
      const char letter = Upper(Peek());
      const bool signedCount = start != pos_ && (text_[start] == '-' || text_[start] == '+');
      if (letter == 'P') {
        ++pos_;
        if (count < 0) {
          Fail("scale factor without a value");
          continue;
        }
        LayoutItem item;
        item.kind = ItemKind::kScale;
        item.scale = static_cast<int>(negative ? -count : count);
        items.push_back(item);
        continue;
      }
      if (signedCount) {
        Fail("sign in front of an item that is not a scale factor");
        SkipItem();
        continue;
      }
      if (letter == 'X') {
        ++pos_;
        LayoutItem item;
        item.kind = ItemKind::kBlank;
        item.count = count < 0 ? 1 : static_cast<int>(count);
        items.push_back(item);
        continue;
      }
      if (letter == '/' && count >= 0) {
        ++pos_;
        LayoutItem item;
        item.kind = ItemKind::kSlash;
        item.count = static_cast<int>(count);
        items.push_back(item);
        continue;
      }
      if (letter == '(' && count >= 0) {
        ++pos_;
        ParseGroup(static_cast<int>(count));
        continue;
      }
      if (letter == 'I' || letter == 'F' || letter == 'E' || letter == 'A') {
        ++pos_;
        LayoutItem item;
        if (!ReadDataItem(letter, count < 0 ? 1 : static_cast<int>(count), item)) {
          Fail("malformed field item");
          SkipItem();
          continue;
        }
        items.push_back(item);
        continue;
      }
      Fail("unknown layout item");
      if (pos_ == start) ++pos_;
      SkipItem();
    }
  }

  // The group's item, then its own items after it.
  void ParseGroup(int count) {
    const std::size_t at = layout_.items.size();
    LayoutItem group;
    group.kind = ItemKind::kGroup;
    group.count = count;
    layout_.items.push_back(group);
    ParseList(/*nested=*/true);
    layout_.items[at].groupEnd = static_cast<std::uint32_t>(layout_.items.size());
    KeepPlainText(at);
  }

  // A group of literals, blanks and such groups only (as 15(,'*',)) gets
  // its columns, every repeat, as one text, up to kMaxPlainText characters.
  void KeepPlainText(std::size_t at) {
    std::vector<LayoutItem>& items = layout_.items;
    const LayoutItem& group = items[at];
    std::string once;
    for (std::size_t i = at + 1; i < group.groupEnd;) {
      const LayoutItem& item = items[i];
      if (item.kind == ItemKind::kLiteral) {
        once += layout_.Text(item);
      } else if (item.kind == ItemKind::kBlank) {
        once.append(static_cast<std::size_t>(item.count), ' ');
      } else if (item.kind == ItemKind::kGroup && item.plainText) {
        once += layout_.Text(item);
        i = item.groupEnd;
        continue;
      } else {
        return;
      }
      if (once.size() > kMaxPlainText) return;
      ++i;
    }
    const auto repeats = static_cast<std::size_t>(group.count);
    if (!once.empty() && repeats > kMaxPlainText / once.size()) return;
    const std::size_t start = layout_.literals.size();
    // Offsets into the literals are held in 32 bits.
    if (start + repeats * once.size() > std::numeric_limits<std::uint32_t>::max()) return;
    for (std::size_t r = 0; r < repeats; ++r) layout_.literals += once;
    items[at].plainText = true;
    items[at].textStart = static_cast<std::uint32_t>(start);
    items[at].textLength = static_cast<std::uint32_t>(layout_.literals.size() - start);
  }

  std::string_view text_;
  Layout& layout_;
  std::size_t pos_ = 0;
  std::string error_;
};

}  // namespace

bool ParseLayout(std::string_view text, Layout& layout) {
  layout = Layout();
  LayoutParser(text, layout).Parse();
  return layout.error.empty();
}

}  // namespace trema::detail
