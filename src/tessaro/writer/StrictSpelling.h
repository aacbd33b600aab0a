#pragma once

#include <string>
#include <string_view>

namespace tessaro::StrictSpelling {

// ISO/IEC 29500 Strict spells a few WordprocessingML values otherwise than
// Transitional, which the model writes: alignment "start"/"end" for
// "left"/"right" (w:jc, w:lvlJc, tab stops), indents w:start/w:end for
// w:left/w:right, table and cell borders and margins w:start/w:end for
// w:left/w:right, and a percentage width as "50%" where Transitional counts
// fiftieths of a percent ("2500"); and the namespaces have Strict names
// (StrictNames). Whether a package is Strict the document keeps from its
// read (WordDocument::strict).

// `xml` (elements under the conventional prefix) with every Transitional
// spelling above in its Strict form, namespace declarations included; every
// other byte as given. An indent
// that then names a side twice keeps the first (the model writes its own
// values before the ones it kept).
std::string spelled(std::string_view xml);

// `xml` spelled for a Strict package when `strict`, else as given.
inline std::string spelledIf(bool strict, std::string xml) { return strict ? spelled(xml) : xml; }

}  // namespace tessaro::StrictSpelling
