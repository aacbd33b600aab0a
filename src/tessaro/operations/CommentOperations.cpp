#include "tessaro/operations/CommentOperations.h"

#include <algorithm>
#include <set>
#include <utility>

#include "tessaro/errors/CommentError.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/BlockMarkerSweep.h"
#include "tessaro/operations/BlockParagraphScan.h"
#include "tessaro/operations/DocumentIds.h"
#include "tessaro/operations/RunRemoval.h"
#include "tessaro/reader/DocumentPasses.h"
#include "tessaro/xml/StartTagScanner.h"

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
  return element.name == "commentReference" && rawAttributeValueOf(element.xml, "w:commentReference", "w:id") &&
         largestAttributeNumber(element.xml, "<w:commentReference", "w:id") == id;
}

bool isMarker(const ParagraphChild& child, RangeMarkerKind kind, const std::set<std::int64_t>& ids) {
  const auto* marker = child.as<CommentRangeMarker>();
  return marker && marker->kind == kind && ids.contains(marker->id);
}

bool isReferenceRun(const ParagraphChild& child, const std::set<std::int64_t>& ids) {
  const Run* run = child.asRun();
  if (!run || !run->rawElements) return false;
  return std::any_of(run->rawElements->begin(), run->rawElements->end(), [&](const RawElement& e) {
    return std::any_of(ids.begin(), ids.end(), [&](std::int64_t id) { return isReferenceTo(e, id); });
  });
}

// The comments that answer `id`, directly or through other replies. A loop
// of parents read from a file ends the search, never the program.
std::set<std::int64_t> repliesBelow(const std::vector<Comment>& list, std::int64_t id) {
  std::set<std::int64_t> found{id};
  for (bool grew = true; grew;) {
    grew = false;
    for (const Comment& c : list) {
      if (c.parentId && found.contains(*c.parentId) && found.insert(c.id).second) grew = true;
    }
  }
  found.erase(id);
  return found;
}

// The paragraphs of the body (in tables and block content controls too) for
// which `concerned(const Paragraph&)` is true, visited in order; `visit(BodyChild&)`
// edits through editParagraph() and returns true when it did. Blocks without
// such a paragraph are only read.
template <typename Concerned, typename Visit>
void editBodyParagraphs(Body& body, Concerned concerned, Visit visit) {
  auto each = [&](BodyChild& child, bool) { return concerned(*child.asParagraph()) && visit(child); };
  std::vector<std::pair<std::size_t, BodyChild>> changed;
  if (walkConcernedBlocksForEdit(body.children.get(), true, concerned, each, changed)) {
    for (auto& [at, replacement] : changed) body.children[at] = std::move(replacement);
  }
}

template <typename Concerned, typename Visit>
void editBodyParagraphs(WordDocument& document, Concerned concerned, Visit visit) {
  editBodyParagraphs(document.body, concerned, visit);
}

// Whether the paragraph holds a range marker or reference mark of one of
// the comments `ids`.
bool holdsAnchorOf(const Paragraph& paragraph, const std::set<std::int64_t>& ids) {
  return std::any_of(paragraph.children.begin(), paragraph.children.end(), [&](const ParagraphChild& c) {
    const auto* marker = c.as<CommentRangeMarker>();
    return (marker && ids.contains(marker->id)) || isReferenceRun(c, ids);
  });
}

// A run put at `at` among `children` between two runs of one tracked change
// joins that change: left out, it would part the change into two elements
// of the same id, one change in the session and two once the file is read.
void joinChangeAround(const std::vector<ParagraphChild>& children, std::size_t at, Run& run) {
  const Run* before = nullptr;
  for (std::size_t i = at; i > 0 && !before; --i) before = children[i - 1].asRun();
  const Run* after = nullptr;
  for (std::size_t i = at; i < children.size() && !after; ++i) after = children[i].asRun();
  if (!before || !after || !before->revisionId || before->revisionId != after->revisionId ||
      before->extras->additionRevisionId != after->extras->additionRevisionId) {
    return;
  }
  run.revisionId = before->revisionId;
  if (before->extras->additionRevisionId) run.extras.edit().additionRevisionId = before->extras->additionRevisionId;
}

// Anchors reply `replyId` beside its parent as Word does: its range start
// right after the parent's (and after those of earlier replies to it), its
// range end (where the parent has a range) and reference mark right after the
// parent's reference mark (and after those of earlier replies). A comment
// that nothing in the document refers to is dropped by Word and not shown by
// other readers. Throws when the body holds no reference mark or range end
// of the parent to stand beside.
void anchorReply(WordDocument& document, std::int64_t parentId, std::int64_t replyId,
                 const std::set<std::int64_t>& earlierReplies) {
  const std::set<std::int64_t> parent{parentId};
  const auto concerned = [&](const Paragraph& paragraph) { return holdsAnchorOf(paragraph, parent); };
  bool hasStart = false, hasEnd = false, hasReference = false;
  editBodyParagraphs(document, concerned, [&](BodyChild& child) {
    for (const ParagraphChild& c : child.asParagraph()->children) {
      hasStart = hasStart || isMarker(c, RangeMarkerKind::start, parent);
      hasEnd = hasEnd || isMarker(c, RangeMarkerKind::end, parent);
      hasReference = hasReference || isReferenceRun(c, parent);
    }
    return false;
  });
  if (!hasEnd && !hasReference) {
    throw WordError::invalidParameter(
        "comment_id",
        "Comment with ID " + std::to_string(parentId) + " has no mark in the document body for a reply to stand beside");
  }

  bool startPlaced = !hasStart, endPlaced = false;
  RunProperties referenceProperties;
  editBodyParagraphs(document, concerned, [&](BodyChild& child) {
    if (startPlaced && endPlaced) return false;
    const auto& read = child.asParagraph()->children;
    std::optional<std::size_t> startAt, endAt;
    for (std::size_t i = 0; i < read.size(); ++i) {
      if (!startPlaced && !startAt && isMarker(read[i], RangeMarkerKind::start, parent)) {
        std::size_t at = i + 1;
        while (at < read.size() && isMarker(read[at], RangeMarkerKind::start, earlierReplies)) ++at;
        startAt = at;
      }
      const bool endMark =
          hasReference ? isReferenceRun(read[i], parent) : isMarker(read[i], RangeMarkerKind::end, parent);
      if (!endPlaced && !endAt && endMark) {
        // The reply's mark looks like its parent's (Word styles both).
        if (hasReference) referenceProperties = read[i].asRun()->properties;
        std::size_t at = i + 1;
        while (at < read.size() && (isMarker(read[at], RangeMarkerKind::end, earlierReplies) ||
                                    isReferenceRun(read[at], earlierReplies))) {
          ++at;
        }
        endAt = at;
      }
    }
    if (!startAt && !endAt) return false;
    auto& children = child.editParagraph()->children;
    // The later place first, so the earlier one stays where it was found.
    const auto insertEnd = [&] {
      const auto at = children.begin() + static_cast<std::ptrdiff_t>(*endAt);
      Run reference = referenceRun(replyId);
      reference.properties = referenceProperties;
      joinChangeAround(children, *endAt, reference);
      // A range end only where the parent has a range (its end may stand
      // between blocks): beside a comment marked by its reference alone it
      // would end a range never started.
      if (hasStart || hasEnd) {
        children.insert(at, {CommentRangeMarker{RangeMarkerKind::end, replyId}, std::move(reference)});
      } else {
        children.insert(at, std::move(reference));
      }
      endPlaced = true;
    };
    const auto insertStart = [&] {
      children.insert(children.begin() + static_cast<std::ptrdiff_t>(*startAt),
                      CommentRangeMarker{RangeMarkerKind::start, replyId});
      startPlaced = true;
    };
    if (endAt && startAt && *startAt > *endAt) {
      insertStart();
      insertEnd();
    } else {
      if (endAt) insertEnd();
      if (startAt) insertStart();
    }
    return true;
  });
}

}  // namespace

std::int64_t insertComment(WordDocument& document, std::string text, std::string author,
                           std::int64_t paragraphIndex) {
  WordDocument::ParagraphSlot slot;
  try {
    slot = document.slotOfListedParagraph(paragraphIndex);
  } catch (const WordError&) {
    throw CommentError::invalidParagraphIndex(paragraphIndex);
  }
  const std::int64_t id = document.comments->nextCommentId();
  ParagraphIdAllocator paragraphIds(document.comments->paragraphIdsInUse());
  Comment comment = Comment::topLevel(id, std::move(author), std::move(text), paragraphIndex,
                                      std::chrono::system_clock::now(), std::nullopt, paragraphIds);

  Paragraph& paragraph = slot.paragraph();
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
  // A reply belongs to what it answers: it goes with it, anchors and all,
  // rather than stay as a thread without a head.
  std::set<std::int64_t> removed = repliesBelow(document.comments->comments, commentId);
  removed.insert(commentId);

  // The anchors are found by id wherever they stand: the stored paragraph
  // index goes stale as paragraphs move, and read comments carry markers
  // and reference runs of their own.
  const auto isAnchor = [&](const ParagraphChild& c) {
    const auto* marker = c.as<CommentRangeMarker>();
    return marker && removed.contains(marker->id);
  };
  const auto holdsAnchor = [&](const Paragraph& paragraph) {
    return std::any_of(paragraph.children.begin(), paragraph.children.end(), isAnchor);
  };
  const auto isReference = [&](const RawElement& e) {
    return std::any_of(removed.begin(), removed.end(), [&](std::int64_t id) { return isReferenceTo(e, id); });
  };
  // Word closes a range where it ends: between the blocks of the body or of
  // a cell, between rows, between the cells of a row.
  const BlockMarkerSweep markers{[&](const RawElement& raw) {
    const auto id = keptRangeMarkerId(raw, "commentRange");
    return id && removed.contains(*id);
  }};
  // Whether `body` held an anchor; those of a change that held only a
  // reference run go with it, and its id into `dropped`.
  const auto dropAnchors = [&](Body& body, std::set<std::int64_t>* dropped) {
    bool held = false;
    editBodyParagraphs(body, holdsAnchor, [&](BodyChild& child) {
      std::erase_if(child.editParagraph()->children, isAnchor);
      return held = true;
    });
    if (removeRunElementsWhere(body, isReference, dropped) > 0) held = true;
    if (std::any_of(body.children.begin(), body.children.end(),
                    [&](const BodyChild& child) { return markers.heldBy(child); })) {
      markers.dropFrom(body.children.edit());
      held = true;
    }
    return held;
  };
  std::set<std::int64_t> dropped;
  dropAnchors(document.body, &dropped);
  forgetChangesNoRunCarries(document, std::move(dropped));
  // Word anchors comments in notes too.
  const auto fromNotes = [&](auto& notes, const char* part) {
    const auto marked = [&](const Paragraph& paragraph) {
      return holdsAnchor(paragraph) ||
             std::any_of(paragraph.children.begin(), paragraph.children.end(),
                         [&](const ParagraphChild& c) { return isReferenceRun(c, removed); });
    };
    for (std::size_t i = 0; i < notes.notes.size(); ++i) {
      const auto& children = notes.notes.get()[i].bodyChildren;
      if (std::none_of(children.begin(), children.end(), [&](const BodyChild& child) {
            return anyParagraphIn(child, marked) || markers.heldBy(child);
          })) {
        continue;
      }
      Body held{children};
      if (!dropAnchors(held, nullptr)) continue;
      notes.notes[i].bodyChildren = held.children.get();
      document.markPartDirty(part);
    }
  };
  fromNotes(document.footnotes, "word/footnotes.xml");
  fromNotes(document.endnotes, "word/endnotes.xml");

  auto& list = document.comments.edit().comments;
  list.erase(list.begin() + offset);
  std::erase_if(list, [&](const Comment& c) { return c.id != commentId && removed.contains(c.id); });
  document.markPartDirty(kDocumentPart);
  markCommentParts(document);
  // The extended part as read would still name the removed comments: Word
  // writes an entry for plain ones too, which the model does not hold.
  document.markPartDirty(kCommentsExtendedPart);
}

std::optional<std::int64_t> replyToComment(WordDocument& document, std::int64_t parentId, std::string author,
                                           std::string text) {
  // Decided before the collection is edited: a missing parent must not
  // unshare the comments of the caller's copy.
  const auto& list = document.comments->comments;
  if (std::none_of(list.begin(), list.end(), [&](const Comment& c) { return c.id == parentId; })) {
    return std::nullopt;
  }
  std::set<std::int64_t> earlierReplies;
  for (const Comment& c : list) {
    if (c.parentId == parentId) earlierReplies.insert(c.id);
  }
  const auto reply = document.comments.edit().addReply(parentId, std::move(author), std::move(text));
  anchorReply(document, parentId, reply->id, earlierReplies);
  document.markPartDirty(kDocumentPart);
  document.markPartDirty(kCommentsPart);
  document.markPartDirty(kCommentsExtendedPart);
  return reply->id;
}

void resolveComment(WordDocument& document, std::int64_t commentId, bool done) {
  findComment(document, commentId);
  const bool hadExtended = document.comments->hasExtendedComments();
  document.comments.edit().markAsDone(commentId, done);
  markCommentParts(document);
  // Reopening the last resolved comment leaves the extended part nothing to
  // hold: the part as read, still resolving it, must not be kept.
  if (hadExtended) document.markPartDirty(kCommentsExtendedPart);
}

std::vector<CommentSummary> getComments(const WordDocument& document) {
  return getComments(document, reader::commentParagraphs(document.body.children, document.comments->comments));
}

std::vector<CommentSummary> getComments(const WordDocument& document,
                                        const std::vector<std::optional<std::int64_t>>& places) {
  const std::vector<Comment>& comments = document.comments->comments;
  std::vector<CommentSummary> out;
  out.reserve(comments.size());
  for (std::size_t i = 0; i < comments.size(); ++i) {
    const Comment& c = comments[i];
    out.push_back(CommentSummary{c.id, c.author, c.text, places[i].value_or(-1), c.date});
  }
  return out;
}

const std::vector<Comment>& getCommentsFull(const WordDocument& document) { return document.comments->comments; }

std::vector<Comment> getCommentsPlaced(const WordDocument& document) {
  std::vector<Comment> comments = document.comments->comments;
  const std::vector<std::optional<std::int64_t>> places = reader::commentParagraphs(document.body.children, comments);
  for (std::size_t i = 0; i < comments.size(); ++i) comments[i].paragraphIndex = places[i].value_or(-1);
  return comments;
}

const RevisionList& getRevisionsFull(const WordDocument& document) {
  return document.revisions.revisions.get();
}

}  // namespace tessaro
