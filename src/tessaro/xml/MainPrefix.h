#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaro {

// Every reader and writer of the library names WordprocessingML by its
// conventional prefix ("w:p", "w:val"). Some producers bind the main
// namespace to another one (<ns0:document xmlns:ns0="…/main">): the same
// XML, which the readers would not see and the model's own markup would not
// fit. Such a part is taken under the prefix w instead, in element and
// attribute names and in its declaration; text, attribute values, comments,
// CDATA and processing instructions stay byte for byte.
//
// The renamed bytes, when the root element declares the main namespace
// (Transitional or Strict) under a prefix other than w, declares no w, and
// the part declares neither that prefix again nor w anywhere; nothing
// otherwise (the part is used as it is).
std::optional<std::string> underConventionalMainPrefix(std::string_view bytes);

// True when the root element of `bytes` (a whole part, prolog first) binds w
// to the Strict main namespace: the part spells its values as Strict does.
bool bindsStrictMain(std::string_view bytes);

}  // namespace tessaro
