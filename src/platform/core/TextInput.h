#pragma once
// Numbers and names typed by people (command-line flags, script lines). Strict on purpose:
// strtod and atoi take " 5", "0x10", "1e999" (inf) and "abc" (0) without a word, and a player who
// typed one of those meant something else.
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <system_error>

namespace wk {

// A plain decimal number ("2", "-0.5", "1e-3"): no blanks, no sign "+", no hex, finite.
inline bool ParseDecimal(std::string_view s, double& out) {
  if (s.empty()) return false;
  double v = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

// A whole number in T's range, decimal digits with an optional leading "-" only.
template <class T>
bool ParseWhole(std::string_view s, T& out) {
  if (s.empty()) return false;
  T v{};
  const auto r = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  out = v;
  return true;
}

// A value quoted back in an error message: long input is cut so the line stays readable, and
// control bytes are shown as '?' so a binary file cannot garble the terminal.
inline std::string Abbreviate(std::string_view s, size_t max_chars = 40) {
  std::string out;
  size_t n = s.size() < max_chars ? s.size() : max_chars;
  // Never end inside a UTF-8 sequence.
  while (n > 0 && n < s.size() && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  out.reserve(n + 16);
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    out += (c < 0x20 || c == 0x7f) ? '?' : char(c);
  }
  if (s.size() > max_chars) out += "... (" + std::to_string(s.size()) + " bytes)";
  return out;
}

}  // namespace wk
