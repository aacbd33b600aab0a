// Page size, margins, orientation and the break paragraphs of the body.
#include "tessaro/operations/PageSetup.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/operations/SectionOperations.h"
#include "tessaro/xml/XMLElement.h"

namespace tessaro {
namespace {


void refuseNegative(std::string_view key, std::string_view side, std::int64_t value) {
  if (value < 0) {
    throw WordError::invalidParameter(std::string(key), std::string(side) + " must not be negative, got " +
                                                            std::to_string(value));
  }
}

void checkMargins(const PageMargins& margins) {
  refuseNegative("margins", "right", margins.right);
  refuseNegative("margins", "left", margins.left);
  refuseNegative("margins", "header", margins.header);
  refuseNegative("margins", "footer", margins.footer);
  refuseNegative("margins", "gutter", margins.gutter);
}

void placeParagraph(WordDocument& document, Paragraph paragraph, std::optional<std::int64_t> at) {
  if (at) {
    document.insertParagraph(std::move(paragraph), *at);
  } else {
    document.appendParagraph(std::move(paragraph));
  }
  document.markPartDirty(kDocumentPart);
}

// The children of the document's section written with the break type, cut
// around the w:type element: what stands before it (references, note
// settings) and what follows (page size, margins, columns, ...). Each piece
// is kept whole and goes back to its side of the type.
std::vector<RawElement> sectionChildrenAround(const SectionProperties& section, SectionBreakType type) {
  SectionProperties copy = section;
  copy.source = {};
  copy.rawAttributes = {};
  copy.elementAttributes.erase("w:type");
  copy.sectionBreakType = type;
  // A tracked change of the section stays with the section: its record (and
  // its revision id) must not appear twice.
  std::erase_if(copy.rawChildren, [](const RawElement& child) {
    return child.name == "sectPrChange" || child.name == "w:sectPrChange";
  });
  const std::string xml = copy.generateXML();
  const std::string typeElement = valElement("w:type", rawValue(type));
  const std::size_t open = xml.find('>') + 1;
  const std::size_t close = xml.rfind("</w:sectPr>");
  const std::size_t typeAt = xml.find(typeElement, open);
  std::vector<RawElement> out;
  if (typeAt == std::string::npos || close == std::string::npos || typeAt > close) return out;
  if (typeAt > open) out.push_back({"headerReference", xml.substr(open, typeAt - open)});
  const std::size_t after = typeAt + typeElement.size();
  if (close > after) out.push_back({"pgSz", xml.substr(after, close - after)});
  return out;
}

// The page setup of the section a new mark of that type splits, as the mark's
// children: that of the first mark from body position `from` on (its type and
// change record left out), else the document's section's.
std::vector<RawElement> setupOfSectionFrom(const WordDocument& document, std::size_t from, SectionBreakType type) {
  for (std::size_t next = from; next < document.body.children.size(); ++next) {
    if (!endsSection(document.body.children[next])) continue;
    std::vector<RawElement> children = document.body.children[next].asParagraph()->properties.extras->sectionChildren;
    std::erase_if(children, [](const RawElement& child) {
      return child.name == "type" || child.name == "w:type" || child.name == "sectPrChange" ||
             child.name == "w:sectPrChange";
    });
    return children;
  }
  return sectionChildrenAround(*document.sectionProperties, type);
}

}  // namespace

void setPageSize(WordDocument& document, PageSize size) {
  refuseNegative("pageSize", "width", size.width);
  refuseNegative("pageSize", "height", size.height);
  document.sectionProperties.edit().pageSize = size;
  document.markPartDirty(kDocumentPart);
}

void setPageSize(WordDocument& document, std::string_view name) {
  const std::optional<PageSize> preset = PageSize::from(name);
  if (!preset) {
    throw WordError::invalidParameter("pageSize", "Unknown page size: " + std::string(name) +
                                                      ". Valid options: letter, a4, legal, a3, a5, b5, executive");
  }
  setPageSize(document, *preset);
}

void setPageMargins(WordDocument& document, PageMargins margins) {
  checkMargins(margins);
  document.sectionProperties.edit().pageMargins = margins;
  document.markPartDirty(kDocumentPart);
}

void setPageMargins(WordDocument& document, std::string_view name) {
  const std::optional<PageMargins> preset = PageMargins::from(name);
  if (!preset) {
    throw WordError::invalidParameter("margins", "Unknown margin preset: " + std::string(name) +
                                                     ". Valid options: normal, narrow, moderate, wide");
  }
  setPageMargins(document, *preset);
}

void setPageMargins(WordDocument& document, std::optional<std::int64_t> top, std::optional<std::int64_t> right,
                    std::optional<std::int64_t> bottom, std::optional<std::int64_t> left) {
  PageMargins margins = document.sectionProperties->pageMargins;
  if (top) margins.top = *top;
  if (right) margins.right = *right;
  if (bottom) margins.bottom = *bottom;
  if (left) margins.left = *left;
  if (right) refuseNegative("margins", "right", *right);
  if (left) refuseNegative("margins", "left", *left);
  // Only the sides given are checked: a header distance read as negative is
  // not this call's to refuse.
  if (margins != document.sectionProperties->pageMargins) document.sectionProperties.edit().pageMargins = margins;
  document.markPartDirty(kDocumentPart);
}

void setPageOrientation(WordDocument& document, PageOrientation orientation) {
  SectionProperties& section = document.sectionProperties.edit();
  section.orientation = orientation;
  PageSize& size = section.pageSize;
  const bool swap = orientation == PageOrientation::portrait ? size.height < size.width : size.width < size.height;
  if (swap) std::swap(size.width, size.height);
  document.markPartDirty(kDocumentPart);
}

void insertPageBreak(WordDocument& document, std::optional<std::int64_t> at) {
  Run run;
  run.rawElements = std::vector<RawElement>{{"br", "<w:br w:type=\"page\"/>"}};
  Paragraph paragraph;
  paragraph.children.emplace_back(std::move(run));
  placeParagraph(document, std::move(paragraph), at);
}

void insertSectionBreak(WordDocument& document, SectionBreakType type, std::optional<std::int64_t> at) {
  Paragraph paragraph;
  paragraph.properties.sectionBreak = type;
  const auto size = static_cast<std::int64_t>(document.body.children.size());
  const auto position = static_cast<std::size_t>(at ? std::clamp<std::int64_t>(*at, 0, size) : size);
  paragraph.properties.extras.edit().sectionChildren = setupOfSectionFrom(document, position, type);
  placeParagraph(document, std::move(paragraph), at);
}

void setColumns(WordDocument& document, std::int64_t count, std::int64_t space, bool separator) {
  SectionProperties& section = document.sectionProperties.edit();
  section.columns = count;
  section.columnSpacing = space;
  section.columnChildren.clear();
  KeptAttributes& kept = section.elementAttributes["w:cols"];
  kept.erase("w:equalWidth");
  if (separator) {
    kept["w:sep"] = "1";
  } else {
    kept.erase("w:sep");
  }
  if (kept.empty()) section.elementAttributes.erase("w:cols");
  document.markPartDirty(kDocumentPart);
}

void setParagraphSectionBreak(WordDocument& document, std::int64_t paragraphIndex, SectionBreakType type) {
  const std::size_t at = document.bodyPositionOfParagraph(paragraphIndex, "a section break");
  // A new mark holding only its type would give the section it ends Word's
  // default page (Letter, default margins, no headers), not the one it was
  // part of; a mark read keeps its own setup.
  std::optional<std::vector<RawElement>> setup;
  if (!endsSection(document.body.children[at])) setup = setupOfSectionFrom(document, at + 1, type);
  ParagraphProperties& properties = document.body.children[at].editParagraph()->properties;
  properties.sectionBreak = type;
  if (setup) properties.extras.edit().sectionChildren = std::move(*setup);
  document.markPartDirty(kDocumentPart);
}

void insertColumnBreak(WordDocument& document, std::int64_t paragraphIndex) {
  // The break's paragraph goes right after the one named, in the same list
  // (inside its content control when it stands in one): it is listed next.
  const WordDocument::ParagraphSlot slot = document.slotOfListedParagraph(paragraphIndex);
  Run run;
  run.rawElements = std::vector<RawElement>{{"br", "<w:br w:type=\"column\"/>"}};
  Paragraph paragraph;
  paragraph.children.emplace_back(std::move(run));
  slot.blocks->insert(slot.blocks->begin() + static_cast<std::ptrdiff_t>(slot.position + 1),
                      BodyChild::paragraph(std::move(paragraph)));
  document.markPartDirty(kDocumentPart);
}

}  // namespace tessaro
