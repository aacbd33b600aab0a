#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/KeptXML.h"
#include "tessaro/models/Shared.h"
#include "tessaro/text/SourceText.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro {

// The number style of a list level; the raw value is the w:numFmt value.
enum class NumberFormat {
  bullet,
  decimal,
  lowerLetter,
  upperLetter,
  lowerRoman,
  upperRoman,
  none,
  ordinal,
  cardinalText,
  decimalZero,
};

template <>
struct EnumNames<NumberFormat> {
  static constexpr std::array<std::string_view, 10> names{"bullet",       "decimal",    "lowerLetter", "upperLetter",
                                                          "lowerRoman",   "upperRoman", "none",        "ordinal",
                                                          "cardinalText", "decimalZero"};
};

// One level of a list definition.
struct Level {
  std::int64_t ilvl = 0;
  std::int64_t start = 1;
  NumberFormat numFmt = NumberFormat::decimal;
  // "%1".."%9" stand for the numbers of levels 1 to 9; or the bullet character.
  std::string lvlText;
  // Left indent of the level's paragraphs, twips.
  std::int64_t indent = 720;
  // Font of the bullet; written for bullet levels only.
  std::optional<std::string> fontName;

  // What a level read from a document holds beyond the fields above, so that
  // writing the numbering part from the model keeps every level as read.
  //
  // A w:numFmt value with no NumberFormat case ("chineseCounting",
  // "ideographTraditional", ...). When set it is written instead of numFmt,
  // which then only tells callers how to treat the level (decimal: numbered).
  std::optional<std::string> customNumFmt;
  // The w:format pattern of a "custom" number format ("001, 002, 003, ...").
  std::optional<std::string> numFmtFormat;
  // The w:lvlJc value; absent writes no w:lvlJc, empty writes "left".
  std::optional<std::string> lvlJc = "left";
  // The w:hanging of w:ind; absent writes none.
  std::optional<std::int64_t> hanging = 360;
  // Attributes of w:ind besides w:left and w:hanging (w:firstLine, w:hangingChars, ...).
  KeptAttributes indentAttributes;
  // Children of the level's w:pPr besides w:ind (w:tabs, w:spacing, ...).
  std::vector<RawElement> paragraphPropertiesChildren;
  // The level's w:rPr exactly as read, written instead of the generated one
  // (an empty text: the level had none). Whoever changes fontName of a read
  // level clears it.
  std::optional<std::string> runPropertiesXML;
  // Attributes of w:lvl besides w:ilvl (w:tplc, w:tentative).
  KeptAttributes rawAttributes;
  // Children of w:lvl the model does not cover (w:lvlRestart, w:pStyle,
  // w:isLgl, w:suff, w:lvlPicBulletId, w:legacy), each in its schema place.
  std::vector<RawElement> rawChildren;
  // The element as read, written back until the level is edited (a level
  // read from a package lives in a Shared, whose edit() drops it).
  SourceText source;
  // The number format as read when Word wrapped it in mc:AlternateContent
  // (a format such as "custom" with a fallback for older readers), and the
  // format fields it was read into: written in place of w:numFmt while the
  // fields still hold exactly those values, so a level changed elsewhere
  // keeps the wrapper and a new format replaces it.
  struct WrappedNumberFormat {
    std::string xml;
    NumberFormat numFmt = NumberFormat::decimal;
    std::optional<std::string> customNumFmt;
    std::optional<std::string> numFmtFormat;

    friend bool operator==(const WrappedNumberFormat&, const WrappedNumberFormat&) = default;
  };
  std::optional<WrappedNumberFormat> wrappedNumFmt;

  Level() = default;
  Level(std::int64_t ilvl, std::int64_t start, NumberFormat numFmt, std::string lvlText, std::int64_t indent,
        std::optional<std::string> fontName = std::nullopt);

  // The w:numFmt value written: customNumFmt when set, else numFmt's.
  std::string numFmtText() const;
  // The w:numFmt element from the format fields alone.
  std::string generateNumFmtXML() const;
  // True while the format fields hold what the wrapped format was read into.
  bool formatAsWrapped() const;
  // The w:lvl element, or the element as read when unchanged.
  std::string toXML() const;
  // The w:lvl element from the model alone (ignoring the source as read).
  std::string generateXML() const;

  friend bool operator==(const Level&, const Level&) = default;
};

// A definition of list levels.
struct AbstractNum {
  std::int64_t abstractNumId = 0;
  std::vector<Shared<Level>> levels;

  // Attributes besides w:abstractNumId (w15:restartNumberingAfterBreak, ...).
  KeptAttributes rawAttributes;
  // Children besides the levels (w:nsid, w:multiLevelType, w:tmpl, w:name,
  // w:styleLink, w:numStyleLink), each in its schema place.
  std::vector<RawElement> rawChildren;
  // The element as read (see Level::source).
  SourceText source{};

  // The w:abstractNum element, or the element as read when unchanged.
  std::string toXML() const;
  std::string generateXML() const;

  friend bool operator==(const AbstractNum&, const AbstractNum&) = default;
};

// A restart (or replacement) of one level in a numbering instance.
struct LvlOverride {
  std::int64_t ilvl = 0;
  // Absent when the override replaces the level instead.
  std::optional<std::int64_t> startOverride;
  // The replacement w:lvl (and anything else) as read, after w:startOverride.
  std::vector<RawElement> rawChildren;

  LvlOverride() = default;
  LvlOverride(std::int64_t ilvl, std::optional<std::int64_t> startOverride)
      : ilvl(ilvl), startOverride(startOverride) {}

  friend bool operator==(const LvlOverride&, const LvlOverride&) = default;
};

// A numbering instance: what a paragraph's numId refers to.
struct Num {
  std::int64_t numId = 0;
  std::int64_t abstractNumId = 0;
  std::vector<LvlOverride> lvlOverrides;

  // Attributes besides w:numId (w16cid:durableId, ...).
  KeptAttributes rawAttributes;
  // Children besides w:abstractNumId and the overrides.
  std::vector<RawElement> rawChildren;
  // The element as read (see Level::source).
  SourceText source{};

  // The w:num element, or the element as read when unchanged.
  std::string toXML() const;
  std::string generateXML() const;

  friend bool operator==(const Num&, const Num&) = default;
};

// The numbering part: definitions first, then instances, in list order.
struct Numbering {
  // Each changed only through edit(), which drops its source as read.
  std::vector<Shared<AbstractNum>> abstractNums;
  std::vector<Shared<Num>> nums;

  // Attributes of the w:numbering root as read (namespace declarations,
  // mc:Ignorable): kept children may use any prefix declared there.
  KeptAttributes rootAttributes;
  // Children besides definitions and instances (w:numPicBullet, which goes
  // before the definitions, w:numIdMacAtCleanup after the instances).
  std::vector<RawElement> rawChildren;

  // Largest abstractNumId + 1, never below 0 (0 when there is none); largest
  // numId + 1, never below 1. Ids present are never reused. Both throw
  // WordError (invalid format) when the next id would overflow.
  std::int64_t nextAbstractNumId() const;
  std::int64_t nextNumId() const;

  // Append a nine-level bullet or numbered definition and an instance using
  // it; return the new numId. Existing definitions and instances are left
  // exactly as they are. On overflow nothing is added.
  std::int64_t createBulletList();
  std::int64_t createNumberedList();

  // The whole numbering part text.
  std::string toXML() const;

  friend bool operator==(const Numbering&, const Numbering&) = default;
};

}  // namespace tessaro
