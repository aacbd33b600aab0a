#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tessaro/models/WordDocument.h"
#include "tessaro/operations/ListOperations.h"
#include "tessaro/operations/NoteOperations.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/ZipEntries.h"
#include "tessaro/xml/XMLPart.h"

namespace mardale::testing {

// Bytes that start like a PNG file; pictures with a web name are copied as they are.
inline std::vector<std::uint8_t> pngLikeBytes() {
  const std::string bytes = std::string("\x89PNG\r\n\x1a\n", 8) + "dot picture bytes";
  return {bytes.begin(), bytes.end()};
}

// A 2x2 24-bit BMP: bottom row blue, green; top row red, white.
inline std::vector<std::uint8_t> bmp2x2() {
  std::vector<std::uint8_t> b = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,   // file header
                                 40, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,  // info header
                                 0, 0, 0, 0, 16, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0,
                                 0, 0, 0, 0, 0, 0, 0, 0};
  // Rows bottom-up, BGR, padded to four bytes.
  const std::uint8_t pixels[] = {255, 0, 0, 0, 255, 0, 0, 0,  // blue, green
                                 0, 0, 255, 255, 255, 255, 0, 0};  // red, white
  b.insert(b.end(), std::begin(pixels), std::end(pixels));
  return b;
}

// The start of an EMF file: the decoder has no coder for it.
inline std::vector<std::uint8_t> emfBytes() {
  std::vector<std::uint8_t> b(88, 0);
  b[0] = 1;
  b[40] = ' ';
  b[41] = 'E';
  b[42] = 'M';
  b[43] = 'F';
  return b;
}

inline tessaro::Paragraph pictureParagraph(const std::string& imageId, const std::string& description,
                                           const std::string& name = "Picture 1") {
  tessaro::Drawing drawing;
  drawing.imageId = imageId;
  drawing.name = name;
  drawing.description = description;
  drawing.width = 914400;
  drawing.height = 914400;
  tessaro::Paragraph paragraph;
  paragraph.children.emplace_back(tessaro::Run::withDrawing(drawing));
  return paragraph;
}

inline tessaro::Table textTable(const std::vector<std::vector<std::string>>& rows) {
  tessaro::Table table;
  for (const auto& cells : rows) {
    std::vector<tessaro::Shared<tessaro::TableCell>> row;
    for (const auto& text : cells) row.emplace_back(tessaro::TableCell(text));
    table.rows.push_back(tessaro::TableRow(std::move(row), {}));
  }
  return table;
}

// The annual report: a heading, a paragraph citing a footnote, two lists, a
// table and a picture.
inline tessaro::WordDocument reportDocument(std::vector<std::uint8_t> picture = pngLikeBytes(),
                                            const std::string& fileName = "dot.png",
                                            const std::string& description = "Dot chart") {
  using namespace tessaro;
  WordDocument document;
  Paragraph heading("Annual Report");
  heading.properties.style = "Heading1";
  document.appendParagraph(heading);
  document.appendParagraph(Paragraph("Intro text with a*b"));
  insertFootnote(document, "A note", 1);
  insertBulletList(document, {"alpha", "beta"});
  insertNumberedList(document, {"one", "two"});
  document.body.children.push_back(BodyChild::table(textTable({{"H1", "H2"}, {"a|b", "c"}})));
  document.images.push_back(ImageReference::fromBytes(std::move(picture), fileName, "rId90"));
  document.appendParagraph(pictureParagraph("rId90", description));
  return document;
}

// A main part's XML with, before its last paragraph, a block nested deeper
// than the reader allows.
inline std::string withDeepBlockBeforeTheEnd(std::string xml) {
  const std::size_t cut = xml.rfind("<w:p ", xml.rfind("<w:sectPr"));
  if (cut == std::string::npos) return xml;
  std::string deep;
  for (int i = 0; i < tessaro::XMLPart::kMaxDepth / 2; ++i) deep = "<w:sdt><w:sdtContent>" + deep + "</w:sdtContent></w:sdt>";
  xml.insert(cut, deep);
  return xml;
}

// A copy of the package `source` at `copy` with `xml` as its main part, and
// the error reading the copy gives (empty when it reads).
inline std::string readErrorOfCopy(const std::string& source, const std::string& copy, const std::string& xml) {
  std::filesystem::copy_file(source, copy, std::filesystem::copy_options::overwrite_existing);
  tessaro::ziptest::replaceEntryOfFile(copy, "word/document.xml", xml);
  try {
    tessaro::DocxReader::read(copy);
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

}  // namespace mardale::testing
