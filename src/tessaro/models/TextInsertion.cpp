#include "tessaro/models/TextInsertion.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tessaro/models/RunContent.h"
#include "tessaro/models/TrackedRuns.h"
#include "tessaro/models/WordDocument.h"
#include "tessaro/text/Text.h"

namespace tessaro {
namespace {


// A run whose text the splice may change: pictures and runs kept as raw XML
// are left alone.
bool holdsEditableText(const Run& run) { return !run.drawing && !run.rawXML; }

// Plain paragraphs are made of text runs alone; everything else keeps its
// pieces through a splice. A run marked by a tracked change keeps its mark,
// so a paragraph holding one is never plain. Whatever shows content of its
// own (a link, field, control, smart tag, alternate content) would change
// place when the runs become one, and so would a bookmark, comment range or
// permission marker between two runs: it would no longer mark the text it
// marked. Proofing marks say nothing about the text and may move.
bool isPlainText(const Paragraph& paragraph) {
  using Kind = ParagraphChild::Kind;
  bool runBefore = false;
  bool markerAfterRun = false;
  for (const auto& child : paragraph.children) {
    const Run* run = child.asRun();
    if (!run) {
      const Kind kind = child.kind();
      if (kind == Kind::proofError) continue;
      if (kind != Kind::bookmarkMarker && kind != Kind::commentMarker && kind != Kind::permissionMarker) return false;
      markerAfterRun = markerAfterRun || runBefore;
      continue;
    }
    if (markerAfterRun || !holdsEditableText(*run) || run->rawElements) return false;
    if (run->revisionId || run->extras->formatChangeRevisionId) return false;
    runBefore = true;
  }
  return true;
}

// A run that may take the new text: it shows editable text and belongs to no
// tracked change, whose acceptance or rejection would take the new text along.
bool takesText(const Run* run) {
  return run && holdsEditableText(*run) && !run->properties.extras->rawXML && !run->revisionId;
}

// The formatting a run of its own takes from its neighbour.
RunProperties formatOf(const Run* run) {
  return run && !run->rawXML && !run->properties.extras->rawXML ? run->properties : RunProperties{};
}

// Puts the text at the character position among the text shown by the
// paragraph's own runs (hyperlink texts are not counted, so they are never
// copied into a run; text of a tracked deletion or move away is not shown).
// The text joins the run it falls inside, or a neighbour of the gap; where
// that run is part of a tracked change or shows nothing, the text gets a run
// of its own with the neighbour's formatting, so it never lands inside a
// deletion. Without a position it goes after everything, a trailing
// deletion included.
void spliceKeepingContent(Paragraph& paragraph, const std::string& text, std::optional<std::int64_t> position) {
  const RunGap gap = runGapAt(paragraph, position ? *position : visibleRunLength(paragraph), !position);
  auto& children = paragraph.children;
  if (gap.inside) {
    const Run* run = children[*gap.inside].asRun();
    if (takesText(run)) {
      Run& own = *children[*gap.inside].editRun();
      const std::size_t byte = text::characterByteOffset(own.text, gap.offset);
      std::string spliced = own.text.str();
      spliced.insert(byte, text);
      // A tab or break standing at the position stays after the new text.
      changeRunText(own, std::move(spliced), {{byte, byte, text.size()}});
    } else {
      placeRunAtGap(paragraph, gap, Run(text, formatOf(run)));
    }
    return;
  }
  std::optional<std::size_t> before;
  std::optional<std::size_t> after;
  for (std::size_t i = gap.at; i-- > 0;) {
    if (children[i].asRun()) {
      before = i;
      break;
    }
  }
  for (std::size_t i = gap.at; i < children.size(); ++i) {
    if (children[i].asRun()) {
      after = i;
      break;
    }
  }
  const auto shows = [&](std::optional<std::size_t> i) {
    return i && takesText(children[*i].asRun()) && !children[*i].asRun()->text.empty();
  };
  // The gap lies after all the run before it holds and before all the run
  // after it holds: what stands at their ends stays on its side of the gap.
  if (shows(before)) {
    Run& run = *children[*before].editRun();
    changeRunText(run, run.text.str() + text, {});
  } else if (shows(after)) {
    Run& run = *children[*after].editRun();
    changeRunText(run, text + run.text.str(), {{0, 0, text.size()}});
  } else {
    const Run* neighbour = nullptr;
    for (const auto i : {before, after}) {
      const Run* run = i ? children[*i].asRun() : nullptr;
      if (!neighbour && run && !isRemovedRun(*run, paragraph.extras->revisions)) neighbour = run;
    }
    if (!neighbour && before) neighbour = children[*before].asRun();
    if (!neighbour && after) neighbour = children[*after].asRun();
    placeRunAtGap(paragraph, gap, Run(text, formatOf(neighbour)));
  }
}

}  // namespace

void insertTextInParagraph(WordDocument& document, std::int64_t paragraphIndex, const std::string& text,
                           std::optional<std::int64_t> position) {
  const Paragraph& current = std::as_const(document).listedParagraph(paragraphIndex);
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
  spliceKeepingContent(document.editListedParagraph(paragraphIndex), text, position);
  document.markPartDirty(kDocumentPart);
}

}  // namespace tessaro
