/*
 * Makes drawings from sizes in EMU, pixels, inches or centimetres and writes them as w:drawing
 * XML. toXML returns the source text where there is one; otherwise generateXML chooses the inline
 * or the anchored form. Both write their own frame and then share docPrLine and addGraphic. XML
 * kept from reading is merged in along the way: attributes and children are added to the elements
 * written here, while a kept wrap or effect list is used as long as it agrees with the model.
 */
#include "tessaro/models/Drawing.h"

#include <array>
#include <cmath>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/xml/XMLElement.h"
#include "tessaro/xml/XMLEscape.h"
#include "tessaro/xml/Namespaces.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/text/Text.h"
#include "tessaro/models/SchemaPlace.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro {
namespace {

std::string num(std::int64_t value) { return std::to_string(value); }

const char* flag(bool value) { return value ? "1" : "0"; }

// Joins lines with a line feed, each indented by its count of blanks.
class Lines {
 public:
  // The line feed goes before each line but the first, so the result does not end in one. Only the
  // first line of a multi-line text is indented; the later lines of borderXML, for instance, stand
  // as they came.
  void add(int blanks, std::string_view text) {
    if (!first_) out_ += '\n';
    first_ = false;
    out_.append(static_cast<std::size_t>(blanks), ' ');
    out_ += text;
  }
  // A multi-line block whose line k is indented by blanks[k].
  void addBlock(const std::vector<int>& blanks, const std::vector<std::string>& lines) {
    // `blanks` needs at least as many entries as `lines`, since it is indexed without a check.
    for (std::size_t i = 0; i < lines.size(); ++i) add(blanks[i], lines[i]);
  }
  // Moves the text out, so it is the last call on the object.
  std::string take() { return std::move(out_); }

 private:
  std::string out_;
  bool first_ = true;
};

void checkDocPrId(std::int64_t id) {
  // Both limits are allowed values: 1 and kMaxDocPrId pass, 0 is refused.
  if (id < 1 || id > kMaxDocPrId) {
    throw WordError::invalidFormat("drawing id " + std::to_string(id) + " is out of range");
  }
}

std::int64_t emuFromDouble(double value, double perUnit, std::string_view what) {
  const double emu = value * perUnit;
  // 2^63 as a double; anything at or beyond it does not fit.
  constexpr double kLimit = 9223372036854775808.0;
  // The test has to come before the cast, because converting a double outside the range of int64
  // is undefined behaviour. NaN and infinity fail the first part. The lower limit itself, minus
  // 2^63, is a valid int64 and passes, whereas plus 2^63 is not.
  if (!std::isfinite(emu) || emu >= kLimit || emu < -kLimit) {
    throw WordError::invalidFormat(std::string(what) + " is out of range");
  }
  // A product of 1234.9 becomes 1234, and one of -1234.9 becomes -1234.
  return static_cast<std::int64_t>(emu);  // truncates toward zero
}

// <name cx=".." cy=".."/>, a size in EMU.
std::string sizeElement(std::string_view name, std::int64_t cx, std::int64_t cy) {
  std::string out;
  XMLElement(out, name).attribute("cx", cx).attribute("cy", cy).end();
  return out;
}

// The lines shared by both forms after wp:docPr: frame locks and the picture.
void addGraphic(Lines& lines, const Drawing& d) {
  lines.add(8, "<wp:cNvGraphicFramePr>");
  lines.add(12, "<a:graphicFrameLocks xmlns:a=\"" + std::string(ns::drawingML) + "\" noChangeAspect=\"1\"/>");
  lines.add(8, "</wp:cNvGraphicFramePr>");
  // The a: prefix is declared again because the declaration on a:graphicFrameLocks reaches no
  // further than that element.
  lines.add(8, "<a:graphic xmlns:a=\"" + std::string(ns::drawingML) + "\">");
  lines.add(12, "<a:graphicData uri=\"" + std::string(ns::picture) + "\">");
  lines.add(16, "<pic:pic xmlns:pic=\"" + std::string(ns::picture) + "\">");
  lines.add(20, "<pic:nvPicPr>");
  std::string cNvPr;
  XMLElement(cNvPr, "pic:cNvPr").attribute("id", "0").attribute("name", d.name).end();
  lines.add(24, cNvPr);
  lines.add(24, "<pic:cNvPicPr/>");
  lines.add(20, "</pic:nvPicPr>");
  lines.add(20, "<pic:blipFill>");
  std::string blip;
  XMLElement blipElement(blip, "a:blip");
  // Declaring r: on the blip itself lets r:embed resolve wherever the drawing is placed.
  blipElement.attribute("r:embed", d.imageId).attribute("xmlns:r", ns::relationships);
  // Writes straight into the string blipElement is building, so it has to stand before content(),
  // while the start tag is still open. The listed names are the attributes already written.
  appendKeptAttributes(blip, d.kept.blipAttributes, {"r:embed", "xmlns:r"});
  std::string children;
  for (const auto& c : d.kept.blipChildren) children += c.xml;
  blipElement.content(children);
  lines.add(24, blip);
  bool tiled = false;
  for (const auto& c : d.kept.blipFillChildren) {
    lines.add(24, c.xml);
    tiled = tiled || c.name == "tile";
  }
  if (!tiled) {  // a:tile and a:stretch are alternatives
    lines.add(24, "<a:stretch>");
    lines.add(28, "<a:fillRect/>");
    lines.add(24, "</a:stretch>");
  }
  lines.add(20, "</pic:blipFill>");
  lines.add(20, "<pic:spPr>");
  lines.add(24, "<a:xfrm>");
  lines.add(28, "<a:off x=\"0\" y=\"0\"/>");
  // The same width and height are written in wp:extent, which keeps the picture and its frame
  // equal in size.
  lines.add(28, sizeElement("a:ext", d.width, d.height));
  lines.add(24, "</a:xfrm>");
  lines.add(24, "<a:prstGeom prst=\"rect\">");
  lines.add(28, "<a:avLst/>");
  lines.add(24, "</a:prstGeom>");
  // Kept fill, outline and effects in their schema place; a border set in
  // the model replaces a kept outline.
  static constexpr std::string_view kShapeOrder[] = {
      "xfrm", "custGeom", "prstGeom", "noFill", "solidFill", "gradFill", "blipFill", "pattFill", "grpFill",
      "ln", "effectLst", "effectDag", "scene3d", "sp3d", "extLst",
  };
  // Empty when the kept effect list already agrees with hasShadow, or when there is neither a list
  // nor a shadow.
  const std::string effects = d.effectsXML();
  if (d.kept.shapeChildren.empty()) {
    // Added even when there is no border, which leaves a line of 24 blanks; the effects line is
    // left out when empty.
    lines.add(24, d.borderXML());
    if (!effects.empty()) lines.add(24, effects);
  } else {
    const ModelledChild modelled[] = {{"ln", d.borderXML()}, {"effectLst", effects}};
    // An effect list of the model's takes the place of an effect graph, its
    // alternative.
    std::vector<RawElement> kept = d.kept.shapeChildren;
    // Works on a copy, as the drawing is const and its kept children must survive being written.
    // With no effects from the model, a kept effect graph stays.
    if (!effects.empty()) std::erase_if(kept, [](const RawElement& c) { return c.name == "effectDag"; });
    lines.add(24, writeInSchemaOrder(modelled, kept, kShapeOrder));
  }
  lines.add(20, "</pic:spPr>");
  lines.add(16, "</pic:pic>");
  lines.add(12, "</a:graphicData>");
  lines.add(8, "</a:graphic>");
}

std::string docPrLine(const Drawing& d) {
  std::string out;
  XMLElement docPr(out, "wp:docPr");
  docPr.attribute("id", d.docPrId).attribute("name", d.name).attribute("descr", d.description);
  // Has to come before content(), as for the blip, because it adds to a start tag that is still
  // open.
  appendKeptAttributes(out, d.kept.docPrAttributes, {"id", "name", "descr"});
  std::string children;
  for (const auto& c : d.kept.docPrChildren) children += c.xml;
  docPr.content(children);
  return out;
}

std::string effectExtentLine(const Drawing& d) {
  // A kept extent is written whole; without one, all four sides are zero.
  return d.kept.effectExtent.value_or("<wp:effectExtent l=\"0\" t=\"0\" r=\"0\" b=\"0\"/>");
}

// A kept anchor attribute's value (escaped) in place of the fixed one.
std::string anchorValue(const Drawing& d, const std::string& name, std::string_view fixed) {
  auto it = d.kept.anchorAttributes.find(name);
  // The kept value is escaped because it goes straight into the tag's text. `fixed` is inserted as
  // it is, so callers must pass text that needs no escaping.
  return it == d.kept.anchorAttributes.end() ? std::string(fixed) : escapeXMLAttribute(it->second);
}

std::vector<std::string> positionBlock(std::string_view element, std::string_view relativeFrom,
                                       std::optional<std::int64_t> offset,
                                       std::optional<std::string_view> alignment) {
  // An alignment wins over an offset, since the position element holds one or the other. With
  // offset 500 and alignment "center" only wp:align is written; with neither, the offset is
  // written as 0.
  std::string middle = alignment ? "<wp:align>" + std::string(*alignment) + "</wp:align>"
                                 : "<wp:posOffset>" + num(offset.value_or(0)) + "</wp:posOffset>";
  return {"<" + std::string(element) + " relativeFrom=\"" + std::string(relativeFrom) + "\">", middle,
          "</" + std::string(element) + ">"};
}

}  // namespace

// The three types that let no text wrap give an empty string, which toAnchorXML replaces with
// wp:wrapNone. The views are of string literals and stay valid.
std::string_view xmlElement(WrapType type) noexcept {
  switch (type) {
    case WrapType::square: return "<wp:wrapSquare wrapText=\"bothSides\"/>";
    // Tight and through wrapping need their outline: the picture's own
    // rectangle, in the 21600-unit square Word uses.
    case WrapType::tight:
      // The points run down the left edge, along the bottom, up the right edge and back to the
      // start, which closes the outline.
      return "<wp:wrapTight wrapText=\"bothSides\"><wp:wrapPolygon edited=\"0\"><wp:start x=\"0\" y=\"0\"/>"
             "<wp:lineTo x=\"0\" y=\"21600\"/><wp:lineTo x=\"21600\" y=\"21600\"/><wp:lineTo x=\"21600\" y=\"0\"/>"
             "<wp:lineTo x=\"0\" y=\"0\"/></wp:wrapPolygon></wp:wrapTight>";
    case WrapType::through:
      return "<wp:wrapThrough wrapText=\"bothSides\"><wp:wrapPolygon edited=\"0\"><wp:start x=\"0\" y=\"0\"/>"
             "<wp:lineTo x=\"0\" y=\"21600\"/><wp:lineTo x=\"21600\" y=\"21600\"/><wp:lineTo x=\"21600\" y=\"0\"/>"
             "<wp:lineTo x=\"0\" y=\"0\"/></wp:wrapPolygon></wp:wrapThrough>";
    case WrapType::topAndBottom: return "<wp:wrapTopAndBottom/>";
    case WrapType::none:
    case WrapType::behindText:
    case WrapType::inFrontOfText: return "";
  }
  return "";
}

// Text in front and text behind share the wrapNone element, so this flag is what tells them apart
// in the XML.
bool behindDoc(WrapType type) noexcept { return type == WrapType::behindText; }

// Names without a prefix, to be compared with the name of a kept wrap element. They must stay in
// step with the elements xmlElement writes, or a kept wrap would no longer be recognised as the
// current one.
std::string_view wrapElementName(WrapType type) noexcept {
  switch (type) {
    case WrapType::square: return "wrapSquare";
    case WrapType::tight: return "wrapTight";
    case WrapType::through: return "wrapThrough";
    case WrapType::topAndBottom: return "wrapTopAndBottom";
    case WrapType::none:
    case WrapType::behindText:
    case WrapType::inFrontOfText: return "wrapNone";
  }
  return "wrapNone";
}

// With an alignment set on both axes, positionBlock writes no offset for either.
AnchorPosition AnchorPosition::centeredOnPage() {
  AnchorPosition p;
  p.horizontalRelativeFrom = HorizontalRelativeFrom::page;
  p.horizontalAlignment = HorizontalAlignment::center;
  p.verticalRelativeFrom = VerticalRelativeFrom::page;
  p.verticalAlignment = VerticalAlignment::center;
  return p;
}

AnchorPosition AnchorPosition::alignRight() {
  AnchorPosition p;
  p.horizontalRelativeFrom = HorizontalRelativeFrom::margin;
  p.horizontalAlignment = HorizontalAlignment::right;
  // No vertical alignment is set here, so the picture stands at offset 0 from the default vertical
  // reference.
  p.verticalOffset = 0;
  return p;
}

AnchorPosition AnchorPosition::alignLeft() {
  AnchorPosition p;
  p.horizontalRelativeFrom = HorizontalRelativeFrom::margin;
  p.horizontalAlignment = HorizontalAlignment::left;
  p.verticalOffset = 0;
  return p;
}

AnchorPosition AnchorPosition::absolute(std::int64_t x, std::int64_t y,
                                        std::pair<HorizontalRelativeFrom, VerticalRelativeFrom> relativeTo) {
  AnchorPosition p;
  // An offset takes effect only while its axis has no alignment, because positionBlock prefers the
  // alignment.
  p.horizontalOffset = x;
  p.verticalOffset = y;
  p.horizontalRelativeFrom = relativeTo.first;
  p.verticalRelativeFrom = relativeTo.second;
  return p;
}

AnchorPosition AnchorPosition::floatAboveText() {
  AnchorPosition p;
  // Changes the wrap type alone; the position keeps its defaults. The drawing gets wp:wrapNone
  // with behindDoc 0, where floatBehindText gets behindDoc 1.
  p.wrapType = WrapType::inFrontOfText;
  return p;
}

AnchorPosition AnchorPosition::floatBehindText() {
  AnchorPosition p;
  p.wrapType = WrapType::behindText;
  return p;
}

Drawing Drawing::make(DrawingType type, std::int64_t width, std::int64_t height, std::string imageId,
                      std::string name, std::string description, std::int64_t docPrId) {
  // The other makers all end in this one, directly or through anchor, so an id out of range throws
  // for each of them before a drawing is built.
  checkDocPrId(docPrId);
  Drawing d;
  d.type = type;
  d.width = width;
  d.height = height;
  d.imageId = std::move(imageId);
  d.name = std::move(name);
  d.description = std::move(description);
  d.docPrId = docPrId;
  return d;
}

Drawing Drawing::fromPixels(std::int64_t widthPx, std::int64_t heightPx, std::string imageId, std::string name,
                            std::int64_t docPrId) {
  // The multiplication throws when a size in EMU would not fit, instead of wrapping round. The
  // description is left empty.
  return make(DrawingType::inline_, multiplyOrThrow(widthPx, kEMUPerPixel, "Image width"),
              multiplyOrThrow(heightPx, kEMUPerPixel, "Image height"), std::move(imageId), std::move(name), "",
              docPrId);
}

Drawing Drawing::fromInches(double widthInches, double heightInches, std::string imageId, std::string name,
                            std::int64_t docPrId) {
  // Fractions of an EMU are dropped by emuFromDouble, which also throws on a size that is not
  // finite.
  return make(DrawingType::inline_, emuFromDouble(widthInches, kEMUPerInch, "Image width"),
              emuFromDouble(heightInches, kEMUPerInch, "Image height"), std::move(imageId), std::move(name), "",
              docPrId);
}

Drawing Drawing::fromCentimetres(double widthCm, double heightCm, std::string imageId, std::string name,
                                 std::int64_t docPrId) {
  return make(DrawingType::inline_, emuFromDouble(widthCm, kEMUPerCentimetre, "Image width"),
              emuFromDouble(heightCm, kEMUPerCentimetre, "Image height"), std::move(imageId), std::move(name),
              "", docPrId);
}

Drawing Drawing::anchor(std::int64_t width, std::int64_t height, std::string imageId, AnchorPosition position,
                        std::string name, std::int64_t docPrId) {
  Drawing d = make(DrawingType::anchor, width, height, std::move(imageId), std::move(name), "", docPrId);
  // Set after make, which fills only the fields both forms share.
  d.anchorPosition = std::move(position);
  return d;
}

Drawing Drawing::anchorFromPixels(std::int64_t widthPx, std::int64_t heightPx, std::string imageId,
                                  AnchorPosition position, std::string name, std::int64_t docPrId) {
  return anchor(multiplyOrThrow(widthPx, kEMUPerPixel, "Image width"),
                multiplyOrThrow(heightPx, kEMUPerPixel, "Image height"), std::move(imageId), std::move(position),
                std::move(name), docPrId);
}

// The source text wins over the fields. Code that changes a field has to clear `source` too, or
// the old text is written again.
std::string Drawing::toXML() const { return source ? std::string(source.text()) : generateXML(); }

std::string Drawing::generateXML() const { return type == DrawingType::anchor ? toAnchorXML() : toInlineXML(); }

std::string Drawing::borderXML() const {
  // An empty result stands for no border. Otherwise the text holds its own line feeds and blanks,
  // which Lines leaves alone.
  if (!hasBorder) return "";
  return "<a:ln w=\"" + num(borderWidth) + "\">\n    <a:solidFill>\n        <a:srgbClr val=\"" +
         escapeXMLAttribute(borderColor) + "\"/>\n    </a:solidFill>\n</a:ln>";
}

namespace {

constexpr std::string_view kShadowName = "outerShdw";

// The kept effect list of the shape, if any.
const RawElement* keptEffects(const DrawingKeptXML& kept) {
  // The first list found is returned as a pointer into `kept`, valid only while shapeChildren
  // stays unchanged.
  for (const RawElement& child : kept.shapeChildren) {
    if (child.name == "effectLst") return &child;
  }
  return nullptr;
}

// The prefix the element's start tag uses ("a:"), or none.
std::string prefixOf(std::string_view xml, std::string_view local) {
  // In "<a:effectLst>" the name is found at 3, so the two characters from 1 on, "a:", are the
  // prefix. In "<effectLst>" it is found at 1 and the prefix is empty.
  if (xml.empty() || xml.front() != '<') return {};
  const std::size_t at = xml.find(local);
  if (at == std::string_view::npos) return {};
  return std::string(xml.substr(1, at - 1));
}

// Where the child element `local` of a kept element starts and ends.
std::optional<std::pair<std::size_t, std::size_t>> childRange(std::string_view xml, const std::string& prefix,
                                                              std::string_view local) {
  const std::string open = "<" + prefix + std::string(local);
  std::size_t at = xml.find(open);
  while (at != std::string_view::npos) {
    // The name must end here: a search for "ln" passes over "<a:lnRef". At the end of the text the
    // zero character matches none of the allowed ones, so the search goes on and finds nothing.
    const char next = at + open.size() < xml.size() ? xml[at + open.size()] : '\0';
    if (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\n' || next == '\r') break;
    at = xml.find(open, at + 1);
  }
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t tagEnd = startTagClose(xml, at);
  if (tagEnd == std::string_view::npos) return std::nullopt;
  // The second number is one past the element. A 13-character "<a:softEdge/>" starting at 20 has
  // its '>' at 32 and gives 20 and 33.
  if (xml[tagEnd - 1] == '/') return std::pair{at, tagEnd + 1};
  const std::string close = "</" + prefix + std::string(local) + ">";
  const std::size_t end = xml.find(close, tagEnd);
  // An element without its end tag counts as not found, so callers never get half a range.
  if (end == std::string_view::npos) return std::nullopt;
  return std::pair{at, end + close.size()};
}

// The shadow element in the prefix of its effect list.
std::string shadowElement(const std::string& prefix) {
  std::string out = std::string(kPictureShadow);
  // The shadow text is written with "a:". A list that uses another prefix, or none, may not have
  // "a:" declared, so the shadow takes over the prefix of the list.
  if (prefix != "a:") text::replaceAll(out, "a:", prefix);
  return out;
}

// The effect list with the shadow put in its schema place (before a preset
// shadow, reflection or soft edge).
std::string withShadow(std::string_view list) {
  const std::string prefix = prefixOf(list, "effectLst");
  const std::string shadow = shadowElement(prefix);
  const std::size_t startEnd = startTagClose(list);
  // A list whose start tag does not end is returned unchanged.
  if (startEnd == std::string_view::npos) return std::string(list);
  // An empty list has to be opened first: "<a:effectLst/>" becomes a start tag, the shadow and an
  // end tag made from the prefix.
  if (list[startEnd - 1] == '/') {
    return std::string(list.substr(0, startEnd - 1)) + ">" + shadow + "</" + prefix + "effectLst>";
  }
  // Starts from the list's end tag and moves forward to the earliest element that must follow the
  // shadow. With the end tag at 90, a reflection at 40 and a soft edge at 70, the shadow goes in
  // at 40.
  std::size_t insertAt = list.rfind("</");
  for (const std::string_view later : {"prstShdw", "reflection", "softEdge"}) {
    if (const auto range = childRange(list, prefix, later)) insertAt = std::min(insertAt, range->first);
  }
  std::string out(list);
  out.insert(insertAt, shadow);
  return out;
}

}  // namespace

bool holdsShadow(const DrawingKeptXML& kept) {
  const RawElement* list = keptEffects(kept);
  // Only an outer shadow counts; a list with other effects alone gives false.
  return list && childRange(list->xml, prefixOf(list->xml, "effectLst"), kShadowName).has_value();
}

std::string Drawing::effectsXML() const {
  const RawElement* list = keptEffects(kept);
  const bool shown = list && holdsShadow(kept);
  // The empty result tells addGraphic that the model has no effect list of its own to write.
  if (hasShadow == shown) return "";  // the kept list says it already
  if (hasShadow) {
    // The list exists but has no shadow, so its other effects are kept and the shadow is added
    // among them.
    if (list) return withShadow(list->xml);
    return "<a:effectLst>" + std::string(kPictureShadow) + "</a:effectLst>";
  }
  // Only a kept shadow that the model no longer wants gets here, so `list` is set and childRange
  // finds the same range as in holdsShadow. The other effects stay; a list left without effects is
  // still written, which is how the shadow goes away.
  std::string out = list->xml;
  const auto range = childRange(out, prefixOf(out, "effectLst"), kShadowName);
  out.erase(range->first, range->second - range->first);
  return out;
}

std::string Drawing::toInlineXML() const {
  Lines lines;
  lines.add(0, "<w:drawing>");
  // The start tag goes on into the next line; its line feed and 15 blanks are the white space
  // between the attributes.
  lines.add(4, "<wp:inline xmlns:wp=\"" + std::string(ns::wordprocessingDrawing) + "\"");
  lines.add(15, "distT=\"0\" distB=\"0\" distL=\"0\" distR=\"0\">");
  // The schema fixes the order of the children: extent, effect extent, docPr, frame properties,
  // then the graphic.
  lines.add(8, sizeElement("wp:extent", width, height));
  lines.add(8, effectExtentLine(*this));
  lines.add(8, docPrLine(*this));
  addGraphic(lines, *this);
  lines.add(4, "</wp:inline>");
  lines.add(0, "</w:drawing>");
  return lines.take();
}

std::string Drawing::toAnchorXML() const {
  const AnchorPosition& p = anchorPosition;
  std::optional<std::string_view> hAlign;
  if (p.horizontalAlignment) hAlign = rawValue(*p.horizontalAlignment);
  std::optional<std::string_view> vAlign;
  if (p.verticalAlignment) vAlign = rawValue(*p.verticalAlignment);
  // wp:anchor must hold exactly one wrap element; the wrap types without one
  // of their own (none, in front of text, behind text) float without wrapping.
  std::string wrap(xmlElement(p.wrapType));
  if (wrap.empty()) wrap = "<wp:wrapNone/>";
  // A kept wrap is used only while the wrap type still names its element. A kept wrapTight keeps
  // its own outline while the type is tight; once the type is square, the generated wrapSquare is
  // written.
  if (kept.wrap && kept.wrap->name == wrapElementName(p.wrapType)) wrap = kept.wrap->xml;

  Lines lines;
  lines.add(0, "<w:drawing>");
  lines.add(4, "<wp:anchor xmlns:wp=\"" + std::string(ns::wordprocessingDrawing) + "\"");
  lines.add(15, "distT=\"" + num(p.distanceTop) + "\" distB=\"" + num(p.distanceBottom) + "\"");
  lines.add(15, "distL=\"" + num(p.distanceLeft) + "\" distR=\"" + num(p.distanceRight) + "\"");
  // These two values come from the kept attributes, with "0" where none was read; behindDoc
  // follows the wrap type.
  lines.add(15, "simplePos=\"" + anchorValue(*this, "simplePos", "0") + "\" relativeHeight=\"" +
                    anchorValue(*this, "relativeHeight", "0") + "\" behindDoc=\"" + flag(behindDoc(p.wrapType)) + "\"");
  lines.add(15, std::string("locked=\"") + flag(p.locked) + "\"");
  lines.add(15, std::string("layoutInCell=\"") + flag(p.layoutInCell) + "\"");
  std::string last = std::string("allowOverlap=\"") + flag(p.allowOverlap) + "\"";
  // The list names the attributes written above. One that is added to this start tag belongs here
  // too, because XML does not allow the same attribute twice in a tag.
  appendKeptAttributes(last, kept.anchorAttributes,
                       {"distT", "distB", "distL", "distR", "simplePos", "relativeHeight", "behindDoc", "locked",
                        "layoutInCell", "allowOverlap", "xmlns:wp"});
  lines.add(15, last + ">");
  lines.add(8, "<wp:simplePos x=\"0\" y=\"0\"/>");
  lines.addBlock({8, 4, 0}, positionBlock("wp:positionH", rawValue(p.horizontalRelativeFrom), p.horizontalOffset, hAlign));
  lines.addBlock({8, 4, 0}, positionBlock("wp:positionV", rawValue(p.verticalRelativeFrom), p.verticalOffset, vAlign));
  lines.add(8, sizeElement("wp:extent", width, height));
  lines.add(8, effectExtentLine(*this));
  lines.add(8, wrap);
  lines.add(8, docPrLine(*this));
  addGraphic(lines, *this);
  lines.add(4, "</wp:anchor>");
  lines.add(0, "</w:drawing>");
  return lines.take();
}

}  // namespace tessaro
