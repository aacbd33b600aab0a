#include "tessaro/xml/XMLCharacters.h"

#include "tessaro/text/Utf8.h"
#include "tessaro/xml/XMLEscape.h"

namespace tessaro {

std::string keepXMLCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  forEachRepairedCodePoint(text, [&out](char32_t c, std::string_view sequence) {
    if (isXMLChar(c)) out += sequence;
  });
  return out;
}

}  // namespace tessaro
