#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/KeptXML.h"
#include "tessaro/models/Paragraph.h"
#include "tessaro/models/Relationship.h"
#include "tessaro/models/SourceXML.h"

namespace tessaro {

// One footnote of word/footnotes.xml. A note made in memory has only its
// text, written as one paragraph after the reference mark; a note read from
// a package has its block content as read, and the text is not written.
struct Footnote {
  std::int64_t id = 0;  // w:id; the body's reference mark uses the same number
  std::string text;
  // The body paragraph holding the reference; for listing only.
  std::int64_t paragraphIndex = 0;
  std::vector<BodyChild> bodyChildren{};
  // Other attributes of the w:footnote as read (such as a w:type of
  // continuationNotice), written after w:id.
  KeptAttributes rawAttributes{};
  // The element as read, written while the model still writes the same.
  SourceXML source{};

  Footnote() = default;
  Footnote(std::int64_t id, std::string text, std::int64_t paragraphIndex)
      : id(id), text(std::move(text)), paragraphIndex(paragraphIndex) {}

  std::vector<Paragraph> paragraphs() const;
  void setParagraphs(std::vector<Paragraph> paragraphs);

  // The w:footnote element; fails only with what a body child's writer
  // raises.
  std::string toXML() const;
  std::string modelXML() const;
  void keepElementAsRead(std::string xml);

  friend bool operator==(const Footnote&, const Footnote&) = default;
};

// One endnote of word/endnotes.xml; the same as a footnote.
struct Endnote {
  std::int64_t id = 0;
  std::string text;
  std::int64_t paragraphIndex = 0;
  std::vector<BodyChild> bodyChildren{};
  KeptAttributes rawAttributes{};
  SourceXML source{};

  Endnote() = default;
  Endnote(std::int64_t id, std::string text, std::int64_t paragraphIndex)
      : id(id), text(std::move(text)), paragraphIndex(paragraphIndex) {}

  std::vector<Paragraph> paragraphs() const;
  void setParagraphs(std::vector<Paragraph> paragraphs);

  std::string toXML() const;
  std::string modelXML() const;
  void keepElementAsRead(std::string xml);

  friend bool operator==(const Endnote&, const Endnote&) = default;
};

// A separator or continuation-separator note as read. Notes parts written
// from the model carry the standard pair (ids -1 and 0); a part read with
// its own (which some writers number 0 and 1) gets those back instead.
struct SeparatorNote {
  std::optional<std::int64_t> id{};  // its w:id, when an integer
  std::string xml;                   // the element as read

  friend bool operator==(const SeparatorNote&, const SeparatorNote&) = default;
};

// word/footnotes.xml: the notes in part order, without the separators.
struct FootnotesCollection {
  std::vector<Footnote> footnotes{};
  KeptAttributes rootAttributes{};
  RelationshipsCollection relationships{};
  // The separator notes as read, in order; empty for a part made in memory.
  std::vector<SeparatorNote> separators{};
  SourceXML rootTag{};  // the root start tag as read
  SourceXML source{};   // the whole part as read

  static constexpr std::string_view contentType =
      "application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml";
  static constexpr std::string_view relationshipType =
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/footnotes";

  FootnotesCollection() = default;
  FootnotesCollection(std::vector<Footnote> footnotes, KeptAttributes rootAttributes)
      : footnotes(std::move(footnotes)), rootAttributes(std::move(rootAttributes)) {}

  // The largest id in use (notes and kept separators) plus 1; 1 when there
  // is none above 0. WordError::invalidFormat when the largest is INT64_MAX.
  std::int64_t nextFootnoteId() const;

  // The whole part: as read when unchanged, else modelXML(). Stops at the
  // first note that fails to write, with its error.
  std::string toXML() const;
  // Declaration line, root start tag, the separators, the notes, end tag.
  std::string modelXML() const;

  // Record the part as read. Call once everything read is in the model.
  void keepPartAsRead(std::string partText);
  void keepRootTagAsRead(std::string startTag);

  friend bool operator==(const FootnotesCollection&, const FootnotesCollection&) = default;
};

// word/endnotes.xml; the same as the footnotes part.
struct EndnotesCollection {
  std::vector<Endnote> endnotes{};
  KeptAttributes rootAttributes{};
  RelationshipsCollection relationships{};
  std::vector<SeparatorNote> separators{};
  SourceXML rootTag{};
  SourceXML source{};

  static constexpr std::string_view contentType =
      "application/vnd.openxmlformats-officedocument.wordprocessingml.endnotes+xml";
  static constexpr std::string_view relationshipType =
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/endnotes";

  EndnotesCollection() = default;
  EndnotesCollection(std::vector<Endnote> endnotes, KeptAttributes rootAttributes)
      : endnotes(std::move(endnotes)), rootAttributes(std::move(rootAttributes)) {}

  std::int64_t nextEndnoteId() const;

  std::string toXML() const;
  std::string modelXML() const;

  void keepPartAsRead(std::string partText);
  void keepRootTagAsRead(std::string startTag);

  friend bool operator==(const EndnotesCollection&, const EndnotesCollection&) = default;
};

// Failures of the footnote operations.
class FootnoteError : public std::exception {
 public:
  enum class Case { notFound, invalidParagraphIndex };

  static FootnoteError notFound(std::int64_t id);
  static FootnoteError invalidParagraphIndex(std::int64_t index);

  Case errorCase() const noexcept { return case_; }
  std::int64_t value() const noexcept { return value_; }  // the id or the index
  const std::string& errorDescription() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  FootnoteError(Case c, std::int64_t value, std::string message)
      : case_(c), value_(value), message_(std::move(message)) {}

  Case case_;
  std::int64_t value_;
  std::string message_;
};

// Failures of the endnote operations.
class EndnoteError : public std::exception {
 public:
  enum class Case { notFound, invalidParagraphIndex };

  static EndnoteError notFound(std::int64_t id);
  static EndnoteError invalidParagraphIndex(std::int64_t index);

  Case errorCase() const noexcept { return case_; }
  std::int64_t value() const noexcept { return value_; }
  const std::string& errorDescription() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  EndnoteError(Case c, std::int64_t value, std::string message)
      : case_(c), value_(value), message_(std::move(message)) {}

  Case case_;
  std::int64_t value_;
  std::string message_;
};

}  // namespace tessaro
