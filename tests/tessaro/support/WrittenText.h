#pragma once

#include <algorithm>
#include <string>

#include "tessaro/models/TrackedRuns.h"
#include "tessaro/models/WordDocument.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro::writtentest {

// The body as written, up to the final section, its dates left out.
inline std::string bodyXMLWithoutDates(const WordDocument& document) {
  const std::string xml = DocxWriter::documentXML(document);
  const std::size_t begin = xml.find("<w:body>") + 8;
  const std::size_t end = std::min(xml.find("<w:sectPr", begin), xml.find("</w:body>", begin));
  std::string out;
  for (std::size_t at = begin; at < end;) {
    const std::size_t date = xml.find(" w:date=\"", at);
    if (date == std::string::npos || date > end) {
      out.append(xml, at, end - at);
      break;
    }
    out.append(xml, at, date - at);
    at = xml.find('"', date + 9) + 1;
  }
  return out;
}

// The visible text of each top-level paragraph, "|" after each.
inline std::string visibleTexts(const WordDocument& document) {
  std::string out;
  for (const BodyChild& child : document.body.children.get()) {
    if (const Paragraph* p = child.asParagraph()) out += visibleText(*p) + "|";
  }
  return out;
}

}  // namespace tessaro::writtentest
