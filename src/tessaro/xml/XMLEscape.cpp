/*
 * Escapes text in a single pass over its repaired code points, with one shared routine for
 * attribute values and element content.
 */
#include "tessaro/xml/XMLEscape.h"

#include "tessaro/unicode/Utf8.h"

namespace tessaro {
namespace {

std::string escape(std::string_view text, XMLEntities entities, bool attribute) {
  std::string out;
  // Leaves an eighth of spare room for entities, so 800 bytes reserve 900; longer results still
  // grow.
  out.reserve(text.size() + text.size() / 8);
  forEachRepairedCodePoint(text, [&](char32_t c, std::string_view sequence) {
    switch (c) {
      case '&': out += "&amp;"; return;
      case '<': out += "&lt;"; return;
      case '>': out += "&gt;"; return;
      case '"':
        out += entities == XMLEntities::three ? "\"" : "&quot;";
        return;
      case '\'':
        out += entities == XMLEntities::five ? "&apos;" : "'";
        return;
      case '\t':
        out += attribute ? "&#9;" : "\t";
        return;
      case '\n':
        out += attribute ? "&#10;" : "\n";
        return;
      case '\r': out += "&#13;"; return;
      default: break;
    }
    // Runs only for characters without a case of their own, since each case above returns from the
    // lambda. U+0001 is dropped here.
    if (isXMLChar(c)) out += sequence;
  });
  return out;
}

}  // namespace

bool isXMLChar(char32_t c) noexcept {
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  if (c <= 0xD7FF) return true;
  if (c < 0xE000) return false;  // surrogates
  if (c <= 0xFFFD) return true;
  return c >= 0x10000 && c <= 0x10FFFF;
}

std::string escapeXMLAttributeValue(std::string_view text, XMLEntities entities) {
  return escape(text, entities, true);
}

std::string escapeXMLText(std::string_view text, XMLEntities entities) {
  return escape(text, entities, false);
}

}  // namespace tessaro
