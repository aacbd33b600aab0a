/*
 * Reads and checks tool arguments before an edit uses them. Text passes through storedText, on
 * which the required reader and the revision stamp build, so the UTF-8 check stands in one place.
 * The two scaled overloads multiply by a factor and share outOfRange, which names the offending
 * key.
 */
#include "server/handlers/EditArguments.h"

#include <cmath>

#include "server/HandlerHelpers.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/unicode/Utf8.h"

namespace velnor::server::edit_arguments {

using tessaro::WordError;

namespace {

[[noreturn]] void outOfRange(std::string_view key) {
  throw WordError::invalidParameter(std::string(key), "value out of range");
}

}  // namespace

std::optional<std::string> storedText(const ToolArguments& args, std::string_view key) {
  auto value = args.string(key);
  if (value && !tessaro::isValidUtf8(*value)) {
    throw WordError::invalidParameter(std::string(key), "not valid UTF-8 text");
  }
  return value;
}

std::string requireStoredText(const ToolArguments& args, std::string_view key) {
  auto value = storedText(args, key);
  if (!value) return args.requireString(key);  // reports the key as the reader names it
  return std::move(*value);
}

std::optional<double> fractional(const ToolArguments& args, std::string_view key) {
  const Json& json = args.json();
  if (!json.is_object()) return std::nullopt;
  const auto it = json.find(std::string(key));
  if (it == json.end() || !it->is_number_float()) return std::nullopt;
  return it->get<double>();
}

std::int64_t scaled(std::int64_t value, std::int64_t factor, std::string_view key) {
  const auto product = tessaro::checkedMultiply(value, factor);
  if (!product) outOfRange(key);
  return *product;
}

std::int64_t scaled(double value, std::int64_t factor, std::string_view key) {
  // Rounding is toward zero on both sides: 0.33 × 20 = 6.6 gives 6, and -0.33 × 20 gives -6.
  const double product = std::trunc(value * static_cast<double>(factor));
  // 2^63 is exact as a double; anything from it on (or below -2^63) does not fit.
  constexpr double kLimit = 9223372036854775808.0;
  // The test must precede the cast, since converting a double that does not fit is undefined
  // behaviour. The bounds are uneven on purpose: -2^63 itself fits, 2^63 does not.
  if (!std::isfinite(product) || product >= kLimit || product < -kLimit) outOfRange(key);
  return static_cast<std::int64_t>(product);
}

RevisionStamp revisionStamp(const ToolArguments& args) {
  RevisionStamp stamp;
  stamp.author = storedText(args, "author");
  stamp.date = parseISODate(args.string("date"));
  return stamp;
}

}  // namespace velnor::server::edit_arguments
