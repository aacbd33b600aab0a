#include "tessaro/models/TextInsertion.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tessaro/models/WordDocument.h"
#include "tessaro/text/Text.h"

namespace tessaro {
namespace {

constexpr const char* kDocumentPart = "word/document.xml";

// A run whose text the splice may change: pictures and runs kept as raw XML
// are left alone.
bool holdsEditableText(const Run& run) { return !run.drawing && !run.rawXML; }

// Plain paragraphs are made of text runs alone; everything else keeps its
// pieces through a splice.
bool isPlainText(const Paragraph& paragraph) {
  for (const auto& child : paragraph.children) {
    if (child.as<Hyperlink>()) return false;
    const Run* run = child.asRun();
    if (run && (!holdsEditableText(*run) || run->rawElements)) return false;
  }
  return true;
}

// Puts the text at the character position among the paragraph's own run
// texts (hyperlink texts are not counted, so they are never copied into a
// run), inside the run where the position falls.
void spliceKeepingContent(Paragraph& paragraph, const std::string& text, std::optional<std::int64_t> position) {
  // Children holding editable runs; only the run that takes the text is changed.
  std::vector<std::size_t> editable;
  std::int64_t total = 0;
  for (std::size_t i = 0; i < paragraph.children.size(); ++i) {
    const Run* run = paragraph.children[i].asRun();
    if (!run || !holdsEditableText(*run)) continue;
    editable.push_back(i);
    total += text::characterCount(run->text);
  }
  if (editable.empty()) {
    paragraph.children.emplace_back(Run(text, RunProperties{}));
    return;
  }
  std::int64_t cut = position ? std::clamp<std::int64_t>(*position, 0, total) : total;
  for (std::size_t k = 0; k < editable.size(); ++k) {
    const Run& run = *paragraph.children[editable[k]].asRun();
    const std::int64_t length = text::characterCount(run.text);
    if (cut <= length || k + 1 == editable.size()) {
      const auto bounds = text::characterBoundaries(run.text);
      const std::size_t byte =
          static_cast<std::size_t>(cut) < bounds.size() ? bounds[static_cast<std::size_t>(cut)] : run.text.size();
      paragraph.children[editable[k]].editRun()->text.insert(byte, text);
      return;
    }
    cut -= length;
  }
}

}  // namespace

void insertTextInParagraph(WordDocument& document, std::int64_t paragraphIndex, const std::string& text,
                           std::optional<std::int64_t> position) {
  const std::size_t at = document.bodyPositionOfParagraph(paragraphIndex);
  const Paragraph& current = *std::as_const(document.body.children)[at].asParagraph();
  if (isPlainText(current)) {
    const std::string before = current.getText();
    const std::int64_t length = text::characterCount(before);
    const std::int64_t cut = position ? std::clamp<std::int64_t>(*position, 0, length) : length;
    document.updateParagraph(paragraphIndex, text::characterSlice(before, 0, cut) + text +
                                                 text::characterSlice(before, cut, length - cut));
    return;
  }
  spliceKeepingContent(*document.body.children[at].editParagraph(), text, position);
  document.markPartDirty(kDocumentPart);
}

}  // namespace tessaro
