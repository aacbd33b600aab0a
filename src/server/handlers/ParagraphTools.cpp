// Paragraph text tools: reading the text and paragraphs, inserting,
// updating and deleting paragraphs, splicing text into one.
#include <sys/stat.h>

#include <filesystem>

#include "server/HandlerHelpers.h"
#include "server/WordMCPServer.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/text/Text.h"

namespace velnor::server {
namespace {

using tessaro::BodyChild;
using tessaro::Paragraph;
using tessaro::WordDocument;
using tessaro::WordError;

constexpr const char* kDocumentPart = "word/document.xml";

bool pathExists(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

// Whether a body child holds the text: a paragraph by its own text, a table
// by any cell paragraph, a content control by any of its children.
bool childContains(const BodyChild& child, const std::string& needle) {
  if (const Paragraph* p = child.asParagraph()) return p->getText().find(needle) != std::string::npos;
  if (const tessaro::Table* table = child.asTable()) {
    for (const auto& row : table->rows) {
      for (const auto& cell : row->cells) {
        for (const Paragraph* p : cell->paragraphs()) {
          if (p->getText().find(needle) != std::string::npos) return true;
        }
      }
    }
    return false;
  }
  if (const auto* control = child.asContentControl()) {
    for (const auto& inner : control->children) {
      if (childContains(inner, needle)) return true;
    }
  }
  return false;
}

// Body position of the instance-th child (1-based) containing the text.
std::optional<std::size_t> findTextAnchor(const WordDocument& document, const std::string& needle,
                                          std::int64_t instance) {
  if (needle.empty()) return std::nullopt;
  std::int64_t seen = 0;
  for (std::size_t i = 0; i < document.body.children.size(); ++i) {
    if (childContains(document.body.children[i], needle) && ++seen == instance) return i;
  }
  return std::nullopt;
}

std::optional<std::size_t> findImageAnchor(const WordDocument& document, const std::string& imageId) {
  for (std::size_t i = 0; i < document.body.children.size(); ++i) {
    const Paragraph* p = document.body.children[i].asParagraph();
    if (p == nullptr) continue;
    for (const tessaro::Run* run : p->runs()) {
      if (run->drawing && run->drawing->imageId == imageId) return i;
    }
  }
  return std::nullopt;
}

// Appends to a cell of the tableIndex-th body-level table; false when the
// table, row or cell does not exist.
bool insertIntoTableCell(WordDocument& document, Paragraph paragraph, std::int64_t tableIndex, std::int64_t row,
                         std::int64_t col) {
  if (tableIndex < 0 || row < 0 || col < 0) return false;
  std::int64_t seen = 0;
  for (std::size_t i = 0; i < document.body.children.size(); ++i) {
    if (!document.body.children[i].asTable() || seen++ != tableIndex) continue;
    tessaro::Table* table = document.body.children[i].editTable();
    if (static_cast<std::size_t>(row) >= table->rows.size()) return false;
    auto& cells = table->rows[static_cast<std::size_t>(row)].edit().cells;
    if (static_cast<std::size_t>(col) >= cells.size()) return false;
    cells[static_cast<std::size_t>(col)].edit().children.push_back(BodyChild::paragraph(std::move(paragraph)));
    document.markPartDirty(kDocumentPart);
    return true;
  }
  return false;
}

// A run whose text the splice may change: pictures and runs kept as raw XML
// are left alone.
bool holdsEditableText(const tessaro::Run& run) { return !run.drawing && !run.rawXML; }

// Plain paragraphs are made of text runs alone; everything else keeps its
// pieces through a splice.
bool isPlainText(const Paragraph& paragraph) {
  for (const auto& child : paragraph.children) {
    if (child.as<tessaro::Hyperlink>()) return false;
    const tessaro::Run* run = child.asRun();
    if (run && (!holdsEditableText(*run) || run->rawElements)) return false;
  }
  return true;
}

// Puts the text at the character position among the paragraph's own run
// texts (hyperlink texts are not counted, so they are never copied into a
// run), inside the run where the position falls; pictures, hyperlinks and
// the formatting of every run stay.
void spliceKeepingContent(Paragraph& paragraph, const std::string& text, std::optional<std::int64_t> position) {
  // Children holding editable runs; only the run that takes the text is changed.
  std::vector<std::size_t> editable;
  std::int64_t total = 0;
  for (std::size_t i = 0; i < paragraph.children.size(); ++i) {
    const tessaro::Run* run = paragraph.children[i].asRun();
    if (!run || !holdsEditableText(*run)) continue;
    editable.push_back(i);
    total += tessaro::text::characterCount(run->text);
  }
  if (editable.empty()) {
    paragraph.children.emplace_back(tessaro::Run(text, tessaro::RunProperties{}));
    return;
  }
  std::int64_t cut = position ? std::clamp<std::int64_t>(*position, 0, total) : total;
  for (std::size_t k = 0; k < editable.size(); ++k) {
    const tessaro::Run& run = *paragraph.children[editable[k]].asRun();
    const std::int64_t length = tessaro::text::characterCount(run.text);
    if (cut <= length || k + 1 == editable.size()) {
      const auto bounds = tessaro::text::characterBoundaries(run.text);
      const std::size_t byte = static_cast<std::size_t>(cut) < bounds.size() ? bounds[static_cast<std::size_t>(cut)]
                                                                             : run.text.size();
      paragraph.children[editable[k]].editRun()->text.insert(byte, text);
      return;
    }
    cut -= length;
  }
}

}  // namespace

std::string WordMCPServer::getText(const Json& args) {
  const std::string path = requireString(args, "source_path");
  if (!pathExists(path)) throw WordError::fileNotFound(path);
  const std::filesystem::path file(path);
  const std::string name = file.filename().string();
  if (pathExists((file.parent_path() / ("~$" + name)).string())) {
    throw WordError::invalidFormat("File is open in Microsoft Word. Please save and close it first: " + name);
  }
  const ResolvedDocument resolved(readPackage(path), true);
  return resolved.document.getText();
}

std::string WordMCPServer::getDocumentText(const Json& args) { return getText(args); }

std::string WordMCPServer::getParagraphs(const Json& args) {
  const ResolvedDocument resolved = resolveDocument(args);
  const auto paragraphs = resolved.document.getParagraphs();
  if (paragraphs.empty()) return "No paragraphs in document";
  std::string reply = "Paragraphs:\n";
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const Paragraph& p = *paragraphs[i];
    reply += "[" + std::to_string(i) + "] (" + p.properties.style.value_or("Normal") + ") " +
             tessaro::text::characterSlice(p.getText(), 0, 50) + "...\n";
  }
  return reply;
}

std::string WordMCPServer::insertParagraph(const Json& args) {
  const std::string docId = requireString(args, "doc_id");
  const std::string text = requireString(args, "text");
  WordDocument document = requireSession(docId).document;

  Paragraph paragraph(text);
  if (auto style = stringArg(args, "style")) paragraph.properties.style = *style;

  const auto present = detectPresentAnchors(args, toolAnchorWhitelist("insert_paragraph"));
  if (present.size() >= 2) {
    std::string joined;
    for (const auto& key : present) joined += (joined.empty() ? "" : " + ") + key;
    return "Error: insert_paragraph: received conflicting anchors: " + joined + ". Specify exactly one.";
  }
  const std::int64_t instance = intArg(args, "text_instance").value_or(1);
  if (instance < 1) return "Error: insert_paragraph: text_instance must be \u2265 1, got " + std::to_string(instance) + ".";

  std::string reply;
  if (const Json* cell = objectArg(args, "into_table_cell")) {
    auto table = intArg(*cell, "table_index");
    auto row = intArg(*cell, "row");
    auto col = intArg(*cell, "col");
    if (!table || !row || !col) {
      return "Error: insert_paragraph: into_table_cell requires all three fields (table_index, row, col); got partial "
             "dict";
    }
    const std::string where = "table[" + std::to_string(*table) + "] cell (row: " + std::to_string(*row) +
                              ", col: " + std::to_string(*col) + ")";
    if (!insertIntoTableCell(document, std::move(paragraph), *table, *row, *col)) {
      return "Error: insert_paragraph: " + where + " out of range";
    }
    reply = "Inserted paragraph into " + where;
  } else if (auto imageId = stringArg(args, "after_image_id")) {
    auto at = findImageAnchor(document, *imageId);
    if (!at) return "Error: insert_paragraph: image rId '" + *imageId + "' not found";
    document.insertParagraph(std::move(paragraph), static_cast<std::int64_t>(*at) + 1);
    reply = "Inserted paragraph after image '" + *imageId + "'";
  } else if (auto after = stringArg(args, "after_text")) {
    auto at = findTextAnchor(document, *after, instance);
    const std::string suffix = " (instance " + std::to_string(instance) + ")";
    if (!at) return "Error: insert_paragraph: text '" + *after + "' not found" + suffix;
    document.insertParagraph(std::move(paragraph), static_cast<std::int64_t>(*at) + 1);
    reply = "Inserted paragraph after text '" + *after + "'" + suffix;
  } else if (auto before = stringArg(args, "before_text")) {
    auto at = findTextAnchor(document, *before, instance);
    const std::string suffix = " (instance " + std::to_string(instance) + ")";
    if (!at) return "Error: insert_paragraph: text '" + *before + "' not found" + suffix;
    document.insertParagraph(std::move(paragraph), static_cast<std::int64_t>(*at));
    reply = "Inserted paragraph before text '" + *before + "'" + suffix;
  } else if (auto index = intArg(args, "index")) {
    document.insertParagraph(std::move(paragraph), *index);
    reply = "Inserted paragraph at index " + std::to_string(*index);
  } else {
    document.appendParagraph(std::move(paragraph));
    reply = "Inserted paragraph at index " + std::to_string(static_cast<std::int64_t>(document.body.children.size()) - 1);
  }
  sessions_.storeDocument(std::move(document), docId, true);
  return reply;
}

std::string WordMCPServer::updateParagraph(const Json& args) {
  const std::string docId = requireString(args, "doc_id");
  const std::int64_t index = requireInt(args, "index");
  const std::string text = requireString(args, "text");
  WordDocument document = requireSession(docId).document;
  document.updateParagraph(index, text);
  sessions_.storeDocument(std::move(document), docId, true);
  return "Updated paragraph at index " + std::to_string(index);
}

std::string WordMCPServer::deleteParagraph(const Json& args) {
  const std::string docId = requireString(args, "doc_id");
  const std::int64_t index = requireInt(args, "index");
  WordDocument document = requireSession(docId).document;
  document.deleteParagraph(index);
  sessions_.storeDocument(std::move(document), docId, true);
  return "Deleted paragraph at index " + std::to_string(index);
}

std::string WordMCPServer::insertText(const Json& args) {
  const std::string docId = requireString(args, "doc_id");
  const std::int64_t paragraphIndex = requireInt(args, "paragraph_index");
  const std::string text = requireString(args, "text");
  WordDocument document = requireSession(docId).document;
  const auto position = intArg(args, "position");

  const std::size_t at = document.bodyPositionOfParagraph(paragraphIndex);
  Paragraph& paragraph = *document.body.children[at].editParagraph();
  if (isPlainText(paragraph)) {
    const std::string current = paragraph.getText();
    const std::int64_t length = tessaro::text::characterCount(current);
    const std::int64_t cut = position ? std::clamp<std::int64_t>(*position, 0, length) : length;
    document.updateParagraph(paragraphIndex, tessaro::text::characterSlice(current, 0, cut) + text +
                                                 tessaro::text::characterSlice(current, cut, length - cut));
  } else {
    spliceKeepingContent(paragraph, text, position);
    document.markPartDirty(kDocumentPart);
  }
  sessions_.storeDocument(std::move(document), docId, true);
  return "Inserted text at paragraph " + std::to_string(paragraphIndex) +
         (position ? ", position " + std::to_string(*position) : " (at end)");
}

}  // namespace velnor::server
