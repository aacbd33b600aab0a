/*
 * Looks up, adds, changes and deletes a document's style definitions, and keeps the reference from
 * a table to its table style. Lookups share one linear scan by id. Edits of an existing style go
 * through one helper that marks the styles part and returns the style, so checks have to come
 * before it. Table style regions can stand as kept XML or in modelled form, so storing one looks
 * for its type in both lists. To give a table its own style, a caller adds the style, moves or
 * sets the regions, then points the table at it.
 */
#include "tessaro/operations/StyleOperations.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <array>
#include <set>
#include <string_view>
#include <utility>

#include "tessaro/errors/WordError.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/xml/EnumNames.h"
#include "tessaro/xml/XMLElement.h"

namespace tessaro {
namespace {

constexpr const char* kStylesPart = "word/styles.xml";

// The list position of the first style with the id, or nothing.
std::optional<std::size_t> stylePosition(const WordDocument& document, std::string_view id) {
  for (std::size_t i = 0; i < document.styles.size(); ++i) {
    if (document.styles.at(i)->id == id) return i;
  }
  return std::nullopt;
}

// Differs from existingStyleOrInvalid only in the error for an unknown id: styleNotFound here,
// invalidFormat there. The header states which one each operation gives.
std::size_t existingStyle(const WordDocument& document, const std::string& id) {
  if (auto at = stylePosition(document, id)) return *at;
  throw WordError::styleNotFound(id);
}

std::size_t existingStyleOrInvalid(const WordDocument& document, const std::string& id) {
  if (auto at = stylePosition(document, id)) return *at;
  throw WordError::invalidFormat("Style '" + id + "' not found");
}

// The style at the position to change, with the styles part marked.
Style& editStyleAt(WordDocument& document, std::size_t at) {
  // The part is marked as soon as the style is asked for, whether or not the caller then writes to
  // it, so a refusal has to be thrown before this call.
  document.markPartDirty(kStylesPart);
  return document.styles[at].edit();
}

void checkType(const Style& style, StyleType expected) {
  if (style.type != expected) {
    throw WordError::typeMismatch(std::string(rawValue(expected)), std::string(rawValue(style.type)));
  }
}

constexpr std::string_view kOwnTableStylePrefix = "TableFormatting";

// An attribute of a kept element's start tag, decoded; nothing when the
// element does not parse or has no such attribute.
std::optional<std::string> attributeOfKept(const RawElement& element, const char* attribute) {
  // pugixml does not resolve namespaces, so a fragment that does not declare its prefix still
  // parses, and the attribute is matched by its literal name, prefix included, as in "w:type".
  pugi::xml_document xml;
  if (!xml.load_buffer(element.xml.data(), element.xml.size(), pugi::parse_default)) return std::nullopt;
  const pugi::xml_attribute value = xml.first_child().attribute(attribute);
  if (!value) return std::nullopt;
  return std::string(value.value());
}

// True when the element's markup names no prefix but "w" (and "xml").
bool usesMainPrefixOnly(std::string_view xml) {
  // Each colon may end a prefix. In w:type="a:b" after a space, the first colon walks back over w
  // to the space, so w is checked as a prefix; the second walks back over a to the quote, so it is
  // skipped.
  for (std::size_t colon = xml.find(':'); colon != std::string_view::npos; colon = xml.find(':', colon + 1)) {
    std::size_t start = colon;
    while (start > 0 && (std::isalnum(static_cast<unsigned char>(xml[start - 1])) || xml[start - 1] == '_' ||
                         xml[start - 1] == '-' || xml[start - 1] == '.')) {
      --start;
    }
    if (start == 0 || (xml[start - 1] != '<' && xml[start - 1] != '/' && xml[start - 1] != ' ' &&
                       xml[start - 1] != '\t' && xml[start - 1] != '\n' && xml[start - 1] != '\r')) {
      continue;  // inside a value or text
    }
    const std::string_view prefix = xml.substr(start, colon - start);
    if (prefix != "w" && prefix != "xml") return false;
  }
  return true;
}

std::size_t tablesUsing(const std::vector<BodyChild>& children, const std::string& styleId) {
  std::size_t count = 0;
  for (const BodyChild& child : children) {
    if (const Table* table = child.asTable()) {
      // A table without a reference gives nothing, which equals no id. Its cells are searched
      // whether or not it matched, so a table and one nested in it that share the style count as
      // two.
      if (tableStyleId(table->properties) == styleId) ++count;
      for (const auto& row : table->rows) {
        for (const auto& cell : row->cells) count += tablesUsing(cell->children, styleId);
      }
    } else if (const auto* block = child.asContentControl()) {
      count += tablesUsing(block->children, styleId);
    }
  }
  return count;
}

}  // namespace

bool isBuiltInStyleId(const std::string& id) {
  static constexpr std::array<std::string_view, 6> kBuiltIn{"Normal", "Heading1", "Heading2",
                                                            "Heading3", "Title",    "Subtitle"};
  return std::find(kBuiltIn.begin(), kBuiltIn.end(), id) != kBuiltIn.end();
}

std::optional<Style> getStyle(const WordDocument& document, const std::string& id) {
  // The caller gets a copy; changing it does not reach the document, for which editStyle is
  // needed.
  if (auto at = stylePosition(document, id)) return *document.styles.at(*at);
  return std::nullopt;
}

bool hasStyle(const WordDocument& document, std::string_view id) { return stylePosition(document, id).has_value(); }

void addStyle(WordDocument& document, Style style) {
  if (stylePosition(document, style.id)) {
    throw WordError::invalidFormat("Style with id '" + style.id + "' already exists");
  }
  document.styles.push_back(Shared<Style>(std::move(style)));
  document.markPartDirty(kStylesPart);
}

Style& editStyle(WordDocument& document, const std::string& id) {
  return editStyleAt(document, existingStyleOrInvalid(document, id));
}

void updateStyle(WordDocument& document, const std::string& id, const StyleUpdate& update) {
  Style& style = editStyle(document, id);
  if (update.name) style.name = *update.name;
  if (update.basedOn) style.basedOn = update.basedOn;
  if (update.nextStyle) style.nextStyle = update.nextStyle;
  if (update.isQuickStyle) style.isQuickStyle = *update.isQuickStyle;
  if (update.paragraphProperties) {
    if (!style.paragraphProperties) style.paragraphProperties.emplace();
    style.paragraphProperties->merge(*update.paragraphProperties);
  }
  if (update.runProperties) {
    if (!style.runProperties) style.runProperties.emplace();
    style.runProperties->merge(*update.runProperties);
  }
}

void deleteStyle(WordDocument& document, const std::string& id) {
  const std::size_t at = existingStyleOrInvalid(document, id);
  if (document.styles.at(at)->isDefault) throw WordError::invalidFormat("Cannot delete default style '" + id + "'");
  if (isBuiltInStyleId(id)) throw WordError::invalidFormat("Cannot delete built-in style '" + id + "'");
  // Only this entry goes: if a second style has the same id, later lookups find that one.
  document.styles.erase(at);
  document.markPartDirty(kStylesPart);
}

std::vector<Style> getStyleInheritanceChain(const WordDocument& document, const std::string& styleId) {
  std::vector<Style> chain;
  std::set<std::string> visited;
  std::optional<std::string> current = styleId;
  // The insert both records the id and stops a loop: with A based on B and B based on A, the chain
  // is A, B, and the second A fails to insert. A style based on itself gives a chain of one.
  while (current && visited.insert(*current).second) {
    const auto at = stylePosition(document, *current);
    if (!at) break;
    const Style& style = *document.styles.at(*at);
    chain.push_back(style);
    current = style.basedOn;
  }
  return chain;
}

void linkStyles(WordDocument& document, const std::string& paragraphStyleId, const std::string& characterStyleId) {
  const std::size_t paragraphAt = existingStyle(document, paragraphStyleId);
  const std::size_t characterAt = existingStyle(document, characterStyleId);
  // Both types are checked before either style is edited, so a refusal leaves no one-sided link.
  // One id passed twice is refused here, as a style cannot have both types.
  checkType(*document.styles.at(paragraphAt), StyleType::paragraph);
  checkType(*document.styles.at(characterAt), StyleType::character);
  editStyleAt(document, paragraphAt).linkedStyleId = characterStyleId;
  editStyleAt(document, characterAt).linkedStyleId = paragraphStyleId;
}

void addStyleNameAlias(WordDocument& document, const std::string& styleId, std::string lang, std::string name) {
  const std::size_t at = existingStyle(document, styleId);
  // The aliases are written as one list separated by commas: such a name
  // would read back as several.
  if (name.find(',') != std::string::npos) {
    throw WordError::invalidFormat("A style alias cannot hold a comma: '" + name + "'");
  }
  Style& style = editStyleAt(document, at);
  for (StyleAlias& alias : style.aliases) {
    if (alias.lang == lang) {
      alias.name = std::move(name);
      return;
    }
  }
  style.aliases.push_back(StyleAlias{std::move(lang), std::move(name)});
}

void setLatentStyles(WordDocument& document, std::vector<LatentStyle> latentStyles) {
  // The block kept as read may turn flags on for every entry that does not
  // say otherwise (w:defSemiHidden="1" and the like): a flag a new entry
  // leaves off is then written off, or the entry would take the default.
  constexpr std::pair<std::string_view, std::string_view> kDefaults[] = {
      {"w:semiHidden", "w:defSemiHidden"}, {"w:unhideWhenUsed", "w:defUnhideWhenUsed"}, {"w:qFormat", "w:defQFormat"}};
  const auto defaultOn = [&](std::string_view key) {
    const auto& kept = document.keptStyles.latentStylesAttributes;
    if (!kept) return false;
    const auto at = kept->find(std::string(key));
    return at != kept->end() && (at->second == "1" || at->second == "true" || at->second == "on");
  };
  std::vector<Shared<LatentStyle>> list;
  list.reserve(latentStyles.size());
  for (LatentStyle& latent : latentStyles) {
    // The order has to match kDefaults, because the loop pairs the two by index. With
    // w:defQFormat="1" kept, an entry with qFormat off gets the raw attribute w:qFormat="0"; one
    // with it on gets none from this loop.
    const bool flags[] = {latent.semiHidden, latent.unhideWhenUsed, latent.qFormat};
    for (std::size_t i = 0; i < std::size(kDefaults); ++i) {
      if (!flags[i] && defaultOn(kDefaults[i].second)) latent.rawAttributes[std::string(kDefaults[i].first)] = "0";
    }
    list.emplace_back(std::move(latent));
  }
  document.latentStyles = std::move(list);
  document.markPartDirty(kStylesPart);
}

}  // namespace tessaro

namespace tessaro {

std::optional<std::string> tableStyleId(const TableProperties& properties) {
  for (const RawElement& child : properties.rawChildren) {
    // The first such child decides: if it has no w:val the answer is nothing, and no later child
    // is tried.
    if (child.name == "tblStyle") return attributeOfKept(child, "w:val");
  }
  return std::nullopt;
}

void setTableStyleId(TableProperties& properties, const std::string& styleId) {
  RawElement reference{"tblStyle", valElement("w:tblStyle", styleId)};
  auto& kept = properties.rawChildren;
  const auto found = std::find_if(kept.begin(), kept.end(), [](const RawElement& e) { return e.name == "tblStyle"; });
  if (found != kept.end()) {
    *found = std::move(reference);
  } else {
    // The schema's sequence for table properties begins with w:tblStyle, so a new reference goes
    // in front of the other kept children.
    kept.insert(kept.begin(), std::move(reference));
  }
}

bool isOwnTableStyleId(std::string_view id) {
  // Only the form of the id is tested, whoever created the style. TableFormatting12 passes;
  // TableFormatting alone and TableFormatting1a do not.
  if (!id.starts_with(kOwnTableStylePrefix)) return false;
  const std::string_view number = id.substr(kOwnTableStylePrefix.size());
  return !number.empty() && std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::size_t tablesUsingStyle(const WordDocument& document, const std::string& styleId) {
  return tablesUsing(document.body.children, styleId);
}

std::string addOwnTableStyle(WordDocument& document, const std::optional<std::string>& basedOn) {
  // Ids and names share one set, so a number is skipped when either of its strings is in use as an
  // id or a name. With the id TableFormatting1 and the name Table Formatting 2 taken, n ends at 3.
  std::set<std::string> taken;
  for (const auto& style : document.styles) {
    taken.insert(style->id);
    taken.insert(style->name);
  }
  std::string id;
  std::string name;
  for (std::int64_t n = 1;; n = addOrThrow(n, 1, "The next table style number")) {
    id = std::string(kOwnTableStylePrefix) + std::to_string(n);
    name = "Table Formatting " + std::to_string(n);
    if (!taken.contains(id) && !taken.contains(name)) break;
  }
  std::optional<std::string> base = basedOn;
  if (base) {
    const auto existing = getStyle(document, *base);
    // Only a base that exists with another type is dropped; an id that no style has is passed on
    // unchanged.
    if (existing && existing->type != StyleType::table) base.reset();
  }
  addStyle(document, Style(id, name, StyleType::table, std::move(base)));
  return id;
}

void moveTableStyleRegions(WordDocument& document, const std::string& styleId, TableProperties& properties) {
  const std::size_t at = existingStyleOrInvalid(document, styleId);
  checkType(*document.styles.at(at), StyleType::table);
  std::vector<RawElement> moving;
  // The predicate copies each match before it is erased, which keeps the regions in order. Both
  // checks on the style have passed by now, so a refusal leaves the table's properties whole.
  std::erase_if(properties.rawChildren, [&](const RawElement& child) {
    if (child.name != "tblStylePr" || !usesMainPrefixOnly(child.xml)) return false;
    moving.push_back(child);
    return true;
  });
  if (moving.empty()) return;
  Style& style = editStyleAt(document, at);
  for (RawElement& region : moving) {
    // Read before the region is moved away below. A region whose type cannot be read replaces
    // nothing but is still appended. Of two moved regions with one type the later wins, as its
    // pass erases the one appended before.
    const std::optional<std::string> type = attributeOfKept(region, "w:type");
    std::erase_if(style.conditionalStyles,
                  [&](const TableConditionalStyle& r) { return type && rawValue(r.type) == *type; });
    std::erase_if(style.rawChildren, [&](const RawElement& child) {
      // Two empty optionals compare equal, so without the test on type a region lacking one would
      // erase the other kept regions that lack one.
      return child.name == "tblStylePr" && type && attributeOfKept(child, "w:type") == type;
    });
    style.rawChildren.push_back(std::move(region));
  }
}

void setTableStyleRegion(WordDocument& document, const std::string& styleId, const TableConditionalStyle& region) {
  const std::size_t at = existingStyleOrInvalid(document, styleId);
  checkType(*document.styles.at(at), StyleType::table);
  Style& style = editStyleAt(document, at);
  const std::string_view type = rawValue(region.type);
  // A kept region of this type has to go, or the style would hold the type twice, once as XML and
  // once modelled. A kept region whose type cannot be read matches nothing and stays.
  std::erase_if(style.rawChildren, [&](const RawElement& child) {
    return child.name == "tblStylePr" && attributeOfKept(child, "w:type") == type;
  });
  auto& regions = style.conditionalStyles;
  const auto found = std::find_if(regions.begin(), regions.end(),
                                  [&](const TableConditionalStyle& r) { return r.type == region.type; });
  if (found != regions.end()) {
    *found = region;
  } else {
    regions.push_back(region);
  }
}

}  // namespace tessaro
