#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "tessaro/math/MathList.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro {

// m:nary: a large operator (sum, integral, ...) with optional limits and an operand.
struct MathNary {
  // The m:chr value: the operator's one character.
  enum class NaryOperator { sum, integral, product, doubleIntegral, contourIntegral, unionOp, intersection };

  NaryOperator op = NaryOperator::sum;
  std::optional<MathList> sub;
  std::optional<MathList> sup;
  MathList base;

  // m:sub and m:sup are always written, empty when absent.
  std::string toOMML() const;
  std::string visibleText() const;
};

template <>
struct EnumNames<MathNary::NaryOperator> {
  static constexpr std::array<std::string_view, 7> names{"\u2211", "\u222B", "\u220F", "\u222C",
                                                         "\u222E", "\u22C3", "\u22C2"};
};

}  // namespace tessaro
