/*
 * Builds header parts and writes them as XML. The constructor hands everything to the
 * HeaderFooterPart base, and the factories go through that constructor with one paragraph each.
 * toXML() prefers the part as read and falls back to the model once the base no longer offers the
 * kept text.
 */
#include "tessaro/models/Header.h"

namespace tessaro {

Header::Header(std::string id, std::vector<Paragraph> paragraphs, HeaderFooterType type,
               std::optional<std::string> originalFileName, KeptAttributes rootAttributes)
    : HeaderFooterPart(std::move(id), std::move(paragraphs), type, std::move(originalFileName),
                       std::move(rootAttributes)) {}

Header Header::withText(std::string text, std::string id, HeaderFooterType type) {
  Paragraph paragraph(std::move(text));
  paragraph.properties.alignment = Alignment::center;
  return Header(std::move(id), {std::move(paragraph)}, type);
}

Header Header::withPageNumber(std::string id, Alignment alignment, HeaderFooterType type) {
  std::vector<Paragraph> paragraphs(1);
  paragraphs[0].properties.alignment = alignment;
  return Header(std::move(id), std::move(paragraphs), type);
}

std::string Header::toXML() const {
  if (const auto kept = partAsReadIfUnchanged()) return std::string(*kept);
  return modelXML();
}

}  // namespace tessaro
