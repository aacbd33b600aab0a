#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Renumbers every SEQ field of the document in document order, as Word
// updates them: each identifier counts on its own, a field with "\s N"
// restarts its sequence after each new top-level heading of level N, and the
// field's cached result becomes the new number in the field's format
// ("\* ROMAN" gives "IV"). Body first (tables, nested tables and block
// content controls in place), then headers, footers, footnotes and endnotes.
// With isolatePerContainer false the numbering runs on through all of them;
// with true every header and every footer starts afresh, and all footnotes
// share one sequence, all endnotes another. Other fields are left alone.
//
// Marks exactly the parts whose content changed; a document already
// numbered right is left as it is. A field held whole in one run whose
// result cannot be found is left unchanged with one warning line on
// standard error. Returns each identifier's last number: the body's with
// isolatePerContainer, else after the last endnote. Never fails.
std::map<std::string, std::int64_t> updateAllFields(WordDocument& document, bool isolatePerContainer);

// The heading level of a paragraph style identifier for renumbering:
// "Heading " + an integer ("Heading 1"), or "heading" + 1 to 9 in any letter
// case ("Heading1"), as the reader classifies headings.
std::optional<std::int64_t> sequenceHeadingLevel(std::string_view styleId);

// A whole-field run's raw XML with the cached result of the field whose
// instruction is `instrText` (as written) set to `newValue`: every result
// text after that instruction. Nothing when the instruction or a result
// after it is not found.
std::optional<std::string> rewriteCachedResult(std::string_view rawXML, std::string_view newValue,
                                               std::string_view instrText);

// A result run's raw XML with the text of every w:t element set to
// `newValue` (escaped); nothing when it holds no w:t.
std::optional<std::string> rewriteCanonicalCachedText(std::string_view rawXML, std::string_view newValue);

}  // namespace tessaro
