#include "tessaro/operations/ReferenceMarks.h"

#include <utility>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/ComplexField.h"
#include "tessaro/models/ReferenceFields.h"
#include "tessaro/operations/FieldInsertion.h"

namespace tessaro {

void insertCrossReference(WordDocument& document, std::int64_t at, const std::string& target, bool pageNumber,
                          bool hyperlink) {
  const ReferenceField field =
      pageNumber ? ReferenceField::pageOf(target, hyperlink) : ReferenceField::bookmark(target, hyperlink);
  appendInlineXMLToParagraph(document, at, toFieldXML(field));
}

std::string indexEntryInstruction(const std::string& mainEntry, const std::optional<std::string>& subEntry,
                                  const std::optional<std::string>& crossReference, bool bold, bool italic) {
  std::string instruction = "XE " + quotedFieldText(subEntry ? mainEntry + ":" + *subEntry : mainEntry);
  if (crossReference) instruction += " " + quotedSwitch("\\t", *crossReference);
  if (bold) instruction += " \\b";
  if (italic) instruction += " \\i";
  return instruction;
}

void insertIndexEntry(WordDocument& document, std::int64_t at, const std::string& instruction) {
  appendInlineXMLToParagraph(document, at, complexFieldXML(instruction, std::nullopt));
}

void insertFieldParagraph(WordDocument& document, std::int64_t at, const std::string& style,
                          const std::string& instruction) {
  if (at < 0 || static_cast<std::uint64_t>(at) > document.getParagraphs().size()) throw WordError::invalidIndex(at);
  Run run;
  run.rawXML = complexFieldXML(instruction, std::nullopt);
  ParagraphProperties properties;
  properties.style = style;
  document.insertParagraph(Paragraph({std::move(run)}, std::move(properties)), at);
}

}  // namespace tessaro
