#pragma once

#include <array>
#include <string>
#include <string_view>

#include "tessaro/xml/EnumNames.h"

namespace tessaro {

// Which pages a header or footer serves; the raw value is w:type of its
// w:headerReference / w:footerReference.
enum class HeaderFooterType {
  default_,
  first,
  even,
};

template <>
struct EnumNames<HeaderFooterType> {
  static constexpr std::array<std::string_view, 3> names{"default", "first", "even"};
};

// The part file name of a header ("header") or footer ("footer") made in
// memory: prefix + "1.xml", "First.xml" or "Even.xml" by type.
std::string defaultHeaderFooterFileName(std::string_view prefix, HeaderFooterType type);

}  // namespace tessaro
