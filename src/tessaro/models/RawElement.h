#pragma once

#include <string>

namespace tessaro {

// An element the model does not cover, kept as read and written back verbatim.
struct RawElement {
  std::string name;  // local name, without prefix ("tab", "nsid")
  std::string xml;   // the whole element as read; the only part ever written

  friend bool operator==(const RawElement&, const RawElement&) = default;
};

}  // namespace tessaro
