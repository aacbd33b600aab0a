#include "tessaro/operations/BlockInsertion.h"

#include <utility>

#include "tessaro/models/MathEquation.h"
#include "tessaro/operations/DocumentIds.h"

namespace tessaro {
namespace {

Paragraph paragraphWithRawRun(std::string xml, bool paragraphLevel) {
  Run run;
  run.rawXML = std::move(xml);
  run.paragraphLevel = paragraphLevel;
  Paragraph paragraph;
  paragraph.children.emplace_back(std::move(run));
  return paragraph;
}

}  // namespace

Paragraph blockContentParagraph(std::string xml) { return paragraphWithRawRun(std::move(xml), true); }

void insertTableOfContents(WordDocument& document, std::int64_t index, std::optional<std::string> title,
                           HeadingLevels headingLevels, bool includePageNumbers, bool useHyperlinks) {
  const TableOfContents toc{std::move(title), headingLevels, includePageNumbers, true, useHyperlinks, TabLeader::dot};
  document.insertParagraph(blockContentParagraph(toc.toXML()), index);
}

std::int64_t insertRepeatingSection(WordDocument& document, RepeatingSection section, std::int64_t index) {
  // Rows stand only inside a table; between paragraphs they would make the
  // document invalid.
  for (const RepeatingSectionItem& item : section.items) {
    if (!item.paragraphs && item.tableRows) throw SDTError::contentNotAllowed(caseName(SDTType::repeatingSection));
  }
  const std::int64_t id = nextContentControlId(document);
  section.sdt.id = id;
  document.insertParagraph(blockContentParagraph(section.toXML()), index);
  return id;
}

void insertEquation(WordDocument& document, const InsertLocation& at, std::string latex, bool displayMode) {
  if (!displayMode && !at.as<InsertLocation::ParagraphIndex>()) {
    throw InsertLocationError::inlineModeRequiresParagraphIndex();
  }
  const MathEquation equation{std::move(latex), displayMode};
  document.insertParagraph(paragraphWithRawRun(equation.toXML(), displayMode), at);
}

}  // namespace tessaro
