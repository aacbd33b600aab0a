/*
 * Puts new content into the document body (runs at a paragraph's end, content controls, repeating
 * sections) and finds the next free control id. The paragraph-numbered insertions turn the number
 * into a path of child indexes, descending through block controls, before they change anything, so
 * a bad index or a locked control throws with the body untouched. Controls, fields and repeating
 * sections are read back from their built markup into model nodes, so the body holds them as a
 * reopened file would. The id search walks the same body tree, falling back to a text scan where
 * content is kept as XML.
 */
#include "tessaro/operations/ContentControlInsertion.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/StoryRootTag.h"
#include "tessaro/operations/BuiltMarkupReading.h"
#include "tessaro/operations/FieldNesting.h"
#include "tessaro/operations/NestingLimit.h"
#include "tessaro/operations/ParagraphPath.h"
#include "tessaro/reader/ContentControlReader.h"
#include "tessaro/text/Numbers.h"

namespace tessaro {
namespace {


// The path to paragraph `at`; empty when `at` is the count (append).
// WordError::invalidIndex for any other index naming no paragraph,
// SDTError::lockViolation for one inside a control locked for editing.
std::vector<std::size_t> validatedPath(const WordDocument& document, std::int64_t at) {
  // The search counts `remaining` down as it passes paragraphs, which is how a failed search is
  // told apart below. With three listed paragraphs, 3 leaves 0 and means append, while 4 leaves 1
  // and throws.
  std::vector<std::size_t> path;
  if (at < 0) throw WordError::invalidIndex(at);
  std::int64_t remaining = at;
  if (pathToListedParagraph(document.body.children, remaining, path)) {
    document.checkListedParagraphEditable(at);  // a locked control refuses
    return path;
  }
  if (remaining != 0) throw WordError::invalidIndex(at);
  return path;
}

// The list that holds the paragraph at the path, made the document's own
// along the way (only the nodes on the path are copied).
std::vector<BodyChild>& listHolding(WordDocument& document, const std::vector<std::size_t>& path) {
  std::vector<BodyChild>* list = &document.body.children.edit();
  // The last index is not followed, since it names the paragraph inside the returned list. For the
  // path {4, 1, 0} the walk enters body child 4, then its child 1, and returns that control's
  // children. Every index but the last must therefore name a block control. An empty path gives
  // the body's own list.
  for (std::size_t depth = 0; depth + 1 < path.size(); ++depth) {
    list = &(*list)[path[depth]].editContentControl()->children;
  }
  return *list;
}

// The children go after whatever the paragraph already holds. When `at` equals the paragraph
// count, a new paragraph at the end of the body takes them instead.
void appendChildrenToParagraph(WordDocument& document, std::vector<ParagraphChild> children, std::int64_t at) {
  const std::vector<std::size_t> path = validatedPath(document, at);
  if (path.empty()) {
    Paragraph paragraph;
    paragraph.children = std::move(children);
    document.body.children.push_back(BodyChild::paragraph(std::move(paragraph)));
  } else {
    auto& into = listHolding(document, path)[path.back()].editParagraph()->children;
    into.insert(into.end(), std::make_move_iterator(children.begin()), std::make_move_iterator(children.end()));
  }
  document.markPartDirty(kDocumentPart);
}

void appendRunToParagraph(WordDocument& document, Run run, std::int64_t at) {
  std::vector<ParagraphChild> children;
  children.emplace_back(std::move(run));
  appendChildrenToParagraph(document, std::move(children), at);
}

Run keptXMLRun(std::string xml) {
  Run run;
  run.rawXML = std::move(xml);
  return run;
}

void raiseToMax(std::int64_t& best, std::int64_t candidate) { best = std::max(best, candidate); }

std::int64_t maxIdOfControl(const ContentControl& control) {
  std::int64_t best = control.sdt.id.value_or(0);
  for (const auto& nested : control.children) raiseToMax(best, maxIdOfControl(nested));
  return best;
}

// The result may be higher than the largest control id, because the scan does not check which
// element a w:id belongs to. That only skips some numbers and never causes a clash.
std::int64_t maxIdOfKeptXML(const std::string& xml) {
  // Kept XML without a bare start tag holds no control the system wrote.
  return xml.find("<w:sdt") == std::string::npos ? 0 : extractMaxSdtId(xml);
}

std::int64_t maxIdOfParagraph(const Paragraph& paragraph) {
  std::int64_t best = 0;
  for (const auto& child : paragraph.children) {
    if (const Run* run = child.asRun(); run && run->rawXML) {
      raiseToMax(best, maxIdOfKeptXML(*run->rawXML));
    } else if (const auto* control = child.as<ContentControl>()) {
      raiseToMax(best, maxIdOfControl(*control));
    }
  }
  return best;
}

// Declared ahead because lists and their children call each other: a block control or a table cell
// holds a list of its own.
std::int64_t maxIdOfBodyChild(const BodyChild& child);

std::int64_t maxIdOfList(const std::vector<BodyChild>& children) {
  std::int64_t best = 0;
  for (const auto& child : children) raiseToMax(best, maxIdOfBodyChild(child));
  return best;
}

std::int64_t maxIdOfBodyChild(const BodyChild& child) {
  if (const auto* paragraph = child.asParagraph()) return maxIdOfParagraph(*paragraph);
  if (const auto* table = child.asTable()) {
    std::int64_t best = 0;
    // A control around rows or cells keeps its id in its opening.
    const auto openingIds = [&best](const auto& list) {
      for (const auto& entry : list.entries()) {
        const RawElement* kept = std::decay_t<decltype(list)>::keptOf(entry);
        if (kept && isControlOpening(*kept)) raiseToMax(best, maxIdOfKeptXML(kept->xml));
      }
    };
    openingIds(table->rows);
    for (const auto& row : table->rows) {
      openingIds(row->cells);
      for (const auto& cell : row->cells) {
        raiseToMax(best, maxIdOfList(cell->children));
      }
    }
    return best;
  }
  if (const auto* block = child.asContentControl()) {
    // The control's own id competes with those of the blocks it holds, so an outer 5 around an
    // inner 9 gives 9.
    return std::max(block->control.sdt.id.value_or(0), maxIdOfList(block->children));
  }
  // Repeating sections are kept as block elements: their ids count too.
  if (const auto* raw = child.asRawBlockElement()) return maxIdOfKeptXML(raw->xml);
  return 0;
}

}  // namespace

// Chooses the form by how the content begins. "Hello" becomes a text paragraph, paragraph-level
// XML is kept whole as one raw block, and other w: markup, such as a lone run, is wrapped in a
// paragraph because it cannot stand directly at block level.
std::vector<BodyChild> blockContentFor(const std::string& content) {
  std::vector<BodyChild> children;
  // Tests only the very start, so markup with a space before it is taken as literal text.
  if (content.rfind("<w:", 0) != 0) {
    children.push_back(BodyChild::paragraph(Paragraph(content)));
  } else if (reader::holdsParagraphLevelXML(content)) {
    children.push_back(BodyChild::rawBlockElement(RawElement{"sdtContent", content}));
  } else {
    Paragraph paragraph;
    paragraph.children.emplace_back(keptXMLRun(content));
    children.push_back(BodyChild::paragraph(std::move(paragraph)));
  }
  return children;
}

void insertDrawing(WordDocument& document, Drawing drawing, std::int64_t at) {
  appendRunToParagraph(document, Run::withDrawing(std::move(drawing)), at);
}

void insertFieldCode(WordDocument& document, const AnyFieldCode& field, std::int64_t at) {
  // Must come before the append, which changes the document: the end of the paragraph may lie
  // inside a field that spans several paragraphs.
  refuseListedEndInsideSpanningField(document, at, "paragraph_index");
  appendChildrenToParagraph(document, readBuiltRuns(toFieldXML(field)), at);
}

// The part is marked only when a declaration was really added, so content using no extension
// leaves it unmarked here.
void declareBodyExtensions(WordDocument& document, std::string_view xml) {
  for (const ExtensionNamespace& extension : extensionsUsedIn(xml)) {
    if (declareIgnorable(document.documentRootAttributes, extension)) document.markPartDirty(kDocumentPart);
  }
}

void insertContentControl(WordDocument& document, ContentControl control, std::int64_t at) {
  const std::vector<std::size_t> path = validatedPath(document, at);
  declareBodyExtensions(document, control.generateXML());
  // Has to run before the next statement, which moves the control and its content away.
  std::vector<BodyChild> children = blockContentFor(control.content);
  std::vector<BodyChild> blocks =
      readBackBlock(document, BodyChild::contentControl(std::move(control), std::move(children)));
  // Changes its content holds are the document's.
  document.adoptBodyRevisions(blocks, {});
  std::vector<BodyChild>& list = path.empty() ? document.body.children.edit() : listHolding(document, path);
  // The control goes in front of the paragraph at `at`, in the same list, so a paragraph inside a
  // block control gets its new neighbour inside that control too. The path was computed earlier,
  // so nothing in between may add or remove body children.
  const auto where = path.empty() ? list.end() : list.begin() + static_cast<std::ptrdiff_t>(path.back());
  list.insert(where, std::make_move_iterator(blocks.begin()), std::make_move_iterator(blocks.end()));
  document.markPartDirty(kDocumentPart);
}

void insertContentControlParagraph(WordDocument& document, ContentControl control, std::int64_t at) {
  const std::vector<std::size_t> path = validatedPath(document, at);
  const std::string xml = control.generateXML();
  // w:document, w:body and the new paragraph stand above the control, and
  // at most the w:sdt and w:sdtContent of each block control on the way.
  const auto controls = static_cast<std::int64_t>(path.empty() ? 0 : path.size() - 1);
  // Checked before the first change, so markup nested too deeply is refused with the document as
  // it was.
  requireReadableNesting("Content XML", 3 + 2 * controls, xml);
  declareBodyExtensions(document, xml);
  Paragraph paragraph;
  paragraph.children.emplace_back(std::move(control));
  document.insertListedParagraph(readBackParagraph(document, paragraph), at);  // listed at `at`
}

void insertRepeatingSectionAt(WordDocument& document, const RepeatingSection& section, std::int64_t at) {
  // Here `at` counts direct body children, not listed paragraphs: a table or a block control is
  // one position whatever it holds. The child count itself is accepted and appends.
  if (at < 0 || at > static_cast<std::int64_t>(document.body.children.size())) throw WordError::invalidIndex(at);
  // Rows stand only inside a table; between paragraphs they would make the
  // document invalid.
  for (const RepeatingSectionItem& item : section.items) {
    if (!item.paragraphs && item.tableRows) throw SDTError::contentNotAllowed(caseName(SDTType::repeatingSection));
  }
  std::string xml = section.toXML();
  declareBodyExtensions(document, xml);
  // As a reopening reads it: a block control whose items are controls
  // holding their paragraphs.
  std::vector<BodyChild> blocks = readBuiltBlocks(document, std::move(xml));
  auto& children = document.body.children.edit();
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(at), std::make_move_iterator(blocks.begin()),
                  std::make_move_iterator(blocks.end()));
  document.markPartDirty(kDocumentPart);
}

// Gives the largest id in the body plus one, so ids 7 and 12 yield 13 and a body without controls
// yields 1. Nothing is reserved: a second call before the new control is inserted returns the same
// number.
std::int64_t allocateSdtId(const WordDocument& document) {
  const std::int64_t largest = std::max<std::int64_t>(0, maxIdOfList(document.body.children));
  // Adding one to the largest 64-bit value would overflow, which is undefined for signed integers.
  if (largest == std::numeric_limits<std::int64_t>::max()) {
    throw WordError::invalidFormat("No content-control id is left after the largest one in use.");
  }
  return largest + 1;
}

// A plain text search, not a parse: it counts only the exact spelling with double quotes, unsigned
// digits and a self-closing tag. A value of "42" counts, while "-5" and "4a" are passed over.
// Returns 0 when nothing matches.
std::int64_t extractMaxSdtId(std::string_view xml) {
  static constexpr std::string_view kOpen = "<w:id w:val=\"";
  std::int64_t best = 0;
  for (std::size_t at = xml.find(kOpen); at != std::string_view::npos; at = xml.find(kOpen, at + 1)) {
    std::size_t pos = at + kOpen.size();
    const std::size_t digitsStart = pos;
    while (pos < xml.size() && std::isdigit(static_cast<unsigned char>(xml[pos]))) ++pos;
    if (pos == digitsStart || pos >= xml.size() || xml[pos] != '"') continue;
    const std::string_view digits = xml.substr(digitsStart, pos - digitsStart);
    ++pos;
    while (pos < xml.size() && std::isspace(static_cast<unsigned char>(xml[pos]))) ++pos;
    if (xml.substr(pos, 2) != "/>") continue;
    // Digits that do not parse as a 64-bit number are ignored and the scan goes on.
    if (const auto value = parseInt64(digits)) raiseToMax(best, *value);
  }
  return best;
}

}  // namespace tessaro
