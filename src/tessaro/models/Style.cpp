/*
 * Builds the XML of style sheet entries, makes the built-in styles of a new document and converts
 * alias lists to and from their comma-joined form. An entry that still has its source text is
 * written back unchanged; otherwise generateXML rebuilds it from the fields. For a style, the
 * rebuild first settles which slots the model fills, then drops the kept children standing for
 * those slots, and finally merges both in schema order. Paragraph and run formatting can still be
 * written as read after the rest of the style has changed.
 */
#include "tessaro/models/Style.h"

#include <array>
#include <span>
#include <utility>

#include "tessaro/models/SchemaPlace.h"
#include "tessaro/xml/SchemaOrder.h"
#include "tessaro/xml/XMLElement.h"

namespace tessaro {
namespace {

// The slots of w:style the model writes.
struct StyleSlot {
  // Each number is an index into schema::kStyleOrder, not a free choice. The gaps, such as 5 and
  // 7, are slots the model does not write; in generateXML they reach the default case.
  enum : std::size_t {
    kName = 0,
    kAliases = 1,
    kBasedOn = 2,
    kNext = 3,
    kLink = 4,
    kHidden = 6,
    kSemiHidden = 8,
    kQFormat = 10,
    kPPr = 16,
    kRPr = 17,
    kTblStylePr = 21,
  };
};
// Ties the numbers to the order table at compile time: an entry inserted ahead of w:tblStylePr
// moves it off slot 21 and stops the build.
static_assert(schema::kStyleOrder[StyleSlot::kAliases] == "w:aliases" &&
              schema::kStyleOrder[StyleSlot::kQFormat] == "w:qFormat" &&
              schema::kStyleOrder[StyleSlot::kTblStylePr] == "w:tblStylePr");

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

// An absent value leaves that part of the spacing unset, which is not the same as 0: a style based
// on another inherits what it leaves unset.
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
  // The 0 after is explicit because the heading is based on Normal, whose 200 after would
  // otherwise carry over.
  p.spacing = spacing(before, 0);
  p.keepNext = true;
  p.keepLines = true;
  RunProperties r = runFormatting(size, "Calibri Light", std::move(color));
  r.bold = true;
  // The two "Normal" arguments are the base style and the style of the following paragraph; false
  // and true are isDefault and isQuickStyle.
  return Style(std::move(id), std::move(name), StyleType::paragraph, "Normal", "Normal", false, true, std::nullopt, {},
               {}, {}, std::move(p), std::move(r));
}

}  // namespace

std::string joinedAliases(const std::vector<StyleAlias>& aliases) {
  std::string out;
  for (const auto& alias : aliases) {
    if (alias.name.empty()) continue;
    // The comma depends on what has been written, not on the position, so the names "", "A", "",
    // "B" give "A,B" with no stray comma.
    if (!out.empty()) out += ',';
    out += alias.name;
  }
  return out;
}

std::vector<std::string> splitAliases(std::string_view value) {
  std::vector<std::string> names;
  while (true) {
    // Without a further comma substr takes the whole rest, so the last name needs no code of its
    // own: "A,,B" gives "A" and "B", and an empty value gives no names.
    const std::size_t comma = value.find(',');
    const std::string_view name = value.substr(0, comma);
    if (!name.empty()) names.emplace_back(name);
    // Must come before remove_prefix: npos + 1 wraps to 0, so nothing would be removed and the
    // loop would not end.
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return names;
}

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
  // The same numbers as the paragraph defaults in kStylesHead. With the auto rule the line value
  // counts 240ths of a line, so 276 / 240 gives 1.15 lines.
  p.spacing = spacing(std::nullopt, 200, 276, LineRule::auto_);
  return Style("Normal", "Normal", StyleType::paragraph, std::nullopt, std::nullopt, true, true, std::nullopt, {}, {},
               {}, std::move(p), runFormatting(22, "Calibri"));
}

// The numbers are the space before and the font size. The id is what paragraphs and other styles
// refer to, while Word recognises its built-in headings by the lower-case name.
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

// The source wins without any comparison with the fields, so code that changes a field must also
// drop the source, as edit() on a Shared does; otherwise the old element is written.
std::string Style::toXML() const { return source ? std::string(source.text()) : generateXML(); }

namespace {

// A property group's element: as read while the group holds the values it
// was read into (compared exactly), else written from the group.
template <typename Properties>
std::string propertiesXML(std::string_view name, const std::optional<Properties>& properties,
                          const SourceText& asRead, const std::optional<Properties>& readValues) {
  // A group cleared after reading no longer equals the read values, so it falls through and gives
  // an empty string instead of bringing the old element back.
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

// Each condition that adds a name to the written list has to match the one in the switch below. If
// they differ, an element is either written twice or lost, since its kept copy is dropped and
// nothing replaces it.
std::string Style::generateXML() const {
  const std::string pPrXML = paragraphPropertiesXML();
  const std::string rPrXML = runPropertiesXML();

  // A kept child standing for a field the model writes is not repeated (a
  // w:qFormat w:val="0" as read once the style is made a quick style).
  std::vector<std::string_view> written{schema::kStyleOrder[StyleSlot::kName]};
  const std::string aliasList = joinedAliases(aliases);
  if (!aliasList.empty()) written.push_back(schema::kStyleOrder[StyleSlot::kAliases]);
  if (basedOn) written.push_back(schema::kStyleOrder[StyleSlot::kBasedOn]);
  if (nextStyle) written.push_back(schema::kStyleOrder[StyleSlot::kNext]);
  if (linkedStyleId) written.push_back(schema::kStyleOrder[StyleSlot::kLink]);
  if (hidden.isSet()) written.push_back(schema::kStyleOrder[StyleSlot::kHidden]);
  if (semiHidden.isSet()) written.push_back(schema::kStyleOrder[StyleSlot::kSemiHidden]);
  if (isQuickStyle.isSet()) written.push_back(schema::kStyleOrder[StyleSlot::kQFormat]);
  // Tests the finished text, not the optional: a group that is present but sets nothing writes no
  // element, so it must not displace a kept one.
  if (!pPrXML.empty()) written.push_back(schema::kStyleOrder[StyleSlot::kPPr]);
  if (!rPrXML.empty()) written.push_back(schema::kStyleOrder[StyleSlot::kRPr]);
  // w:tblStylePr is not in the written list, so kept table regions stay alongside those from
  // conditionalStyles.
  const std::vector<RawElement> kept = keptExcept(rawChildren, written);

  std::string out;
  XMLElement element(out, "w:style");
  element.attribute("w:type", rawValue(type)).attribute("w:styleId", id);
  if (isDefault) element.attribute("w:default", "1");
  // These three names are excluded whatever the fields hold, so a kept w:default cannot return
  // once isDefault is false. The attributes go straight into out, which works only while the start
  // tag is open, before content().
  appendKeptAttributes(out, rawAttributes, {"w:type", "w:styleId", "w:default"});
  std::string children;
  writeInSchemaOrder(children, schema::kStyleOrder, kept, [&](std::size_t slot) {
    switch (slot) {
      case StyleSlot::kName:
        children += valElement("w:name", name);
        break;
      case StyleSlot::kAliases:
        if (!aliasList.empty()) children += valElement("w:aliases", aliasList);
        break;
      case StyleSlot::kBasedOn:
        if (basedOn) children += valElement("w:basedOn", *basedOn);
        break;
      case StyleSlot::kNext:
        if (nextStyle) children += valElement("w:next", *nextStyle);
        break;
      case StyleSlot::kLink:
        if (linkedStyleId) children += valElement("w:link", *linkedStyleId);
        break;
      case StyleSlot::kHidden:
        hidden.appendElement(children, "w:hidden");
        break;
      case StyleSlot::kSemiHidden:
        semiHidden.appendElement(children, "w:semiHidden");
        break;
      case StyleSlot::kQFormat:
        isQuickStyle.appendElement(children, "w:qFormat");
        break;
      case StyleSlot::kPPr:
        // Reuses the text computed at the top, so what is written agrees with the test that filled
        // the written list; an empty string adds nothing.
        children += pPrXML;
        break;
      case StyleSlot::kRPr:
        children += rPrXML;
        break;
      case StyleSlot::kTblStylePr:
        for (const auto& region : conditionalStyles) children += region.toXML();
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
  // A flag that is off writes nothing and is not listed in typed below, so a kept w:semiHidden="0"
  // still gets through.
  if (semiHidden) element.attribute("w:semiHidden", "1");
  if (unhideWhenUsed) element.attribute("w:unhideWhenUsed", "1");
  if (qFormat) element.attribute("w:qFormat", "1");
  // A kept value of a flag that is on now, or of the name or priority, is
  // replaced by the field.
  std::array<std::string_view, 5> typed{"w:name"};
  // Starts at 1 because w:name is already in place. The array holds the name plus four optional
  // entries; with only a priority and qFormat set, count ends at 3 and the span leaves out the two
  // unused places.
  std::size_t count = 1;
  if (uiPriority) typed[count++] = "w:uiPriority";
  if (semiHidden) typed[count++] = "w:semiHidden";
  if (unhideWhenUsed) typed[count++] = "w:unhideWhenUsed";
  if (qFormat) typed[count++] = "w:qFormat";
  appendKeptAttributes(out, rawAttributes, std::span<const std::string_view>(typed.data(), count));
  element.end();
  return out;
}

// The head declares only the prefixes w and r, so a style whose XML uses another prefix has to
// declare it on its own elements. An empty list still gives a complete part with the document
// defaults.
std::string toStylesXML(const std::vector<Shared<Style>>& styles) {
  std::string out(kStylesHead);
  for (const auto& style : styles) out += style->toXML();
  out += "</w:styles>";
  return out;
}

}  // namespace tessaro
