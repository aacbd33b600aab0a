#pragma once

#include <optional>
#include <set>
#include <string>
#include <utility>

#include "tessaro/models/WordDocument.h"
#include "tessaro/zip/DeflatePieces.h"

namespace tessaro::writer {

// The text of the main document part for one write, and what the deflater
// that keeps the part's last version is to be told of it.
//
// A writer that keeps the part's last text (IncrementalDeflate::lendText)
// also keeps how it composed it: what each body block was written from and
// where it stands in the text. The next write then finds the blocks that
// are the same (the same node: immutable, and held by that layout, so are
// the sources it was written from), writes only the changed stretch into
// the kept text in place, and tells the deflater which bytes changed, so
// that nothing of the rest is copied, compared or scanned again. Whatever
// that layout cannot vouch for (a root start tag written anew, another
// section or frame, a body without its frame as read) is composed whole.
struct MainPartText {
  std::string text;
  // How the text goes to the deflater when there is one: handed back once
  // packed (IncrementalDeflate::keepText), with `layout`.
  std::optional<IncrementalDeflate::Handback> handback;
  IncrementalDeflate::Layout layout;
  // The part deflated already, when its whole text was never composed (after
  // a quiet spell let go of it: only the pieces around the edit were, from
  // the layout); `text` is empty then and nothing goes back to the deflater.
  std::optional<IncrementalDeflate::Stream> stream;
  // The relationship ids the text refers to, when known without scanning it.
  std::optional<std::set<std::string>> referencedIds;

  // The lent text as it was, for a write that does not pack it.
  struct Undo {
    std::size_t from = 0;
    std::string before;  // the bytes at `from` as lent
    std::size_t length = 0;  // of what stands there now
    IncrementalDeflate::Layout layout;  // the layout lent
  };
  std::optional<Undo> undo;
};

// The text of word/document.xml (DocxWriter::documentXML), composed from
// the last one where `deflater` keeps it and a layout; or,
// where the deflater let go of that text and kept the layout, the part
// deflated without it (`stream`).
MainPartText composeMainPart(const WordDocument& document, IncrementalDeflate* deflater);

// The same composed whole, with the layout a deflater keeps it with when
// the text is given to it otherwise (IncrementalDeflate::adoptText).
MainPartText composeWholeMainPart(const WordDocument& document);

// The text of word/document.xml, composed whole into `buffer`'s memory by
// the walk of the body that composes it for every write (composeMainPart,
// composeWholeMainPart), without a layout or relationship ids. A part read
// from a file keeps its bytes around and between its body children as read
// (declaration, root tag while the root attributes are unchanged,
// indentation).
std::string mainPartXML(const WordDocument& document, std::string buffer = {});

// Keeps the pieces a read made of the document's main part as its file
// holds it (WordDocument::mainPartPieces) in `deflater`, without their
// text: with the layout the text would be composed by, when that layout
// lays out the text the pieces hold (the part as read), so that a write
// deflates only around its edit without composing the text whole (as after
// IncrementalDeflate::letTextGo); else as IncrementalDeflate::preparePieces
// keeps pieces, for the text composed for the first write to be given to
// them. Costs a pass over the blocks, not over the text. True when kept.
bool keepPiecesAsRead(const WordDocument& document, IncrementalDeflate& deflater);

// Gives `deflater` the text it let go of (IncrementalDeflate::letTextGo),
// composed again from the layout kept with its pieces. True when it took it.
bool restoreLetGoText(IncrementalDeflate& deflater);

// Gives `part`'s text back to `deflater` after a pack through it: kept as the
// version's text when the pack deflated it, else put back as lent (or held
// as the next buffer).
void handBackMainPart(MainPartText& part, IncrementalDeflate& deflater) noexcept;

// The final w:sectPr documentXML writes (absent for none).
std::optional<std::string> finalSectionXML(const WordDocument& document);

// [begin, end) of the root element's start tag in the text before the body:
// past the byte-order mark, the declaration, comments and processing
// instructions.
std::optional<std::pair<std::size_t, std::size_t>> rootStartTagIn(const std::string& text);

// The attributes of a root start tag as the package reader takes them.
RootAttributes rootAttributesOfTag(const std::string& startTag, const std::string& partPath);

}  // namespace tessaro::writer
