#pragma once

#include <string_view>

namespace tessaro {

// True when a part path (or media file name) can be joined under the package
// folder without escaping it: not empty, at most 256 characters, relative, no
// ".." segment (also not percent-encoded), no control characters. Ill-formed
// UTF-8 is refused.
bool isSafeRelativeOOXMLPath(std::string_view path);

}  // namespace tessaro
