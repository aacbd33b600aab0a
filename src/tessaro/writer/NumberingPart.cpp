/*
 * Whether a numbering part is written hangs on abstractNums alone; nothing else is consulted.
 */
#include "tessaro/writer/NumberingPart.h"

namespace tessaro::writer {

std::optional<std::string> numberingPartXML(const Numbering& numbering) {
  if (numbering.abstractNums.empty()) return std::nullopt;
  return numbering.toXML();
}

}  // namespace tessaro::writer
