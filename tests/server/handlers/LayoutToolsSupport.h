#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/writer/DocxWriter.h"
#include "tessaro/zip/PackageArchive.h"

namespace velnor::server::testing {

// The part as the next save writes it; nothing when the package has none.
inline std::optional<std::string> savedPart(const tessaro::WordDocument& document, const std::string& part) {
  return tessaro::PackageArchive::fromBytes(tessaro::DocxWriter::packageData(document)).read(part);
}

// The package read back as a document, as a reopened file would be.
inline tessaro::WordDocument readPackage(const tessaro::packagetest::Package& package) {
  tessaro::packagetest::TemporaryRoot root;
  return tessaro::DocxReader::read(package.writeTo(root.input("in.docx")));
}

// The document as saved and opened again.
inline tessaro::WordDocument reopened(const tessaro::WordDocument& document) {
  tessaro::packagetest::TemporaryRoot root;
  const std::string path = root.input("saved.docx").string();
  tessaro::DocxWriter::write(document, path);
  return tessaro::DocxReader::read(path);
}

// A table of one cell holding one paragraph with the text.
inline tessaro::BodyChild oneCellTable(const std::string& text) {
  tessaro::Table table;
  tessaro::TableCell cell;
  cell.children = {tessaro::BodyChild::paragraph(tessaro::Paragraph(text))};
  table.rows.push_back(tessaro::TableRow({cell}, {}));
  return tessaro::BodyChild::table(table);
}

// Occurrences of `needle` in `text`.
inline std::size_t countOf(const std::string& text, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size())) ++n;
  return n;
}

}  // namespace velnor::server::testing
