#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaro {

// Which pages a header or footer serves; the raw value is w:type of its
// w:headerReference / w:footerReference.
enum class HeaderFooterType {
  default_,
  first,
  even,
};

std::string_view rawValue(HeaderFooterType type) noexcept;
// Exact, case-sensitive; any other text is empty.
std::optional<HeaderFooterType> headerFooterTypeFromRawValue(std::string_view raw) noexcept;

// The part file name of a header ("header") or footer ("footer") made in
// memory: prefix + "1.xml", "First.xml" or "Even.xml" by type.
std::string defaultHeaderFooterFileName(std::string_view prefix, HeaderFooterType type);

}  // namespace tessaro
