#include "tessaro/models/ParagraphBorder.h"

#include <array>

#include "tessaro/xml/XMLEscape.h"
#include "tessaro/models/RawValues.h"

namespace tessaro {
namespace {

constexpr std::array<std::string_view, 10> kTypes{
    "none", "single", "thick", "double", "dotted", "dashed", "dashDotStroked", "threeDEmboss", "threeDEngrave", "wave",
};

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

std::string_view rawValue(ParagraphBorderType type) noexcept { return kTypes[static_cast<std::size_t>(type)]; }

std::optional<ParagraphBorderType> paragraphBorderTypeFromRawValue(std::string_view raw) noexcept {
  return enumFromRawValue<ParagraphBorderType>(kTypes, raw);
}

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
