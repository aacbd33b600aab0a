#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/Comment.h"
#include "tessaro/models/Revision.h"

namespace tessaro {
struct WordDocument;
}

namespace tessaro::reader {

// The passes the package reader runs once every part is read.

// Appends copies of the tracked changes held by one container's paragraphs
// to `into`, each tagged with the source and the paragraph's place: a
// counter over every paragraph in walking order (table cells and block
// content controls included), and for a table cell's paragraph also its row,
// its cell's index in the row and its index in the cell. A cell's nested
// tables come after its paragraphs, with their own rows and cells.
void propagateRevisionsFromBodyChildren(const std::vector<BodyChild>& children, const RevisionSource& source,
                                        std::vector<Revision>& into);

// Calls visit(p) for each paragraph of the story in the order those
// numbers count them: the number of a paragraph is how many came before.
void forEachNumberedParagraph(const std::vector<BodyChild>& children,
                              const std::function<void(const Paragraph&)>& visit);
// The same over a stretch of a story's blocks, counted as if the stretch
// were the whole story: a story's numbers are its stretches' counts added up.
void forEachNumberedParagraph(std::span<const BodyChild> blocks, const std::function<void(const Paragraph&)>& visit);

// The body paragraph holding each comment's range markers, one entry per
// comment: paragraphs outside tables (block content controls entered)
// counted from 0; the last paragraph naming a comment wins; only the first
// comment of an id has one; none for a comment the body names nowhere.
std::vector<std::optional<std::int64_t>> commentParagraphs(const std::vector<BodyChild>& body,
                                                           const std::vector<Comment>& comments);

// Sets each comment's paragraph index to the body paragraph holding its
// range marker: paragraphs outside tables (block content controls entered)
// are counted from 0; the last paragraph naming a comment wins; a comment
// named nowhere keeps its index.
void linkCommentMarkers(const std::vector<BodyChild>& body, CommentsCollection& comments);

// Gives each header and footer the type of the first section reference
// naming it, the paragraphs' sections in order before the final one; one
// named nowhere stays a default one.
void typeHeadersAndFooters(WordDocument& document);

// One more than the largest bookmark id anywhere in the document (paragraph
// bookmarks and markers in every part, and block-level markers), or 1 when
// no id above 0 is found. A largest id at the 64-bit limit is
// WordError::invalidFormat, never a wrap.
std::int64_t nextBookmarkIdOf(const WordDocument& document);

}  // namespace tessaro::reader
