#include "tessaro/xml/StartTagScanner.h"

#include "tessaro/xml/XMLCharacters.h"

namespace tessaro {
namespace {

// A byte that can stand in an XML name (ASCII letters, digits, "_:.-" and
// every byte of a non-ASCII character).
bool isAttributeNameByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || c == '_' ||
         c == ':' || c == '.' || c == '-';
}

}  // namespace

std::optional<std::string_view> rawAttributeValue(std::string_view startTag, std::string_view name) {
  std::size_t i = 0;
  const std::size_t size = startTag.size();
  while (i < size) {
    // Skip to the start of the next name, stepping over quoted values.
    const char c = startTag[i];
    if (c == '"' || c == '\'') {
      const std::size_t close = startTag.find(c, i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      i = close + 1;
      continue;
    }
    if (!isAttributeNameByte(c)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < size && isAttributeNameByte(startTag[end])) ++end;
    const std::string_view found = startTag.substr(i, end - i);
    std::size_t at = end;
    while (at < size && isXMLSpace(startTag[at])) ++at;
    if (at >= size || startTag[at] != '=') {
      i = end;  // an element name, or a name without a value
      continue;
    }
    ++at;
    while (at < size && isXMLSpace(startTag[at])) ++at;
    if (at >= size || (startTag[at] != '"' && startTag[at] != '\'')) {
      i = at;
      continue;
    }
    const std::size_t close = startTag.find(startTag[at], at + 1);
    if (close == std::string_view::npos) return std::nullopt;
    if (found == name) return startTag.substr(at + 1, close - at - 1);
    i = close + 1;
  }
  return std::nullopt;
}

std::optional<std::string_view> findStartTag(std::string_view xml, std::string_view name) {
  for (std::size_t at = xml.find('<'); at != std::string_view::npos; at = xml.find('<', at + 1)) {
    const std::string_view rest = xml.substr(at + 1);
    if (!rest.starts_with(name)) continue;
    // The name ends there: "<w:sz" is no start tag of w:s.
    if (rest.size() > name.size() && isAttributeNameByte(rest[name.size()])) continue;
    const std::size_t close = startTagClose(xml, at);
    return xml.substr(at, close == std::string_view::npos ? std::string_view::npos : close - at);
  }
  return std::nullopt;
}

std::optional<std::string_view> rawAttributeValueOf(std::string_view xml, std::string_view element,
                                                    std::string_view attribute) {
  const auto tag = findStartTag(xml, element);
  return tag ? rawAttributeValue(tag->substr(1 + element.size()), attribute) : std::nullopt;
}

}  // namespace tessaro
