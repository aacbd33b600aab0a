#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/FieldCode.h"
#include "tessaro/models/Table.h"
#include "tessaro/models/WordDocument.h"
#include "tessaro/parsing/FieldParser.h"

namespace tessaro::fieldtest {

// A paragraph holding one SEQ field as the system inserts it: the five runs
// in one run's raw XML, showing `shown`.
inline Paragraph wholeFieldParagraph(SequenceField field, const std::string& shown, std::string style = "") {
  field.cachedResult = shown;
  Run run;
  run.rawXML = toFieldXML(field);
  Paragraph paragraph({Run("Figure ", {}), run}, {});
  if (!style.empty()) paragraph.properties.style = style;
  return paragraph;
}

inline Paragraph wholeFieldParagraph(const std::string& id, const std::string& shown) {
  return wholeFieldParagraph(SequenceField{id}, shown);
}

inline Run keptRun(const std::string& name, const std::string& xml) {
  Run run;
  run.rawElements = std::vector<RawElement>{{name, xml}};
  return run;
}

// The same field spread over runs, as read from a document.
inline Paragraph spreadFieldParagraph(const std::string& instruction, Run result) {
  return Paragraph({keptRun("fldChar", "<w:fldChar w:fldCharType=\"begin\"/>"),
                    keptRun("instrText", "<w:instrText xml:space=\"preserve\">" + instruction + "</w:instrText>"),
                    keptRun("fldChar", "<w:fldChar w:fldCharType=\"separate\"/>"), std::move(result),
                    keptRun("fldChar", "<w:fldChar w:fldCharType=\"end\"/>")},
                   {});
}

inline Paragraph headingParagraph(const std::string& style) {
  Paragraph paragraph("Title", {});
  paragraph.properties.style = style;
  return paragraph;
}

inline BodyChild tableOf(std::vector<std::vector<BodyChild>> cells) {
  std::vector<Shared<TableCell>> row;
  for (auto& children : cells) {
    TableCell cell;
    cell.children = std::move(children);
    row.emplace_back(std::move(cell));
  }
  return BodyChild::table(Table({Shared<TableRow>(TableRow(std::move(row), {}))}, {}));
}

// What each field of a paragraph shows, in order: the text after the
// separate character of a whole field, or the text of a spread field's
// result run.
inline std::vector<std::string> shownResults(const Paragraph& paragraph) {
  std::vector<std::string> shown;
  const auto runs = paragraph.runs();
  for (const ParsedField& field : FieldParser::parse(paragraph)) {
    if (!field.cachedResultRunIdx) continue;
    const Run& run = *runs[static_cast<std::size_t>(*field.cachedResultRunIdx)];
    if (!run.rawXML) {
      shown.push_back(run.text.str());
      continue;
    }
    const std::string& xml = *run.rawXML;
    std::size_t from = 0;
    for (std::size_t at; (at = xml.find("fldCharType=\"separate\"/></w:r><w:r><w:t>", from)) != std::string::npos;) {
      const std::size_t start = xml.find("<w:t>", at) + 5;
      shown.push_back(xml.substr(start, xml.find("</w:t>", start) - start));
      from = start;
    }
  }
  return shown;
}

}  // namespace tessaro::fieldtest
