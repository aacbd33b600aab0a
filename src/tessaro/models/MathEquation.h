#pragma once

#include <string>
#include <string_view>

namespace tessaro {

// LaTeX shown as plain text in one Office Math run: a few commands become
// their symbols, fractions and roots become parentheses, and the rest of the
// markup is dropped. In display mode the math stands in a centred paragraph
// of its own (block-level XML); inline it is paragraph content.
struct MathEquation {
  std::string latex;
  bool displayMode = false;

  std::string toXML() const;
  // The text the math run shows (before escaping).
  static std::string plainText(std::string_view latex);

  friend bool operator==(const MathEquation&, const MathEquation&) = default;
};

}  // namespace tessaro
