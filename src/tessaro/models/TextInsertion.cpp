#include "tessaro/models/TextInsertion.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "tessaro/models/WordDocument.h"
#include "tessaro/text/Text.h"

namespace tessaro {
namespace {


// A run whose text the splice may change: pictures and runs kept as raw XML
// are left alone.
bool holdsEditableText(const Run& run) { return !run.drawing && !run.rawXML; }

// Plain paragraphs are made of text runs alone; everything else keeps its
// pieces through a splice.
bool isPlainText(const Paragraph& paragraph) {
  for (const auto& child : paragraph.children) {
    if (child.as<Hyperlink>() || child.as<FieldSimple>()) return false;
    const Run* run = child.asRun();
    if (run && (!holdsEditableText(*run) || run->rawElements)) return false;
  }
  return true;
}

// Puts the text at the character position among the paragraph's own run
// texts (hyperlink texts are not counted, so they are never copied into a
// run), inside the run where the position falls. Runs are walked only up to
// the cut; without a position the text goes to the end of the last one.
void spliceKeepingContent(Paragraph& paragraph, const std::string& text, std::optional<std::int64_t> position) {
  // Children holding editable runs; only the run that takes the text is changed.
  std::vector<std::size_t> editable;
  for (std::size_t i = 0; i < paragraph.children.size(); ++i) {
    const Run* run = paragraph.children[i].asRun();
    if (run && holdsEditableText(*run)) editable.push_back(i);
  }
  if (editable.empty()) {
    paragraph.children.emplace_back(Run(text, RunProperties{}));
    return;
  }
  std::int64_t cut = position ? std::max<std::int64_t>(*position, 0) : -1;
  for (std::size_t k = 0; k < editable.size(); ++k) {
    const Run& run = *paragraph.children[editable[k]].asRun();
    const bool last = k + 1 == editable.size();
    const std::int64_t length = last || cut < 0 ? 0 : text::characterCount(run.text);
    if (last || (cut >= 0 && cut <= length)) {
      const std::size_t byte = cut < 0 ? run.text.size() : text::characterByteOffset(run.text, cut);
      paragraph.children[editable[k]].editRun()->text.insert(byte, text);
      return;
    }
    if (cut >= 0) cut -= length;
  }
}

}  // namespace

void insertTextInParagraph(WordDocument& document, std::int64_t paragraphIndex, const std::string& text,
                           std::optional<std::int64_t> position) {
  const std::size_t at = document.bodyPositionOfParagraph(paragraphIndex);
  const Paragraph& current = *std::as_const(document.body.children)[at].asParagraph();
  if (isPlainText(current)) {
    // One walk at most, and only up to the cut: a long paragraph costs a copy,
    // not a count of its characters.
    std::string spliced;
    spliced.reserve(current.textSize() + text.size());
    current.appendText(spliced);
    const std::size_t byte = position ? text::characterByteOffset(spliced, *position) : spliced.size();
    spliced.insert(byte, text);
    document.updateParagraph(paragraphIndex, std::move(spliced));
    return;
  }
  spliceKeepingContent(*document.body.children[at].editParagraph(), text, position);
  document.markPartDirty(kDocumentPart);
}

}  // namespace tessaro
