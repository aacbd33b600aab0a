#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "tessaro/xml/EnumNames.h"

namespace tessaro {

// The kind of a content control; its raw value is the local name of the kind
// element inside w:sdtPr.
enum class SDTType {
  richText,
  plainText,
  picture,
  date,
  dropDownList,
  comboBox,
  checkbox,
  bibliography,
  citation,
  group,
  repeatingSection,
  repeatingSectionItem,
};

// The raw values: "text" for plainText, otherwise the case name.
template <>
struct EnumNames<SDTType> {
  static constexpr std::array<std::string_view, 12> names{
      "richText", "text",         "picture",  "date",  "dropDownList",     "comboBox",
      "checkbox", "bibliography", "citation", "group", "repeatingSection", "repeatingSectionItem",
  };
};

// The case name as written in code ("plainText" for plainText).
std::string_view caseName(SDTType type) noexcept;
// The kind named by its raw value or by its case name ("text" and
// "plainText" both name plainText), matched exactly; empty for any other
// name.
std::optional<SDTType> sdtTypeNamed(std::string_view name) noexcept;
// The kind element written inside w:sdtPr; empty for richText. The Word 2010
// and 2012 kinds declare their namespace on the element itself.
std::string_view kindElementXML(SDTType type) noexcept;

}  // namespace tessaro
