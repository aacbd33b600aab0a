#include "tessaro/errors/Warning.h"

#include <cstdio>

#include "tessaro/text/Utf8.h"

namespace tessaro {

std::string warningText(std::string_view message) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::string valid = toValidUtf8(message);
  std::string out;
  out.reserve(valid.size());
  for (const char ch : valid) {
    const auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += ch;
    }
  }
  return out;
}

void writeWarning(std::string_view message) {
  const std::string line = "Warning: " + warningText(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace tessaro
