#pragma once

#include <array>
#include <string_view>

#include "tessaro/xml/EnumNames.h"

namespace tessaro {

// Where a text operation applies: the document body alone, or the body with
// every header, footer and note.
enum class TextScope { body, all };
template <>
struct EnumNames<TextScope> {
  static constexpr std::array<std::string_view, 2> names{"body", "all"};
};

}  // namespace tessaro
