#pragma once
// A quick pass over a JSON text before it is parsed. The JSON parser we use recurses once per
// nesting level, so a file nested some tens of thousands of levels deep overflows the stack; this
// pass walks the text with no recursion and refuses it first. It also records where every value
// lies, for tools that rewrite a file and must leave the untouched parts byte for byte as they
// were.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wk {

struct JsonLimits {
  int max_depth = 256;
  size_t max_string = size_t(1) << 20;
};

// One value of the text. Members of an object and items of a list are the children, in text order.
struct JsonSpan {
  size_t begin = 0;      // first byte of the value
  size_t end = 0;        // one past its last byte
  size_t key_begin = 0;  // an object member: the opening quote of its key; else == begin
  int32_t first_child = -1;
  int32_t next = -1;
  int32_t count = 0;  // number of children
};

// "" when the text keeps within the limits; else "line L, column C: <what>". A text that is not
// JSON at all passes if it breaks no limit: the parser then says what is wrong with it.
// With `spans`, fills it (node 0 is the top value); only meaningful for a text that parses.
std::string CheckJsonShape(std::string_view text, const JsonLimits& limits,
                           std::vector<JsonSpan>* spans = nullptr);

// "line L, column C" of a byte offset.
std::string TextPosition(std::string_view text, size_t offset);

}  // namespace wk
