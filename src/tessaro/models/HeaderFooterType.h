#pragma once

#include <optional>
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

}  // namespace tessaro
