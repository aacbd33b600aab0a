/*
 * Reads typed values out of the JSON arguments of a tool call. The typed getters all go through
 * find, which settles alternative spellings and hands back a value only when it has the JSON kind
 * asked for, so an absent argument and one of the wrong type look the same: nothing. The require
 * forms turn that nothing into a missing-parameter error, while hexColor, measure and headingRange
 * also throw on a value of the right type whose content they cannot use.
 */
#include "server/ToolArguments.h"

#include <limits>

#include "server/ArgumentAliases.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/unicode/Utf8.h"

namespace velnor::server {
namespace {

// The pointer leads into json itself, so it holds only while that object lives unchanged.
const Json* member(const Json& json, std::string_view key) {
  if (!json.is_object()) return nullptr;
  auto it = json.find(std::string(key));
  return it == json.end() ? nullptr : &*it;
}

// An unsigned number also answers true to is_number_integer, so it is tested apart and must fit a
// signed 64-bit integer: 9223372036854775807 passes, 9223372036854775808 does not. A number parsed
// as floating point, such as 5.0, is refused.
bool isInteger(const Json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return true;
  return value.is_number_unsigned() &&
         value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
}

// One side of "a-b": ASCII digits only, no sign.
std::optional<std::int64_t> level(std::string_view text) {
  // This refuses an empty side and a signed one: "-1-3" splits into "" and "1-3", and "1--3" into
  // "1" and "-3".
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  return tessaro::parseInt64(text);
}

}  // namespace

// Looks for the exact key alone, without aliases or a type check, so a null value counts as
// present though the typed getters would return nothing for it.
bool ToolArguments::has(std::string_view key) const { return member(json_, key) != nullptr; }

const Json* ToolArguments::find(std::string_view key, Kind kind) const {
  auto holds = [kind](const Json& value) {
    switch (kind) {
      case Kind::string: return value.is_string();
      case Kind::boolean: return value.is_boolean();
      case Kind::integer: return isInteger(value);
      case Kind::number: return value.is_number();
      case Kind::object: return value.is_object();
      case Kind::array: return value.is_array();
    }
    return false;
  };
  const ArgumentAlias* alias = tool_.empty() ? nullptr : sameValueAlias(tool_, key);
  if (alias == nullptr) {
    const Json* value = member(json_, key);
    return value != nullptr && holds(*value) ? value : nullptr;
  }
  // The catalogue spelling wins when both are usable; a value of the wrong kind under it does not
  // hide a good one under the handler spelling.
  for (std::string_view spelling : {alias->catalogueKeys.front(), alias->handlerKeys.front()}) {
    if (const Json* value = member(json_, spelling); value != nullptr && holds(*value)) return value;
  }
  return nullptr;
}

std::string ToolArguments::reportedName(std::string_view key) const {
  const ArgumentAlias* alias = tool_.empty() ? nullptr : sameValueAlias(tool_, key);
  return std::string(alias ? alias->catalogueKeys.front() : key);
}

std::optional<std::string> ToolArguments::string(std::string_view key) const {
  const Json* value = find(key, Kind::string);
  if (value == nullptr) return std::nullopt;
  return value->get<std::string>();
}

std::optional<bool> ToolArguments::boolean(std::string_view key) const {
  const Json* value = find(key, Kind::boolean);
  if (value == nullptr) return std::nullopt;
  return value->get<bool>();
}

std::optional<std::int64_t> ToolArguments::integer(std::string_view key) const {
  const Json* value = find(key, Kind::integer);
  if (value == nullptr) return std::nullopt;
  // The cast keeps the value, because isInteger has let through no unsigned number above the
  // signed maximum.
  if (value->is_number_unsigned()) return static_cast<std::int64_t>(value->get<std::uint64_t>());
  return value->get<std::int64_t>();
}

std::optional<double> ToolArguments::number(std::string_view key) const {
  const Json* value = find(key, Kind::number);
  if (value == nullptr) return std::nullopt;
  return value->get<double>();
}

const Json* ToolArguments::object(std::string_view key) const { return find(key, Kind::object); }

const Json* ToolArguments::array(std::string_view key) const { return find(key, Kind::array); }

std::string ToolArguments::requireString(std::string_view key) const {
  auto value = string(key);
  if (!value) throw tessaro::WordError::missingParameter(reportedName(key));
  return *value;
}

std::optional<std::string> ToolArguments::hexColor(std::string_view key) const {
  auto value = string(key);
  if (!value) return std::nullopt;
  // A view into value, which therefore has to outlive it; "#FF0000" comes back as "FF0000", with
  // the case of the digits unchanged.
  std::string_view digits = *value;
  if (digits.starts_with('#')) digits.remove_prefix(1);
  if (tessaro::isSixHexDigits(digits)) return std::string(digits);
  // The whole value is compared, so "#auto" and "Auto" are refused.
  if (*value == "auto") return value;
  std::string reason = "expected six hexadecimal digits such as FF0000 (or auto)";
  if (tessaro::isValidUtf8(*value)) reason += ", got " + *value;  // ill-formed bytes are not echoed
  throw tessaro::WordError::invalidParameter(reportedName(key), reason);
}

std::optional<std::int64_t> ToolArguments::measure(std::string_view key, std::int64_t factor) const {
  const auto value = integer(key);
  if (!value) return std::nullopt;
  // With a factor of 20, 12 gives 240, 0 is accepted, and -3 gives -60 and is refused with -3 in
  // the message. Overflow is tested first, since there is then no product to look at.
  const auto product = tessaro::checkedMultiply(*value, factor);
  if (!product) throw tessaro::WordError::invalidParameter(reportedName(key), "value out of range");
  if (*product < 0) {
    throw tessaro::WordError::invalidParameter(reportedName(key), "must not be negative, got " + std::to_string(*value));
  }
  return product;
}

std::int64_t ToolArguments::requireMeasure(std::string_view key) const {
  auto value = measure(key);
  if (!value) throw tessaro::WordError::missingParameter(reportedName(key));
  return *value;
}

std::string ToolArguments::requireHexColor(std::string_view key) const {
  auto value = hexColor(key);
  if (!value) throw tessaro::WordError::missingParameter(reportedName(key));
  return *value;
}

std::int64_t ToolArguments::requireInt(std::string_view key) const {
  auto value = integer(key);
  if (!value) throw tessaro::WordError::missingParameter(reportedName(key));
  return *value;
}

ToolArguments::HeadingRange ToolArguments::headingRange() const {
  // A heading_levels string takes precedence over min_level and max_level, which are then not
  // read; a heading_levels that is not a string falls through to them.
  if (auto text = string("heading_levels")) {
    const std::string_view levels = *text;
    const auto hyphen = levels.find('-');
    std::optional<std::int64_t> min;
    std::optional<std::int64_t> max;
    if (hyphen != std::string_view::npos) {
      min = level(levels.substr(0, hyphen));
      max = level(levels.substr(hyphen + 1));
    }
    if (!min || !max) {
      throw tessaro::WordError::invalidParameter(
          "heading_levels", "expected two whole numbers around a hyphen, such as \"1-3\"; got \"" + *text + "\"");
    }
    return {min, max};
  }
  // Either bound may be empty here, unlike in the text form, which needs both.
  return {integer("min_level"), integer("max_level")};
}

std::variant<ToolArguments::PictureData, ToolArguments::PictureFile> ToolArguments::pictureSource() const {
  // Inline data wins over a path, and then file_name is required even when a path was given too.
  if (auto base64 = string("base64")) return PictureData{*base64, requireString("file_name")};
  if (auto path = string("path")) return PictureFile{*path};
  throw tessaro::WordError::missingParameter("base64");
}

}  // namespace velnor::server
