#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tessaro/reader/ParagraphReader.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::readertest {

// A document part whose root declares the usual prefixes and holds `body`;
// element() is the root's first element child. A Strict part binds w to the
// Strict main namespace.
struct Fixture {
  std::unique_ptr<XMLPart> part;

  explicit Fixture(const std::string& body, bool strict = false)
      : part(std::make_unique<XMLPart>(
            std::string("<w:document xmlns:w=\"") +
                (strict ? "http://purl.oclc.org/ooxml/wordprocessingml/main"
                        : "http://schemas.openxmlformats.org/wordprocessingml/2006/main") +
                "\""
            " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
            " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
            " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
            " xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\""
            " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
            " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
            " xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\""
            " xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\">" +
                body + "</w:document>",
            "word/document.xml")) {}

  pugi::xml_node element() const { return part->root().first_child(); }
};

// What a block reader is given for a part with no relationships, styles or
// numbering.
struct EmptyBlockContext {
  RelationshipsCollection relationships;
  std::vector<reader::StyleInfo> styles;
  Numbering numbering;
  reader::BlockReadContext context{relationships, styles, numbering, Revision::Date{}};
};

}  // namespace tessaro::readertest
