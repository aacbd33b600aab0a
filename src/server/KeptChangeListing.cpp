#include "server/KeptChangeListing.h"

#include "server/SessionStore.h"

namespace velnor::server {

KeptChangeListing::KeptChangeListing(const tessaro::WordDocument& document, const KeptChangeListing* earlier)
    : document_(document),
      listing_(tessaro::ChangeListing::of(document_, earlier ? &earlier->listing_ : nullptr)),
      commentParagraphs_(listing_.commentParagraphs(document_.comments->comments)) {}

bool KeptChangeListing::madeFrom(const tessaro::WordDocument& document) const noexcept {
  // What the listing reads: the records, the stories and what the walk of
  // the changes no record holds looks at besides (the section, the comments).
  const tessaro::WordDocument& kept = document_;
  return document.revisions.revisions.sameList(kept.revisions.revisions) &&
         document.body.children.sameList(kept.body.children) && document.headers.sameList(kept.headers) &&
         document.footers.sameList(kept.footers) && document.footnotes.notes.sameList(kept.footnotes.notes) &&
         document.endnotes.notes.sameList(kept.endnotes.notes) &&
         document.sectionProperties.sameNode(kept.sectionProperties) && document.comments.sameNode(kept.comments);
}

std::shared_ptr<const KeptChangeListing> changeListingOf(const ToolContext& ctx, const DocumentView& document) {
  if (document.fromPath()) return std::make_shared<const KeptChangeListing>(*document);
  const auto docId = ctx.args.string("doc_id");
  Session* session = docId ? ctx.sessions.find(*docId) : nullptr;
  if (session == nullptr || &session->document != &*document) return std::make_shared<const KeptChangeListing>(*document);
  if (!session->changeListing || !session->changeListing->madeFrom(session->document)) {
    // The listing before, while it still holds its document, lends what it
    // noted of the blocks the document still holds.
    session->changeListing = std::make_shared<const KeptChangeListing>(session->document, session->changeListing.get());
  }
  return session->changeListing;
}

}  // namespace velnor::server
