#include "tessaro/reader/ReaderSupport.h"

#include <unicode/utf8.h>

#include <cstdint>

#include "tessaro/xml/XMLEscape.h"
#include "tessaro/text/Utf8.h"

namespace tessaro::reader {

std::string_view localName(pugi::xml_node node) noexcept {
  const std::string_view name = node.name();
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool hasLocalName(pugi::xml_node node, std::initializer_list<std::string_view> names) noexcept {
  if (node.type() != pugi::node_element) return false;
  const std::string_view local = localName(node);
  for (std::string_view n : names) {
    if (local == n) return true;
  }
  return false;
}

pugi::xml_node findFirstDescendant(pugi::xml_node start, std::initializer_list<std::string_view> names) {
  for (pugi::xml_node child = start.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (hasLocalName(child, names)) return child;
    if (pugi::xml_node found = findFirstDescendant(child, names)) return found;
  }
  return {};
}

std::optional<std::string> textAttribute(pugi::xml_node element, const char* name) {
  pugi::xml_attribute a = element.attribute(name);
  if (!a) return std::nullopt;
  return keepXMLCharacters(a.value());
}

std::optional<OnOff> onOffValue(pugi::xml_node element) noexcept {
  const pugi::xml_attribute val = element.attribute("w:val");
  return OnOff::fromRawValue(val ? std::optional<std::string_view>(val.value()) : std::nullopt);
}

KeptAttributes keptAttributes(pugi::xml_node element, std::initializer_list<std::string_view> typed) {
  KeptAttributes out;
  for (pugi::xml_attribute a : element.attributes()) {
    const std::string_view name = a.name();
    bool isTyped = false;
    for (std::string_view t : typed) isTyped = isTyped || t == name;
    if (!isTyped) out.emplace(std::string(name), keepXMLCharacters(a.value()));
  }
  return out;
}

}  // namespace tessaro::reader
