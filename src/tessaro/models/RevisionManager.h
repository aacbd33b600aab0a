#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/Revision.h"
#include "tessaro/models/RunProperties.h"

namespace tessaro {

// A small standalone keeper of revisions, apart from any document: it hands
// out revisions by the current author and drops them when they are accepted
// or rejected. Its operations may be overridden.
class RevisionManager {
 public:
  RevisionManager() = default;
  virtual ~RevisionManager() = default;

  virtual bool isTrackingEnabled() const { return isTrackingEnabled_; }
  virtual void setTrackingEnabled(bool enabled) { isTrackingEnabled_ = enabled; }
  virtual const std::string& currentAuthor() const { return currentAuthor_; }
  virtual void setCurrentAuthor(std::string author) { currentAuthor_ = std::move(author); }
  virtual const std::vector<Revision>& revisions() const { return revisions_; }
  virtual void setRevisions(std::vector<Revision> revisions) { revisions_ = std::move(revisions); }

  // A new revision by the current author, dated now, with the next id (one
  // above every id handed out or held; checked, never a wrap), added to the
  // list and returned.
  virtual Revision createRevision(RevisionType type, std::optional<std::string> content = std::nullopt,
                                  std::optional<RunProperties> previousFormat = std::nullopt);
  // The change is settled either way: the revision leaves the list. False
  // when no revision has the id.
  virtual bool acceptRevision(std::int64_t id);
  virtual bool rejectRevision(std::int64_t id);

  virtual std::vector<Revision> getAllRevisions() const { return revisions_; }
  // Exact, case-sensitive author match; in list order.
  virtual std::vector<Revision> getRevisions(const std::string& byAuthor) const;
  virtual std::vector<Revision> getRevisions(RevisionType byType) const;

 private:
  bool removeRevision(std::int64_t id);

  bool isTrackingEnabled_ = false;
  std::string currentAuthor_ = "Unknown";
  std::vector<Revision> revisions_{};
  std::int64_t nextRevisionId_ = 0;
};

}  // namespace tessaro
