#include "server/mcp/WireString.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "tessaro/unicode/Utf8.h"

namespace velnor::mcp {
namespace {

using tessaro::bytesEqualTo;
using tessaro::eightBytesAt;
using tessaro::kEachByte;
using tessaro::kHighBits;

// True when none of the eight bytes needs a look of its own: each is ASCII,
// at least 0x20, and neither a quote nor a backslash. A control's high bit
// comes out of the subtraction, exact once bytes with it set are ruled out.
bool wirePlainWord(std::uint64_t w) noexcept {
  if ((w & kHighBits) != 0) return false;
  const std::uint64_t control = (w - kEachByte * 0x20) & kHighBits;
  return (control | bytesEqualTo(w, '"') | bytesEqualTo(w, '\\')) == 0;
}

// The position of the first byte from `i` that needs a look of its own (a
// control, a quote, a backslash or a byte of 0x80 or above), or where the
// bytes left are too few for a whole block.
std::size_t wireNextSpecial(const std::uint8_t* s, std::size_t i, std::size_t n) noexcept {
#ifdef __SSE2__
  // Sixteen at a time: a signed compare below 0x20 also takes in every byte
  // from 0x80, which reads as negative.
  const __m128i space = _mm_set1_epi8(0x20);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i backslash = _mm_set1_epi8('\\');
  while (i + 16 <= n) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i special = _mm_or_si128(_mm_cmplt_epi8(block, space),
                                         _mm_or_si128(_mm_cmpeq_epi8(block, quote), _mm_cmpeq_epi8(block, backslash)));
    const int mask = _mm_movemask_epi8(special);
    if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    i += 16;
  }
#endif
  while (i + 8 <= n) {
    if (!wirePlainWord(eightBytesAt(s + i))) break;
    i += 8;
  }
  return i;
}

bool wireContinuation(std::uint8_t b) noexcept { return (b & 0xC0) == 0x80; }

// The length of the well-formed sequence that starts at `s[i]` (a byte of
// 0x80 or above), or 0; `bad` then gets how many bytes one U+FFFD stands
// for: the lead and the continuations that still fitted it, as the
// serializer's decoder drops them before it reads the offending byte again.
std::size_t wireSequenceLength(const std::uint8_t* s, std::size_t i, std::size_t n, std::size_t& bad) noexcept {
  const std::uint8_t lead = s[i];
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;    // no overlong forms
    if (lead == 0xED) high = 0x9F;   // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;    // no overlong forms
    if (lead == 0xF4) high = 0x8F;   // nothing above U+10FFFF
  } else {
    bad = 1;
    return 0;
  }
  if (i + 1 >= n || s[i + 1] < low || s[i + 1] > high) {
    bad = 1;
    return 0;
  }
  for (std::size_t k = 2; k < length; ++k) {
    if (i + k >= n || !wireContinuation(s[i + k])) {
      bad = k;
      return 0;
    }
  }
  return length;
}

}  // namespace

void appendWireString(std::string& out, std::string_view text) {
  // Room for the text and a line feed's escape every 16 bytes or so: a long
  // reply then grows at most once more.
  out.reserve(out.size() + text.size() + text.size() / 16 + 16);
  out += '"';
  appendWireChars(out, text);
  out += '"';
}

std::size_t wireCutAtOrAfter(std::string_view text, std::size_t at) noexcept {
  while (at < text.size() && wireContinuation(static_cast<std::uint8_t>(text[at]))) ++at;
  return std::min(at, text.size());
}

void appendWireChars(std::string& out, std::string_view text) {
  static constexpr char kLowerHex[] = "0123456789abcdef";
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::size_t n = text.size();
  out.reserve(out.size() + n + n / 16 + 16);
  std::size_t run = 0;  // start of the bytes not yet appended, kept as they are
  std::size_t i = 0;
  const auto flush = [&](std::size_t end) {
    out.append(text.data() + run, end - run);
  };
  while (i < n) {
    i = wireNextSpecial(s, i, n);
    if (i >= n) break;
    const std::uint8_t b = s[i];
    if (b >= 0x80) {
      std::size_t bad = 0;
      if (const std::size_t length = wireSequenceLength(s, i, n, bad)) {
        i += length;
        continue;
      }
      flush(i);
      out += "\xEF\xBF\xBD";
      i += bad;
      run = i;
      continue;
    }
    if (b >= 0x20 && b != '"' && b != '\\') {
      ++i;
      continue;
    }
    flush(i);
    switch (b) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kLowerHex[b >> 4], kLowerHex[b & 0x0F]};
        out.append(escape, sizeof escape);
      }
    }
    ++i;
    run = i;
  }
  flush(n);
}

}  // namespace velnor::mcp
