#include "tessaro/reader/NumberingReader.h"

#include <string>
#include <string_view>
#include <utility>

#include "tessaro/reader/ReaderSupport.h"

namespace tessaro::reader {
namespace {

RawElement kept(const XMLPart& part, pugi::xml_node element) {
  return RawElement{std::string(localName(element)), part.sourceOf(element)};
}

bool isElement(pugi::xml_node node) { return node.type() == pugi::node_element; }

// The level's w:ind and the rest of its w:pPr.
void readLevelParagraphProperties(const XMLPart& part, pugi::xml_node pPr, Level& level) {
  bool indentRead = false;
  for (pugi::xml_node child : pPr.children()) {
    if (!isElement(child)) continue;
    if (!indentRead && std::string_view(child.name()) == "w:ind") {
      indentRead = true;
      level.indent = intAttribute(child, "w:left").value_or(720);
      level.hanging = intAttribute(child, "w:hanging");
      level.indentAttributes = keptAttributes(child, {"w:left", "w:hanging"});
    } else {
      level.paragraphPropertiesChildren.push_back(kept(part, child));
    }
  }
}

void readNumberFormat(pugi::xml_node numFmt, Level& level) {
  if (auto value = textAttribute(numFmt, "w:val")) {
    if (auto known = numberFormatFromRawValue(*value)) {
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
  for (pugi::xml_node branch : alternateContent.children()) {
    if (std::string_view(branch.name()) != "mc:Choice") continue;
    if (pugi::xml_node numFmt = branch.child("w:numFmt")) return numFmt;
  }
  return alternateContent.child("mc:Fallback").child("w:numFmt");
}

std::optional<LvlOverride> parseLvlOverride(const XMLPart& part, pugi::xml_node element) {
  const auto ilvl = intAttribute(element, "w:ilvl");
  if (!ilvl) return std::nullopt;
  LvlOverride o(*ilvl, std::nullopt);
  bool startRead = false;
  for (pugi::xml_node child : element.children()) {
    if (!isElement(child)) continue;
    if (!startRead && std::string_view(child.name()) == "w:startOverride") {
      startRead = true;
      o.startOverride = intAttribute(child, "w:val");
      // A value the model cannot hold stays as written.
      if (o.startOverride) continue;
    }
    o.rawChildren.push_back(kept(part, child));
  }
  return o;
}

}  // namespace

std::optional<Level> parseLevel(const XMLPart& part, pugi::xml_node lvl) {
  const auto ilvl = intAttribute(lvl, "w:ilvl");
  if (!ilvl) return std::nullopt;
  Level level(*ilvl, 1, NumberFormat::decimal, "", 720);
  // What the level as read did not hold is not written for it.
  level.lvlJc.reset();
  level.hanging.reset();
  level.runPropertiesXML = "";
  level.rawAttributes = keptAttributes(lvl, {"w:ilvl"});

  bool start = false, numFmt = false, lvlText = false, lvlJc = false, pPr = false, rPr = false;
  // True the first time a modelled child of this name is met.
  auto first = [](bool& seen) { return !seen && (seen = true); };
  for (pugi::xml_node child : lvl.children()) {
    if (!isElement(child)) continue;
    const std::string_view name = child.name();
    if (name == "w:start" && first(start)) {
      level.start = intAttribute(child, "w:val").value_or(1);
    } else if (name == "w:numFmt" && first(numFmt)) {
      readNumberFormat(child, level);
    } else if (name == "mc:AlternateContent" && !numFmt && wrappedNumberFormat(child)) {
      numFmt = true;
      readNumberFormat(wrappedNumberFormat(child), level);
      level.numFmtSource = SourceXML{part.sourceOf(child), fingerprintOf(level.generateNumFmtXML()), true};
    } else if (name == "w:lvlText" && first(lvlText)) {
      level.lvlText = textAttribute(child, "w:val").value_or("");
    } else if (name == "w:lvlJc" && first(lvlJc)) {
      level.lvlJc = textAttribute(child, "w:val").value_or("");
    } else if (name == "w:pPr" && first(pPr)) {
      readLevelParagraphProperties(part, child, level);
    } else if (name == "w:rPr" && first(rPr)) {
      level.runPropertiesXML = part.sourceOf(child);
      level.fontName = textAttribute(child.child("w:rFonts"), "w:ascii");
    } else if (name == "w:start" || name == "w:numFmt" || name == "w:lvlText" || name == "w:lvlJc" ||
               name == "w:pPr" || name == "w:rPr") {
      // A second copy of a modelled child: the first counts.
      continue;
    } else {
      level.rawChildren.push_back(kept(part, child));
    }
  }
  keepSource(level, part.sourceOf(lvl), [](const Level& l) { return l.generateXML(); });
  return level;
}

std::optional<AbstractNum> parseAbstractNum(const XMLPart& part, pugi::xml_node abstractNum) {
  const auto id = intAttribute(abstractNum, "w:abstractNumId");
  if (!id) return std::nullopt;
  AbstractNum definition;
  definition.abstractNumId = *id;
  definition.rawAttributes = keptAttributes(abstractNum, {"w:abstractNumId"});
  for (pugi::xml_node child : abstractNum.children()) {
    if (!isElement(child)) continue;
    if (std::string_view(child.name()) == "w:lvl") {
      if (auto level = parseLevel(part, child)) {
        definition.levels.push_back(std::move(*level));
        continue;
      }
    }
    definition.rawChildren.push_back(kept(part, child));
  }
  keepSource(definition, part.sourceOf(abstractNum), [](const AbstractNum& a) { return a.generateXML(); });
  return definition;
}

std::optional<Num> parseNum(const XMLPart& part, pugi::xml_node num) {
  const auto numId = intAttribute(num, "w:numId");
  const pugi::xml_node abstractId = num.child("w:abstractNumId");
  const auto abstractNumId = intAttribute(abstractId, "w:val");
  if (!numId || !abstractNumId) return std::nullopt;
  Num instance;
  instance.numId = *numId;
  instance.abstractNumId = *abstractNumId;
  instance.rawAttributes = keptAttributes(num, {"w:numId"});
  for (pugi::xml_node child : num.children()) {
    if (!isElement(child) || child == abstractId) continue;
    if (std::string_view(child.name()) == "w:lvlOverride") {
      if (auto o = parseLvlOverride(part, child)) {
        instance.lvlOverrides.push_back(std::move(*o));
        continue;
      }
    }
    instance.rawChildren.push_back(kept(part, child));
  }
  keepSource(instance, part.sourceOf(num), [](const Num& n) { return n.generateXML(); });
  return instance;
}

Numbering parseNumbering(const XMLPart& part) {
  Numbering numbering;
  const pugi::xml_node root = part.root();
  numbering.rootAttributes = keptAttributes(root, {});
  for (pugi::xml_node child : root.children()) {
    if (!isElement(child)) continue;
    const std::string_view name = child.name();
    if (name == "w:abstractNum") {
      if (auto definition = parseAbstractNum(part, child)) {
        numbering.abstractNums.push_back(std::move(*definition));
        continue;
      }
    } else if (name == "w:num") {
      if (auto instance = parseNum(part, child)) {
        numbering.nums.push_back(std::move(*instance));
        continue;
      }
    }
    numbering.rawChildren.push_back(kept(part, child));
  }
  return numbering;
}

}  // namespace tessaro::reader
