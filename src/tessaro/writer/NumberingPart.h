#pragma once

#include <optional>
#include <string>

#include "tessaro/models/Numbering.h"

namespace tessaro::writer {

// The text of word/numbering.xml, or nothing when the model holds no
// definition: the package then writes no numbering part (and over a package
// as read leaves the package's own part as it was).
std::optional<std::string> numberingPartXML(const Numbering& numbering);

}  // namespace tessaro::writer
