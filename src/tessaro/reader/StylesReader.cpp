/*
 * Reads the styles part into styles, latent styles and whatever else it holds. parseStylesPart
 * walks the root's children and hands each style to parseStyle, which in turn reads paragraph and
 * run properties. At each level a child is claimed once the model holds its value, and the
 * unclaimed ones are kept as written, so a value the model cannot express is not lost. Source text
 * is stored beside the parsed values for the parts that may be written back unchanged.
 */
#include "tessaro/reader/StylesReader.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/reader/RunPropertiesReader.h"
#include "tessaro/reader/StrictValues.h"
#include "tessaro/text/Numbers.h"

namespace tessaro::reader {
namespace {

// The stored name has no prefix, so later checks compare it with "style" and not "w:style".
RawElement rawOf(const XMLPart& part, pugi::xml_node element) {
  return RawElement{std::string(localName(element)), part.sourceOf(element)};
}

bool isElement(pugi::xml_node node) { return node.type() == pugi::node_element; }

// For plain attributes, where any other text counts as off. Child elements such as w:keepNext go
// through onOffValue instead, which can also report an unknown value.
bool isOnValue(std::string_view v) { return v == "1" || v == "true" || v == "on"; }

// The names of the modelled children already read: only the first of a name counts.
class FirstOfName {
 public:
  // Asking also records the name, so a second call with the same name returns false. Callers test
  // the name before calling it, so that only the branch that handles a name uses it up.
  bool first(std::string_view name) {
    if (std::find(seen_.begin(), seen_.end(), name) != seen_.end()) return false;
    seen_.emplace_back(name);
    return true;
  }

 private:
  std::vector<std::string> seen_;
};

using IntegerField = std::pair<const char*, std::optional<std::int64_t>*>;

// Reads the named length attributes of `element` into their fields (the
// sides of an indent under their Strict names where the part spells them so);
// false when one is present but not a length (the element then stays as
// written).
bool readLengths(const XMLPart& part, pugi::xml_node element, std::initializer_list<IntegerField> fields,
                 bool indentSides) {
  // An absent attribute leaves its field alone and is no failure. A failure can leave earlier
  // fields filled, so callers read into a local object and drop it when this returns false.
  for (const auto& [name, field] : fields) {
    const char* read = indentSides ? StrictValues::indentName(part, element, name) : name;
    if (!element.attribute(read)) continue;
    *field = StrictValues::twips(part, element, read);
    if (!*field) return false;
  }
  return true;
}

// The w:numPr of a style: modelled only with both its level and its list, as
// numbering info always writes both; a style naming only its list (the level
// coming from the list's own style link) keeps the element as written.
std::optional<NumberingInfo> styleNumbering(pugi::xml_node numPr) {
  // Only elements count, so comments and white space do not matter. With w:ilvl and w:numId the
  // count is 2; any third element makes it 3, and the whole w:numPr then stays as written, because
  // the model has no place for the extra one.
  std::size_t children = 0;
  for (pugi::xml_node c : numPr.children()) children += isElement(c) ? 1 : 0;
  const auto numId = intAttribute(numPr.child("w:numId"), "w:val");
  const auto ilvl = intAttribute(numPr.child("w:ilvl"), "w:val");
  if (children != 2 || !numId || !ilvl) return std::nullopt;
  return NumberingInfo{*numId, *ilvl};
}

// The w:pPr of a style. The fields the styles part needs are read; every
// other child, and a modelled child whose value the model cannot hold (a
// flag value Word does not know, an alignment outside the modelled set, a spacing that is not
// an integer), is kept as written for the property writer's schema place.
ParagraphProperties styleParagraphProperties(const XMLPart& part, pugi::xml_node pPr) {
  ParagraphProperties p;
  FirstOfName names;
  // Whatever is not claimed by the end of the loop comes back from kept() as raw XML. Claim a
  // child only once its value is in a field, or the value is lost.
  ClaimedChildren claims(part, pPr);
  for (pugi::xml_node child : pPr.children()) {
    if (!isElement(child)) continue;
    const std::string name = child.name();
    bool held = false;
    // The name is used up even when the value turns out unreadable, so a later w:pStyle does not
    // take over; both then stay raw. The other branches work the same way.
    if (name == "w:pStyle" && names.first(name)) {
      if (auto value = textAttribute(child, "w:val")) {
        p.style = std::move(value);
        held = true;
      }
    } else if (name == "w:numPr" && names.first(name)) {
      p.numbering = styleNumbering(child);
      held = p.numbering.has_value();
    } else if (name == "w:jc" && names.first(name)) {
      if (auto value = stringAttribute(child, "w:val")) {
        // An unknown value leaves the alignment empty, and the element is then kept as written.
        p.alignment = fromRawValue<Alignment>(StrictValues::alignment(part, *value));
      }
      held = p.alignment.has_value();
    } else if (name == "w:spacing" && names.first(name)) {
      Spacing s;
      // It is all or nothing: with w:before="240" and w:after="abc" the element is not held,
      // p.spacing stays unset and the 240 survives only in the raw element.
      held = readLengths(part, child, {{"w:before", &s.before}, {"w:after", &s.after}, {"w:line", &s.line}}, false);
      if (pugi::xml_attribute r = child.attribute("w:lineRule")) {
        s.lineRule = fromRawValue<LineRule>(r.value());
        // An unknown line rule turns down the whole element, even if its lengths were read.
        held = held && s.lineRule.has_value();
      }
      if (held) p.spacing = s;
    } else if (name == "w:ind" && names.first(name)) {
      Indentation ind;
      held = readLengths(part, child,
                         {{"w:left", &ind.left}, {"w:right", &ind.right}, {"w:firstLine", &ind.firstLine},
                          {"w:hanging", &ind.hanging}},
                         true);
      if (held) p.indentation = ind;
    } else if ((name == "w:keepNext" || name == "w:keepLines" || name == "w:pageBreakBefore") && names.first(name)) {
      const std::optional<OnOff> value = onOffValue(child);
      held = value.has_value();
      // An explicit off is a held value like an on, so it goes into the field and the element is
      // claimed.
      if (held) (name == "w:keepNext" ? p.keepNext : name == "w:keepLines" ? p.keepLines : p.pageBreakBefore) = *value;
    }
    // An element that is not held skips the attribute step as well, since its raw copy already
    // carries its attributes.
    if (!held) continue;
    claims.claim(child);
    // Attributes of a held element that its field does not stand for.
    KeptAttributes extra;
    // The lists name exactly the attributes read above. An attribute that gains a typed field must
    // be added here too, or it would be held twice.
    if (name == "w:spacing") {
      extra = keptAttributes(child, {"w:before", "w:after", "w:line", "w:lineRule"});
    } else if (name == "w:ind") {
      extra = StrictValues::keptIndentAttributes(part, child, {"w:left", "w:right", "w:firstLine", "w:hanging"});
    } else if (name == "w:pStyle" || name == "w:jc") {
      extra = keptAttributes(child, {"w:val"});
    }
    // The extras are edited only when there is something to store, so a plain paragraph leaves
    // them untouched.
    if (!extra.empty()) p.extras.edit().elementAttributes[name] = std::move(extra);
  }
  if (std::vector<RawElement> kept = claims.kept(); !kept.empty()) p.extras.edit().rawChildren = std::move(kept);
  return p;
}

}  // namespace

// Needs a style id and a known type. Without either the result is empty, and parseStylesPart keeps
// the element raw at its place.
std::optional<Style> parseStyle(const XMLPart& part, pugi::xml_node element) {
  auto id = textAttribute(element, "w:styleId");
  const auto typeText = stringAttribute(element, "w:type");
  const auto type = typeText ? fromRawValue<StyleType>(*typeText) : std::nullopt;
  if (!id || !type) return std::nullopt;

  Style style;
  style.id = std::move(*id);
  style.type = *type;
  if (auto isDefault = stringAttribute(element, "w:default")) style.isDefault = isOnValue(*isDefault);
  style.rawAttributes = keptAttributes(element, {"w:type", "w:styleId", "w:default"});

  FirstOfName names;
  // Works as in styleParagraphProperties, one level up: claimed children live in fields, the rest
  // go to rawChildren in the end.
  ClaimedChildren claims(part, element);
  bool named = false;
  pugi::xml_node paragraphSource;
  pugi::xml_node runSource;
  for (pugi::xml_node child : element.children()) {
    if (!isElement(child)) continue;
    const std::string name = child.name();
    // Handled before the first-of-name check because repeated names are meaningful here: the first
    // is the style's name, later ones become aliases.
    if (name == "w:name") {
      if (!named) {
        named = true;
        // A w:name without a value falls back to the style id, as does a style with no w:name at
        // all, further down.
        style.name = textAttribute(child, "w:val").value_or(style.id);
      } else if (auto alias = textAttribute(child, "w:val"); alias && !alias->empty()) {
        // A further name (as some producers write aliases) is an alias, in
        // its language when it names one.
        style.aliases.push_back(StyleAlias{textAttribute(child, "xml:lang").value_or(""), std::move(*alias)});
      }
      claims.claim(child);
      continue;
    }
    // Only the first w:aliases is split. A second one fails this test, finds its name already used
    // below, and so stays raw.
    if (name == "w:aliases" && names.first(name)) {
      if (auto value = textAttribute(child, "w:val")) {
        for (std::string& alias : splitAliases(*value)) style.aliases.push_back(StyleAlias{"", std::move(alias)});
        claims.claim(child);
      }
      continue;
    }
    // Asked once for each remaining child and kept in a variable, because a second call for the
    // same child would answer false.
    const bool firstOfName = names.first(name);
    bool held = false;
    if (firstOfName && (name == "w:basedOn" || name == "w:next" || name == "w:link")) {
      auto value = textAttribute(child, "w:val");
      held = value.has_value();
      (name == "w:basedOn" ? style.basedOn : name == "w:next" ? style.nextStyle : style.linkedStyleId) = value;
    } else if (firstOfName && (name == "w:qFormat" || name == "w:hidden" || name == "w:semiHidden")) {
      const std::optional<OnOff> value = onOffValue(child);
      held = value.has_value();
      if (held)
        (name == "w:qFormat" ? style.isQuickStyle : name == "w:hidden" ? style.hidden : style.semiHidden) = *value;
    } else if (firstOfName && name == "w:pPr") {
      style.paragraphProperties = styleParagraphProperties(part, child);
      // Only the node is remembered; its text is fetched after the loop, when the parsed
      // properties are complete.
      paragraphSource = child;
      held = true;
    } else if (firstOfName && name == "w:rPr") {
      style.runProperties = parseRunProperties(part, child);
      runSource = child;
      held = true;
    }
    if (held) claims.claim(child);
  }
  style.rawChildren = claims.kept();
  if (!named) style.name = style.id;
  // Pairs each property element's text with a copy of the values read from it, so that a later
  // comparison can tell whether the text still matches the style. The copies must be taken before
  // anything changes the properties.
  if (paragraphSource || runSource) {
    StylePropertiesAsRead asRead;
    if (paragraphSource) {
      asRead.paragraphText = part.sourceText(paragraphSource);
      asRead.paragraphProperties = style.paragraphProperties;
    }
    if (runSource) {
      asRead.runText = part.sourceText(runSource);
      asRead.runProperties = style.runProperties;
    }
    style.propertiesAsRead = Shared<StylePropertiesAsRead>(std::move(asRead));
  }
  style.source = part.sourceText(element);
  return style;
}

// An exception without a name gives nothing, and the caller then leaves it unclaimed among the raw
// children.
std::optional<LatentStyle> parseLatentStyle(const XMLPart& part, pugi::xml_node exception) {
  auto name = textAttribute(exception, "w:name");
  if (!name) return std::nullopt;
  LatentStyle latent;
  latent.name = std::move(*name);
  latent.uiPriority = intAttribute(exception, "w:uiPriority");
  auto flag = [&](const char* attribute, bool& field) {
    const auto value = stringAttribute(exception, attribute);
    // The field cannot tell an absent attribute from an explicit off; the kept attributes below
    // preserve that difference.
    field = value && isOnValue(*value);
  };
  flag("w:semiHidden", latent.semiHidden);
  flag("w:unhideWhenUsed", latent.unhideWhenUsed);
  flag("w:qFormat", latent.qFormat);

  // What the fields stand for is written from them; the rest as read.
  KeptAttributes rest = keptAttributes(exception, {"w:name"});
  // A priority that is present but not an integer leaves the field empty, so its text stays among
  // the kept attributes.
  if (latent.uiPriority) rest.erase("w:uiPriority");
  // A flag is dropped from the kept attributes only when its field is true. With w:semiHidden="0"
  // the field is false and the attribute stays, so the explicit off is not lost.
  if (latent.semiHidden) rest.erase("w:semiHidden");
  if (latent.unhideWhenUsed) rest.erase("w:unhideWhenUsed");
  if (latent.qFormat) rest.erase("w:qFormat");
  latent.rawAttributes = std::move(rest);
  latent.source = part.sourceText(exception);
  return latent;
}

// Styles and other root children go to two lists. Each style read leaves a NextStyle marker in
// kept.children, so the n-th marker stands for the n-th style read and the order of the part can
// be rebuilt.
StylesRead parseStylesPart(const XMLPart& part) {
  StylesRead read;
  KeptStylesPart& kept = read.kept;
  const pugi::xml_node root = part.root();
  kept.rootAttributes = keptAttributes(root);
  kept.docDefaultsXML = "";

  pugi::xml_node docDefaults;
  pugi::xml_node latentStyles;
  for (pugi::xml_node child : root.children()) {
    if (!isElement(child)) continue;
    const std::string_view name = child.name();
    // Only the first is taken out; a repeated w:docDefaults or w:latentStyles falls through to the
    // raw children.
    if (name == "w:docDefaults" && !docDefaults) {
      docDefaults = child;
      kept.docDefaultsXML = part.sourceOf(child);
      continue;
    }
    if (name == "w:latentStyles" && !latentStyles) {
      latentStyles = child;
      continue;
    }
    if (name == "w:style") {
      if (auto style = parseStyle(part, child)) {
        read.styles.push_back(std::move(*style));
        // Must be added together with the style above, or markers and styles no longer pair up.
        kept.children.emplace_back(KeptStylesPart::NextStyle{});
        continue;
      }
    }
    // Also reached by a w:style that parseStyle turned down, which keeps its position among the
    // others.
    kept.children.emplace_back(rawOf(part, child));
  }

  if (latentStyles) {
    kept.latentStylesAttributes = keptAttributes(latentStyles);
    ClaimedChildren claims(part, latentStyles);
    // Children with another name are never claimed, so they come back from kept() with the
    // nameless exceptions.
    for (pugi::xml_node exception : latentStyles.children("w:lsdException")) {
      if (std::optional<LatentStyle> latent = parseLatentStyle(part, exception)) {
        read.latentStyles.push_back(std::move(*latent));
        claims.claim(exception);
      }
    }
    kept.latentStylesChildren = claims.kept();
    // A snapshot of the text with copies of everything read from it. It has to come after the
    // attributes, list and children are filled, since it copies them as they stand.
    kept.latentStylesAsRead = Shared<KeptStylesPart::LatentStylesAsRead>(KeptStylesPart::LatentStylesAsRead{
        part.sourceText(latentStyles), read.latentStyles, kept.latentStylesAttributes, kept.latentStylesChildren});
  }

  // No style was read, so there are no markers either. The default styles step in, and raw style
  // elements that could not be read are removed so that they do not stand beside the defaults.
  if (read.styles.empty()) {
    read.styles = Style::defaultStyles();
    std::erase_if(kept.children, [](const auto& c) {
      const auto* raw = std::get_if<RawElement>(&c);
      return raw && raw->name == "style";
    });
  }
  return read;
}

// Parses the whole part and keeps only the styles; a caller that needs latent styles as well does
// the work once by calling parseStylesPart.
StyleList parseStyles(const XMLPart& part) { return parseStylesPart(part).styles; }

LatentStyleList parseLatentStyles(const XMLPart& part) { return parseStylesPart(part).latentStyles; }

}  // namespace tessaro::reader
