#include "tessaro/operations/StyleOperations.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>
#include <utility>

#include "tessaro/errors/WordError.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro {
namespace {

constexpr const char* kStylesPart = "word/styles.xml";

// The list position of the first style with the id, or nothing.
std::optional<std::size_t> stylePosition(const WordDocument& document, const std::string& id) {
  for (std::size_t i = 0; i < document.styles.size(); ++i) {
    if (document.styles.at(i)->id == id) return i;
  }
  return std::nullopt;
}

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
  document.markPartDirty(kStylesPart);
  return document.styles[at].edit();
}

void checkType(const Style& style, StyleType expected) {
  if (style.type != expected) {
    throw WordError::typeMismatch(std::string(rawValue(expected)), std::string(rawValue(style.type)));
  }
}

}  // namespace

bool isBuiltInStyleId(const std::string& id) {
  static constexpr std::array<std::string_view, 6> kBuiltIn{"Normal", "Heading1", "Heading2",
                                                            "Heading3", "Title",    "Subtitle"};
  return std::find(kBuiltIn.begin(), kBuiltIn.end(), id) != kBuiltIn.end();
}

std::optional<Style> getStyle(const WordDocument& document, const std::string& id) {
  if (auto at = stylePosition(document, id)) return *document.styles.at(*at);
  return std::nullopt;
}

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
  document.styles.erase(at);
  document.markPartDirty(kStylesPart);
}

std::vector<Style> getStyleInheritanceChain(const WordDocument& document, const std::string& styleId) {
  std::vector<Style> chain;
  std::set<std::string> visited;
  std::optional<std::string> current = styleId;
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
  checkType(*document.styles.at(paragraphAt), StyleType::paragraph);
  checkType(*document.styles.at(characterAt), StyleType::character);
  editStyleAt(document, paragraphAt).linkedStyleId = characterStyleId;
  editStyleAt(document, characterAt).linkedStyleId = paragraphStyleId;
}

void addStyleNameAlias(WordDocument& document, const std::string& styleId, std::string lang, std::string name) {
  Style& style = editStyleAt(document, existingStyle(document, styleId));
  for (StyleAlias& alias : style.aliases) {
    if (alias.lang == lang) {
      alias.name = std::move(name);
      return;
    }
  }
  style.aliases.push_back(StyleAlias{std::move(lang), std::move(name)});
}

void setLatentStyles(WordDocument& document, std::vector<LatentStyle> latentStyles) {
  std::vector<Shared<LatentStyle>> list;
  list.reserve(latentStyles.size());
  for (LatentStyle& latent : latentStyles) list.emplace_back(std::move(latent));
  document.latentStyles = std::move(list);
  document.markPartDirty(kStylesPart);
}

}  // namespace tessaro
