#pragma once

#include <string>
#include <string_view>

namespace tessaro {

// Text taken from a parsed part into the model: ill-formed UTF-8 replaced by
// U+FFFD and characters XML 1.0 forbids dropped (the parser lets some through
// as character references such as "&#1;").
std::string keepXMLCharacters(std::string_view text);

// XML's white space: space, tab, line feed, carriage return.
inline bool isXMLSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether a text holds nothing but XML white space.
inline bool isXMLBlank(std::string_view text) noexcept {
  return text.find_first_not_of(" \t\r\n") == std::string_view::npos;
}

}  // namespace tessaro
