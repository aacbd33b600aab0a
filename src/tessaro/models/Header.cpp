#include "tessaro/models/Header.h"

#include "tessaro/package/PackageContents.h"
#include "tessaro/models/StoryPart.h"

namespace tessaro {
namespace {

constexpr std::string_view kRoot = "w:hdr";

}  // namespace

Header::Header(std::string id, std::vector<Paragraph> paragraphs, HeaderFooterType type,
               std::optional<std::string> originalFileName, KeptAttributes rootAttributes)
    : id(std::move(id)),
      type(type),
      rootAttributes(std::move(rootAttributes)),
      originalFileName_(sanitizeOriginalFileName(std::move(originalFileName), "Header")) {
  for (auto& paragraph : paragraphs) bodyChildren.push_back(BodyChild::paragraph(std::move(paragraph)));
}

Header Header::withText(std::string text, std::string id, HeaderFooterType type) {
  Paragraph paragraph(std::move(text));
  paragraph.properties.alignment = Alignment::center;
  return Header(std::move(id), {std::move(paragraph)}, type);
}

Header Header::withPageNumber(std::string id, Alignment alignment, HeaderFooterType type) {
  Paragraph paragraph;
  paragraph.properties.alignment = alignment;
  return Header(std::move(id), {std::move(paragraph)}, type);
}

void Header::setOriginalFileName(std::optional<std::string> name) {
  originalFileName_ = sanitizeOriginalFileName(std::move(name), "Header");
}

std::string Header::fileName() const { return headerFileName(StoryPartRef{id, type, originalFileName_}); }

std::vector<Paragraph> Header::paragraphs() const { return paragraphsOf(bodyChildren); }

void Header::setParagraphs(std::vector<Paragraph> paragraphs) { replaceParagraphs(bodyChildren, std::move(paragraphs)); }

std::string Header::toXML() const { return sourceOr(*this, modelXML()); }

std::string Header::modelXML() const {
  std::string out(kPartDeclaration);
  out += storyRootTag(kRoot, rootAttributes, rootTag);
  out += blockContentXML(bodyChildren);
  out += "</w:hdr>";
  return out;
}

void Header::keepPartAsRead(std::string partText) {
  keepSource(*this, std::move(partText), [](const Header& header) { return header.modelXML(); });
}

void Header::keepRootTagAsRead(std::string startTag) {
  rootTag = keepRootTag(kRoot, rootAttributes, std::move(startTag));
}

}  // namespace tessaro
