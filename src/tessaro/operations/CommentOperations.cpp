#include "tessaro/operations/CommentOperations.h"

#include <algorithm>
#include <utility>

#include "tessaro/errors/CommentError.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/BlockEditWalk.h"
#include "tessaro/operations/DocumentIds.h"
#include "tessaro/operations/RunRemoval.h"

namespace tessaro {

namespace {

constexpr const char* kCommentsPart = "word/comments.xml";
constexpr const char* kCommentsExtendedPart = "word/commentsExtended.xml";

void markCommentParts(WordDocument& document) {
  document.markPartDirty(kCommentsPart);
  if (document.comments->hasExtendedComments()) document.markPartDirty(kCommentsExtendedPart);
}

std::vector<Comment>::const_iterator findComment(const WordDocument& document, std::int64_t id) {
  const auto& list = document.comments->comments;
  const auto found = std::find_if(list.begin(), list.end(), [&](const Comment& c) { return c.id == id; });
  if (found == list.end()) throw CommentError::notFound(id);
  return found;
}

Run referenceRun(std::int64_t id) {
  Run run;
  run.rawElements = std::vector<RawElement>{
      RawElement{"commentReference", "<w:commentReference w:id=\"" + std::to_string(id) + "\"/>"}};
  return run;
}

bool isReferenceTo(const RawElement& element, std::int64_t id) {
  // An element without a w:id names no comment, not comment 0.
  return element.name == "commentReference" && element.xml.find("w:id=") != std::string::npos &&
         largestAttributeNumber(element.xml, "<w:commentReference", "w:id") == id;
}

}  // namespace

std::int64_t insertComment(WordDocument& document, std::string text, std::string author,
                           std::int64_t paragraphIndex) {
  std::size_t at = 0;
  try {
    at = document.bodyPositionOfParagraph(paragraphIndex);
  } catch (const WordError&) {
    throw CommentError::invalidParagraphIndex(paragraphIndex);
  }
  const std::int64_t id = document.comments->nextCommentId();
  ParagraphIdAllocator paragraphIds(document.comments->paragraphIdsInUse());
  Comment comment = Comment::topLevel(id, std::move(author), std::move(text), paragraphIndex,
                                      std::chrono::system_clock::now(), std::nullopt, paragraphIds);

  Paragraph& paragraph = *document.body.children[at].editParagraph();
  // Earlier comments' starts stay first, so starts and ends pair in order.
  auto startAt = paragraph.children.begin();
  while (startAt != paragraph.children.end()) {
    const auto* marker = startAt->as<CommentRangeMarker>();
    if (!marker || marker->kind != RangeMarkerKind::start) break;
    ++startAt;
  }
  paragraph.children.insert(startAt, CommentRangeMarker{RangeMarkerKind::start, id});
  paragraph.children.push_back(CommentRangeMarker{RangeMarkerKind::end, id});
  paragraph.children.push_back(referenceRun(id));

  document.comments.edit().addComment(std::move(comment));
  document.markPartDirty(kDocumentPart);
  markCommentParts(document);
  return id;
}

void updateComment(WordDocument& document, std::int64_t commentId, std::string text) {
  const auto found = findComment(document, commentId);
  const auto offset = found - document.comments->comments.begin();
  document.comments.edit().comments[static_cast<std::size_t>(offset)].text = std::move(text);
  markCommentParts(document);
}

void deleteComment(WordDocument& document, std::int64_t commentId) {
  const auto found = findComment(document, commentId);
  const auto offset = found - document.comments->comments.begin();

  // The anchors are found by id wherever they stand: the stored paragraph
  // index goes stale as paragraphs move, and read comments carry markers
  // and reference runs of their own.
  auto dropMarkers = [&](BodyChild& child, bool) {
    const Paragraph& read = *child.asParagraph();
    const auto isAnchor = [&](const ParagraphChild& c) {
      const auto* marker = c.as<CommentRangeMarker>();
      return marker && marker->id == commentId;
    };
    if (std::none_of(read.children.begin(), read.children.end(), isAnchor)) return false;
    std::erase_if(child.editParagraph()->children, isAnchor);
    return true;
  };
  std::vector<std::pair<std::size_t, BodyChild>> changed;
  if (walkBlockListForEdit(document.body.children.get(), true, dropMarkers, changed)) {
    for (auto& [at, replacement] : changed) document.body.children[at] = std::move(replacement);
  }
  removeRunElementsWhere(document.body, [&](const RawElement& e) { return isReferenceTo(e, commentId); });

  auto& list = document.comments.edit().comments;
  list.erase(list.begin() + offset);
  document.markPartDirty(kDocumentPart);
  markCommentParts(document);
}

std::optional<std::int64_t> replyToComment(WordDocument& document, std::int64_t parentId, std::string author,
                                           std::string text) {
  // Decided before the collection is edited: a missing parent must not
  // unshare the comments of the caller's copy.
  const auto& list = document.comments->comments;
  if (std::none_of(list.begin(), list.end(), [&](const Comment& c) { return c.id == parentId; })) {
    return std::nullopt;
  }
  const auto reply = document.comments.edit().addReply(parentId, std::move(author), std::move(text));
  document.markPartDirty(kCommentsPart);
  document.markPartDirty(kCommentsExtendedPart);
  return reply->id;
}

void resolveComment(WordDocument& document, std::int64_t commentId, bool done) {
  findComment(document, commentId);
  document.comments.edit().markAsDone(commentId, done);
  markCommentParts(document);
}

std::vector<CommentSummary> getComments(const WordDocument& document) {
  std::vector<CommentSummary> out;
  for (const Comment& c : document.comments->comments) {
    out.push_back(CommentSummary{c.id, c.author, c.text, c.paragraphIndex, c.date});
  }
  return out;
}

const std::vector<Comment>& getCommentsFull(const WordDocument& document) { return document.comments->comments; }

const std::vector<Revision>& getRevisionsFull(const WordDocument& document) {
  return document.revisions.revisions.get();
}

}  // namespace tessaro
