#include "tessaro/io/XMLText.h"

#include "tessaro/io/XMLEscape.h"
#include "tessaro/text/Text.h"
#include "tessaro/text/Utf8.h"

namespace tessaro {

std::string modelText(std::string_view text) {
  bool clean = isValidUtf8(text);
  if (clean) {
    for (const char c : text) {
      const auto b = static_cast<unsigned char>(c);
      // Below 0x20 only tab, LF and CR are allowed; U+FFFE and U+FFFF start
      // with 0xEF 0xBF.
      if ((b < 0x20 && b != 0x9 && b != 0xA && b != 0xD) || b == 0xEF) {
        clean = false;
        break;
      }
    }
  }
  if (clean) return std::string(text);
  std::u32string kept;
  for (const char32_t c : text::codePoints(text)) {
    if (isXMLChar(c)) kept += c;
  }
  return text::fromCodePoints(kept);
}

}  // namespace tessaro
