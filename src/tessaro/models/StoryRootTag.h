#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessaro/models/KeptXML.h"

namespace tessaro {

// The root start tag of a header, footer, footnotes or endnotes part. Kept
// raw XML inside such a part may use any prefix the part declared when it was
// read, so the root keeps the attributes it was read with.
struct StoryRootTag {
  using Attribute = std::pair<std::string, std::string>;

  // The declarations a part created in memory gets: w, r, v, o and w10 for
  // "w:hdr" and "w:ftr"; w and r for "w:footnotes" and "w:endnotes"; w alone
  // for any other name.
  static std::vector<Attribute> defaultAttributes(std::string_view elementName);

  // "<" + name + attributes + ">", no line break. With an empty map the
  // defaults in their order; otherwise xmlns:w and xmlns:r (kept values, or
  // the standard namespaces), then the other namespace declarations, then the
  // other attributes, each group sorted by name. Values escape four entities
  // (the apostrophe stays).
  static std::string render(std::string_view elementName, const KeptAttributes& attributes);
};

}  // namespace tessaro
