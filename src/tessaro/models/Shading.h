#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "tessaro/xml/EnumNames.h"

namespace tessaro {

// The pattern drawn over a shading's fill; the raw value is the w:val of w:shd.
enum class ShadingPattern {
  clear,
  solid,
  horzStripe,
  vertStripe,
  diagStripe,
};

template <>
struct EnumNames<ShadingPattern> {
  static constexpr std::array<std::string_view, 5> names{"clear", "solid", "horzStripe", "vertStripe", "diagStripe"};
};

// Background fill of a table cell or a paragraph.
struct CellShading {
  std::string fill;                      // RRGGBB
  std::optional<std::string> color;      // pattern colour, RRGGBB
  std::optional<ShadingPattern> pattern;

  // A plain background of the colour: the pattern is `clear` (no pattern
  // drawn), not `solid`, which would paint with the pattern colour.
  static CellShading solid(std::string color);

  // The paragraph form: w:val first (clear when no pattern), then w:fill,
  // then w:color. An empty fill or colour is left out rather than written as
  // an invalid empty colour.
  std::string toXML() const;

  friend bool operator==(const CellShading&, const CellShading&) = default;
};

}  // namespace tessaro
