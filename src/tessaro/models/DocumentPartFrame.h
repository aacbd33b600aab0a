#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/Shared.h"

namespace tessaro {

// The main document part as the package holds it, around the body content
// the model covers. Editing works with the logical name "word/document.xml"
// (modified parts, walker keys); `partPath` says where the part really is,
// which for packages written by Word for the web is another name such as
// "word/document2.xml" (named by the package relationships).
//
// When `kept` is set, the part as read is exactly
//   beforeBody + bodyStartTag
//   + separators[0] + child 0 + separators[1] + child 1 + ... + child n-1 + separators[n]
//   + (final w:sectPr + afterSection, when hasFinalSection)
//   + bodyEndTag + afterBody
// where the children are the body's block children as read and the final
// w:sectPr is the one read into the document's section. So a writer can put
// back the declaration, the root start tag, whatever stands before the body
// (a page background), the indentation and comments between blocks and the
// text after the body byte for byte, and write only the blocks that changed.
struct DocumentPartFrame {
  // Package path of the main document part, without a leading "/".
  std::string partPath = "word/document.xml";

  // The fields below describe the part as read; unset for a new document and
  // for a part whose bytes the parser converted (not UTF-8) or that has no
  // body element.
  bool kept = false;
  // From the first byte of the part (byte-order mark, declaration, root start
  // tag, elements before the body) up to the body's "<".
  std::string beforeBody{};
  // The body start tag as read ("<w:body>"); "<w:body/>" for an empty body
  // written as an empty element, which then has no end tag.
  std::string bodyStartTag{};
  // One more than the block children read: the text before each child, and
  // after the last one (up to the final w:sectPr, else the end tag).
  // Shared by copies of the document; only the reader sets them.
  SharedVector<std::string> separators{};
  bool hasFinalSection = false;
  // Between the final w:sectPr and the body end tag.
  std::string afterSection{};
  // "</w:body>" as read; empty for an empty-element body.
  std::string bodyEndTag{};
  // From just after the body to the last byte of the part.
  std::string afterBody{};

  // The relationships part of the main part ("word/_rels/document.xml.rels").
  std::string relationshipsPath() const;

  // The whole part around new body content: `children` (one XML text per
  // block child) and `section` (the final w:sectPr, absent for none). Needs
  // `kept`. When the number of children is the number read, every child
  // takes the separator it had; otherwise the first and last separators stay
  // at the ends and the children are joined by the first separator between
  // two blocks that is white space only (nothing when there is none).
  // (The writer composes the part itself, from the same three stretches
  // below.)
  std::string compose(const std::vector<std::string>& children, const std::optional<std::string>& section) const;

  // The same part in three stretches, for a writer that puts back only what
  // changed: the head (everything before the first child's separator), each
  // child after its separator (Joints::before), and the tail (everything
  // after the last child). A body read as an empty element and written
  // without children or section is the one part that is not so composed
  // (bareBody()).
  bool bareBody(std::size_t count, const std::optional<std::string>& section) const;
  std::string head() const;
  std::string tail(const std::optional<std::string>& section) const;
  // The separators of a body of `count` children.
  struct Joints {
    const DocumentPartFrame* frame = nullptr;
    std::size_t count = 0;
    std::string_view joiner{};  // between children when the count is not the one read
    // The separator before child `i`: a view into the frame's separators.
    std::string_view before(std::size_t i) const;
  };
  Joints joints(std::size_t count) const;

  friend bool operator==(const DocumentPartFrame&, const DocumentPartFrame&) = default;
};

}  // namespace tessaro
