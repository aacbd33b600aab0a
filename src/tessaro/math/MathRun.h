#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "tessaro/xml/EnumNames.h"

namespace tessaro {

// The m:sty value of a math run.
enum class MathStyle { plain, bold, italic, boldItalic };

template <>
struct EnumNames<MathStyle> {
  static constexpr std::array<std::string_view, 4> names{"p", "b", "i", "bi"};
};

// m:r: math text, optionally with a style.
struct MathRun {
  std::string text{};
  std::optional<MathStyle> style{};

  std::string toOMML() const;
  std::string visibleText() const { return text; }
};

}  // namespace tessaro
