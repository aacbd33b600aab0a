#include "pennick/TextScan.h"

#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace pennick {
namespace {

int clusterBreakOf(UChar32 c) noexcept { return u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK); }

}  // namespace

bool standsAlone(std::string_view text, std::size_t at) noexcept {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  auto next = static_cast<std::int64_t>(at + 1);
  if (next < length && bytes[next] >= 0x80) {
    UChar32 c = 0;
    U8_NEXT(bytes, next, length, c);
    if (c >= 0) {
      const int kind = clusterBreakOf(c);
      if (kind == U_GCB_EXTEND || kind == U_GCB_ZWJ || kind == U_GCB_SPACING_MARK) return false;
    }
  }
  if (at > 0 && bytes[at - 1] >= 0x80) {
    // Only the code point just before matters: look at up to four bytes.
    const std::size_t from = at >= 4 ? at - 4 : 0;
    auto offset = static_cast<std::int32_t>(at - from);
    UChar32 c = 0;
    U8_PREV(bytes + from, 0, offset, c);
    if (c >= 0 && clusterBreakOf(c) == U_GCB_PREPEND) return false;
  }
  return true;
}

}  // namespace pennick
