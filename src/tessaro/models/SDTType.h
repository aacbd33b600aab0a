#pragma once

#include <optional>
#include <string_view>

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

// "text" for plainText, otherwise the case name.
std::string_view rawValue(SDTType type) noexcept;
// The case name as written in code ("plainText" for plainText).
std::string_view caseName(SDTType type) noexcept;
// Exactly one of the twelve raw values, case-sensitive; anything else is empty.
std::optional<SDTType> sdtTypeFromRawValue(std::string_view raw) noexcept;
// The kind element written inside w:sdtPr; empty for richText. The Word 2010
// and 2012 kinds declare their namespace on the element itself.
std::string_view kindElementXML(SDTType type) noexcept;

}  // namespace tessaro
