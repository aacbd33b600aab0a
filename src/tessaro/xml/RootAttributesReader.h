#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// The largest root attribute value, in UTF-8 bytes, a part may carry.
inline constexpr std::int64_t kRootAttributeValueCap = 65536;

using RootAttribute = std::pair<std::string, std::string>;  // qualified name, value

// The attributes of the part's root element in document order, namespace
// declarations among them ("xmlns:w", "mc:Ignorable"), with references
// replaced, so a rewritten part can open with the same root start tag.
// Throws XMLHardeningError::invalidAttributeName (context "split-attributes")
// for a name outside [A-Za-z_:][A-Za-z0-9._:-]*, and
// XMLHardeningError::attributeValueTooLarge for a value above the cap; the
// first offending attribute in document order is reported.
std::vector<RootAttribute> parseStoryRootAttributes(const XMLPart& part);

}  // namespace tessaro::reader
