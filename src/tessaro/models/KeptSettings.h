#pragma once

#include <vector>

#include "tessaro/models/KeptXML.h"
#include "tessaro/models/RawElement.h"

namespace tessaro {

// What a package's own word/settings.xml held that the generated part does
// not model (protection, compatibility options, proofing state, document
// variables, ...), so that rewriting the part keeps it. Empty for a new
// document.
struct KeptSettings {
  std::vector<RawElement> children{};  // in file order
  KeptAttributes rootAttributes{};

  friend bool operator==(const KeptSettings&, const KeptSettings&) = default;
};

}  // namespace tessaro
