/*
 * Decodes Base64 by shifting six bits per character into a buffer and taking a byte off whenever
 * eight are there.
 */
#include "tessaro/text/Base64.h"

namespace tessaro {
namespace {

int sextet(char c) noexcept {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  // A non-empty text has at least four characters here, so looking at the second last is within
  // bounds.
  if (!text.empty() && text.back() == '=') {
    padding = (text[text.size() - 2] == '=') ? 2 : 1;
  }
  const std::size_t dataChars = text.size() - padding;
  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t buffer = 0;
  int bits = 0;
  for (std::size_t i = 0; i < dataChars; ++i) {
    const int v = sextet(text[i]);
    if (v < 0) return std::nullopt;  // also a "=" before the padding
    // "TWE=" has three data characters, 18 bits: bytes 0x4D and 0x61 come out and the last two
    // bits form none.
    buffer = (buffer << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xFF));
    }
  }
  return out;
}

}  // namespace tessaro
