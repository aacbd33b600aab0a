#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessaro/models/KeptXML.h"
#include "tessaro/xml/Namespaces.h"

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

// A Word extension namespace the library writes markup in, by the prefix
// that markup uses.
struct ExtensionNamespace {
  std::string_view prefix;
  std::string_view uri;
};
inline constexpr ExtensionNamespace kWord2010Extension{"w14", ns::word2010};
inline constexpr ExtensionNamespace kWord2012Extension{"w15", ns::word2012};

// True when `xml` names an element ("<r:x", "</r:x") or an attribute
// (" r:x=") with the prefix; text that merely looks like one could only
// make a caller add a declaration.
bool usesPrefix(std::string_view xml, std::string_view prefix);
// The extensions whose prefix `xml` uses (usesPrefix).
std::vector<ExtensionNamespace> extensionsUsedIn(std::string_view xml);

// Makes a part root's attributes declare the extension and list it in
// mc:Ignorable (declaring the markup-compatibility namespace, as "mc", when
// the root has no prefix for it), so that a consumer that does not know the
// extension skips its markup instead of refusing the part. True when
// anything was added. Where the root binds the extension's prefix (or "mc")
// to another namespace, that binding stays and the namespace gets a prefix
// of its own ("w14_2"): markup that uses the prefix then declares the
// namespace on its own element, as the library's extension markup does.
bool declareIgnorable(KeptAttributes& attributes, ExtensionNamespace extension);
// The same for attributes in their order as read (a document root's);
// additions go at the end.
bool declareIgnorable(std::vector<std::pair<std::string, std::string>>& attributes, ExtensionNamespace extension);

}  // namespace tessaro
