/*
 * Builds a flat tree from JSON text in one recursive pass and writes nodes back out in indented
 * form. Parse resets the vectors and calls ParseValue, which appends each value's node before
 * reading any children, so a container's index comes before all of its descendants. While a
 * container is open, its children's indices collect on pending_; when it closes they move to
 * children_ as one contiguous run that first and count then address. String nodes hold offsets
 * into the parsed text rather than copies. Find, AppendIndented and the accessors only follow
 * first and count.
 */
#include "engine_call/json_tree.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <nlohmann/json.hpp>

namespace trema::results {
namespace {

// Deeper nesting is left to the general reader (the engine writes five
// levels at most).
constexpr int kMaxDepth = 256;
// Integers of more digits may not fit the general reader's 64-bit integers.
constexpr std::ptrdiff_t kMaxIntegerDigits = 18;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool JsonTree::Parse(std::string_view text) {
  nodes_.clear();
  children_.clear();
  pending_.clear();
  // The engine's text holds a node per five bytes or so (numbers of one
  // digit among them); room for more costs no memory until it is used, a
  // vector grown on the way copies everything read so far.
  nodes_.reserve(text.size() / 3 + 16);
  children_.reserve(text.size() / 3 + 16);
  // Offsets into the text are 32-bit.
  if (text.size() >= (std::size_t{1} << 32)) return false;
  text_ = text;
  at_ = text.data();
  end_ = text.data() + text.size();
  auto skipSpace = [this] {
    while (at_ < end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  };
  // Parse skips the space around the root value itself, then requires the whole text to be used:
  // "1 2" reads the 1 but stops at the 2, so at_ != end_ and the parse fails.
  skipSpace();
  bool ok = ParseValue(0);
  skipSpace();
  ok = ok && at_ == end_;
  // A failure deep inside a container returns straight up, leaving the nodes read so far; clearing
  // them keeps a half-built tree from being read.
  if (!ok) {
    nodes_.clear();
    children_.clear();
  }
  // On success pending_ is already empty, because every container resizes it back to its mark;
  // after an early return it may still hold entries.
  pending_.clear();
  return ok;
}

// Reads one value at `at_` (no space before it) and the space after it.
bool JsonTree::ParseValue(int depth) {
  auto skipSpace = [this] {
    while (at_ < end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  };
  // The root is at depth 0, so a value nested at depth 257 is refused.
  if (at_ >= end_ || depth > kMaxDepth) return false;
  const auto index = static_cast<std::uint32_t>(nodes_.size());
  nodes_.emplace_back();
  const char c = *at_;
  if (c == '"') {
    const char* begin = ++at_;
    while (at_ < end_ && *at_ != '"') {
      const auto byte = static_cast<unsigned char>(*at_);
      // Refusing control bytes, non-ASCII bytes and backslashes means the quoted bytes are the
      // value itself, so no decoding is needed. For a string "ab" whose quote is at offset 10,
      // first is 11 and count is 2.
      if (byte < 0x20 || byte >= 0x80 || byte == '\\') return false;
      ++at_;
    }
    if (at_ >= end_) return false;
    nodes_[index].kind = Kind::kString;
    nodes_[index].first = static_cast<std::uint32_t>(begin - text_.data());
    nodes_[index].count = static_cast<std::uint32_t>(at_ - begin);
    ++at_;
  } else if (c == '{' || c == '[') {
    const bool object = c == '{';
    const char close = object ? '}' : ']';
    ++at_;
    skipSpace();
    // pending_ is shared by every open container, so mark records where this one's children begin;
    // inner containers have already removed their own entries by the time control returns here.
    const std::size_t mark = pending_.size();
    if (at_ < end_ && *at_ == close) {
      ++at_;
    } else {
      for (;;) {
        if (object) {
          if (at_ >= end_ || *at_ != '"') return false;
          // The key is pushed as a child too, so an object's run alternates key and value; hence
          // count is taken / 2, and Key and Value read entries 2k and 2k+1.
          pending_.push_back(static_cast<std::uint32_t>(nodes_.size()));
          if (!ParseValue(depth + 1)) return false;
          skipSpace();
          if (at_ >= end_ || *at_ != ':') return false;
          ++at_;
          skipSpace();
        }
        pending_.push_back(static_cast<std::uint32_t>(nodes_.size()));
        if (!ParseValue(depth + 1)) return false;
        skipSpace();
        // After a comma the loop expects another value, so a trailing comma fails: a '}' is not
        // '"', and a ']' does not begin any value.
        if (at_ < end_ && *at_ == ',') {
          ++at_;
          skipSpace();
          continue;
        }
        if (at_ < end_ && *at_ == close) {
          ++at_;
          break;
        }
        return false;
      }
    }
    Node& node = nodes_[index];
    node.kind = object ? Kind::kObject : Kind::kArray;
    node.first = static_cast<std::uint32_t>(children_.size());
    const std::size_t taken = pending_.size() - mark;
    node.count = static_cast<std::uint32_t>(object ? taken / 2 : taken);
    // Inner containers append their runs first, so a container's run lies after those of its
    // descendants.
    children_.insert(children_.end(), pending_.begin() + static_cast<std::ptrdiff_t>(mark), pending_.end());
    pending_.resize(mark);
    if (object && node.count > 1) {
      // A repeated key is left to the general reader (it keeps the first
      // place and the last value).
      std::vector<std::string_view> keys;
      keys.reserve(node.count);
      for (std::uint32_t k = 0; k < node.count; ++k) keys.push_back(Text(Key(node, k)));
      // Sorting a copy of the keys and then comparing neighbours finds any repeated key.
      std::sort(keys.begin(), keys.end());
      if (std::adjacent_find(keys.begin(), keys.end()) != keys.end()) return false;
    }
  } else if (c == '-' || IsDigit(c)) {
    const char* begin = at_;
    if (*at_ == '-') ++at_;
    if (at_ >= end_ || !IsDigit(*at_)) return false;
    // A leading zero is read alone. In "01" the token ends after the '0', and the parent then
    // finds '1' where it expects ',' or a closing bracket, so the parse fails.
    if (*at_ == '0') {
      ++at_;
    } else {
      while (at_ < end_ && IsDigit(*at_)) ++at_;
    }
    bool integer = true;
    if (at_ < end_ && *at_ == '.') {
      integer = false;
      ++at_;
      if (at_ >= end_ || !IsDigit(*at_)) return false;
      while (at_ < end_ && IsDigit(*at_)) ++at_;
    }
    if (at_ < end_ && (*at_ == 'e' || *at_ == 'E')) {
      integer = false;
      ++at_;
      if (at_ < end_ && (*at_ == '+' || *at_ == '-')) ++at_;
      if (at_ >= end_ || !IsDigit(*at_)) return false;
      while (at_ < end_ && IsDigit(*at_)) ++at_;
    }
    const std::string_view token(begin, static_cast<std::size_t>(at_ - begin));
    Node& node = nodes_[index];
    if (integer) {
      // The sign is not counted: "-123" has three digits. Eighteen digits stay below the int64
      // limit of about 9.22e18.
      if (at_ - begin - (*begin == '-' ? 1 : 0) > kMaxIntegerDigits) return false;
      std::int64_t value = 0;
      const std::from_chars_result read = std::from_chars(token.data(), token.data() + token.size(), value);
      if (read.ec != std::errc() || read.ptr != token.data() + token.size()) return false;
      node.kind = Kind::kInteger;
      node.integer = value;  // "-0" is the integer 0 to the general reader too
    } else {
      double value = 0.0;
      const std::from_chars_result read = std::from_chars(token.data(), token.data() + token.size(), value);
      if (read.ec != std::errc() || read.ptr != token.data() + token.size()) {
        // Out of range: what the C library makes of it (zero or a subnormal
        // on underflow, as the general reader gets; overflow is refused).
        const std::string copy(token);
        value = std::strtod(copy.c_str(), nullptr);
      }
      // An overflow reaches here as infinity from strtod and is refused.
      if (!std::isfinite(value)) return false;
      node.kind = Kind::kFloat;
      node.number = value;
    }
  } else {
    static constexpr std::string_view kLiterals[] = {"null", "false", "true"};
    static constexpr Kind kKinds[] = {Kind::kNull, Kind::kFalse, Kind::kTrue};
    bool found = false;
    for (int k = 0; k < 3 && !found; ++k) {
      const std::string_view word = kLiterals[k];
      // Only the literal's bytes are matched. "nullx" reads as null, and the 'x' then fails the
      // parse in the caller or at the end check in Parse.
      if (static_cast<std::size_t>(end_ - at_) >= word.size() && std::string_view(at_, word.size()) == word) {
        nodes_[index].kind = kKinds[k];
        at_ += word.size();
        found = true;
      }
    }
    if (!found) return false;
  }
  return true;
}

const JsonTree::Node* JsonTree::Find(const Node& object, std::string_view key) const {
  if (object.kind != Kind::kObject) return nullptr;
  const Node* found = nullptr;
  // The scan does not stop at a match, so the last matching member wins; Parse has already refused
  // objects with repeated keys.
  for (std::uint32_t k = 0; k < object.count; ++k) {
    if (Text(Key(object, k)) == key) found = &Value(object, k);
  }
  return found;
}

void JsonTree::AppendFloat(double value, std::string& out) {
  // Non-finite values are written as null, since JSON has no form for them.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[64];
  const char* end = nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}

void JsonTree::AppendIndented(const Node& node, int depth, std::string& out) const {
  switch (node.kind) {
    case Kind::kNull:
      out += "null";
      return;
    case Kind::kFalse:
      out += "false";
      return;
    case Kind::kTrue:
      out += "true";
      return;
    case Kind::kInteger: {
      // Twenty characters cover any int64, including its minus sign.
      char buffer[24];
      const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, node.integer);
      out.append(buffer, static_cast<std::size_t>(written.ptr - buffer));
      return;
    }
    case Kind::kFloat:
      AppendFloat(node.number, out);
      return;
    case Kind::kString:
      out += '"';
      // The text is written back between quotes without escaping; Parse accepted only strings that
      // need no escapes.
      out += Text(node);
      out += '"';
      return;
    case Kind::kArray:
    case Kind::kObject: {
      const bool object = node.kind == Kind::kObject;
      if (node.count == 0) {
        out += object ? "{}" : "[]";
        return;
      }
      // Each level indents by one space. An object at depth 0 with one member "a": 1 becomes "{",
      // then " \"a\": 1", then "}", each on its own line.
      const auto inner = static_cast<std::size_t>(depth + 1);
      out += object ? "{\n" : "[\n";
      for (std::uint32_t k = 0; k < node.count; ++k) {
        if (k > 0) out += ",\n";
        out.append(inner, ' ');
        if (object) {
          out += '"';
          out += Text(Key(node, k));
          out += "\": ";
          AppendIndented(Value(node, k), depth + 1, out);
        } else {
          AppendIndented(Element(node, k), depth + 1, out);
        }
      }
      out += '\n';
      out.append(static_cast<std::size_t>(depth), ' ');
      out += object ? '}' : ']';
      return;
    }
  }
}

}  // namespace trema::results
