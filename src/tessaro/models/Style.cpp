#include "tessaro/models/Style.h"

#include <array>
#include <span>
#include <utility>

#include "tessaro/xml/XMLElement.h"
#include "tessaro/models/SchemaPlace.h"

namespace tessaro {
namespace {

// Children of w:style in schema order; kept children go back in their slot.
constexpr std::array<std::string_view, 22> kStyleOrder{
    "w:name",     "w:aliases",   "w:basedOn",     "w:next",         "w:link",          "w:autoRedefine",
    "w:hidden",   "w:uiPriority", "w:semiHidden", "w:unhideWhenUsed", "w:qFormat",      "w:locked",
    "w:personal", "w:personalCompose", "w:personalReply", "w:rsid",  "w:pPr",           "w:rPr",
    "w:tblPr",    "w:trPr",      "w:tcPr",        "w:tblStylePr",
};
enum StyleSlot : std::size_t {
  kName = 0,
  kBasedOn = 2,
  kNext = 3,
  kLink = 4,
  kHidden = 6,
  kSemiHidden = 8,
  kQFormat = 10,
  kPPr = 16,
  kRPr = 17,
};

// The fixed head of a new document's styles part: declaration, root start
// tag and the built-in document defaults (11-point Calibri, 10 points after
// each paragraph, 1.15 lines).
constexpr std::string_view kStylesHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"\n"
    "          xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><w:docDefaults>\n"
    "    <w:rPrDefault>\n"
    "        <w:rPr>\n"
    "            <w:rFonts w:ascii=\"Calibri\" w:eastAsia=\"Calibri\" w:hAnsi=\"Calibri\" w:cs=\"Times New Roman\"/>\n"
    "            <w:sz w:val=\"22\"/>\n"
    "            <w:szCs w:val=\"22\"/>\n"
    "        </w:rPr>\n"
    "    </w:rPrDefault>\n"
    "    <w:pPrDefault>\n"
    "        <w:pPr>\n"
    "            <w:spacing w:after=\"200\" w:line=\"276\" w:lineRule=\"auto\"/>\n"
    "        </w:pPr>\n"
    "    </w:pPrDefault>\n"
    "</w:docDefaults>";

Spacing spacing(std::optional<std::int64_t> before, std::optional<std::int64_t> after,
                std::optional<std::int64_t> line = std::nullopt, std::optional<LineRule> rule = std::nullopt) {
  return Spacing{before, after, line, rule};
}

RunProperties runFormatting(std::int64_t size, std::string font, std::optional<std::string> color = std::nullopt) {
  RunProperties r;
  r.fontSize = size;
  r.fontName = std::move(font);
  r.color = std::move(color);
  return r;
}

// A built-in heading: bold, Calibri Light, kept with the next paragraph.
Style heading(std::string id, std::string name, std::int64_t before, std::int64_t size, std::string color) {
  ParagraphProperties p;
  p.spacing = spacing(before, 0);
  p.keepNext = true;
  p.keepLines = true;
  RunProperties r = runFormatting(size, "Calibri Light", std::move(color));
  r.bold = true;
  return Style(std::move(id), std::move(name), StyleType::paragraph, "Normal", "Normal", false, true, std::nullopt, {},
               {}, {}, std::move(p), std::move(r));
}

}  // namespace

Style::Style(std::string id, std::string name, StyleType type, std::optional<std::string> basedOn,
             std::optional<std::string> nextStyle, bool isDefault, OnOff isQuickStyle,
             std::optional<std::string> linkedStyleId, OnOff hidden, OnOff semiHidden, std::vector<StyleAlias> aliases,
             std::optional<ParagraphProperties> paragraphProperties, std::optional<RunProperties> runProperties)
    : id(std::move(id)),
      name(std::move(name)),
      type(type),
      basedOn(std::move(basedOn)),
      nextStyle(std::move(nextStyle)),
      isDefault(isDefault),
      isQuickStyle(isQuickStyle),
      linkedStyleId(std::move(linkedStyleId)),
      hidden(hidden),
      semiHidden(semiHidden),
      aliases(std::move(aliases)),
      paragraphProperties(std::move(paragraphProperties)),
      runProperties(std::move(runProperties)) {}

Style Style::normalStyle() {
  ParagraphProperties p;
  p.spacing = spacing(std::nullopt, 200, 276, LineRule::auto_);
  return Style("Normal", "Normal", StyleType::paragraph, std::nullopt, std::nullopt, true, true, std::nullopt, {}, {},
               {}, std::move(p), runFormatting(22, "Calibri"));
}

Style Style::heading1Style() { return heading("Heading1", "heading 1", 240, 32, "2F5496"); }
Style Style::heading2Style() { return heading("Heading2", "heading 2", 40, 26, "2F5496"); }
Style Style::heading3Style() { return heading("Heading3", "heading 3", 40, 24, "1F3763"); }

Style Style::titleStyle() {
  ParagraphProperties p;
  p.alignment = Alignment::center;
  p.spacing = spacing(std::nullopt, 0);
  return Style("Title", "Title", StyleType::paragraph, "Normal", "Normal", false, true, std::nullopt, {}, {}, {},
               std::move(p), runFormatting(56, "Calibri Light"));
}

Style Style::subtitleStyle() {
  ParagraphProperties p;
  p.alignment = Alignment::center;
  p.spacing = spacing(std::nullopt, 160);
  RunProperties r = runFormatting(24, "Calibri", "5A5A5A");
  r.italic = true;
  return Style("Subtitle", "Subtitle", StyleType::paragraph, "Normal", "Normal", false, true, std::nullopt, {}, {}, {},
               std::move(p), std::move(r));
}

std::vector<Shared<Style>> Style::defaultStyles() {
  return {normalStyle(), heading1Style(), heading2Style(), heading3Style(), titleStyle(), subtitleStyle()};
}

std::string Style::toXML() const { return source ? std::string(source.text()) : generateXML(); }

namespace {

// A property group's element: as read while the group holds the values it
// was read into (compared exactly), else written from the group.
template <typename Properties>
std::string propertiesXML(std::string_view name, const std::optional<Properties>& properties,
                          const SourceText& asRead, const std::optional<Properties>& readValues) {
  if (asRead && properties == readValues) return std::string(asRead.text());
  const std::string children = properties ? properties->toXML() : std::string();
  std::string out;
  if (!children.empty()) XMLElement(out, name).content(children);
  return out;
}

}  // namespace

std::string Style::paragraphPropertiesXML() const {
  return propertiesXML("w:pPr", paragraphProperties, propertiesAsRead->paragraphText,
                       propertiesAsRead->paragraphProperties);
}

std::string Style::runPropertiesXML() const {
  return propertiesXML("w:rPr", runProperties, propertiesAsRead->runText, propertiesAsRead->runProperties);
}

std::string Style::generateXML() const {
  const std::string pPrXML = paragraphPropertiesXML();
  const std::string rPrXML = runPropertiesXML();

  // A kept child standing for a field the model writes is not repeated (a
  // w:qFormat w:val="0" as read once the style is made a quick style).
  std::vector<std::string_view> written{kStyleOrder[kName]};
  if (basedOn) written.push_back(kStyleOrder[kBasedOn]);
  if (nextStyle) written.push_back(kStyleOrder[kNext]);
  if (linkedStyleId) written.push_back(kStyleOrder[kLink]);
  if (hidden.isSet()) written.push_back(kStyleOrder[kHidden]);
  if (semiHidden.isSet()) written.push_back(kStyleOrder[kSemiHidden]);
  if (isQuickStyle.isSet()) written.push_back(kStyleOrder[kQFormat]);
  if (!pPrXML.empty()) written.push_back(kStyleOrder[kPPr]);
  if (!rPrXML.empty()) written.push_back(kStyleOrder[kRPr]);
  const std::vector<RawElement> kept = keptExcept(rawChildren, written);

  std::string out;
  XMLElement element(out, "w:style");
  element.attribute("w:type", rawValue(type)).attribute("w:styleId", id);
  if (isDefault) element.attribute("w:default", "1");
  appendKeptAttributes(out, rawAttributes, {"w:type", "w:styleId", "w:default"});
  std::string children;
  writeInSchemaOrder(children, kStyleOrder, kept, [&](std::size_t slot) {
    switch (slot) {
      case kName:
        children += valElement("w:name", name);
        for (const auto& alias : aliases) {
          XMLElement(children, "w:name").attribute("w:val", alias.name).attribute("xml:lang", alias.lang).end();
        }
        break;
      case kBasedOn:
        if (basedOn) children += valElement("w:basedOn", *basedOn);
        break;
      case kNext:
        if (nextStyle) children += valElement("w:next", *nextStyle);
        break;
      case kLink:
        if (linkedStyleId) children += valElement("w:link", *linkedStyleId);
        break;
      case kHidden:
        hidden.appendElement(children, "w:hidden");
        break;
      case kSemiHidden:
        semiHidden.appendElement(children, "w:semiHidden");
        break;
      case kQFormat:
        isQuickStyle.appendElement(children, "w:qFormat");
        break;
      case kPPr:
        children += pPrXML;
        break;
      case kRPr:
        children += rPrXML;
        break;
      default:
        break;
    }
  });
  element.content(children);
  return out;
}

LatentStyle::LatentStyle(std::string name, std::optional<std::int64_t> uiPriority, bool semiHidden,
                         bool unhideWhenUsed, bool qFormat)
    : name(std::move(name)),
      uiPriority(uiPriority),
      semiHidden(semiHidden),
      unhideWhenUsed(unhideWhenUsed),
      qFormat(qFormat) {}

std::string LatentStyle::toXML() const { return source ? std::string(source.text()) : generateXML(); }

std::string LatentStyle::generateXML() const {
  std::string out;
  XMLElement element(out, "w:lsdException");
  element.attribute("w:name", name).optionalAttribute("w:uiPriority", uiPriority);
  if (semiHidden) element.attribute("w:semiHidden", "1");
  if (unhideWhenUsed) element.attribute("w:unhideWhenUsed", "1");
  if (qFormat) element.attribute("w:qFormat", "1");
  // A kept value of a flag that is on now, or of the name or priority, is
  // replaced by the field.
  std::array<std::string_view, 5> typed{"w:name"};
  std::size_t count = 1;
  if (uiPriority) typed[count++] = "w:uiPriority";
  if (semiHidden) typed[count++] = "w:semiHidden";
  if (unhideWhenUsed) typed[count++] = "w:unhideWhenUsed";
  if (qFormat) typed[count++] = "w:qFormat";
  appendKeptAttributes(out, rawAttributes, std::span<const std::string_view>(typed.data(), count));
  element.end();
  return out;
}

std::string toStylesXML(const std::vector<Shared<Style>>& styles) {
  std::string out(kStylesHead);
  for (const auto& style : styles) out += style->toXML();
  out += "</w:styles>";
  return out;
}

}  // namespace tessaro
