#include "tessaro/errors/Warning.h"

#include <cstdio>

#include "tessaro/unicode/Utf8.h"

namespace tessaro {

std::string warningText(std::string_view message) { return toPrintableUtf8(message); }

void writeWarning(std::string_view message) {
  const std::string line = "Warning: " + warningText(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

}  // namespace tessaro
