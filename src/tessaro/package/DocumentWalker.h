#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/package/PackageContents.h"
#include "tessaro/models/BodyChild.h"

namespace tessaro {

struct WordDocument;

// A header or footer to walk: how the package names it, and its content.
struct WalkedStory {
  StoryPartRef part;
  const std::vector<BodyChild>* children = nullptr;
};

// The block content of a document, part by part, in walking order. The
// walker reads through the pointers only during the walk.
struct WalkedDocument {
  const std::vector<BodyChild>* body = nullptr;
  std::vector<WalkedStory> headers{};
  std::vector<WalkedStory> footers{};
  std::vector<const std::vector<BodyChild>*> footnotes{};
  std::vector<const std::vector<BodyChild>*> endnotes{};
};

// Visits every block-level paragraph of a document exactly once, with the
// package path of the part that holds it ("word/document.xml",
// "word/header1.xml", "word/footnotes.xml", ...). Paragraphs are handed over
// as read-only values; the visitor is not kept.
class DocumentWalker {
 public:
  using Visitor = std::function<void(const Paragraph& paragraph, std::string_view partKey)>;

  // The body, then each header, each footer, each footnote and each endnote,
  // in list order.
  static void walkAllParagraphs(const WalkedDocument& document, const Visitor& visit);
  // The same over a document: its body, headers, footers, footnotes and
  // endnotes, a header or footer keyed by its part file name.
  static void walkAllParagraphs(const WordDocument& document, const Visitor& visit);

  // Children in order: a paragraph is visited, a table walked, a block
  // content control's children walked in its place; markers and raw blocks
  // are passed over.
  static void walkBodyChildren(const std::vector<BodyChild>& children, std::string_view partKey, const Visitor& visit);

  // Row by row, cell by cell: a cell's paragraphs and nested tables in
  // their order.
  static void walkTable(const Table& table, std::string_view partKey, const Visitor& visit);
};

}  // namespace tessaro
