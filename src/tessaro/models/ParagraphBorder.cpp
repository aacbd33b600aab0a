#include "tessaro/models/ParagraphBorder.h"

#include <array>

#include "tessaro/xml/XMLEscape.h"

namespace tessaro {
namespace {

void side(std::string& out, std::string_view name, const std::optional<ParagraphBorderStyle>& style) {
  if (!style) return;
  out += "<w:";
  out += name;
  out += " w:val=\"";
  out += rawValue(style->type);
  out += "\" w:sz=\"" + std::to_string(style->size) + "\" w:space=\"" + std::to_string(style->space) +
         "\" w:color=\"" + escapeXMLAttribute(style->color) + "\"/>";
}

}  // namespace

ParagraphBorder ParagraphBorder::all(const ParagraphBorderStyle& style) {
  return ParagraphBorder{style, style, style, style, std::nullopt};
}

std::string ParagraphBorder::toXML() const {
  std::string out = "<w:pBdr>";
  side(out, "top", top);
  side(out, "bottom", bottom);
  side(out, "left", left);
  side(out, "right", right);
  side(out, "between", between);
  out += "</w:pBdr>";
  return out;
}

}  // namespace tessaro
