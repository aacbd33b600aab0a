#pragma once

#include <optional>
#include <string>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// The part the core properties are written to.
inline constexpr const char* kCorePropertiesPart = "docProps/core.xml";

// The core properties a client may set; an absent one stays as it is.
struct CorePropertiesChange {
  std::optional<std::string> title{};
  std::optional<std::string> subject{};
  std::optional<std::string> creator{};
  std::optional<std::string> keywords{};
  std::optional<std::string> description{};
};

// Sets the properties the change gives and marks the core properties part,
// also when it gives none: the part is then written anew at the next save.
void setCoreProperties(WordDocument& document, CorePropertiesChange change);

}  // namespace tessaro
