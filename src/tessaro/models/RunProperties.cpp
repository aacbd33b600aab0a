#include "tessaro/models/RunProperties.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <utility>

#include "tessaro/xml/XMLElement.h"
#include "tessaro/models/SchemaPlace.h"
#include "tessaro/xml/SchemaOrder.h"

namespace tessaro {
namespace {

template <typename T>
void overlay(std::optional<T>& target, const std::optional<T>& value) {
  if (value) target = value;
}

template <typename T>
void overlay(Boxed<T>& target, const Boxed<T>& value) {
  if (value) target = value;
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
  // A size set now is the complex-script size too, unless it says otherwise.
  if (other.fontSize) mine.complexScriptSize = theirs.complexScriptSize;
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
  const RunPropertiesExtras& more = *extras;
  std::vector<ModelledChild> children;
  // Kept attributes of a modelled element go on it, after the modelled ones.
  const auto add = [&](std::string_view name, std::string xml) {
    if (auto kept = more.elementAttributes.find(std::string(name));
        kept != more.elementAttributes.end() && !xml.empty() && xml.ends_with("/>")) {
      std::string extra;
      appendKeptAttributes(extra, kept->second);
      xml.insert(xml.size() - 2, extra);
    }
    children.push_back({name, std::move(xml)});
  };
  // An element of optional attributes is written when one is set, or when
  // kept ones need it (theme fonts alone, w:asciiTheme and the like).
  const auto attributesOnly =
      [&](std::string_view name, std::string_view qualified,
          std::initializer_list<std::pair<std::string_view, const std::optional<std::string>*>> attributes) {
        const bool any =
            std::any_of(attributes.begin(), attributes.end(), [](const auto& a) { return a.second->has_value(); });
        if (!any && !more.elementAttributes.count(std::string(name))) return;
        std::string xml;
        XMLElement element(xml, qualified);
        for (const auto& [attribute, value] : attributes) element.optionalAttribute(attribute, *value);
        element.end();
        add(name, std::move(xml));
      };

  // In the schema's sequence (CT_RPr): Word ignores a property standing
  // after one that follows it there (a colour after the size).
  if (rStyle) add("rStyle", valElement("w:rStyle", *rStyle));
  if (const auto& rFonts = more.rFonts) {
    attributesOnly("rFonts", "w:rFonts",
                   {{"w:ascii", &rFonts->ascii},
                    {"w:hAnsi", &rFonts->hAnsi},
                    {"w:eastAsia", &rFonts->eastAsia},
                    {"w:cs", &rFonts->cs},
                    {"w:hint", &rFonts->hint}});
  } else if (fontName) {
    const std::optional<std::string> font = *fontName;
    attributesOnly("rFonts", "w:rFonts", {{"w:ascii", &font}, {"w:hAnsi", &font}, {"w:eastAsia", &font}, {"w:cs", &font}});
  }
  if (bold.isSet()) add("b", bold.element("w:b"));
  if (italic.isSet()) add("i", italic.element("w:i"));
  if (strikethrough.isSet()) add("strike", strikethrough.element("w:strike"));
  if (noProof.isSet()) add("noProof", noProof.element("w:noProof"));
  if (color) add("color", valElement("w:color", *color));
  const auto& characterSpacing = more.characterSpacing;
  if (characterSpacing) add("spacing", CharacterSpacing{characterSpacing->spacing, std::nullopt, std::nullopt}.toXML());
  // w:rPr holds at most one w:kern: a kerning threshold set through the
  // character spacing (the later edit) stands for it.
  if (characterSpacing && characterSpacing->kern) {
    add("kern", valElement("w:kern", *characterSpacing->kern));
  } else if (more.kern) {
    add("kern", valElement("w:kern", *more.kern));
  }
  if (characterSpacing) add("position", CharacterSpacing{std::nullopt, characterSpacing->position, std::nullopt}.toXML());
  if (fontSize) {
    add("sz", valElement("w:sz", *fontSize));
    add("szCs", valElement("w:szCs", more.complexScriptSize.value_or(*fontSize)));
  }
  if (highlight) add("highlight", valElement("w:highlight", rawValue(*highlight)));
  if (underline) add("u", valElement("w:u", rawValue(*underline)));
  if (const auto& textEffect = more.textEffect) add("effect", tessaro::toXML(*textEffect));
  if (verticalAlign) add("vertAlign", valElement("w:vertAlign", rawValue(*verticalAlign)));
  if (const auto& lang = more.lang) {
    attributesOnly("lang", "w:lang", {{"w:val", &lang->val}, {"w:eastAsia", &lang->eastAsia}, {"w:bidi", &lang->bidi}});
  }
  static const std::vector<RawElement> kNone;
  return writeInSchemaOrder(children, more.rawChildren ? *more.rawChildren : kNone, schema::kRPrOrder, "w:rPrChange");
}

namespace {

constexpr std::array<std::string_view, 5> kNotPrevious{"w:ins", "w:del", "w:moveFrom", "w:moveTo", "w:rPrChange"};

}  // namespace

std::string RunProperties::toChangeXML() const {
  // The previous formatting never carries a change record of its own (a kept
  // w:rPrChange would nest one change inside another), nor a paragraph
  // mark's insertion or move marks: those belong to the current state.
  RunProperties previous = *this;
  if (extras->rawChildren) {
    std::erase_if(*previous.extras.edit().rawChildren, [](const RawElement& e) {
      return std::any_of(kNotPrevious.begin(), kNotPrevious.end(),
                         [&](std::string_view name) { return keptNameMatches(e.name, name); });
    });
  }
  return "<w:rPr>" + previous.toXML() + "</w:rPr>";
}

}  // namespace tessaro
