#pragma once

#include <concepts>
#include <optional>
#include <string>
#include <string_view>

namespace tessaro {

// The one writer of a complex field: five runs holding the begin character,
// the instruction (padded by one space on each side, "&", "<" and ">"
// escaped), the separate character, the cached result (five entities; an
// empty w:t when absent) and the end character. No run carries properties.
// The editing operations store the whole text as one run's raw XML.
std::string complexFieldXML(std::string_view instruction, const std::optional<std::string>& cachedResult);

// A field kind: an instruction built from its fields and the result shown
// until Word updates the field.
template <typename F>
concept FieldCode = requires(const F& field) {
  { field.fieldInstruction() } -> std::convertible_to<std::string>;
  { field.cachedResult } -> std::convertible_to<const std::optional<std::string>&>;
};

// The field as five runs.
template <FieldCode F>
std::string toFieldXML(const F& field) {
  return complexFieldXML(field.fieldInstruction(), field.cachedResult);
}

// The text between two quotation marks, nothing inside escaped.
std::string quotedFieldText(std::string_view text);

// `name` + " \"" + text + "\"": a switch and its argument between quotation
// marks, nothing inside escaped.
std::string quotedSwitch(std::string_view name, std::string_view text);

}  // namespace tessaro
