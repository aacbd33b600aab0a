/*
 * Writes the numbering part and adds new lists to it. Writing runs from the top down:
 * Numbering::toXML opens the root and asks each definition and instance for its XML, and a
 * generated definition asks its levels in turn. At each of these steps the text as read is
 * returned while it is held; otherwise the element is generated from the fields. Generation goes
 * through writeInSchemaOrder, which combines the kept children with what a callback writes for a
 * slot. A new list takes both its ids first, then appends a definition and an instance that refers
 * to it.
 */
#include "tessaro/models/Numbering.h"

#include <algorithm>
#include <array>
#include <utility>

#include "tessaro/xml/XMLElement.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/models/SchemaPlace.h"
#include "tessaro/xml/SchemaOrder.h"

namespace tessaro {
namespace {

using schema::slotOf;

// Slots are places in the schema order tables, worked out at compile time. The callbacks below
// compare against them, so each constant must be used with the table it was taken from.
constexpr std::size_t kStart = slotOf(schema::kLvlOrder, "w:start");
constexpr std::size_t kNumFmt = slotOf(schema::kLvlOrder, "w:numFmt");
constexpr std::size_t kLvlText = slotOf(schema::kLvlOrder, "w:lvlText");
constexpr std::size_t kLvlJc = slotOf(schema::kLvlOrder, "w:lvlJc");
constexpr std::size_t kPPr = slotOf(schema::kLvlOrder, "w:pPr");
constexpr std::size_t kLvlRPr = slotOf(schema::kLvlOrder, "w:rPr");
// Only w:ind is modelled in a level's w:pPr.
constexpr std::size_t kIndSlot = slotOf(schema::kPPrOrder, "w:ind");
constexpr std::size_t kLevelsSlot = slotOf(schema::kAbstractNumOrder, "w:lvl");
constexpr std::size_t kAbstractNumIdSlot = slotOf(schema::kNumOrder, "w:abstractNumId");
constexpr std::size_t kLvlOverrideSlot = slotOf(schema::kNumOrder, "w:lvlOverride");
constexpr std::size_t kStartOverrideSlot = slotOf(schema::kLvlOverrideOrder, "w:startOverride");
constexpr std::size_t kAbstractNumsSlot = slotOf(schema::kNumberingOrder, "w:abstractNum");
constexpr std::size_t kNumsSlot = slotOf(schema::kNumberingOrder, "w:num");

// An override has no source of its own, so it is built from its fields whenever its instance is
// generated. Without a startOverride only the raw children, such as a replacement level, go
// inside.
std::string lvlOverrideXML(const LvlOverride& o) {
  std::string children;
  writeInSchemaOrder(children, schema::kLvlOverrideOrder, o.rawChildren, [&](std::size_t slot) {
    if (slot == kStartOverrideSlot && o.startOverride) children += valElement("w:startOverride", *o.startOverride);
  });
  std::string out;
  XMLElement(out, "w:lvlOverride").attribute("w:ilvl", o.ilvl).content(children);
  return out;
}

// U+F0B7 and U+F0A7: private-use characters that Symbol shows as a solid
// bullet and Wingdings as a small square.
constexpr std::string_view kSymbolBullet = "\xEF\x82\xB7";
constexpr std::string_view kWingdingsSquare = "\xEF\x82\xA7";

// The three faces repeat over the nine levels: ilvl 0, 3 and 6 get the Symbol bullet. Each level
// is indented 720 twips more than the last, from 720 at ilvl 0 to 6480 at ilvl 8.
std::vector<Shared<Level>> bulletLevels() {
  struct Face {
    std::string_view text;
    std::string_view font;
  };
  constexpr std::array<Face, 3> kCycle{{{kSymbolBullet, "Symbol"}, {"o", "Courier New"}, {kWingdingsSquare, "Wingdings"}}};
  std::vector<Shared<Level>> levels;
  for (std::int64_t i = 0; i < 9; ++i) {
    const auto& face = kCycle[static_cast<std::size_t>(i % 3)];
    levels.emplace_back(Level(i, 1, NumberFormat::bullet, std::string(face.text), 720 * (i + 1), std::string(face.font)));
  }
  return levels;
}

// The formats repeat every three levels, while the text names the level's own number, counted from
// 1. For ilvl 4 that gives 4 % 3 = 1, so lowerLetter, with the text "%5." and an indent of 3600.
std::vector<Shared<Level>> numberedLevels() {
  constexpr std::array<NumberFormat, 3> kCycle{NumberFormat::decimal, NumberFormat::lowerLetter,
                                               NumberFormat::lowerRoman};
  std::vector<Shared<Level>> levels;
  for (std::int64_t i = 0; i < 9; ++i) {
    levels.emplace_back(Level(i, 1, kCycle[static_cast<std::size_t>(i % 3)], "%" + std::to_string(i + 1) + ".",
                              720 * (i + 1)));
  }
  return levels;
}

}  // namespace

Level::Level(std::int64_t ilvl, std::int64_t start, NumberFormat numFmt, std::string lvlText, std::int64_t indent,
             std::optional<std::string> fontName)
    : ilvl(ilvl),
      start(start),
      numFmt(numFmt),
      lvlText(std::move(lvlText)),
      indent(indent),
      fontName(std::move(fontName)) {}

std::string Level::numFmtText() const {
  // An empty custom value counts as not set, so w:val falls back to the name of numFmt.
  if (customNumFmt && !customNumFmt->empty()) return *customNumFmt;
  return std::string(rawValue(numFmt));
}

std::string Level::generateNumFmtXML() const {
  std::string out;
  XMLElement(out, "w:numFmt").attribute("w:val", numFmtText()).optionalAttribute("w:format", numFmtFormat).end();
  return out;
}

// All three fields are compared because numFmt alone cannot tell two custom formats apart: both
// may be held as decimal.
bool Level::formatAsWrapped() const {
  return wrappedNumFmt && wrappedNumFmt->numFmt == numFmt && wrappedNumFmt->customNumFmt == customNumFmt &&
         wrappedNumFmt->numFmtFormat == numFmtFormat;
}

std::string Level::toXML() const { return source ? std::string(source.text()) : generateXML(); }

std::string Level::generateXML() const {
  std::string out;
  XMLElement element(out, "w:lvl");
  element.attribute("w:ilvl", ilvl);
  // Appended straight to `out` while the start tag is still open, so this has to stay between
  // attribute() and content().
  appendKeptAttributes(out, rawAttributes, {"w:ilvl"});
  std::string children;
  writeInSchemaOrder(children, schema::kLvlOrder, rawChildren, [&](std::size_t slot) {
    switch (slot) {
      case kStart:
        children += valElement("w:start", start);
        break;
      case kNumFmt: {
        // A format Word wrapped in mc:AlternateContent goes back so while
        // the format is as read.
        children += formatAsWrapped() ? wrappedNumFmt->xml : generateNumFmtXML();
        break;
      }
      case kLvlText:
        children += valElement("w:lvlText", lvlText);
        break;
      case kLvlJc:
        if (lvlJc) children += valElement("w:lvlJc", lvlJc->empty() ? std::string_view("left") : *lvlJc);
        break;
      case kPPr: {
        std::string pPr;
        // A second ordered write, nested in the first: the kept paragraph properties and the
        // generated w:ind are put in w:pPr order in a buffer of their own before the element is
        // added to the level.
        writeInSchemaOrder(pPr, schema::kPPrOrder, paragraphPropertiesChildren, [&](std::size_t pSlot) {
          if (pSlot != kIndSlot) return;
          XMLElement ind(pPr, "w:ind");
          ind.attribute("w:left", indent).optionalAttribute("w:hanging", hanging);
          appendKeptAttributes(pPr, indentAttributes, {"w:left", "w:hanging"});
          ind.end();
        });
        XMLElement(children, "w:pPr").content(pPr);
        break;
      }
      case kLvlRPr:
        // Run properties as read win over fontName, and an empty text adds nothing. Only a bullet
        // level without them gets a generated font, Symbol when none is named; a numbered level
        // gets no w:rPr here.
        if (runPropertiesXML) {
          children += *runPropertiesXML;
        } else if (numFmt == NumberFormat::bullet) {
          const std::string font = fontName.value_or("Symbol");
          std::string fonts;
          XMLElement(fonts, "w:rFonts")
              .attribute("w:ascii", font)
              .attribute("w:hAnsi", font)
              .attribute("w:hint", "default")
              .end();
          XMLElement(children, "w:rPr").content(fonts);
        }
        break;
      default:
        break;
    }
  });
  element.content(children);
  return out;
}

// While the source is held the levels are not looked at, so a change to a level is written only
// once this definition's source has been dropped too.
std::string AbstractNum::toXML() const { return source ? std::string(source.text()) : generateXML(); }

std::string AbstractNum::generateXML() const {
  std::string out;
  XMLElement element(out, "w:abstractNum");
  element.attribute("w:abstractNumId", abstractNumId);
  appendKeptAttributes(out, rawAttributes, {"w:abstractNumId"});
  std::string children;
  writeInSchemaOrder(children, schema::kAbstractNumOrder, rawChildren, [&](std::size_t slot) {
    if (slot != kLevelsSlot) return;
    // Each level decides for itself, so after an edit to the definition its untouched levels are
    // still written as read.
    for (const auto& level : levels) children += level->toXML();
  });
  element.content(children);
  return out;
}

std::string Num::toXML() const { return source ? std::string(source.text()) : generateXML(); }

std::string Num::generateXML() const {
  std::string out;
  XMLElement element(out, "w:num");
  element.attribute("w:numId", numId);
  appendKeptAttributes(out, rawAttributes, {"w:numId"});
  std::string children;
  writeInSchemaOrder(children, schema::kNumOrder, rawChildren, [&](std::size_t slot) {
    // The reference to the definition is written from the field; nothing here checks that a
    // definition with that id exists.
    if (slot == kAbstractNumIdSlot) children += valElement("w:abstractNumId", abstractNumId);
    if (slot == kLvlOverrideSlot) {
      for (const auto& o : lvlOverrides) children += lvlOverrideXML(o);
    }
  });
  element.content(children);
  return out;
}

std::int64_t Numbering::nextAbstractNumId() const {
  std::int64_t largest = -1;
  // Starting from -1 makes the first id 0. Gaps are not filled: ids 0 and 4 give 5.
  for (const auto& a : abstractNums) largest = std::max(largest, a->abstractNumId);
  return addOrThrow(largest, 1, "abstract numbering id");
}

std::int64_t Numbering::nextNumId() const {
  // Starts from 0, so the first id is 1: in WordprocessingML a numId of 0 on a paragraph means no
  // numbering.
  std::int64_t largest = 0;
  for (const auto& n : nums) largest = std::max(largest, n->numId);
  return addOrThrow(largest, 1, "numbering id");
}

std::int64_t Numbering::createBulletList() {
  // Both ids are taken before either list grows, because each call may throw; a definition without
  // its instance would otherwise be left behind.
  const std::int64_t abstractId = nextAbstractNumId();
  const std::int64_t numId = nextNumId();
  abstractNums.push_back(AbstractNum{abstractId, bulletLevels(), {}, {}});
  nums.push_back(Num{numId, abstractId, {}, {}, {}});
  return numId;
}

std::int64_t Numbering::createNumberedList() {
  const std::int64_t abstractId = nextAbstractNumId();
  const std::int64_t numId = nextNumId();
  abstractNums.push_back(AbstractNum{abstractId, numberedLevels(), {}, {}});
  // The two ids are counted separately and may differ: in an empty part the definition gets 0 and
  // the instance 1. Paragraphs refer to the instance, so numId is what is returned.
  nums.push_back(Num{numId, abstractId, {}, {}, {}});
  return numId;
}

std::string Numbering::toXML() const {
  std::string out = keptRootStart("w:numbering", rootAttributes);
  writeInSchemaOrder(out, schema::kNumberingOrder, rawChildren, [&](std::size_t slot) {
    if (slot == kAbstractNumsSlot) {
      for (const auto& a : abstractNums) out += a->toXML();
    } else if (slot == kNumsSlot) {
      for (const auto& n : nums) out += n->toXML();
    }
  });
  // keptRootStart left the root open, so it is closed by hand; the name must match the one passed
  // there.
  out += "</w:numbering>";
  return out;
}

}  // namespace tessaro
