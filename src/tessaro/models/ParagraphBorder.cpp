#include "tessaro/models/ParagraphBorder.h"

#include <array>

#include "tessaro/xml/XMLElement.h"

namespace tessaro {
namespace {

void side(std::string& out, std::string_view name, const std::optional<ParagraphBorderStyle>& style) {
  if (!style) return;
  XMLElement(out, name)
      .attribute("w:val", rawValue(style->type))
      .attribute("w:sz", style->size)
      .attribute("w:space", style->space)
      .attribute("w:color", style->color)
      .end();
}

}  // namespace

ParagraphBorder ParagraphBorder::all(const ParagraphBorderStyle& style) {
  return ParagraphBorder{style, style, style, style, std::nullopt};
}

std::string ParagraphBorder::toXML() const {
  std::string out = "<w:pBdr>";
  side(out, "w:top", top);
  side(out, "w:bottom", bottom);
  side(out, "w:left", left);
  side(out, "w:right", right);
  side(out, "w:between", between);
  out += "</w:pBdr>";
  return out;
}

}  // namespace tessaro
