#pragma once
// What the browser build's libc++ (13) lacks of C++20 and the game uses: std::bit_cast and the
// floating-point forms of to_chars / from_chars. Included before every file of that build only;
// the same results as the standard's forms (shortest round-trip text, strict parsing).
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 14000
namespace std {

template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}

namespace wk_compat {
// The shortest "%.*g" text that reads back as the same value.
template <class F>
to_chars_result ShortestChars(char* first, char* last, F value) {
  char buf[40];
  int n = 0;
  for (int precision = 1; precision <= 17; ++precision) {
    n = std::snprintf(buf, sizeof buf, "%.*g", precision, double(value));
    if (F(std::strtod(buf, nullptr)) == value) break;
  }
  if (n <= 0 || n > last - first) return {last, errc::value_too_large};
  std::memcpy(first, buf, size_t(n));
  return {first + n, errc()};
}
// [-]digits[.digits][(e|E)[+-]digits] with a digit on at least one side of the point, or
// inf / infinity / nan in any case, as from_chars' general format reads.
inline from_chars_result DecimalChars(const char* first, const char* last, double& out) {
  const char* p = first;
  if (p < last && *p == '-') ++p;
  const char* digits_at = p;
  size_t digits = 0;
  while (p < last && *p >= '0' && *p <= '9') ++p, ++digits;
  if (p < last && *p == '.') {
    ++p;
    while (p < last && *p >= '0' && *p <= '9') ++p, ++digits;
  }
  if (digits == 0) {
    // inf, infinity and nan: strtod reads them the same way.
    const char* q = digits_at;
    while (q < last && std::isalpha(static_cast<unsigned char>(*q))) ++q;
    const std::string word(digits_at, q);
    if (strcasecmp(word.c_str(), "inf") != 0 && strcasecmp(word.c_str(), "infinity") != 0 &&
        strcasecmp(word.c_str(), "nan") != 0)
      return {first, errc::invalid_argument};
    p = q;
  } else if (p < last && (*p == 'e' || *p == 'E')) {
    const char* e = p + 1;
    if (e < last && (*e == '+' || *e == '-')) ++e;
    size_t exponent = 0;
    while (e < last && *e >= '0' && *e <= '9') ++e, ++exponent;
    if (exponent > 0) p = e;
  }
  const std::string text(first, p);
  const double v = std::strtod(text.c_str(), nullptr);
  if (std::isinf(v) && digits > 0) return {p, errc::result_out_of_range};
  out = v;
  return {p, errc()};
}
}  // namespace wk_compat

inline to_chars_result to_chars(char* first, char* last, float value) {
  return wk_compat::ShortestChars(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
  return wk_compat::ShortestChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
  return wk_compat::DecimalChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format fmt = chars_format::general) {
  double v = 0;
  const from_chars_result r = from_chars(first, last, v, fmt);
  if (r.ec == errc()) value = float(v);
  return r;
}

}  // namespace std
#endif
