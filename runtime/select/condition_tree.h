// condition_tree: reading SELECT's condition tree. A node is a run of code
// words at a code index: an operator node is the operator code and the code
// indexes of its left and right nodes (comparisons 80 to 84 and "and" 86);
// a leaf is an operand code (50 constant, 51 field or variable, 53 string)
// and its table index. Any other node is left alone.
//
// The load-time code check has walked every tree a reachable SELECT names:
// node indexes and table indexes are in range and no node is reached twice.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "opcodes.h"
#include "report_image.h"

namespace select_tree {

constexpr int16_t kConstant = static_cast<int16_t>(Code::Constant);
constexpr int16_t kField = static_cast<int16_t>(Code::Variable);
constexpr int16_t kString = static_cast<int16_t>(Code::String);
constexpr int16_t kLess = static_cast<int16_t>(Code::Less);
constexpr int16_t kLessEqual = static_cast<int16_t>(Code::LessEqual);
constexpr int16_t kGreater = static_cast<int16_t>(Code::Greater);
constexpr int16_t kGreaterEqual = static_cast<int16_t>(Code::GreaterEqual);
constexpr int16_t kEqual = static_cast<int16_t>(Code::Equal);
constexpr int16_t kAnd = static_cast<int16_t>(Code::And);

inline int16_t node_code(const ReportImage& image, int node) { return image.code[node]; }
inline int16_t node_left(const ReportImage& image, int node) { return image.code[node + 1]; }
inline int16_t node_right(const ReportImage& image, int node) { return image.code[node + 2]; }
// The table index of a leaf.
inline int16_t leaf_index(const ReportImage& image, int node) { return image.code[node + 1]; }

inline bool is_comparison(int16_t code) { return code >= kLess && code <= kEqual; }

// Calls visit(node) for each node that the "and" nodes from tree down join,
// left to right: the comparisons and any other node they hold.
template <typename Visit>
void each_conjunct(const ReportImage& image, int tree, Visit visit) {
  std::vector<int> pending{tree};
  while (!pending.empty()) {
    const int node = pending.back();
    pending.pop_back();
    if (node_code(image, node) == kAnd) {
      pending.push_back(node_right(image, node));
      pending.push_back(node_left(image, node));
    } else {
      visit(node);
    }
  }
}

// The operator that holds with its operands exchanged: a < b is b > a.
inline int16_t mirrored(int16_t op) {
  switch (op) {
    case kLess: return kGreater;
    case kLessEqual: return kGreaterEqual;
    case kGreater: return kLess;
    case kGreaterEqual: return kLessEqual;
    default: return op;
  }
}

// A string leaf whose text holds "*" is a wildcard pattern, no bound.
inline bool is_wildcard_string(const ReportImage& image, int node) {
  return node_code(image, node) == kString && std::strchr(image.strings[leaf_index(image, node)], '*') != nullptr;
}

// The VAR index of a field leaf, -1 for any other node.
inline int field_of_leaf(const ReportImage& image, int node) {
  return node_code(image, node) == kField ? leaf_index(image, node) : -1;
}

// Whether a leaf gives a value that is fixed while the file is read: a
// constant, a string without "*", or a field of another file than this one.
inline bool is_bound_value(const ReportImage& image, int node, int file) {
  switch (node_code(image, node)) {
    case kConstant: return true;
    case kString: return !is_wildcard_string(image, node);
    case kField: return image.vars[leaf_index(image, node)].file != file;
    default: return false;
  }
}

}  // namespace select_tree
