#include "tessaro/xml/XMLCharacters.h"

#include <unicode/utf8.h>

#include <cstdint>

#include "tessaro/xml/XMLEscape.h"

namespace tessaro {

std::string keepXMLCharacters(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  std::int64_t i = 0;
  while (i < length) {
    const std::int64_t start = i;
    UChar32 c;
    U8_NEXT(s, i, length, c);
    if (c < 0) {
      out += "\xEF\xBF\xBD";
    } else if (isXMLChar(static_cast<char32_t>(c))) {
      out.append(text.data() + start, static_cast<std::size_t>(i - start));
    }
  }
  return out;
}

}  // namespace tessaro
