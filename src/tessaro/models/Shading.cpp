#include "tessaro/models/Shading.h"

#include <array>
#include <utility>

#include "tessaro/xml/XMLEscape.h"

namespace tessaro {
namespace {

constexpr std::array<std::pair<ShadingPattern, std::string_view>, 5> kPatterns{{
    {ShadingPattern::clear, "clear"},
    {ShadingPattern::solid, "solid"},
    {ShadingPattern::horzStripe, "horzStripe"},
    {ShadingPattern::vertStripe, "vertStripe"},
    {ShadingPattern::diagStripe, "diagStripe"},
}};

}  // namespace

std::string_view rawValue(ShadingPattern pattern) noexcept {
  return kPatterns[static_cast<std::size_t>(pattern)].second;
}

std::optional<ShadingPattern> shadingPatternFromRawValue(std::string_view raw) noexcept {
  for (const auto& [pattern, text] : kPatterns) {
    if (text == raw) return pattern;
  }
  return std::nullopt;
}

CellShading CellShading::solid(std::string color) {
  return CellShading{std::move(color), std::nullopt, ShadingPattern::clear};
}

std::string CellShading::toXML() const {
  std::string xml = "<w:shd w:val=\"";
  xml += rawValue(pattern.value_or(ShadingPattern::clear));
  xml += '"';
  if (!fill.empty()) {
    xml += " w:fill=\"";
    xml += escapeXMLAttribute(fill);
    xml += '"';
  }
  if (color && !color->empty()) {
    xml += " w:color=\"";
    xml += escapeXMLAttribute(*color);
    xml += '"';
  }
  xml += "/>";
  return xml;
}

}  // namespace tessaro
