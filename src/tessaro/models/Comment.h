#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessaro/errors/CommentError.h"
#include "tessaro/models/KeptXML.h"
#include "tessaro/models/ParagraphId.h"
#include "tessaro/models/Relationship.h"
#include "tessaro/models/Shared.h"
#include "tessaro/text/SourceText.h"
#include "tessaro/xml/Namespaces.h"

namespace tessaro {

// Bytes of a comment as read, which every copy of the comment shares. The
// comments are copied whenever their list is, and the list is copied by any
// change to one comment of a document another copy shares (a session edits
// such a copy): the comments not changed must still be written as read.
class SharedSource {
 public:
  SharedSource() = default;
  SharedSource(SourceText text)  // NOLINT(google-explicit-constructor)
      : text_(text ? std::make_shared<const SourceText>(std::move(text)) : nullptr) {}

  explicit operator bool() const noexcept { return text_ != nullptr; }
  std::string_view text() const noexcept { return text_ ? text_->text() : std::string_view(); }

  // Provenance is not content.
  friend bool operator==(const SharedSource&, const SharedSource&) noexcept { return true; }

 private:
  // Empty for a comment built in memory, and for one moved from.
  std::shared_ptr<const SourceText> text_{};
};

// One comment of word/comments.xml. A comment built in memory has one
// paragraph with one run holding `text`; a comment read from a file keeps its
// paragraphs as read (several paragraphs, formatting, tabs, breaks) and writes
// them back while its text and paragraph id are unchanged.
struct Comment {
  using Date = std::chrono::system_clock::time_point;

  std::int64_t id = 0;
  std::string author;
  Date date{};
  // False for a comment read without w:date: `date` is then the read's
  // clock, shown in listings but never written, so that rewriting the
  // comment does not give it a date it never had.
  bool dated = true;
  std::string text;
  std::optional<std::string> initials{};
  // Top-level paragraph the comment is anchored to; -1 for replies and for
  // read comments whose anchor was not found.
  std::int64_t paragraphIndex = -1;
  // w14:paraId of the paragraph that identifies the comment in
  // commentsExtended.xml (its last paragraph, as Word counts).
  std::optional<std::string> paraId{};
  std::optional<std::int64_t> parentId{};
  bool done = false;

  // The children of w:comment as read, written while text and paraId are
  // those they were read with (see keepContent).
  SharedSource content{};
  // The whole w:comment as read, written while every field it shows is as
  // read (see keepElement).
  SharedSource source{};

  // What the start tag and the paragraph show, as read: the fields are
  // public, so whether they changed is told by comparing them, exactly.
  struct Shown {
    std::int64_t id = 0;
    std::string author;
    Date date{};
    std::string text;
    std::optional<std::string> initials{};
    std::optional<std::string> paraId{};

    friend bool operator==(const Shown&, const Shown&) = default;
  };
  Boxed<Shown> shownAsRead{};

  // A top-level comment: not a reply, not done, initials defaulting to those
  // of the author, a new paragraph id from `paragraphIds`.
  static Comment topLevel(std::int64_t id, std::string author, std::string text, std::int64_t paragraphIndex,
                          Date date, std::optional<std::string> initials, ParagraphIdAllocator& paragraphIds);
  // A reply to `parentId`: as above with paragraphIndex -1.
  static Comment reply(std::int64_t id, std::string author, std::string text, std::int64_t parentId, Date date,
                       std::optional<std::string> initials, ParagraphIdAllocator& paragraphIds);

  bool isReply() const noexcept { return parentId.has_value(); }

  // One w:comment element: as read when unchanged, else from the model with a
  // new random w14:textId at every call.
  std::string toXML() const;
  // The element from the model alone, with the given text id.
  std::string modelXML(std::string_view textId) const;
  // What the model writes between the start and end tags of w:comment.
  std::string modelContentXML(std::string_view textId) const;

  // Records `xml` as the comment's children as read, for its current text
  // and paraId.
  void keepContent(SourceText xml);
  void keepContent(std::string_view xml) { keepContent(SourceText::copyOf(xml)); }
  // Records `xml` as the whole element as read, for its current fields.
  void keepElement(SourceText xml);

  // The ten modelled fields; what was read is not content.
  friend bool operator==(const Comment& a, const Comment& b) {
    return a.id == b.id && a.author == b.author && a.date == b.date && a.dated == b.dated && a.text == b.text &&
           a.initials == b.initials && a.paragraphIndex == b.paragraphIndex && a.paraId == b.paraId &&
           a.parentId == b.parentId && a.done == b.done;
  }

 private:
  Shown shown() const { return Shown{id, author, date, text, initials, paraId}; }
};

// The first two user-perceived characters of the author, upper-cased with
// full case mapping ("ab&c" gives "AB", "ß" gives "SS").
std::string defaultInitials(std::string_view author);

// The document's comments, in the order read or appended (the order of both
// comments parts; never sorted).
struct CommentsCollection {
  std::vector<Comment> comments{};
  // The root attributes of word/comments.xml as read: kept paragraphs may use
  // any prefix the part declared.
  KeptAttributes rootAttributes{};
  // The main and relationships namespaces the part is written in: those of a
  // Strict package when it was read in them, so that it stays in the
  // package's vocabulary.
  std::string mainNamespace{ns::wordMain};
  std::string relationshipsNamespace{ns::relationships};

  static constexpr std::string_view contentType =
      "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml";
  static constexpr std::string_view extendedContentType =
      "application/vnd.openxmlformats-officedocument.wordprocessingml.commentsExtended+xml";
  static constexpr std::string_view relationshipType =
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments";
  static constexpr std::string_view extendedRelationshipType = relationship_type_uri::commentsExtended;

  // The largest id plus 1, or 1 for an empty list. Throws
  // WordError::invalidFormat when the largest id is INT64_MAX.
  std::int64_t nextCommentId() const;
  void addComment(Comment comment);
  // Appends a reply to the first comment with id `parentId` and returns it;
  // empty (and nothing appended) when there is no such comment.
  std::optional<Comment> addReply(std::int64_t parentId, std::string author, std::string text,
                                  ParagraphIdAllocator& paragraphIds);
  // The same, with ids unique among the comments' own paragraphs.
  std::optional<Comment> addReply(std::int64_t parentId, std::string author, std::string text);
  // Sets `done` of the first comment with that id; nothing when there is none.
  void markAsDone(std::int64_t id, bool done);
  bool hasExtendedComments() const noexcept;

  // Every paragraph id the comments parts would hold: the comments' own and
  // those of their kept paragraphs.
  std::set<std::uint32_t> paragraphIdsInUse() const;

  // The comments' paragraph ids as read, which Word's own comment parts
  // (commentsIds.xml) key their entries by; nothing for comments made since.
  std::shared_ptr<const std::set<std::string>> paraIdsAsRead{};
  // Records the comments' paragraph ids as those read.
  void noteParaIdsAsRead();
  // The paragraph ids read that no comment has any more: of comments gone,
  // or whose paragraph id changed.
  std::set<std::string> paraIdsGoneSinceRead() const;

  // The whole of word/comments.xml.
  std::string toXML() const;
  // The whole of word/commentsExtended.xml; empty when no comment is a reply
  // or done.
  std::optional<std::string> toExtendedXML() const;

  friend bool operator==(const CommentsCollection& a, const CommentsCollection& b) {
    return a.comments == b.comments;
  }
};

}  // namespace tessaro
