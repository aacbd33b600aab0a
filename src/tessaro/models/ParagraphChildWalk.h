#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "tessaro/models/Paragraph.h"

namespace tessaro {

// The walk the readers of a paragraph's text share: its children in order,
// each as what is written for it. A hyperlink gives its children as read
// while its runs are those it was read with, else its runs (edited, or built
// without children) and then its kept children; a simple field gives its
// result runs (unless the reader has keptField(const FieldSimple&), which
// reads the field itself when it answers true); markers give nothing. The
// reader says what each piece reads as, through these members:
//   run(const Run&)                     a run of the paragraph, a link or a field
//   linkXML(std::string_view)           a kept child of a hyperlink
//   alternate(const AlternateContent&)  alternate content
//   control(const ContentControl&)      an inline content control
//   kept(const RawElement&)             any other kept element (an equation, a
//                                       smart tag, custom XML, a revision wrapper)
template <class Reader>
void walkParagraphChild(const ParagraphChild& child, Reader& reader) {
  switch (child.kind()) {
    case ParagraphChild::Kind::run:
      reader.run(*child.as<Run>());
      break;
    case ParagraphChild::Kind::hyperlink: {
      const Hyperlink& link = *child.as<Hyperlink>();
      if (link.childrenHoldRuns()) {
        for (const HyperlinkChild& inner : link.children) {
          if (const Run* run = std::get_if<Run>(&inner)) {
            reader.run(*run);
          } else {
            reader.linkXML(std::get<std::string>(inner));
          }
        }
        break;
      }
      for (const Run& run : link.runs) reader.run(run);
      for (const std::string& raw : link.rawChildren) reader.linkXML(raw);
      break;
    }
    case ParagraphChild::Kind::field: {
      const FieldSimple& field = *child.as<FieldSimple>();
      if constexpr (requires { reader.keptField(field); }) {
        if (reader.keptField(field)) break;
      }
      for (const Run& run : field.runs) reader.run(run);
      break;
    }
    case ParagraphChild::Kind::alternateContent:
      reader.alternate(*child.as<AlternateContent>());
      break;
    case ParagraphChild::Kind::contentControl:
      reader.control(*child.as<ContentControl>());
      break;
    case ParagraphChild::Kind::kept:
      reader.kept(*child.as<RawElement>());
      break;
    case ParagraphChild::Kind::bookmarkMarker:
    case ParagraphChild::Kind::commentMarker:
    case ParagraphChild::Kind::permissionMarker:
    case ParagraphChild::Kind::proofError:
      break;
  }
}

template <class Reader>
void walkParagraphChildren(const Paragraph& paragraph, Reader& reader) {
  for (const ParagraphChild& child : paragraph.children) walkParagraphChild(child, reader);
}

}  // namespace tessaro
