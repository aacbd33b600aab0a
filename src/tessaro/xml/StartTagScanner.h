#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace tessaro {

// A small scanner of attributes in XML kept as text, for a part or fragment
// where a parser would cost more than the question it answers. It does not
// check that the text is well-formed.

// Just past the ">" of the tag whose "<" stands at `lt`, stepping over
// quoted attribute values (they may hold ">"). npos when the tag does not
// close, or when a "<" stands outside quotes first: such text holds no tag,
// and a caller that scans ahead of the parser hands it to the parser.
// Inline: the readers call it once per start tag of a whole part.
inline std::size_t startTagEnd(std::string_view xml, std::size_t lt) {
  char quote = 0;
  for (std::size_t i = lt + 1; i < xml.size(); ++i) {
    const char c = xml[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i + 1;
    } else if (c == '<') {
      return std::string_view::npos;
    }
  }
  return std::string_view::npos;
}

// The place of the ">" that closes the start tag whose "<" stands at `lt`
// (or a place inside it before its attributes), npos where startTagEnd
// finds no end: a ">" in a quoted value does not close it.
inline std::size_t startTagClose(std::string_view xml, std::size_t lt = 0) {
  const std::size_t end = startTagEnd(xml, lt);
  return end == std::string_view::npos ? end : end - 1;
}

// The raw (undecoded) value of the attribute named exactly `name` among the
// attributes of a start tag (the tag whole, or only the text after its
// element name): the name standing at the start or after a character that
// cannot be part of a name, "=" with white space allowed around it, the value
// in double or single quotes. Nothing when the attribute is not there or its
// value is not closed. A name inside another attribute's value is never
// taken for an attribute.
std::optional<std::string_view> rawAttributeValue(std::string_view startTag, std::string_view name);

// The first start tag in `xml` of the element named exactly `name` (as
// written, prefix included): the text from its "<" up to, not including, its
// ">" (to the end when it is not closed). Nothing when there is none.
std::optional<std::string_view> findStartTag(std::string_view xml, std::string_view name);

// The raw value of `attribute` on the first `element` start tag in `xml`.
std::optional<std::string_view> rawAttributeValueOf(std::string_view xml, std::string_view element,
                                                    std::string_view attribute);

}  // namespace tessaro
