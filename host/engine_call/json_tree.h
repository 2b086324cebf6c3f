// A read-only JSON tree over a text of the plain form the engine writes its
// raw results in, read in one pass without a node per allocation: strings
// of printable ASCII without escapes, numbers, literals, arrays and
// objects. Whatever else (escapes, other bytes, a byte-order mark, numbers
// too long to be sure of, very deep nesting, a syntax error) is not read:
// the caller then takes the general JSON reader, which decides and reports.
// Integers stay integers, so that a writer repeats them as they were given.
#ifndef TREMA_HOST_RESULTS_JSON_TREE_H_
#define TREMA_HOST_RESULTS_JSON_TREE_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trema::results {

class JsonTree {
 public:
  enum class Kind : std::uint8_t { kNull, kFalse, kTrue, kInteger, kFloat, kString, kArray, kObject };

  // Kept small: a results file holds some ten thousand nodes per frequency.
  struct Node {
    Kind kind = Kind::kNull;
    // Arrays, objects: the first child in the child list and the count of
    // elements or members (key and value each a child). Strings: where the
    // text (without quotes) begins in the parsed text, and its length.
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    union {
      double number = 0.0;  // floats (and integers), as the general reader gives them
      std::int64_t integer; // integers as the general reader keeps them
    };
  };

  // Reads `text`, which must outlive the tree. False when the text is not of
  // the plain form above or is not JSON (the tree is then empty).
  bool Parse(std::string_view text);

  const Node& Root() const { return nodes_.front(); }
  const Node& NodeAt(std::uint32_t index) const { return nodes_[index]; }

  // The k-th element of an array.
  const Node& Element(const Node& array, std::uint32_t k) const { return nodes_[children_[array.first + k]]; }
  // The key and the value of the k-th member of an object.
  const Node& Key(const Node& object, std::uint32_t k) const { return nodes_[children_[object.first + 2 * k]]; }
  const Node& Value(const Node& object, std::uint32_t k) const {
    return nodes_[children_[object.first + 2 * k + 1]];
  }
  // A string's text (without quotes).
  std::string_view Text(const Node& node) const { return text_.substr(node.first, node.count); }
  // A number's value as a double (an integer converted as the general
  // reader converts it).
  static double Number(const Node& node) {
    return node.kind == Kind::kInteger ? static_cast<double>(node.integer) : node.number;
  }

  // The value of the member `key` (the last one when it is repeated, as the
  // general reader keeps it); null when there is none.
  const Node* Find(const Node& object, std::string_view key) const;

  // Appends the node as nlohmann::json's dump(1) writes the value its parser
  // reads from the node's text: one space per level of `depth`, each member
  // and element on its own line, floats in their shortest round-trip form.
  void AppendIndented(const Node& node, int depth, std::string& out) const;

  // A float written as the dump writes it.
  static void AppendFloat(double value, std::string& out);

 private:
  bool ParseValue(int depth);

  std::string_view text_;
  const char* at_ = nullptr;
  const char* end_ = nullptr;
  std::vector<Node> nodes_;
  std::vector<std::uint32_t> children_;
  std::vector<std::uint32_t> pending_;  // children of the containers being read
};

}  // namespace trema::results

#endif  // TREMA_HOST_RESULTS_JSON_TREE_H_
