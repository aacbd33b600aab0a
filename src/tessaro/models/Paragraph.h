#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/AlternateContent.h"
#include "tessaro/models/Bookmark.h"
#include "tessaro/models/ContentControl.h"
#include "tessaro/models/FieldSimple.h"
#include "tessaro/models/Hyperlink.h"
#include "tessaro/models/KeptXML.h"
#include "tessaro/models/ParagraphChildMarkers.h"
#include "tessaro/models/ParagraphProperties.h"
#include "tessaro/models/Revision.h"
#include "tessaro/models/Run.h"
#include "tessaro/models/SemanticAnnotation.h"
#include "tessaro/models/SourceXML.h"

namespace tessaro {

// A w:p: runs with their formatting, the inline objects the model
// understands, the markers and blocks it only carries from a read document,
// and the tracked changes that touch it.
//
// Children read from a package carry `position`, their 1-based place among
// the element children of the w:p (counting w:pPr); children made by editing
// have none. A paragraph with positioned children is written in source
// order, one built in memory in a fixed order.
struct Paragraph {
  std::vector<Run> runs{};
  ParagraphProperties properties{};
  // A page-break run is written right after the properties.
  bool hasPageBreak = false;
  std::vector<Bookmark> bookmarks{};
  std::vector<Hyperlink> hyperlinks{};
  std::vector<std::int64_t> commentIds{};
  std::vector<std::int64_t> footnoteIds{};  // referenced at the end of the paragraph
  std::vector<std::int64_t> endnoteIds{};
  // The tracked changes touching the paragraph; runs refer to them by id.
  std::vector<Revision> revisions{};
  std::optional<SemanticAnnotation> semantic{};  // never written
  // The revision in `revisions` that records a change of the properties,
  // with the properties as they were before it.
  std::optional<std::int64_t> paragraphFormatChangeRevisionId{};
  std::optional<ParagraphProperties> previousProperties{};
  std::vector<ContentControl> contentControls{};
  std::vector<BookmarkRangeMarker> bookmarkMarkers{};
  std::vector<FieldSimple> fieldSimples{};
  std::vector<AlternateContent> alternateContents{};
  std::vector<CommentRangeMarker> commentRangeMarkers{};
  std::vector<PermissionRangeMarker> permissionRangeMarkers{};
  std::vector<ProofErrorMarker> proofErrorMarkers{};
  std::vector<SmartTagBlock> smartTags{};
  std::vector<CustomXmlBlock> customXmlBlocks{};
  std::vector<BidiOverrideBlock> bidiOverrides{};
  std::vector<UnrecognizedChild> unrecognizedChildren{};
  std::optional<std::string> w14ParaId{};
  std::optional<std::string> w14TextId{};
  // Other attributes of the w:p as read (w:rsidR and the like).
  KeptAttributes rawAttributes{};
  // The paragraph as read, written back while the model still writes the same.
  SourceXML source{};

  Paragraph() = default;
  Paragraph(std::vector<Run> runs, ParagraphProperties properties)
      : runs(std::move(runs)), properties(std::move(properties)) {}
  // Exactly one run holding the text with default formatting, even when the
  // text is empty.
  explicit Paragraph(std::string text, ParagraphProperties properties = {});

  // The texts of the runs, then those of each hyperlink's runs. Fields,
  // content controls, alternate content, pictures and markers add nothing.
  std::string getText() const;

  // The distinct ids of the comment range markers, in order of first appearance.
  std::vector<std::int64_t> commentRangeIds() const;

  // True when any marker or raw-block list is not empty, or a run,
  // hyperlink or content control carries a position of 1 or more.
  bool hasSourcePositionedChildren() const;

  // The w:p element; never fails. The source XML when the paragraph was read
  // and is unchanged. Content that cannot stand inside a w:p (a run whose
  // raw XML is paragraph-level, such as a table of contents) is written
  // between paragraphs, never nested in one.
  std::string toXML() const;

  // As toXML(), but refuses with RoundtripError::unserializedFallbackEdit to
  // write alternate content whose fallback runs were edited (the kept XML
  // would silently drop the edit).
  std::string toXMLThrowing() const;

  // One run as the paragraph writers write it: in a deletion the text goes
  // into w:delText; a format change adds the previous formatting to w:rPr.
  // Exposed so that a reader can fingerprint a run read in such a context.
  static std::string emitRun(const Run& run, bool asDelText, const std::vector<Revision>& paragraphRevisions);

  friend bool operator==(const Paragraph&, const Paragraph&) = default;
};

}  // namespace tessaro
