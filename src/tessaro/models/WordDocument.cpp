#include "tessaro/models/WordDocument.h"

#include <algorithm>

#include "tessaro/errors/WordError.h"
#include "tessaro/text/Text.h"

namespace tessaro {
namespace {

constexpr const char* kDocumentPart = "word/document.xml";

void collectTopLevelParagraphs(const std::vector<BodyChild>& children, std::vector<const Paragraph*>& out) {
  for (const auto& child : children) {
    if (const auto* p = child.asParagraph()) {
      out.push_back(p);
    } else if (const auto* control = child.asContentControl()) {
      collectTopLevelParagraphs(control->children, out);
    }
  }
}

void collectAllParagraphs(const std::vector<BodyChild>& children, std::vector<const Paragraph*>& out) {
  for (const auto& child : children) {
    if (const auto* p = child.asParagraph()) {
      out.push_back(p);
    } else if (const auto* control = child.asContentControl()) {
      collectAllParagraphs(control->children, out);
    } else if (const auto* table = child.asTable()) {
      for (const auto& row : table->rows) {
        for (const auto& cell : row->cells) {
          for (const Paragraph* paragraph : cell->paragraphs()) out.push_back(paragraph);
        }
      }
    }
  }
}

std::string textOfBodyChild(const BodyChild& child) {
  if (const auto* p = child.asParagraph()) return p->getText() + "\n";
  if (const auto* table = child.asTable()) return table->getText() + "\n";
  if (const auto* control = child.asContentControl()) {
    std::string out;
    for (const auto& c : control->children) out += textOfBodyChild(c);
    return out;
  }
  return {};
}

// Tables of the body, those inside block content controls included (not
// those nested in cells).
std::int64_t countTables(const std::vector<BodyChild>& children) {
  std::int64_t count = 0;
  for (const auto& child : children) {
    if (child.asTable()) ++count;
    if (const auto* control = child.asContentControl()) count += countTables(control->children);
  }
  return count;
}

bool isLineBreak(char32_t c) {
  return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Hands `text` on in pieces that each end just after a line feed. A line
// feed always ends a character and lies inside no multi-byte sequence, so
// what is counted piece by piece adds up to the count of the whole, without
// a decoded copy of a whole document.
template <typename Visit>
void forEachLine(std::string_view text, Visit&& visit) {
  while (!text.empty()) {
    const std::size_t lineFeed = text.find('\n');
    const std::size_t cut = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
    visit(text.substr(0, cut));
    text.remove_prefix(cut);
  }
}

std::int64_t countCharacters(std::string_view text) {
  std::int64_t characters = 0;
  forEachLine(text, [&](std::string_view line) { characters += text::characterCount(line); });
  return characters;
}

}  // namespace

std::int64_t countWords(std::string_view text) {
  std::int64_t words = 0;
  bool inWord = false;
  forEachLine(text, [&](std::string_view line) {
    for (char32_t c : text::codePoints(line)) {
      const bool separator = text::isWhiteSpace(c) || isLineBreak(c);
      if (separator) {
        inWord = false;
      } else if (!inWord) {
        inWord = true;
        ++words;
      }
    }
  });
  return words;
}

std::optional<std::string> WordDocument::archiveTempDir() const {
  if (!preservedArchive) return std::nullopt;
  return preservedArchive->tempDir();
}

void WordDocument::close() noexcept {
  if (preservedArchive) preservedArchive->remove();
  preservedArchive.reset();
}

WordDocument::Info WordDocument::getInfo() const {
  std::string text;
  for (const auto& child : body.children) text += textOfBodyChild(child);
  // The same text getText() gives: line breaks are Unicode white space, and
  // words do not depend on white space at the ends.
  const std::string_view trimmed = text::trimWhiteSpace(text);
  Info info;
  info.paragraphCount = static_cast<std::int64_t>(getParagraphs().size());
  info.characterCount = countCharacters(trimmed);
  info.wordCount = countWords(trimmed);
  info.tableCount = countTables(body.children);
  return info;
}

std::vector<const Paragraph*> WordDocument::getParagraphs() const {
  std::vector<const Paragraph*> out;
  collectTopLevelParagraphs(body.children, out);
  return out;
}

std::vector<const Paragraph*> WordDocument::getAllParagraphs() const {
  std::vector<const Paragraph*> out;
  collectAllParagraphs(body.children, out);
  return out;
}

std::string WordDocument::getText() const {
  std::string text;
  for (const auto& child : body.children) text += textOfBodyChild(child);
  // Trim white space and line breaks at both ends.
  const auto cps = text::codePoints(text);
  std::size_t begin = 0;
  std::size_t end = cps.size();
  while (begin < end && (text::isWhiteSpace(cps[begin]) || isLineBreak(cps[begin]))) ++begin;
  while (end > begin && (text::isWhiteSpace(cps[end - 1]) || isLineBreak(cps[end - 1]))) --end;
  if (begin == 0 && end == cps.size()) return text;
  return text::fromCodePoints(std::u32string_view(cps).substr(begin, end - begin));
}

void WordDocument::appendParagraph(Paragraph paragraph) {
  body.children.push_back(BodyChild::paragraph(std::move(paragraph)));
  markPartDirty(kDocumentPart);
}

void WordDocument::insertParagraph(Paragraph paragraph, std::int64_t index) {
  const auto size = static_cast<std::int64_t>(body.children.size());
  const std::int64_t at = std::clamp<std::int64_t>(index, 0, size);
  body.children.insert(static_cast<std::size_t>(at), BodyChild::paragraph(std::move(paragraph)));
  markPartDirty(kDocumentPart);
}

std::size_t WordDocument::bodyPositionOfParagraph(std::int64_t index) const {
  if (index >= 0) {
    std::int64_t seen = 0;
    for (std::size_t i = 0; i < body.children.size(); ++i) {
      if (!body.children[i].asParagraph()) continue;
      if (seen++ == index) return i;
    }
  }
  throw WordError::invalidIndex(index);
}

void WordDocument::updateParagraph(std::int64_t index, const std::string& text) {
  const std::size_t at = bodyPositionOfParagraph(index);
  Paragraph& paragraph = *body.children[at].editParagraph();
  // The runs that hold a comment's reference mark stay where they are, so the
  // comment stays anchored and shown; the new text stands where the first of
  // the other runs stood. A reference run that held more keeps only its marks.
  const auto isReference = [](const RawElement& element) { return element.name == "commentReference"; };
  std::vector<ParagraphChild> children;
  children.reserve(paragraph.children.size() + 1);
  bool placed = false;
  for (ParagraphChild& child : paragraph.children) {
    const Run* run = child.asRun();
    if (run == nullptr) {
      children.push_back(std::move(child));
      continue;
    }
    const std::vector<RawElement>* held = run->rawXML || !run->rawElements ? nullptr : &*run->rawElements;
    if (held != nullptr && std::any_of(held->begin(), held->end(), isReference)) {
      if (!run->text.empty() || run->drawing || !std::all_of(held->begin(), held->end(), isReference)) {
        Run& kept = *child.editRun();
        kept.text.clear();
        kept.drawing.reset();
        kept.contentOrder.reset();
        std::erase_if(*kept.rawElements, [&](const RawElement& e) { return !isReference(e); });
      }
      children.push_back(std::move(child));
      continue;
    }
    if (!placed) children.push_back(Run(text, RunProperties{}));
    placed = true;
  }
  if (!placed) children.push_back(Run(text, RunProperties{}));
  paragraph.children = std::move(children);
  markPartDirty(kDocumentPart);
}

void WordDocument::deleteParagraph(std::int64_t index) {
  const std::size_t at = bodyPositionOfParagraph(index);
  body.children.erase(at);
  markPartDirty(kDocumentPart);
}

bool operator==(const WordDocument& a, const WordDocument& b) {
  return a.body == b.body && a.styles == b.styles && a.properties == b.properties && a.numbering == b.numbering &&
         a.sectionProperties == b.sectionProperties && a.headers == b.headers && a.footers == b.footers &&
         a.images == b.images && a.hyperlinkReferences == b.hyperlinkReferences && a.comments == b.comments &&
         a.revisions == b.revisions && a.footnotes == b.footnotes && a.endnotes == b.endnotes &&
         a.nextBookmarkId == b.nextBookmarkId && a.nextHyperlinkId == b.nextHyperlinkId &&
         a.documentRootAttributes == b.documentRootAttributes;
}

}  // namespace tessaro
