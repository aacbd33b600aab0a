/*
 * Copies the root element's attributes into name and value pairs, in document order, checking each
 * before it is kept. A failed check throws, so the caller gets the full list or none of it.
 */
#include "tessaro/xml/RootAttributesReader.h"

#include <string_view>

#include "tessaro/errors/XMLHardeningError.h"
#include "tessaro/xml/XMLCharacters.h"

namespace tessaro::reader {
namespace {

bool isAsciiLetter(char c) noexcept { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// ASCII only, deliberately narrower than XML's Name: what the root tag writer
// puts back must never need escaping or a second look.
bool isSafeRootAttributeName(std::string_view name) noexcept {
  // Tested first because front() on an empty view is undefined.
  if (name.empty()) return false;
  const char first = name.front();
  if (!isAsciiLetter(first) && first != '_' && first != ':') return false;
  for (char c : name.substr(1)) {
    const bool ok = isAsciiLetter(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == ':' || c == '-';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

std::vector<RootAttribute> parseStoryRootAttributes(const XMLPart& part) {
  std::vector<RootAttribute> attributes;
  for (pugi::xml_attribute a : part.root().attributes()) {
    const std::string name = a.name();
    if (!isSafeRootAttributeName(name)) throw XMLHardeningError::invalidAttributeName(name, "split-attributes");
    // The cap below applies to the value after this filtering, and counts bytes, not characters. A
    // value of exactly 65536 bytes still passes.
    std::string value = keepXMLCharacters(a.value());
    const auto size = static_cast<std::int64_t>(value.size());
    if (size > kRootAttributeValueCap) {
      throw XMLHardeningError::attributeValueTooLarge(name, size, kRootAttributeValueCap);
    }
    attributes.emplace_back(name, std::move(value));
  }
  return attributes;
}

}  // namespace tessaro::reader
