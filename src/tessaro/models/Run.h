#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/Drawing.h"
#include "tessaro/models/RareFields.h"
#include "tessaro/models/RawElement.h"
#include "tessaro/models/RunProperties.h"
#include "tessaro/models/RunText.h"
#include "tessaro/models/SemanticAnnotation.h"
#include "tessaro/models/Shared.h"
#include "tessaro/text/SourceText.h"

namespace tessaro {

// One child of a read run in source order: the text of one w:t, the next
// entry of rawElements, or the picture.
struct RunContentPiece {
  enum class Kind { text, element, drawing };

  Kind kind = Kind::text;
  std::string text{};  // text pieces only

  friend bool operator==(const RunContentPiece&, const RunContentPiece&) = default;
};

// The fields of a run that few runs set, held apart from the common ones.
struct RunExtras {
  // The run's rawXML is block content (a table of contents, a repeating
  // section, a display equation) that a builder hands over as one run; the
  // paragraph writer puts it between paragraphs, never inside one. Whoever
  // builds such a run decides it (reader::holdsParagraphLevelXML).
  bool paragraphLevel = false;
  Boxed<SemanticAnnotation> semantic{};  // never written; pictures and equations only
  // Tracked formatting change whose previous formatting goes into w:rPr.
  std::optional<std::int64_t> formatChangeRevisionId{};
  // The insertion or move-to that added the run, when its own mark
  // (Run::revisionId) is a deletion or move away of that added text: written
  // as the outer wrapper around the run's own, and the run goes when the
  // addition is rejected (Word's w:ins holding a w:del).
  std::optional<std::int64_t> additionRevisionId{};
  // The order of the text, kept elements and picture as read (a tab before
  // the text stays before it), when it is not the order a built run writes
  // (picture or text, then the kept elements). Followed while the kept
  // elements and the picture are still the ones it names; when the text has
  // changed since, the whole text goes where the first text stood.
  Boxed<std::vector<RunContentPiece>> contentOrder{};

  friend bool operator==(const RunExtras&, const RunExtras&) = default;
};

// A w:r: text (or a picture) with one set of character formatting. Text is
// stored unescaped (as read, often a view into the part: see RunText).
struct Run {
  RunText text;
  RunProperties properties;
  // A picture; when present the text is not written.
  Boxed<Drawing> drawing{};
  // The whole run as read; when present it is written instead of everything.
  Boxed<std::string> rawXML{};
  // Run children the model does not cover, written after the text or picture.
  Boxed<std::vector<RawElement>> rawElements{};
  // Tracked insertion, deletion or move this run belongs to (paragraph
  // writers); a deletion nested in an insertion names the insertion in
  // extras->additionRevisionId.
  std::optional<std::int64_t> revisionId{};
  // Read through `extras->`, changed through `extras.edit()`.
  RareFields<RunExtras> extras{};
  // The element as read; written back while the model writes what it wrote
  // when read.
  SourceText source{};

  Run() = default;
  Run(std::string text, RunProperties properties) : text(std::move(text)), properties(std::move(properties)) {}

  // A run holding only the picture: empty text, default formatting.
  // What Shared::edit does to a run: its own source and its picture's are
  // dropped, since a run changed in place may have had its picture changed.
  void dropSources() noexcept {
    source = {};
    if (drawing) drawing->source = {};
  }

  static Run withDrawing(Drawing drawing);

  // The picture's bytes as read, taken before an edit of the run's formatting
  // alone and handed back after it (editing the run drops them), so that the
  // picture is written as it was read.
  SourceText pictureSource() const noexcept {
    return drawing ? drawing->source.slice(drawing->source.text()) : SourceText();
  }
  void keepPictureSource(SourceText picture) {
    if (drawing && picture) drawing->source = std::move(picture);
  }

  // Forgets the order as read: the built order stands from now on.
  void dropContentOrder() {
    if (extras->contentOrder) extras.edit().contentOrder.reset();
  }

  // One complete w:r element, or the kept raw XML, or the element as read
  // when unchanged.
  std::string toXML() const;
  // The w:r element from the model alone (ignoring the source as read).
  std::string generateXML() const;

  friend bool operator==(const Run&, const Run&) = default;
};

// The ids of the changes a run carries, outer first: the addition holding
// it, its own mark, its format change.
inline std::array<std::optional<std::int64_t>, 3> revisionIdsOf(const Run& run) {
  return {run.extras->additionRevisionId, run.revisionId, run.extras->formatChangeRevisionId};
}

// True when the text needs xml:space="preserve": not empty and it starts or
// ends with white space or holds two white-space characters in a row.
bool needsXMLSpacePreserve(std::string_view text);

// <w:t> or <w:t xml:space="preserve"> + the escaped text + </w:t>.
std::string textElementXML(std::string_view text);

// What a w:r holds after its properties: its text, kept elements and picture
// in the order recorded while it fits the run, else the picture or the text
// and then the kept elements. `writeText` writes one text element.
void appendRunContent(const Run& run, std::string& out, void (*writeText)(std::string_view, std::string&));

}  // namespace tessaro
