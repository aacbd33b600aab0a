#pragma once

#include <string>
#include <string_view>

namespace tessaro {

// Which of the five predefined entities an escape writes. The ampersand is
// always escaped first, so an existing entity is escaped again.
enum class XMLEntities {
  five,   // & < > " '
  four,   // & < > "   (the apostrophe kept)
  three,  // & < >
};

// Escapes text for an attribute value: the chosen entities, tab, line feed and
// carriage return as character references (so they survive attribute-value
// normalisation), characters XML 1.0 forbids dropped, ill-formed UTF-8
// replaced by U+FFFD.
std::string escapeXMLAttributeValue(std::string_view text, XMLEntities entities = XMLEntities::five);

// Escapes text for element content: the chosen entities, carriage return as
// "&#13;" (a raw one would read back as a line feed), tab and line feed as
// they are, forbidden characters dropped, ill-formed UTF-8 replaced.
std::string escapeXMLText(std::string_view text, XMLEntities entities = XMLEntities::five);

// The library's escape for attribute values, five entities.
inline std::string escapeXMLAttribute(std::string_view text) {
  return escapeXMLAttributeValue(text, XMLEntities::five);
}

// True for a code point XML 1.0 allows in a document.
bool isXMLChar(char32_t c) noexcept;

}  // namespace tessaro
