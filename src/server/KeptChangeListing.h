#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "server/ToolContext.h"
#include "tessaro/models/WordDocument.h"
#include "tessaro/operations/ChangeListing.h"

namespace velnor::server {

// The listing of every change of a session's document, made by the first
// listing call and read again by the next ones until the document changes:
// a listing of tens of thousands of changes walks the whole document to
// place them, which the rows of the reply cost a fraction of.
//
// It holds a copy of the document it was made from (the copy shares every
// node), so the records it points into live as long as it does, and any
// change of the session's document since, by a tool or through the library,
// gave that document nodes of its own: `madeFrom` compares the nodes the
// listing reads, never their content. For the same reason a listing the
// document has moved away from is still good for what it noted of each
// block the document still holds: the next listing is made from it, and
// walks only the blocks edited since.
class KeptChangeListing {
 public:
  explicit KeptChangeListing(const tessaro::WordDocument& document, const KeptChangeListing* earlier = nullptr);
  KeptChangeListing(const KeptChangeListing&) = delete;
  KeptChangeListing& operator=(const KeptChangeListing&) = delete;

  // Whether `document` holds the very nodes this listing was made from.
  bool madeFrom(const tessaro::WordDocument& document) const noexcept;
  const tessaro::ChangeListing& listing() const noexcept { return listing_; }
  // The body paragraph of each of the document's comments, as
  // tessaro::getComments places them.
  const std::vector<std::optional<std::int64_t>>& commentParagraphs() const noexcept { return commentParagraphs_; }

 private:
  tessaro::WordDocument document_;
  tessaro::ChangeListing listing_;
  std::vector<std::optional<std::int64_t>> commentParagraphs_;
};

// The listing of the document a listing call reads: a file's is made for the
// call; a session's is the one the session keeps, made again (and kept) when
// there is none or its document changed since.
std::shared_ptr<const KeptChangeListing> changeListingOf(const ToolContext& ctx, const DocumentView& document);

}  // namespace velnor::server
