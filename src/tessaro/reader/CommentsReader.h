#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tessaro/models/Comment.h"
#include "tessaro/models/ParagraphId.h"
#include "tessaro/models/Revision.h"
#include "tessaro/models/RevisionRecords.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// Paragraph ids that the comments part held but could not keep (malformed,
// 0x80000000 or more, or used already elsewhere in the package), each mapped
// to the new id that replaced it; commentsExtended.xml still names the old
// ones.
using ParagraphIdReplacements = std::map<std::string, std::string>;

// The text of a comment: every t element below it, in document order,
// whatever its prefix.
std::string commentText(pugi::xml_node comment);

// Reads word/comments.xml: one comment per element named comment, in document
// order; a comment without an integer w:id is skipped. Missing author gives
// "Unknown", missing initials those of the author, a missing or unreadable
// date the time of reading. The text is that of every t element below the
// comment. Each comment keeps its children as read, and its paragraph id is
// the w14:paraId of its last paragraph, claimed in `paragraphIds`; a missing
// or unusable one is replaced by a new id, written into the kept paragraph
// too, and recorded in `replaced` when it was there but unusable.
CommentsCollection parseComments(const XMLPart& part, ParagraphIdAllocator& paragraphIds,
                                 ParagraphIdReplacements* replaced = nullptr);
// The same, with the comments' own paragraphs as the only ids in use.
CommentsCollection parseComments(const XMLPart& part);

// Applies word/commentsExtended.xml: each commentEx finds its comment by
// paragraph id (the comment's own, else one of its kept paragraphs) and sets
// the comment's parent and done flag. Ids in `replaced` are read as their
// replacements. Unknown comments and parents are skipped.
void parseCommentsExtended(const XMLPart& part, CommentsCollection& comments,
                           const ParagraphIdReplacements* replaced = nullptr);

// Copies the tracked changes of one story's paragraphs into the
// document's revision list, tagged with the story and the paragraph's
// place in the walk. The caller walks the story in order (body children;
// table rows, cells, each cell's paragraphs, then its nested tables; block
// content controls' children) and hands over every paragraph, also those
// without revisions, since each one advances the counter.
class RevisionPropagator {
 public:
  RevisionPropagator(RevisionSource source, std::vector<Revision>& into)
      : source_(std::move(source)), into_(into) {}

  // A paragraph outside tables.
  void paragraph(const RevisionRecords& revisions);
  // A paragraph in a table cell: row and column of its cell in the innermost
  // table, and its index among the cell's paragraphs.
  void cellParagraph(const RevisionRecords& revisions, std::int64_t row, std::int64_t column,
                     std::int64_t cellParagraphIndex);

  std::int64_t paragraphsSeen() const noexcept { return counter_; }

 private:
  RevisionSource source_;
  std::vector<Revision>& into_;
  std::int64_t counter_ = 0;
};

// Sets `name` on the start tag of the element `xml` (quoted either way, as
// read): the value is replaced when the attribute is there, else the
// attribute is added after the element name. The value is escaped.
std::string setStartTagAttribute(std::string_view xml, std::string_view name, std::string_view value);

}  // namespace tessaro::reader
