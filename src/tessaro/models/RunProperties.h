#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/CharacterEffects.h"
#include "tessaro/models/KeptXML.h"
#include "tessaro/models/OnOff.h"
#include "tessaro/models/RawElement.h"
#include "tessaro/models/RareFields.h"
#include "tessaro/models/Shared.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro {

// w:val of w:u.
enum class UnderlineType : std::uint8_t { single, double_, dotted, dashed, wave, thick, words };
// w:val of w:highlight.
enum class HighlightColor : std::uint8_t {
  yellow,
  green,
  cyan,
  magenta,
  blue,
  red,
  darkBlue,
  darkCyan,
  darkGreen,
  darkMagenta,
  darkRed,
  darkYellow,
  lightGray,
  darkGray,
  black,
  white,
};
// w:val of w:vertAlign.
enum class VerticalAlign : std::uint8_t { superscript, subscript, baseline };

// "dash" for dashed; otherwise the case name.
template <>
struct EnumNames<UnderlineType> {
  static constexpr std::array<std::string_view, 7> names{"single", "double", "dotted", "dash",
                                                         "wave",   "thick",  "words"};
};
template <>
struct EnumNames<HighlightColor> {
  static constexpr std::array<std::string_view, 16> names{
      "yellow",    "green",       "cyan",    "magenta",    "blue",      "red",      "darkBlue", "darkCyan",
      "darkGreen", "darkMagenta", "darkRed", "darkYellow", "lightGray", "darkGray", "black",    "white"};
};
template <>
struct EnumNames<VerticalAlign> {
  static constexpr std::array<std::string_view, 3> names{"superscript", "subscript", "baseline"};
};

// The attributes of w:rFonts.
struct RFontsProperties {
  std::optional<std::string> ascii{};
  std::optional<std::string> hAnsi{};
  std::optional<std::string> eastAsia{};
  std::optional<std::string> cs{};
  std::optional<std::string> hint{};

  friend bool operator==(const RFontsProperties&, const RFontsProperties&) = default;
};

// The attributes of w:lang.
struct LanguageProperties {
  std::optional<std::string> val{};
  std::optional<std::string> eastAsia{};
  std::optional<std::string> bidi{};

  friend bool operator==(const LanguageProperties&, const LanguageProperties&) = default;
};

// The character formatting few runs set, held apart from the common fields.
struct RunPropertiesExtras {
  std::optional<CharacterSpacing> characterSpacing{};
  std::optional<TextEffect> textEffect{};
  // When present (and the run's own rawXML is absent) the run writer writes
  // it as the whole run.
  Boxed<std::string> rawXML{};
  Boxed<RFontsProperties> rFonts{};  // wins over fontName
  std::optional<std::int64_t> kern{};        // half-points, read from w:kern
  // w:szCs read with a value of its own (not w:sz's), written for it; a size
  // set later sets both again.
  std::optional<std::int64_t> complexScriptSize{};
  Boxed<LanguageProperties> lang{};
  // w:rPr children the model does not cover, written in their schema place.
  Boxed<std::vector<RawElement>> rawChildren{};
  // Attributes a read element carried beyond those the model holds, by the
  // element's local name ("rFonts" -> w:asciiTheme, "color" -> w:themeColor,
  // "u" -> w:color): written back on that element whenever it is written.
  // merge() drops an element's entry when it sets that element's value.
  std::map<std::string, KeptAttributes> elementAttributes{};

  friend bool operator==(const RunPropertiesExtras&, const RunPropertiesExtras&) = default;
};

// Character formatting of a run, a paragraph mark, a style or a revision's
// previous state. Every run holds one, so the fields most runs set are held
// here and the rest behind one shared pointer (`extras`): a run with plain
// formatting stays small and copies share what they do not change.
struct RunProperties {
  OnOff bold{};
  OnOff italic{};
  OnOff strikethrough{};
  OnOff noProof{};
  std::optional<UnderlineType> underline{};
  std::optional<HighlightColor> highlight{};
  std::optional<VerticalAlign> verticalAlign{};
  std::optional<std::int64_t> fontSize{};  // half-points; also written as w:szCs (see extras)
  Boxed<std::string> fontName{};   // all four script slots when rFonts is absent
  Boxed<std::string> color{};
  Boxed<std::string> rStyle{};
  // Read through `extras->`, changed through `extras.edit()`.
  RareFields<RunPropertiesExtras> extras{};

  // Overlays another set: a set flag (on or off) and a present optional
  // replace the whole field; not set and absent leave it alone.
  void merge(const RunProperties& other);

  // The children of w:rPr (without w:rPr itself), empty when nothing is set.
  std::string toXML() const;

  // The complete previous formatting as a w:rPr element for w:rPrChange:
  // every property the model holds, so that rejecting the change restores it.
  std::string toChangeXML() const;

  friend bool operator==(const RunProperties&, const RunProperties&) = default;
};

}  // namespace tessaro
