#pragma once

#include <cstdint>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Accepting (making permanent) and rejecting (undoing) tracked changes of
// the body, headers, footers and notes. A resolved revision leaves the
// document-wide list, its marks leave the model and its part is marked for
// regeneration. Whether tracking is on plays no part.

// RevisionError::notFound when no record has this id or the change cannot
// be found where it is held; the document is then unchanged.
void acceptRevision(WordDocument& document, std::int64_t revisionId);
void rejectRevision(WordDocument& document, std::int64_t revisionId);

// Every revision, from the last record to the first; the changes that
// succeed stay. RevisionError::partialFailure names the ids that failed, in
// the order they failed.
void tryAcceptAllRevisions(WordDocument& document);
void tryRejectAllRevisions(WordDocument& document);

// The same, dropping failures.
void acceptAllRevisions(WordDocument& document);
void rejectAllRevisions(WordDocument& document);

}  // namespace tessaro
