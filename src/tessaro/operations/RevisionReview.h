#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/WordDocument.h"
#include "tessaro/operations/ChangeListing.h"

namespace tessaro {

// Accepting (making permanent) and rejecting (undoing) tracked changes of
// the body, headers, footers and notes. A resolved revision leaves the
// document-wide list, its marks leave the model and its part is marked for
// regeneration. Whether tracking is on plays no part.

// Every change, the body's first, each part's in paragraph order.
std::vector<ListedChange> listChanges(const WordDocument& document);

// RevisionError::notFound when no listed change has this id or the change cannot
// be found where it is held; the document is then unchanged.
void acceptRevision(WordDocument& document, std::int64_t revisionId);
void rejectRevision(WordDocument& document, std::int64_t revisionId);
// A change the library cannot settle answers RevisionError::cannotAccept
// (cannotReject) and stays as read.

// Every revision, from the last record to the first; the changes that
// succeed stay. RevisionError::partialFailure names the ids that failed, in
// the order they failed.
void tryAcceptAllRevisions(WordDocument& document);
void tryRejectAllRevisions(WordDocument& document);

// Every change settled in one pass, as the all-changes operations do, and
// what came of it.
struct AllChangesSettled {
  // The changes listed before the pass that it can settle (listChanges
  // without those kept as read).
  std::size_t settles = 0;
  // The records that failed, in the order they failed (the changes that
  // succeeded stay).
  std::vector<std::int64_t> failed;
  // As unsettledChanges names them.
  std::vector<std::string> unsettled;
};
AllChangesSettled settleAllChanges(WordDocument& document, bool accept);

// The text of the addition (insertion or move here) with this id that the
// paragraph's own runs hold: what it shows and what deletions nested in it
// took away, as a reading of the paragraph records it.
std::string additionText(const Paragraph& paragraph, std::int64_t id);
// Gives the paragraph's record of that addition the text additionText
// reads now, in a record of its own (the one it had is shared with the
// document's list and earlier versions): that record, for the list to take
// in its place; nothing when it already read so or there is none.
std::optional<RevisionRecords::Node> rewordAddition(Paragraph& paragraph, std::int64_t id);

// The same, dropping failures.
void acceptAllRevisions(WordDocument& document);
void rejectAllRevisions(WordDocument& document);

}  // namespace tessaro
