#include "tessaro/models/RunProperties.h"

#include <array>

#include "tessaro/xml/XMLEscape.h"
#include "tessaro/models/SchemaPlace.h"

namespace tessaro {
namespace {

template <typename T>
void overlay(std::optional<T>& target, const std::optional<T>& value) {
  if (value) target = value;
}

void attribute(std::vector<std::string>& out, std::string_view name, const std::optional<std::string>& value) {
  if (value) out.push_back(std::string(name) + "=\"" + escapeXMLAttribute(*value) + "\"");
}

// "<" + element + " " + attributes joined by one space + "/>", nothing when
// there is no attribute.
std::string elementWithAttributes(std::string_view element, const std::vector<std::string>& attributes) {
  if (attributes.empty()) return "";
  std::string out = "<" + std::string(element);
  for (const auto& a : attributes) out += " " + a;
  return out + "/>";
}

std::string valElement(std::string_view element, std::string_view value) {
  return "<" + std::string(element) + " w:val=\"" + std::string(value) + "\"/>";
}

}  // namespace

void RunProperties::merge(const RunProperties& other) {
  bold.overlay(other.bold);
  italic.overlay(other.italic);
  strikethrough.overlay(other.strikethrough);
  noProof.overlay(other.noProof);
  overlay(underline, other.underline);
  overlay(highlight, other.highlight);
  overlay(verticalAlign, other.verticalAlign);
  overlay(fontSize, other.fontSize);
  overlay(fontName, other.fontName);
  overlay(color, other.color);
  overlay(rStyle, other.rStyle);

  const RunPropertiesExtras& theirs = *other.extras;
  const bool dropsKept = other.underline || other.fontSize || other.fontName || other.color || other.highlight;
  if (other.extras.none() && (extras.none() || !dropsKept)) return;
  RunPropertiesExtras& mine = extras.edit();
  overlay(mine.characterSpacing, theirs.characterSpacing);
  overlay(mine.textEffect, theirs.textEffect);
  overlay(mine.rawXML, theirs.rawXML);
  overlay(mine.rFonts, theirs.rFonts);
  overlay(mine.kern, theirs.kern);
  overlay(mine.lang, theirs.lang);
  overlay(mine.rawChildren, theirs.rawChildren);
  // A font name set now must show: the per-script fonts read before would win over it.
  if (other.fontName && !theirs.rFonts) mine.rFonts.reset();
  // Kept attributes belong to the value they were read with (a theme colour
  // overrides w:val, a theme font the named one): a new value drops them.
  const auto drop = [&](bool changed, const char* element) {
    if (changed) mine.elementAttributes.erase(element);
  };
  drop(other.underline.has_value(), "u");
  drop(other.fontSize.has_value(), "sz");
  drop(other.fontName.has_value() || theirs.rFonts.has_value(), "rFonts");
  drop(other.color.has_value(), "color");
  drop(other.highlight.has_value(), "highlight");
  drop(theirs.lang.has_value(), "lang");
  for (const auto& [element, attributes] : theirs.elementAttributes) mine.elementAttributes[element] = attributes;
}

std::string RunProperties::toXML() const {
  // The schema order of w:rPr's children, where kept children go back.
  // A paragraph mark's own tracked insertion or deletion comes first.
  static constexpr std::string_view kSchemaOrder[] = {
      "ins",     "del",     "moveFrom", "moveTo",  "rStyle",  "rFonts",  "b",       "bCs",       "i",
      "iCs",     "caps",    "smallCaps", "strike",
      "dstrike", "outline", "shadow", "emboss",  "imprint", "noProof", "snapToGrid", "vanish", "webHidden",
      "color",   "spacing", "w",      "kern",    "position", "sz",      "szCs",    "highlight", "u",
      "effect",  "bdr",     "shd",    "fitText", "vertAlign", "rtl",    "cs",      "em",        "lang",
      "eastAsianLayout", "specVanish", "oMath", "rPrChange",
  };
  const RunPropertiesExtras& more = *extras;
  std::vector<ModelledChild> children;
  // Kept attributes of a modelled element go on it, after the modelled ones.
  const auto add = [&](std::string_view name, std::string xml) {
    if (auto kept = more.elementAttributes.find(std::string(name)); kept != more.elementAttributes.end() && !xml.empty() &&
                                                                 xml.ends_with("/>")) {
      std::string extra;
      appendKeptAttributes(extra, kept->second);
      xml.insert(xml.size() - 2, extra);
    }
    children.push_back({name, std::move(xml)});
  };
  if (rStyle) add("rStyle", valElement("w:rStyle", escapeXMLAttribute(*rStyle)));
  if (bold.isSet()) add("b", bold.element("w:b"));
  if (italic.isSet()) add("i", italic.element("w:i"));
  if (underline) add("u", valElement("w:u", rawValue(*underline)));
  if (strikethrough.isSet()) add("strike", strikethrough.element("w:strike"));
  if (fontSize) {
    const std::string n = std::to_string(*fontSize);
    add("sz", valElement("w:sz", n));
    add("szCs", valElement("w:szCs", n));
  }
  if (const auto& rFonts = more.rFonts) {
    std::vector<std::string> attributes;
    attribute(attributes, "w:ascii", rFonts->ascii);
    attribute(attributes, "w:hAnsi", rFonts->hAnsi);
    attribute(attributes, "w:eastAsia", rFonts->eastAsia);
    attribute(attributes, "w:cs", rFonts->cs);
    attribute(attributes, "w:hint", rFonts->hint);
    // Theme fonts alone (w:asciiTheme and the like) still need the element.
    if (attributes.empty() && more.elementAttributes.count("rFonts")) {
      add("rFonts", "<w:rFonts/>");
    } else {
      add("rFonts", elementWithAttributes("w:rFonts", attributes));
    }
  } else if (fontName) {
    const std::string f = escapeXMLAttribute(*fontName);
    add("rFonts", "<w:rFonts w:ascii=\"" + f + "\" w:hAnsi=\"" + f + "\" w:eastAsia=\"" + f + "\" w:cs=\"" + f + "\"/>");
  }
  if (color) add("color", valElement("w:color", escapeXMLAttribute(*color)));
  if (highlight) add("highlight", valElement("w:highlight", rawValue(*highlight)));
  if (verticalAlign) add("vertAlign", valElement("w:vertAlign", rawValue(*verticalAlign)));
  if (const auto& characterSpacing = more.characterSpacing) {
    add("spacing", CharacterSpacing{characterSpacing->spacing, std::nullopt, std::nullopt}.toXML());
    add("position", CharacterSpacing{std::nullopt, characterSpacing->position, std::nullopt}.toXML());
    add("kern", CharacterSpacing{std::nullopt, std::nullopt, characterSpacing->kern}.toXML());
  }
  if (const auto& textEffect = more.textEffect) add("effect", tessaro::toXML(*textEffect));
  if (noProof.isSet()) add("noProof", noProof.element("w:noProof"));
  // w:rPr holds at most one w:kern: a kerning threshold set through the
  // character spacing (the later edit) stands for it.
  const bool spacingHasKern = more.characterSpacing && more.characterSpacing->kern;
  if (more.kern && !spacingHasKern) add("kern", valElement("w:kern", std::to_string(*more.kern)));
  if (const auto& lang = more.lang) {
    std::vector<std::string> attributes;
    attribute(attributes, "w:val", lang->val);
    attribute(attributes, "w:eastAsia", lang->eastAsia);
    attribute(attributes, "w:bidi", lang->bidi);
    if (attributes.empty() && more.elementAttributes.count("lang")) {
      add("lang", "<w:lang/>");
    } else {
      add("lang", elementWithAttributes("w:lang", attributes));
    }
  }
  static const std::vector<RawElement> kNone;
  return writeInSchemaOrder(children, more.rawChildren ? *more.rawChildren : kNone, kSchemaOrder, "rPrChange");
}

std::string RunProperties::toChangeXML() const {
  // The previous formatting never carries a change record of its own: a kept
  // w:rPrChange child would nest one change inside another.
  RunProperties previous = *this;
  if (extras->rawChildren) {
    std::erase_if(*previous.extras.edit().rawChildren, [](const RawElement& e) { return e.name == "rPrChange"; });
  }
  return "<w:rPr>" + previous.toXML() + "</w:rPr>";
}

}  // namespace tessaro
