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

}  // namespace tessaro
