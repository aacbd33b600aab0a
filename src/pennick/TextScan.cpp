/*
 * Examines the characters around a sign in UTF-8 text to tell whether Markdown could read that
 * sign as a delimiter. ICU decodes the code points and supplies their grapheme and category
 * properties. The code points found at the ends of neighbouring text can be passed to canOpen and
 * canClose, which both start from flanking and then add the stricter rule for underscores. No
 * state is kept between calls.
 */
#include "pennick/TextScan.h"

#include <algorithm>
#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "tessaro/text/Text.h"

namespace pennick {
namespace {

int clusterBreakOf(UChar32 c) noexcept { return u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK); }

}  // namespace

bool standsAlone(std::string_view text, std::size_t at) noexcept {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  auto next = static_cast<std::int64_t>(at + 1);
  // An ASCII byte can't be a mark or joiner, so only a byte from 0x80 up is decoded. For "*"
  // followed by U+0301 the answer is false.
  if (next < length && bytes[next] >= 0x80) {
    UChar32 c = 0;
    U8_NEXT(bytes, next, length, c);
    // An ill-formed sequence decodes to a negative value and is passed over, leaving the sign to
    // stand alone.
    if (c >= 0) {
      const int kind = clusterBreakOf(c);
      if (kind == U_GCB_EXTEND || kind == U_GCB_ZWJ || kind == U_GCB_SPACING_MARK) return false;
    }
  }
  if (at > 0 && bytes[at - 1] >= 0x80) {
    // Only the code point just before matters: look at up to four bytes.
    const std::size_t from = at >= 4 ? at - 4 : 0;
    // The offset counts from the small window, so it fits 32 bits however long the text is: at 10
    // the window starts at byte 6 and the offset is 4.
    auto offset = static_cast<std::int32_t>(at - from);
    UChar32 c = 0;
    U8_PREV(bytes + from, 0, offset, c);
    if (c >= 0 && clusterBreakOf(c) == U_GCB_PREPEND) return false;
  }
  return true;
}

char32_t firstCodePoint(std::string_view text) noexcept {
  if (text.empty()) return 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::int32_t i = 0;
  UChar32 c = 0;
  // Four bytes hold the longest UTF-8 sequence, and the limit also keeps the length within 32
  // bits.
  U8_NEXT(bytes, i, static_cast<std::int32_t>(std::min<std::size_t>(text.size(), 4)), c);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

char32_t lastCodePoint(std::string_view text) noexcept {
  if (text.empty()) return 0;
  const std::size_t from = text.size() >= 4 ? text.size() - 4 : 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data() + from);
  auto offset = static_cast<std::int32_t>(text.size() - from);
  UChar32 c = 0;
  U8_PREV(bytes, 0, offset, c);
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

bool isSpaceLike(char32_t c) noexcept {
  return c == 0 || c == U'\n' || c == U'\r' || tessaro::text::isWhiteSpace(c);
}

bool isAsciiPunctuation(char32_t c) noexcept {
  return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
         (c >= 0x7B && c <= 0x7E);
}

bool isPunctuationLike(char32_t c) noexcept {
  if (c < 0x80) return isAsciiPunctuation(c);
  const auto mask = U_GET_GC_MASK(static_cast<UChar32>(c));
  return (mask & (U_GC_P_MASK | U_GC_S_MASK)) != 0;
}

// Each side is judged with the other in view. Between "a" and "." the run is right-flanking only,
// because the full stop is punctuation and "a" is neither space nor punctuation.
Flanking flanking(char32_t before, char32_t after) noexcept {
  const bool left = !isSpaceLike(after) &&
                    (!isPunctuationLike(after) || isSpaceLike(before) || isPunctuationLike(before));
  const bool right = !isSpaceLike(before) &&
                     (!isPunctuationLike(before) || isSpaceLike(after) || isPunctuationLike(after));
  return {left, right};
}

bool canOpen(char32_t delimiter, char32_t before, char32_t after) noexcept {
  const Flanking f = flanking(before, after);
  // In a_b the run flanks both ways and no punctuation stands before it, so "_" can't open there,
  // while "*" can.
  if (delimiter == U'_') return f.left && (!f.right || isPunctuationLike(before));
  return f.left;
}

bool canClose(char32_t delimiter, char32_t before, char32_t after) noexcept {
  const Flanking f = flanking(before, after);
  // The mirror of canOpen: between ")" and "." the run flanks both ways, yet may close because
  // punctuation follows.
  if (delimiter == U'_') return f.right && (!f.left || isPunctuationLike(after));
  return f.right;
}

}  // namespace pennick
