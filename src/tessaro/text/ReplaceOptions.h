#pragma once

namespace tessaro {

// Which parts a document-wide replacement covers: the main body (its
// paragraphs, tables and content controls), or the body with every header,
// footer, footnote and endnote.
enum class ReplaceScope { bodyAndTables, all };

// How a replacement finds its text.
struct ReplaceOptions {
  ReplaceScope scope = ReplaceScope::bodyAndTables;
  // The search text is a regular expression and the replacement a template
  // ("$1" for a group, a backslash before a character taken literally).
  bool regex = false;
  // Compare case-sensitively; otherwise by Unicode case folding.
  bool matchCase = false;

  friend bool operator==(const ReplaceOptions&, const ReplaceOptions&) = default;
};

}  // namespace tessaro
