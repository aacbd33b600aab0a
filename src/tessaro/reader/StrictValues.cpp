/*
 * Reads lengths, widths, alignments and indent sides so that a Strict part yields the values a
 * Transitional one would. Plain integers are tried first in both forms, and only a Strict part
 * goes on to measures with a unit or a percentage. Those pass through decimal, are scaled, and end
 * in rounded, so text that does not parse or is out of range comes back empty instead of as a
 * guess.
 */
#include "tessaro/reader/StrictValues.h"

#include <array>
#include <cmath>
#include <string>

#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/text/Numbers.h"

namespace tessaro::reader::StrictValues {
namespace {

// A decimal number ("-12.95"): optional sign, digits, optional fraction; the
// whole text. Kept to a length no double loses a twip on.
std::optional<double> decimal(std::string_view text) {
  if (text.empty() || text.size() > 24) return std::nullopt;
  std::size_t i = text.front() == '-' || text.front() == '+' ? 1 : 0;
  const bool negative = text.front() == '-';
  double value = 0;
  bool digits = false;
  // The flag asks for at least one digit on either side of the point: "5." and ".5" pass, "." and
  // "-" do not.
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, digits = true) value = value * 10 + (text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10, digits = true) {
      value += (text[i] - '0') * scale;
    }
  }
  // Anything left over fails the whole text, so "1e3" and "12 " are refused rather than read in
  // part.
  if (!digits || i != text.size()) return std::nullopt;
  return negative ? -value : value;
}

std::optional<std::int64_t> rounded(double value) {
  // Far beyond any page, and within int64_t.
  if (!std::isfinite(value) || std::fabs(value) > 1e15) return std::nullopt;
  // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. The range check has to come first,
  // as llround has no defined result for a value it cannot hold.
  return static_cast<std::int64_t>(std::llround(value));
}

std::optional<std::int64_t> universalMeasure(std::string_view text) {
  struct Unit {
    std::string_view name;
    double twips;
  };
  // Twips per unit, with 1440 to the inch and 20 to the point. Every name has two letters, which
  // the cut of the last two characters below relies on.
  static constexpr std::array<Unit, 6> kUnits{{
      {"pt", 20}, {"in", 1440}, {"cm", 1440 / 2.54}, {"mm", 144 / 2.54}, {"pc", 240}, {"pi", 240}}};
  // The shortest measure is one digit and a two-letter unit.
  if (text.size() < 3) return std::nullopt;
  for (const Unit& unit : kUnits) {
    if (!text.ends_with(unit.name)) continue;
    const std::optional<double> number = decimal(text.substr(0, text.size() - 2));
    if (!number) return std::nullopt;
    // "36pt" gives 36 * 20 = 720, and "10mm" gives 566.93, rounded to 567.
    return rounded(*number * unit.twips);
  }
  return std::nullopt;
}

// The Strict name of an indent side, or the name itself.
const char* strictIndentName(std::string_view name) {
  if (name == "w:left") return "w:start";
  if (name == "w:right") return "w:end";
  return nullptr;
}

}  // namespace

// The result is either a literal or the view passed in, so it is valid only as long as the
// caller's text.
std::string_view alignment(const XMLPart& part, std::string_view value) noexcept {
  if (part.strict()) {
    if (value == "start") return "left";
    if (value == "end") return "right";
  }
  return value;
}

std::optional<std::int64_t> twips(const XMLPart& part, pugi::xml_node element, const char* name) {
  const pugi::xml_attribute a = element.attribute(name);
  if (!a) return std::nullopt;
  return twips(a.value(), part.strict());
}

// A bare integer is taken as twips in either form; a unit is looked for only when that fails.
std::optional<std::int64_t> twips(std::string_view text, bool strict) {
  if (std::optional<std::int64_t> whole = parseInt64(text)) return whole;
  return strict ? universalMeasure(text) : std::nullopt;
}

// Where a Strict part's element holds both w:start and w:left, w:start wins. The first-line and
// hanging names are the same in both forms and come back unchanged.
const char* indentName(const XMLPart& part, pugi::xml_node ind, const char* name) {
  if (part.strict()) {
    if (const char* side = strictIndentName(name); side && ind.attribute(side)) return side;
  }
  return name;
}

std::optional<std::int64_t> indent(const XMLPart& part, pugi::xml_node ind, const char* name) {
  return twips(part, ind, indentName(part, ind, name));
}

std::optional<std::int64_t> width(const XMLPart& part, pugi::xml_node element) {
  const pugi::xml_attribute a = element.attribute("w:w");
  if (!a) return std::nullopt;
  if (std::optional<std::int64_t> whole = parseInt64(a.value())) return whole;
  if (!part.strict()) return std::nullopt;
  const std::string_view text = a.value();
  if (text.ends_with('%')) {
    const std::optional<double> percent = decimal(text.substr(0, text.size() - 1));
    // Fiftieths of a percent: "12.5%" gives 12.5 * 50 = 625.
    return percent ? rounded(*percent * 50) : std::nullopt;
  }
  return universalMeasure(text);
}

KeptAttributes keptIndentAttributes(const XMLPart& part, pugi::xml_node ind,
                                    std::initializer_list<std::string_view> typed) {
  KeptAttributes kept = keptAttributes(ind, typed);
  // Must mirror indentName: in a Strict part these names are read into the typed sides, so keeping
  // them too would hold the same side twice. In a Transitional part they are not read and stay
  // among the kept attributes.
  if (part.strict()) {
    kept.erase("w:start");
    kept.erase("w:end");
  }
  return kept;
}

}  // namespace tessaro::reader::StrictValues
