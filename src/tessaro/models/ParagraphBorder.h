#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tessaro/xml/EnumNames.h"

namespace tessaro {

// Line style of one paragraph border side (w:val).
enum class ParagraphBorderType {
  none, single, thick, double_, dotted, dashed, dashDotStroked, threeDEmboss, threeDEngrave, wave,
};

template <>
struct EnumNames<ParagraphBorderType> {
  static constexpr std::array<std::string_view, 10> names{"none",          "single", "thick",          "double",
                                                          "dotted",        "dashed", "dashDotStroked", "threeDEmboss",
                                                          "threeDEngrave", "wave"};
};

// One side: line style, colour RRGGBB, width in eighths of a point, distance
// from the text in points.
struct ParagraphBorderStyle {
  ParagraphBorderType type = ParagraphBorderType::single;
  std::string color;
  std::int64_t size = 0;
  std::int64_t space = 0;

  friend bool operator==(const ParagraphBorderStyle&, const ParagraphBorderStyle&) = default;
};

// The border set of a paragraph, written as w:pBdr.
struct ParagraphBorder {
  std::optional<ParagraphBorderStyle> top{};
  std::optional<ParagraphBorderStyle> bottom{};
  std::optional<ParagraphBorderStyle> left{};
  std::optional<ParagraphBorderStyle> right{};
  // Drawn between consecutive paragraphs carrying the same border set.
  std::optional<ParagraphBorderStyle> between{};

  // The same style on top, bottom, left and right; no between line.
  static ParagraphBorder all(const ParagraphBorderStyle& style);

  // w:pBdr with the present sides in schema order (top, left, bottom,
  // right, between); written even when no side is present.
  std::string toXML() const;

  friend bool operator==(const ParagraphBorder&, const ParagraphBorder&) = default;
};

}  // namespace tessaro
