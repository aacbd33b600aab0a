#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/WordDocument.h"
#include "tessaro/package/RelationshipIdAllocator.h"

namespace tessaro {

// A link as listed; type is "internal" for a link to a bookmark without a
// relationship, "external" otherwise.
struct HyperlinkEntry {
  std::string id;
  std::string text;
  std::optional<std::string> url;
  std::optional<std::string> anchor;
  std::string type;

  friend bool operator==(const HyperlinkEntry&, const HyperlinkEntry&) = default;
};

// A link to `url` holding `text` in the link style, with the id
// "hyperlink_N" from the document's counter and a fresh relationship of the
// main part. Without `at` it goes into a new paragraph at the end of the
// body, else at the end of the listed paragraph `at`
// (WordDocument::getParagraphs()); an index naming none is
// WordError::invalidIndex, a paragraph of a locked control
// SDTError::lockViolation, and then nothing changes.
std::string insertHyperlink(WordDocument& document, const std::string& url, const std::string& text,
                            std::optional<std::int64_t> at, std::optional<std::string> tooltip = std::nullopt);
// The same for a link to a bookmark by name (which need not exist); no
// relationship is made.
std::string insertInternalLink(WordDocument& document, const std::string& bookmarkName, const std::string& text,
                               std::optional<std::int64_t> at, std::optional<std::string> tooltip = std::nullopt);

// The first link with the id in the body, the headers, the footers, the
// footnotes and the endnotes (tables and block controls included): a text
// replaces its runs by one plain run, a URL is stored and, for a link with a
// relationship, becomes the target of that relationship of its own part.
// WordError::invalidFormat "Hyperlink '<id>' not found" when there is none.
void updateHyperlink(WordDocument& document, const std::string& hyperlinkId, std::optional<std::string> text,
                     std::optional<std::string> url);
// Removes that link with its text, and its relationship from its own part.
void deleteHyperlink(WordDocument& document, const std::string& hyperlinkId);

// Every link of every paragraph of the body, headers, footers and notes.
std::vector<HyperlinkEntry> getHyperlinks(const WordDocument& document);

// Sets or (with none) removes the tooltip of the first link with the id in
// the top-level paragraphs; WordError::hyperlinkNotFound when they hold none.
void setHyperlinkTooltip(WordDocument& document, const std::string& hyperlinkId, std::optional<std::string> tooltip);

// Ready-styled links put into an existing listed paragraph, with ids
// "hl-" + 8 upper-case hexadecimal digits of a random UUID. Each adds the
// "Hyperlink" character style when the document lacks it and marks
// "word/document.xml"; an index naming no listed paragraph is
// WordError::invalidIndex, a paragraph of a locked control
// SDTError::lockViolation, and then nothing changes. Return the link id.

// A link to an address, held by a new relationship of the main part
// (drawTypedLinkRelationshipId).
std::string insertTypedUrlLink(WordDocument& document, std::int64_t paragraphIndex, const std::string& url,
                               const std::string& text, std::optional<std::string> tooltip, bool history);
// A link to a bookmark by name (which need not exist).
std::string insertTypedBookmarkLink(WordDocument& document, std::int64_t paragraphIndex, const std::string& anchor,
                                    const std::string& text, std::optional<std::string> tooltip);

// "mailto:" + the address, then "?subject=" + the subject percent-encoded
// as one query value: ASCII letters, digits and - . _ ~ ! $ ' ( ) * , ; : / ?
// @ stay; every other byte, "&", "=" and "+" among them (they would split or
// change the value), becomes %XX.
std::string mailtoAddress(const std::string& email, const std::optional<std::string>& subject);

// A relationship id "rId100" to "rId999" that the allocator has not seen,
// drawn with equal chances among the free ones; when all 900 are taken, the
// allocator's next free id.
std::string drawTypedLinkRelationshipId(RelationshipIdAllocator& allocator);

// Adds the character style "Hyperlink" (colour 0563C1, single underline)
// when no style has that id; true when it did.
bool ensureHyperlinkStyle(WordDocument& document);

}  // namespace tessaro
