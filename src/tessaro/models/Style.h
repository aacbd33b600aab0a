#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/KeptXML.h"
#include "tessaro/models/ParagraphProperties.h"
#include "tessaro/models/RawElement.h"
#include "tessaro/models/RunProperties.h"
#include "tessaro/models/Shared.h"
#include "tessaro/models/TableProperties.h"
#include "tessaro/text/SourceText.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro {

// What a style applies to; the raw value is the w:type value.
enum class StyleType { paragraph, character, table, numbering };

template <>
struct EnumNames<StyleType> {
  static constexpr std::array<std::string_view, 4> names{"paragraph", "character", "table", "numbering"};
};

// A further name of a style, for one language. A style has one w:name; its
// further names are written together as one w:aliases, joined by commas
// (the element has no place for a language, so `lang` is the model's own: a
// name read from w:aliases has none).
struct StyleAlias {
  std::string lang;
  std::string name;

  friend bool operator==(const StyleAlias&, const StyleAlias&) = default;
};

// The w:val of w:aliases: the names in order, joined by commas; an empty
// name has no place in it.
std::string joinedAliases(const std::vector<StyleAlias>& aliases);
// The names of a w:aliases value, in order; empty names are passed over.
std::vector<std::string> splitAliases(std::string_view value);

// A style's w:pPr and w:rPr as read, with the property values they were
// read into. Held shared, so copies of the style keep it; each is written as
// read while the style's properties are exactly those values.
struct StylePropertiesAsRead {
  SourceText paragraphText{};
  std::optional<ParagraphProperties> paragraphProperties{};
  SourceText runText{};
  std::optional<RunProperties> runProperties{};

  // Provenance is not content.
  friend bool operator==(const StylePropertiesAsRead&, const StylePropertiesAsRead&) { return true; }
};

// One entry of the style sheet (w:style).
struct Style {
  std::string id;
  std::string name;
  StyleType type = StyleType::paragraph;
  std::optional<std::string> basedOn{};
  std::optional<std::string> nextStyle{};
  bool isDefault = false;
  OnOff isQuickStyle{};
  std::optional<std::string> linkedStyleId{};
  OnOff hidden{};
  OnOff semiHidden{};
  // In insertion order; one per language.
  std::vector<StyleAlias> aliases{};
  std::optional<ParagraphProperties> paragraphProperties{};
  std::optional<RunProperties> runProperties{};
  // The formatting of table regions a table style sets (w:tblStylePr), one
  // per region type, written before those kept from the style as read.
  std::vector<TableConditionalStyle> conditionalStyles{};

  // What a style read from a document holds beyond the fields above.
  // Attributes of w:style besides w:type, w:styleId and w:default (w:customStyle).
  KeptAttributes rawAttributes{};
  // Children the model does not cover (w:uiPriority, w:locked,
  // w:rsid, w:unhideWhenUsed, the table-style w:tblPr, w:trPr, w:tcPr and
  // w:tblStylePr, ..., or a flag whose value Word does not know), each written in its schema
  // place. One that a modelled field writes is not repeated.
  std::vector<RawElement> rawChildren{};
  // The element as read, written back while the style is unchanged (a style
  // read from a package lives in a Shared, whose edit() drops it).
  SourceText source{};
  // The w:pPr and w:rPr as read: a style changed in its name or links keeps
  // its formatting exactly as read until the formatting itself changes.
  Shared<StylePropertiesAsRead> propertiesAsRead{};

  Style() = default;
  Style(std::string id, std::string name, StyleType type, std::optional<std::string> basedOn = std::nullopt,
        std::optional<std::string> nextStyle = std::nullopt, bool isDefault = false, OnOff isQuickStyle = {},
        std::optional<std::string> linkedStyleId = std::nullopt, OnOff hidden = {}, OnOff semiHidden = {},
        std::vector<StyleAlias> aliases = {}, std::optional<ParagraphProperties> paragraphProperties = std::nullopt,
        std::optional<RunProperties> runProperties = std::nullopt);

  // The six built-in styles of a new document: Normal, Heading1, Heading2,
  // Heading3, Title, Subtitle.
  static std::vector<Shared<Style>> defaultStyles();
  static Style normalStyle();
  static Style heading1Style();
  static Style heading2Style();
  static Style heading3Style();
  static Style titleStyle();
  static Style subtitleStyle();

  // The w:style element, or the element as read when unchanged.
  std::string toXML() const;
  // The w:style element from the model alone (ignoring the source as read).
  std::string generateXML() const;
  // The w:pPr and w:rPr elements: as read while the group holds the values
  // read, else from the group; empty when the group is absent or sets nothing.
  std::string paragraphPropertiesXML() const;
  std::string runPropertiesXML() const;

  friend bool operator==(const Style&, const Style&) = default;
};

// A partial change of one style; absent fields leave the style alone.
struct StyleUpdate {
  std::optional<std::string> name{};
  std::optional<std::string> basedOn{};
  std::optional<std::string> nextStyle{};
  std::optional<bool> isQuickStyle{};
  std::optional<ParagraphProperties> paragraphProperties{};
  std::optional<RunProperties> runProperties{};

  friend bool operator==(const StyleUpdate&, const StyleUpdate&) = default;
};

// One latent-style exception (w:lsdException).
struct LatentStyle {
  std::string name;
  std::optional<std::int64_t> uiPriority{};
  bool semiHidden = false;
  bool unhideWhenUsed = false;
  bool qFormat = false;

  // Attributes of a read exception the fields above do not stand for:
  // w:locked, and a flag written off ("0") or in a form the reader does not
  // know, which overrides the latent-style defaults and so must stay.
  KeptAttributes rawAttributes{};
  // The element as read, written back while the exception is unchanged.
  SourceText source{};

  LatentStyle() = default;
  LatentStyle(std::string name, std::optional<std::int64_t> uiPriority = std::nullopt, bool semiHidden = false,
              bool unhideWhenUsed = false, bool qFormat = false);

  // The w:lsdException element, or the element as read when unchanged.
  std::string toXML() const;
  // The w:lsdException element from the model alone.
  std::string generateXML() const;

  friend bool operator==(const LatentStyle&, const LatentStyle&) = default;
};

// The document's styles and latent-style exceptions: shared by copies of a
// document, each entry a node changed only through edit().
using StyleList = SharedVector<Shared<Style>>;
using LatentStyleList = SharedVector<Shared<LatentStyle>>;

// The whole styles part of a new document: the fixed head with the built-in
// document defaults, every style in list order, the end tag. No latent styles.
std::string toStylesXML(const std::vector<Shared<Style>>& styles);

}  // namespace tessaro
