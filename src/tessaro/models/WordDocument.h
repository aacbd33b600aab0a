#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/Comment.h"
#include "tessaro/models/DocumentPartFrame.h"
#include "tessaro/models/DocumentProperties.h"
#include "tessaro/models/DocumentProtection.h"
#include "tessaro/models/Footer.h"
#include "tessaro/models/Footnote.h"
#include "tessaro/models/Header.h"
#include "tessaro/models/Hyperlink.h"
#include "tessaro/models/Image.h"
#include "tessaro/models/KeptSettings.h"
#include "tessaro/models/KeptStyles.h"
#include "tessaro/models/Numbering.h"
#include "tessaro/models/RevisionList.h"
#include "tessaro/models/Section.h"
#include "tessaro/models/Style.h"
#include "tessaro/zip/PackageArchive.h"

namespace tessaro {

struct PiecesAsRead;


namespace crypto {
class PackageKey;
}  // namespace crypto

// The name edits give the main document part, wherever the package holds it
// (the writer maps it to the part the package names).
inline constexpr const char* kDocumentPart = "word/document.xml";
inline constexpr const char* kDocumentRelationships = "word/_rels/document.xml.rels";

struct InsertLocation;

// Attributes of a part's root element as read, in document order
// (namespace declarations first as they stood), written back on the root tag.
using RootAttributes = std::vector<std::pair<std::string, std::string>>;

// The in-memory .docx document: a value. Assigning copies it; every copy
// shares the package it was read from (see PackageArchive), and
// the body's blocks, the styles, notes, headers, footers, images and the
// other lists until it changes them (see Shared and SharedVector), so a copy
// costs pointers, whatever the document's size. Each
// editing operation records the package parts it changed in modifiedParts,
// so a save regenerates exactly those.
struct WordDocument {
  Body body{};
  StyleList styles = Style::defaultStyles();
  DocumentProperties properties{};
  Numbering numbering{};
  Shared<SectionProperties> sectionProperties{};  // changed only through edit(), which drops its source
  SharedVector<Header> headers{};
  SharedVector<Footer> footers{};
  SharedVector<ImageReference> images{};
  SharedVector<HyperlinkReference> hyperlinkReferences{};
  Shared<CommentsCollection> comments{};  // shared by copies, so read comments keep their bytes
  RevisionsCollection revisions{};
  FootnotesCollection footnotes{};
  EndnotesCollection endnotes{};
  std::int64_t nextBookmarkId = 1;
  std::int64_t nextHyperlinkId = 1;
  // The package as read or as last saved, shared by copies and never
  // changed: a save copies what no edit touched from it. None for a
  // document made in memory.
  std::optional<PackageArchive> packageArchive{};
  std::set<std::string> modifiedParts{};
  // Parts the model does not hold that a tool edited as text (the theme),
  // by part name: each is written over the package's entry while its name
  // is in modifiedParts. Shared by copies; not part of document equality.
  std::map<std::string, std::shared_ptr<const std::string>> partTexts{};
  // The theme part the main part's relationships name, resolved once when
  // the package is read (Word takes that one whatever it is called); empty
  // when they name none the package holds. Not part of document equality.
  std::string themePartPath{};
  LatentStyleList latentStyles{};
  bool evenAndOddHeaders = false;
  RootAttributes documentRootAttributes{};
  // Whether the package was read as Strict (the main part as read says so:
  // XMLPart::strict), which the writer spells what it writes after; a new
  // document is Transitional.
  bool strict = false;

  // What a read package's styles and settings parts held beyond the model,
  // so that rewriting them loses nothing. Empty for a new document.
  KeptStylesPart keptStyles{};
  KeptSettings keptSettings{};
  // The editing protection of the settings part; none when unprotected.
  std::optional<DocumentProtection> documentProtection{};
  // The key of the password needed to open the saved file: while set, every
  // write of the document is an encrypted package. Held in memory only.
  std::shared_ptr<const crypto::PackageKey> openPasswordKey{};
  // Where the main document part lives and, for a read package, the bytes
  // around its body, so the part can be written back with only the changed
  // blocks regenerated. Not part of document equality.
  DocumentPartFrame documentPart{};
  // The main part's stream as the file holds it, in pieces its next writer
  // can copy: made by a read for a document to be edited (ReadOptions::
  // mainPartPieces), for the session that takes it. Not part of document
  // equality.
  std::shared_ptr<const PiecesAsRead> mainPartPieces{};

  // The bytes of one entry of the package as read or last saved (a part
  // name, compared without regard to ASCII case); nothing when there is no
  // such entry or no package. Edits not yet saved are not in it. A damaged
  // entry is WordError::zipError.
  std::optional<std::string> packageEntry(std::string_view partName) const;

  void markPartDirty(const std::string& partPath) { modifiedParts.insert(partPath); }
  const std::set<std::string>& modifiedPartsView() const noexcept { return modifiedParts; }

  // Lets go of the package (copies keep theirs); never fails.
  void close() noexcept;
  // Lets go of the body, a long one freed in stretches side by side (its
  // blocks are freed where they were read, a stretch per thread) when no
  // copy shares it; the body is then empty. For a document being dropped.
  void releaseBody() noexcept;

  // --- Paragraph queries and editing ---

  struct Info {
    std::int64_t paragraphCount = 0;
    std::int64_t characterCount = 0;
    std::int64_t wordCount = 0;
    std::int64_t tableCount = 0;
    friend bool operator==(const Info&, const Info&) = default;
  };

  Info getInfo() const;
  // Body paragraphs outside tables, descending into block content controls.
  // The paragraphs stay the document's: valid until it changes.
  std::vector<const Paragraph*> getParagraphs() const;
  // Every body paragraph, table cells included (nested tables not entered).
  std::vector<const Paragraph*> getAllParagraphs() const;
  // The body as plain text as a reader sees it (see ShownText.h), trimmed of
  // white space and line breaks at both ends.
  std::string getText() const;

  void appendParagraph(Paragraph paragraph);
  // At a body-child index clamped into [0, children]; never fails.
  void insertParagraph(Paragraph paragraph, std::int64_t index);
  // At an anchor (InsertLocation.h); InsertLocationError when it cannot be
  // resolved, and then nothing is changed.
  void insertParagraph(Paragraph paragraph, const InsertLocation& location);
  // Listed paragraph index (below); WordError::invalidIndex when out of
  // range, SDTError::lockViolation inside a control locked for editing.
  void updateParagraph(std::int64_t index, std::string text);
  // A block control left with no content by the deletion goes with it (its
  // bookmark markers stay where it stood); SDTError::lockViolation when a
  // control's lock forbids that.
  void deleteParagraph(std::int64_t index);

  // Drops the document's records of the body changes `ids` name, whose
  // content an edit took away (a paragraph, a table or rows deleted, runs
  // replaced): the listing and the settling then meet what a reading of the
  // saved file meets.
  void forgetBodyRevisions(const std::set<std::int64_t>& ids);
  // The same for the records of the story `source` names.
  void forgetRevisions(const RevisionSource& source, const std::set<std::int64_t>& ids);
  // Drops the records of the body changes that only the top-level blocks an
  // edit replaced recorded: `before` is the body's list of blocks before the
  // edit (blocks it left are the very same nodes after it).
  void forgetRevisionsOfReplacedBlocks(const BlockList& before);
  // Drops the records of every change a header, footer or note held
  // (`source` names it), whose content went.
  void forgetStoryRevisions(const RevisionSource& source);
  // Makes the records the paragraphs of `blocks` hold (blocks an edit read
  // from markup and put in the body) the document's: a body record of an id
  // in `replaced` (the ids the content they replace held) takes the text
  // read; an id no body record has gets its record. Others are left alone.
  void adoptBodyRevisions(const std::vector<BodyChild>& blocks, const std::set<std::int64_t>& replaced);
  // The same for those of `ids` that `paragraph` (an edited one of the body)
  // no longer carries in its runs, its properties or a change kept as read:
  // they leave its records too. `source` is the story the paragraph is in.
  void forgetChangesNotCarried(Paragraph& paragraph, std::set<std::int64_t> ids,
                               const RevisionSource& source = RevisionSource::body());
  // The text changes among `ids` that the paragraph still records list no
  // text, in its records and the document's list.
  void emptyChangesLeftWithoutText(Paragraph& paragraph, const std::set<std::int64_t>& ids);

  // --- The listed paragraph numbering ---
  // Every paragraph index a tool takes or reports counts paragraphs as
  // getParagraphs() lists them: the body's own and those inside block
  // content controls (at any depth), table cells not. In a body without block
  // controls it is the count of the body's own paragraphs.

  // Where a listed paragraph stands: the block list holding it (the body's
  // or a block control's content) and its position there.
  struct ParagraphSlot {
    std::vector<BodyChild>* blocks = nullptr;
    std::size_t position = 0;
    // The block controls around it, outermost first; none at body level.
    std::vector<const BlockContentControl*> controls{};

    Paragraph& paragraph() const { return *(*blocks)[position].editParagraph(); }
  };

  // The positions leading down to the listed paragraph (see
  // pathToListedParagraph); WordError::invalidIndex when there is none.
  std::vector<std::size_t> pathOfListedParagraph(std::int64_t index) const;
  const Paragraph& listedParagraph(std::int64_t index) const;
  // The listed paragraph's slot, to change it or insert beside it: the list
  // and the controls on the way are made this document's own (only the path
  // is copied). WordError::invalidIndex when there is none, and
  // SDTError::lockViolation when a control around it locks its content;
  // nothing is changed then.
  ParagraphSlot slotOfListedParagraph(std::int64_t index);
  // The refusals of slotOfListedParagraph alone, changing nothing; the path.
  std::vector<std::size_t> checkListedParagraphEditable(std::int64_t index) const;
  Paragraph& editListedParagraph(std::int64_t index) { return slotOfListedParagraph(index).paragraph(); }

  // Inserts the paragraph so that getParagraphs() lists it at `index`: for
  // 0 before the body block holding the first listed paragraph (appended when
  // there is none), else right after the paragraph listed before it,
  // at the outermost level that keeps that order (after a block control whose
  // last listed paragraph that is; inside a control only when it must be).
  // WordError::invalidIndex outside 0 to the count, SDTError::lockViolation
  // when it would go into a control locked for editing; nothing is changed
  // then.
  void insertListedParagraph(Paragraph paragraph, std::int64_t index);

  // Position in body.children of the listed paragraph, for edits that can
  // only stand at body level (one inside a control would split it):
  // WordError::invalidIndex when there is none, WordError::invalidParameter
  // naming `what` when it stands inside a block content control.
  std::size_t bodyPositionOfParagraph(std::int64_t index, std::string_view what = "this edit") const;

  // Equality as a document: content and counters, not the package folder,
  // modified parts, latent styles, the even-and-odd flag or what was kept of
  // the styles and settings parts.
  friend bool operator==(const WordDocument& a, const WordDocument& b);
};

// Word count: pieces between White_Space characters and line breaks.
// Adds the ids of the change records the blocks' paragraphs hold (those in
// cells and content controls too).
void collectRevisionIds(const std::vector<BodyChild>& blocks, std::set<std::int64_t>& ids);

std::int64_t countWords(std::string_view text);

}  // namespace tessaro
