/*
 * Scans JSON text once, left to right, with an explicit stack of open containers in place of
 * recursion. Each value found is linked under the container on top of the stack when spans are
 * wanted, while the depth and string limits are checked either way. Grammar is not verified:
 * colons are skipped like spaces and stray closing brackets are ignored.
 */
#include "platform/core/JsonShape.h"

#include "platform/core/FileRead.h"

namespace wk {

std::string TextPosition(std::string_view text, size_t offset) {
  size_t line = 1, col = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      col = 1;
    } else {
      ++col;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(col);
}

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool EndsScalar(char c) {
  return IsSpace(c) || c == ',' || c == ':' || c == ']' || c == '}' || c == '[' || c == '{' ||
         c == '"';
}

}  // namespace

std::string CheckJsonShape(std::string_view text, const JsonLimits& limits,
                           std::vector<JsonSpan>* spans) {
  // Nodes are held as indexes, not pointers, because the spans vector may move its elements as it
  // grows.
  struct Frame {
    int32_t node;
    int32_t last_child;
    bool object;
    bool want_key;
  };
  std::vector<Frame> stack;
  if (spans) spans->clear();
  size_t pending_key = std::string_view::npos;

  // Adds a value node under the innermost container; returns its index (or -1 without spans).
  auto add_node = [&](size_t begin) -> int32_t {
    const size_t key = pending_key == std::string_view::npos ? begin : pending_key;
    pending_key = std::string_view::npos;
    if (!spans) return -1;
    const auto index = int32_t(spans->size());
    // In {"a":[1,2]} the list is node 1, with key_begin 1, begin 5 and count 2. Its first_child is
    // node 2, whose next is node 3.
    spans->push_back(JsonSpan{begin, begin, key, -1, -1, 0});
    if (!stack.empty() && stack.back().node >= 0) {
      Frame& f = stack.back();
      if (f.last_child < 0)
        (*spans)[size_t(f.node)].first_child = index;
      else
        (*spans)[size_t(f.last_child)].next = index;
      f.last_child = index;
      ++(*spans)[size_t(f.node)].count;
    }
    return index;
  };

  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    if (IsSpace(c) || c == ':') {
      ++i;
      continue;
    }
    if (c == ',') {
      if (!stack.empty() && stack.back().object) stack.back().want_key = true;
      ++i;
      continue;
    }
    if (c == '{' || c == '[') {
      // Tested before the push, so with max_depth 256 the 257th open bracket is refused.
      if (int(stack.size()) >= limits.max_depth)
        return TextPosition(text, i) + ": nested deeper than " + std::to_string(limits.max_depth) +
               " levels";
      // Added before its own frame is pushed, so that it is linked to its parent and not to
      // itself.
      const int32_t node = add_node(i);
      stack.push_back(Frame{node, -1, c == '{', c == '{'});
      ++i;
      continue;
    }
    if (c == '}' || c == ']') {
      if (!stack.empty()) {
        if (spans && stack.back().node >= 0) (*spans)[size_t(stack.back().node)].end = i + 1;
        stack.pop_back();
      }
      ++i;
      continue;
    }
    if (c == '"') {
      const size_t start = i++;
      while (i < n && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      // A backslash as the last byte makes the loop step to n + 1; this brings i back to the end.
      if (i > n) i = n;
      const size_t len = i - start - 1;
      if (len > limits.max_string)
        return TextPosition(text, start) + ": a string longer than " +
               ByteSizeText(limits.max_string);
      if (i < n) ++i;  // the closing quote
      // The first string after '{' or ',' in an object is a key: it makes no node, and its start
      // is kept for the value that follows.
      if (!stack.empty() && stack.back().object && stack.back().want_key) {
        stack.back().want_key = false;
        pending_key = start;
        continue;
      }
      const int32_t node = add_node(start);
      if (node >= 0) (*spans)[size_t(node)].end = i;
      continue;
    }
    // A number, true, false or null (or garbage the parser will name).
    const size_t start = i;
    while (i < n && !EndsScalar(text[i])) ++i;
    if (i == start) ++i;
    const int32_t node = add_node(start);
    if (node >= 0) (*spans)[size_t(node)].end = i;
  }
  return "";
}

}  // namespace wk
