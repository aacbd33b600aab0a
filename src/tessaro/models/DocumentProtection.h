#pragma once

#include <optional>
#include <string>

#include "tessaro/models/KeptXML.h"

namespace tessaro {

// The w:documentProtection of the settings part: its attributes by
// qualified name (w:edit, w:enforcement, and for a password only the salted,
// iterated hash with the names of its algorithm).
struct DocumentProtection {
  KeptAttributes attributes{};
  // The element as read, written as it stands; a protection made by an
  // edit has none.
  std::optional<std::string> asRead{};

  std::string toXML() const {
    if (asRead) return *asRead;
    std::string out = "<w:documentProtection";
    appendKeptAttributes(out, attributes);
    out += "/>";
    return out;
  }

  friend bool operator==(const DocumentProtection&, const DocumentProtection&) = default;
};

}  // namespace tessaro
