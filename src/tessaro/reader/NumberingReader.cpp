/*
 * Reads the numbering part into abstract definitions with their levels, and into the instances
 * that point to them with their overrides. The functions share one pattern: a ClaimedChildren
 * notes which child elements became model fields, and kept() hands back the rest as raw XML, so it
 * is called after the last claim. An element without its required id gives an empty result, and
 * readEach then leaves it unclaimed, among its parent's raw children. Levels, definitions and
 * instances also store their source text.
 */
#include "tessaro/reader/NumberingReader.h"

#include <string>
#include <string_view>
#include <utility>

#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/reader/StrictValues.h"

namespace tessaro::reader {
namespace {

// Every child of the name that `parse` reads goes into `into`, claimed; the
// others stay as read.
template <typename T, typename Parse>
void readEach(ClaimedChildren& claims, pugi::xml_node parent, const char* name, const Parse& parse,
              std::vector<T>& into) {
  // Document order is kept and repeats are not merged. A w:lvl without a readable w:ilvl, for
  // example, is not claimed and so survives in the definition's raw children.
  for (pugi::xml_node child : parent.children(name)) {
    if (std::optional<T> value = parse(child)) {
      into.push_back(std::move(*value));
      claims.claim(child);
    }
  }
}

// The level's w:ind and the rest of its w:pPr.
void readLevelParagraphProperties(const XMLPart& part, pugi::xml_node pPr, Level& level) {
  ClaimedChildren claims(part, pPr);
  if (pugi::xml_node ind = claims.claim("w:ind")) {
    // A w:ind without a readable left value gets the same 720 that parseLevel starts the level
    // with, while a missing hanging value stays empty.
    level.indent = StrictValues::indent(part, ind, "w:left").value_or(720);
    level.hanging = StrictValues::indent(part, ind, "w:hanging");
    level.indentAttributes = StrictValues::keptIndentAttributes(part, ind, {"w:left", "w:hanging"});
  }
  level.paragraphPropertiesChildren = claims.kept();
}

// A format outside the NumberFormat values goes into customNumFmt as text, and numFmt then keeps
// the decimal that parseLevel set. Without w:val neither field changes.
void readNumberFormat(pugi::xml_node numFmt, Level& level) {
  if (auto value = textAttribute(numFmt, "w:val")) {
    if (auto known = fromRawValue<NumberFormat>(*value)) {
      level.numFmt = *known;
    } else {
      level.customNumFmt = std::move(*value);
    }
  }
  level.numFmtFormat = textAttribute(numFmt, "w:format");
}

// The w:numFmt of the first choice (else the fallback) of an
// mc:AlternateContent, as Word writes a format older readers do not know.
pugi::xml_node wrappedNumberFormat(pugi::xml_node alternateContent) {
  // A choice without a w:numFmt is passed over in favour of a later one. The result is a null node
  // when the fallback has none either, and parseLevel tests for that.
  for (pugi::xml_node branch : alternateContent.children()) {
    if (std::string_view(branch.name()) != "mc:Choice") continue;
    if (pugi::xml_node numFmt = branch.child("w:numFmt")) return numFmt;
  }
  return alternateContent.child("mc:Fallback").child("w:numFmt");
}

// Only the start value is modelled. A whole w:lvl inside the override is never claimed, so it
// stays in rawChildren as XML.
std::optional<LvlOverride> parseLvlOverride(const XMLPart& part, pugi::xml_node element) {
  const auto ilvl = intAttribute(element, "w:ilvl");
  if (!ilvl) return std::nullopt;
  LvlOverride o(*ilvl, std::nullopt);
  ClaimedChildren claims(part, element);
  if (pugi::xml_node start = claims.claim("w:startOverride")) {
    o.startOverride = intAttribute(start, "w:val");
    if (!o.startOverride) claims.release(start);  // a value the model cannot hold stays as written
  }
  o.rawChildren = claims.kept();
  return o;
}

}  // namespace

std::optional<Level> parseLevel(const XMLPart& part, pugi::xml_node lvl) {
  const auto ilvl = intAttribute(lvl, "w:ilvl");
  if (!ilvl) return std::nullopt;
  // These defaults stand for a level that has only its w:ilvl: start 1, decimal, no text, indent
  // 720. The steps below overwrite what the element really holds.
  Level level(*ilvl, 1, NumberFormat::decimal, "", 720);
  // What the level as read did not hold is not written for it.
  level.lvlJc.reset();
  level.hanging.reset();
  level.runPropertiesXML = "";
  level.rawAttributes = keptAttributes(lvl, {"w:ilvl"});

  ClaimedChildren claims(part, lvl);
  if (pugi::xml_node start = claims.claim("w:start")) level.start = intAttribute(start, "w:val").value_or(1);
  pugi::xml_node numFmt = lvl.child("w:numFmt");
  // A format Word wrapped for older readers counts only before any plain one.
  for (pugi::xml_node child : lvl.children()) {
    // Stops at the first plain format, so order decides. Wrapped before plain: the wrapped one is
    // read and the plain one dropped further down. Plain before wrapped: the loop ends here, the
    // plain one is read and the mc:AlternateContent stays a raw child. With no plain format the
    // loop looks at every child.
    if (child == numFmt) break;
    if (std::string_view(child.name()) != "mc:AlternateContent" || !wrappedNumberFormat(child)) continue;
    readNumberFormat(wrappedNumberFormat(child), level);
    // Must follow readNumberFormat, since it copies the three fields that call has just set, next
    // to the XML they came from.
    level.wrappedNumFmt = Level::WrappedNumberFormat{part.sourceOf(child), level.numFmt, level.customNumFmt,
                                                     level.numFmtFormat};
    claims.claim(child);
    // An empty numFmt is the sign that a wrapped format won; the two later tests of numFmt depend
    // on it.
    numFmt = {};
    break;
  }
  if (numFmt) readNumberFormat(claims.claim("w:numFmt"), level);
  if (pugi::xml_node text = claims.claim("w:lvlText")) level.lvlText = textAttribute(text, "w:val").value_or("");
  if (pugi::xml_node jc = claims.claim("w:lvlJc")) {
    level.lvlJc = std::string(StrictValues::alignment(part, textAttribute(jc, "w:val").value_or("")));
  }
  if (pugi::xml_node pPr = claims.claim("w:pPr")) readLevelParagraphProperties(part, pPr, level);
  if (pugi::xml_node rPr = claims.claim("w:rPr")) {
    // The run properties are kept whole as XML; fontName is only a reading of the ascii font out
    // of them, and stays empty when there is no w:rFonts.
    level.runPropertiesXML = part.sourceOf(rPr);
    level.fontName = textAttribute(rPr.child("w:rFonts"), "w:ascii");
  }
  // A second copy of a modelled child: the first counts. A plain w:numFmt
  // after a wrapped one is such a copy.
  claims.dropRepeats({"w:start", "w:numFmt", "w:lvlText", "w:lvlJc", "w:pPr", "w:rPr"});
  // The plain format was never claimed in this case, so it is dropped by name. All drops have to
  // come before kept(), or the copies would turn up among the raw children.
  if (!numFmt && lvl.child("w:numFmt")) claims.drop(lvl.child("w:numFmt"));
  level.rawChildren = claims.kept();
  level.source = part.sourceText(lvl);
  return level;
}

std::optional<AbstractNum> parseAbstractNum(const XMLPart& part, pugi::xml_node abstractNum) {
  const auto id = intAttribute(abstractNum, "w:abstractNumId");
  if (!id) return std::nullopt;
  AbstractNum definition;
  definition.abstractNumId = *id;
  definition.rawAttributes = keptAttributes(abstractNum, {"w:abstractNumId"});
  ClaimedChildren claims(part, abstractNum);
  readEach(
      claims, abstractNum, "w:lvl", [&](pugi::xml_node l) { return parseLevel(part, l); }, definition.levels);
  definition.rawChildren = claims.kept();
  definition.source = part.sourceText(abstractNum);
  return definition;
}

std::optional<Num> parseNum(const XMLPart& part, pugi::xml_node num) {
  const auto numId = intAttribute(num, "w:numId");
  const pugi::xml_node abstractId = num.child("w:abstractNumId");
  const auto abstractNumId = intAttribute(abstractId, "w:val");
  // A missing w:abstractNumId child is a null node without attributes, so it ends here just like
  // one with an unreadable value.
  if (!numId || !abstractNumId) return std::nullopt;
  Num instance;
  instance.numId = *numId;
  instance.abstractNumId = *abstractNumId;
  instance.rawAttributes = keptAttributes(num, {"w:numId"});
  ClaimedChildren claims(part, num);
  // Claims the node found above, so that it is not held a second time among the raw children.
  claims.claim(abstractId);
  readEach(
      claims, num, "w:lvlOverride", [&](pugi::xml_node o) { return parseLvlOverride(part, o); }, instance.lvlOverrides);
  instance.rawChildren = claims.kept();
  instance.source = part.sourceText(num);
  return instance;
}

Numbering parseNumbering(const XMLPart& part) {
  Numbering numbering;
  const pugi::xml_node root = part.root();
  numbering.rootAttributes = keptAttributes(root, {});
  ClaimedChildren claims(part, root);
  readEach(
      claims, root, "w:abstractNum", [&](pugi::xml_node a) { return parseAbstractNum(part, a); },
      numbering.abstractNums);
  // Instances are not checked against the definitions just read: a w:num naming an abstractNumId
  // that does not exist is read all the same.
  readEach(
      claims, root, "w:num", [&](pugi::xml_node n) { return parseNum(part, n); }, numbering.nums);
  // Taken after both passes, so it holds what neither claimed, such as w:numPicBullet elements and
  // entries without a usable id.
  numbering.rawChildren = claims.kept();
  return numbering;
}

}  // namespace tessaro::reader
