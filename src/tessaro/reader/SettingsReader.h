#pragma once

#include <optional>

#include "tessaro/models/DocumentProtection.h"
#include "tessaro/models/KeptSettings.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// What word/settings.xml says about the two switches the model holds, and
// everything else it holds, for the settings writer to put back.
struct SettingsRead {
  bool evenAndOddHeaders = false;
  bool trackRevisions = false;
  std::optional<DocumentProtection> protection{};
  KeptSettings kept{};
};

// The switches are on/off properties (an explicit off is off); the first
// w:documentProtection is also read with its bytes; every other
// child of w:settings is kept as read, in order, with the root's attributes.
SettingsRead parseSettings(const XMLPart& part);

}  // namespace tessaro::reader
