/*
 * Builds repeating-section content controls and writes them as w:sdt XML. RepeatingSection::toXML
 * writes the section's properties and then calls toXML on its items in order, each of which wraps
 * its content in a nested w:sdt. The factories only fill in fields; updateItem is where an index
 * is checked.
 */
#include "tessaro/models/RepeatingSection.h"

#include <utility>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/FieldSimple.h"
#include "tessaro/xml/Namespaces.h"
#include "tessaro/xml/XMLElement.h"

namespace tessaro {
namespace {

StructuredDocumentTag tagOfKind(SDTType type, std::optional<std::string> tag, std::optional<std::string> alias) {
  StructuredDocumentTag sdt;
  sdt.type = type;
  sdt.tag = std::move(tag);
  sdt.alias = std::move(alias);
  return sdt;
}

// The id, tag and alias elements as the w:sdtPr writer writes them.
std::string identityElements(const StructuredDocumentTag& sdt) {
  // Only these three fields go into a fresh tag, so the section's own kind stays out of the
  // result; toXML writes that element itself.
  StructuredDocumentTag identity;
  identity.id = sdt.id;
  identity.tag = sdt.tag;
  identity.alias = sdt.alias;
  const std::string properties = identity.toSdtPrXML();
  constexpr std::string_view kOpen = "<w:sdtPr>";
  constexpr std::string_view kClose = "</w:sdtPr>";
  // Cuts the wrapper off by length, 9 characters in front and 10 behind, so 50 characters leave
  // 31. This holds only while toSdtPrXML returns exactly these two tags around the elements.
  return properties.substr(kOpen.size(), properties.size() - kOpen.size() - kClose.size());
}

}  // namespace

RepeatingSectionItem RepeatingSectionItem::make(std::optional<std::string> tag, std::string content,
                                                std::optional<std::vector<Paragraph>> paragraphs,
                                                std::optional<std::vector<TableRow>> tableRows) {
  return {tagOfKind(SDTType::repeatingSectionItem, std::move(tag), std::nullopt), std::move(content),
          std::move(paragraphs), std::move(tableRows)};
}

std::string RepeatingSectionItem::toXML() const {
  std::string out = "<w:sdt><w:sdtPr>";
  if (sdt.tag) out += valElement("w:tag", *sdt.tag);
  out += kindElementXML(SDTType::repeatingSectionItem);
  out += "</w:sdtPr><w:sdtContent>";
  // Being set decides, not being non-empty: an empty paragraphs vector still wins over tableRows
  // and content.
  if (paragraphs) {
    for (const Paragraph& paragraph : *paragraphs) out += paragraph.toXML();
  } else if (tableRows) {
    for (const TableRow& row : *tableRows) out += row.toXML();
  } else if (!content.empty()) {
    out += "<w:p><w:r><w:t>" + escapeXMLForField(content) + "</w:t></w:r></w:p>";
  }
  return out + "</w:sdtContent></w:sdt>";
}

RepeatingSection RepeatingSection::make(std::optional<std::string> tag, std::optional<std::string> alias,
                                        std::vector<RepeatingSectionItem> items, bool allowInsertDeleteSections,
                                        std::optional<std::string> sectionTitle) {
  return {tagOfKind(SDTType::repeatingSection, std::move(tag), std::move(alias)), std::move(items),
          allowInsertDeleteSections, std::move(sectionTitle)};
}

std::string RepeatingSection::toXML() const {
  std::string out = "<w:sdt><w:sdtPr>" + identityElements(sdt);
  out += "<w15:repeatingSection xmlns:w15=\"" + std::string(ns::word2012) + "\" w15:allowInsertDeleteSections=\"";
  out += allowInsertDeleteSections ? "1" : "0";
  out += "\">";
  if (sectionTitle) XMLElement(out, "w15:sectionTitle").attribute("w15:val", *sectionTitle).end();
  out += "</w15:repeatingSection></w:sdtPr><w:sdtEndPr/><w:sdtContent>";
  for (const auto& item : items) out += item.toXML();
  return out + "</w:sdtContent></w:sdt>";
}

void RepeatingSection::updateItem(std::int64_t index, std::string newText) {
  const auto count = static_cast<std::int64_t>(items.size());
  // The signed compare catches negative indexes, which the cast below would turn into huge
  // positions.
  if (index < 0 || index >= count) throw WordError::repeatingSectionItemOutOfBounds(index, count);
  // toXML writes content only when neither paragraphs nor tableRows is set; otherwise the new text
  // does not reach the XML.
  items[static_cast<std::size_t>(index)].content = std::move(newText);
}

DataBinding DataBinding::make(std::string xpath, std::optional<std::string> storeItemID,
                              std::optional<std::string> prefixMappings) {
  // Parameters and fields differ in order: prefixMappings is first in the struct and last here.
  return {std::move(prefixMappings), std::move(xpath), std::move(storeItemID)};
}

}  // namespace tessaro
