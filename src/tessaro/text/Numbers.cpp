/*
 * Parses, adds, multiplies and formats numbers with overflow reported rather than wrapped. The
 * throwing forms of the arithmetic build on the checked ones, which return empty on overflow, and
 * add an error message naming the quantity.
 */
#include "tessaro/text/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "tessaro/errors/WordError.h"

namespace tessaro {

std::optional<std::int64_t> parseInt64(std::string_view text) noexcept {
  if (text.empty()) return std::nullopt;
  std::size_t i = 0;
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    i = 1;
  }
  // A sign alone is not a number.
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    // Accumulate on the negative side, which holds one more value.
    if (__builtin_mul_overflow(value, 10, &value)) return std::nullopt;
    // For "12" the value goes 0, -1, -12 and is negated at the end.
    if (__builtin_sub_overflow(value, digit, &value)) return std::nullopt;
  }
  if (negative) return value;
  // 9223372036854775808 has no positive int64_t, so it is accepted only with a minus sign in
  // front.
  if (value == INT64_MIN) return std::nullopt;
  return -value;
}

std::optional<std::int64_t> checkedAdd(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t r;
  if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
  return r;
}

std::optional<std::int64_t> checkedMultiply(std::int64_t a, std::int64_t b) noexcept {
  std::int64_t r;
  if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
  return r;
}

std::int64_t addOrThrow(std::int64_t a, std::int64_t b, std::string_view what) {
  // The test is for presence, not for the number, so a sum of 0 is returned like any other.
  if (auto r = checkedAdd(a, b)) return *r;
  throw WordError::invalidFormat(std::string(what) + " is out of range");
}

std::int64_t multiplyOrThrow(std::int64_t a, std::int64_t b, std::string_view what) {
  if (auto r = checkedMultiply(a, b)) return *r;
  throw WordError::invalidFormat(std::string(what) + " is out of range");
}

std::string formatDouble(double value, bool forceFraction) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  // If to_chars reports an error the range is empty, and so is the text.
  std::string text(buf, ec == std::errc() ? end : buf);
  // Text with an exponent, such as "1e+20", already reads as a floating number; infinity and NaN
  // must not get a fraction.
  if (forceFraction && std::isfinite(value) &&
      text.find_first_of(".eE") == std::string::npos) {
    text += ".0";
  }
  return text;
}

std::string groupThousands(std::int64_t value) {
  std::string digits = std::to_string(value);
  // The sign is set apart so that it does not count as a digit: -123 must not become "-,123".
  const std::size_t first = (digits[0] == '-') ? 1 : 0;
  std::string out = digits.substr(0, first);
  const std::size_t n = digits.size() - first;
  for (std::size_t i = 0; i < n; ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 1234567 has seven,
    // so commas fall before indexes 1 and 4, giving 1,234,567.
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[first + i];
  }
  return out;
}

bool isSixHexDigits(std::string_view text) noexcept {
  // The length is tested first, so "#FF0000" with its seven characters fails at once.
  return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

}  // namespace tessaro
