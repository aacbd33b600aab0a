#pragma once

#include <array>
#include <string>
#include <string_view>

#include "tessaro/math/MathList.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro {

// m:f: a numerator over a denominator.
struct MathFraction {
  // The m:type value of the fraction bar.
  enum class FractionBar { horizontal, skewed, linear, noBar };

  MathList numerator;
  MathList denominator;
  FractionBar barStyle = FractionBar::horizontal;

  // A horizontal bar is Word's default and writes no m:fPr.
  std::string toOMML() const;
  std::string visibleText() const;
};

template <>
struct EnumNames<MathFraction::FractionBar> {
  static constexpr std::array<std::string_view, 4> names{"bar", "skw", "lin", "noBar"};
};

}  // namespace tessaro
