#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tessaro/models/Footer.h"
#include "tessaro/models/Header.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Headers and footers: parts of their own, referenced from the section by
// relationship id. A failed call changes and marks nothing.

// A new header (footer) whose one paragraph is centred and holds the text,
// under a fresh relationship id (nextDocumentRelationshipId) and a fresh
// file name for its type ("header1.xml", "headerFirst1.xml", ...) that no
// header, footer or part of the package has. It becomes the document's
// section's header (footer) of its type, in place of the one the section
// named, which leaves the document unless another section still names it.
// Marks the new part, the main document, its relationships and the content
// types. Returns a copy of the record.
Header addHeader(WordDocument& document, std::string text, HeaderFooterType type);
// The same with one empty centred paragraph (a header has no page-number
// field of its own).
Header addHeaderWithPageNumber(WordDocument& document, HeaderFooterType type);
Footer addFooter(WordDocument& document, std::string text, HeaderFooterType type);
// A footer written as one centred paragraph holding the page number in
// `format`.
Footer addFooterWithPageNumber(WordDocument& document, PageNumberFormat format, HeaderFooterType type,
                              Alignment alignment = Alignment::center);

// Replaces the body of the first header (footer) with the id by one plain
// paragraph holding the text; marks only its part. No such id:
// WordError::invalidFormat "Header '<id>' not found" ("Footer ...").
// A footer keeps its page-number format, which still decides what it shows.
void updateHeader(WordDocument& document, const std::string& id, std::string text);
void updateFooter(WordDocument& document, const std::string& id, std::string text);

// A header of the type under a numbered name: N is one past the largest
// number found in the headers' names once "header" and ".xml" are removed
// (1 when none), raised until neither "header<N>.xml" (among the headers,
// footers and package parts) nor "rId<N + 1000>" (among the relationships
// as read and the model's ids) is taken. The new header holds one plain
// paragraph with the text. The first header of the same type, if any, is
// replaced, and every section reference to it now names the new header;
// otherwise the header is appended. Marks the new part, the main document,
// its relationships and the content types. Returns the file name.
std::string addHeaderOfType(WordDocument& document, std::string text, HeaderFooterType type);

// Copies the paragraphs of the header named `sourceFileName` (exact name)
// into a new header of the type under the numbered name above, appended.
// The copy takes over the source part's relationships and root attributes,
// which its paragraphs may refer to. The document has one section: a
// target index other than 0 is WordError::invalidIndex. No such header:
// WordError::parseError "source header <name> not found". Returns the new
// file name.
std::string cloneHeaderForSection(WordDocument& document, const std::string& sourceFileName,
                                  std::int64_t targetSectionIndex, HeaderFooterType type);

// Gives the section (as counted by sectionCount) a header of the type of its
// own: a copy of all of the header it shows now (its own, or the one it
// goes on with from an earlier section), with its relationships and root
// attributes, under the numbered name above; the section names the copy,
// and the header it named itself before leaves the document unless another
// section still names it. Marks as addHeaderOfType. An index no section has:
// WordError::invalidIndex. Nothing, and no change, when the section shows no
// header of the type. Returns the copy's file name.
std::optional<std::string> unlinkSectionHeader(WordDocument& document, std::int64_t sectionIndex,
                                               HeaderFooterType type);

// Removes the first header (footer) with the id and returns its file name;
// nothing, and no change, when there is none. Unless another part still has
// the id, every section reference to it goes too (the section's slots and
// the references kept in the body's paragraph-level sections), so that a
// saved package never names the removed relationship; the part leaves the
// package with its relationship. Marks the relationships and the content
// types, and the main document when a reference went.
std::optional<std::string> deleteHeader(WordDocument& document, const std::string& id);
std::optional<std::string> deleteFooter(WordDocument& document, const std::string& id);

// The document-wide even-and-odd-pages flag; marks "word/settings.xml".
void setEvenAndOddHeaders(WordDocument& document, bool enabled);

}  // namespace tessaro
