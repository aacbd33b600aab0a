#include "tessaro/models/ParagraphBorder.h"

#include <array>

#include "tessaro/xml/SchemaOrder.h"
#include "tessaro/xml/XMLElement.h"

namespace tessaro {
namespace {

void side(std::string& out, std::string_view name, const std::optional<ParagraphBorderStyle>& style) {
  if (!style) return;
  // w:val is the one required attribute; a negative width or distance and an
  // empty colour are not valid values, and are left out rather than written.
  XMLElement element(out, name);
  element.attribute("w:val", rawValue(style->type));
  if (style->size >= 0) element.attribute("w:sz", style->size);
  if (style->space >= 0) element.attribute("w:space", style->space);
  if (!style->color.empty()) element.attribute("w:color", style->color);
  element.end();
}

}  // namespace

ParagraphBorder ParagraphBorder::all(const ParagraphBorderStyle& style) {
  return ParagraphBorder{style, style, style, style, std::nullopt};
}

std::string ParagraphBorder::toXML() const {
  std::string out = "<w:pBdr>";
  for (std::string_view name : schema::kPBdrOrder) {
    if (name == "w:top") side(out, name, top);
    if (name == "w:left") side(out, name, left);
    if (name == "w:bottom") side(out, name, bottom);
    if (name == "w:right") side(out, name, right);
    if (name == "w:between") side(out, name, between);
  }
  out += "</w:pBdr>";
  return out;
}

}  // namespace tessaro
