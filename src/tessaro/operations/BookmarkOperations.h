#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// A bookmark as listed: paragraphIndex is the listed index of the body
// paragraph holding it (WordDocument::getParagraphs()), or -1 for one
// between blocks or outside the body.
struct BookmarkEntry {
  std::int64_t id = 0;
  std::string name;
  std::int64_t paragraphIndex = -1;

  friend bool operator==(const BookmarkEntry&, const BookmarkEntry&) = default;
};

// Adds a bookmark with the normalised name to the listed paragraph `at`
// (without it the body's last own paragraph, or a new one when there is
// none) and returns its id. BookmarkError::invalidName for an empty name,
// duplicateName when the normalised name is listed already,
// WordError::invalidIndex for an index naming no listed paragraph,
// SDTError::lockViolation inside a locked control; on failure nothing
// changes and no id is taken.
std::int64_t insertBookmark(WordDocument& document, const std::string& name, std::optional<std::int64_t> at);

// The body's bookmarks in listing order (paragraphs and named markers
// between blocks, inside block controls too), then those of the headers,
// footers, footnotes and endnotes. Paragraphs inside tables are not looked at.
std::vector<BookmarkEntry> getBookmarks(const WordDocument& document);

// Takes every bookmark marker out of the blocks: between them, in their
// paragraphs, table cells and block controls. For a copy of content whose
// original keeps the names, since a name stands once in a document.
void dropBookmarkMarkers(std::vector<BodyChild>& children);

// Removes the bookmark with exactly this name: from the first listed
// paragraph holding it, else the first named marker between blocks of the
// body, then of the headers, footers, footnotes and endnotes (with every
// marker of its id in the same list). BookmarkError::notFound otherwise.
void deleteBookmark(WordDocument& document, const std::string& name);

}  // namespace tessaro
