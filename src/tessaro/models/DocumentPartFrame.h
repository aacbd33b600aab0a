#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tessaro {

// Attributes of a part's root element as read, in document order
// (namespace declarations first as they stood), written back on the root tag.
using RootAttributes = std::vector<std::pair<std::string, std::string>>;

// The bytes of word/document.xml as read around what the model writes: the
// declaration and anything before the root, the root start tag, what stands
// between it and the first body child (the w:body start tag, a page
// background), what stood before the final section and everything after it.
// With the separators kept on each body child, an unchanged document part is
// written back byte for byte, and an edit changes only the edited element.
// A document made in memory has none of it (`read` false).
struct DocumentPartFrame {
  bool read = false;
  std::string prologue;  // "<?xml ...?>\r\n"
  std::string rootTag;   // "<w:document ...>" as read
  // The root attributes the tag was read with: the tag as read is written
  // while the document's root attributes still equal these.
  RootAttributes rootAttributes;
  std::string bodyOpen;       // from the end of the root tag through the w:body start tag
  std::string beforeSection;  // after the last block child, before the final w:sectPr (or w:body's end)
  bool hadSection = false;    // the body as read ended with a w:sectPr
  std::string tail;           // after the final w:sectPr (or from w:body's end tag) to the end of the part

  // Layout, not content: any two frames are equal.
  friend bool operator==(const DocumentPartFrame&, const DocumentPartFrame&) { return true; }
};

}  // namespace tessaro
