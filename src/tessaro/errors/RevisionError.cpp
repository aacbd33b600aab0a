#include "tessaro/errors/RevisionError.h"

namespace tessaro {

RevisionError RevisionErrorCases::notFound(std::int64_t id) {
  return {Case::notFound, "Revision with id " + std::to_string(id) + " not found", {}, {id}};
}
RevisionError RevisionErrorCases::cannotAccept(const std::string& reason) {
  return {Case::cannotAccept, "Cannot accept revision: " + reason, {reason}};
}
RevisionError RevisionErrorCases::cannotReject(const std::string& reason) {
  return {Case::cannotReject, "Cannot reject revision: " + reason, {reason}};
}
RevisionError RevisionErrorCases::partialFailure(std::vector<std::int64_t> ids) {
  std::string list;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) list += ", ";
    list += std::to_string(ids[i]);
  }
  std::string message = "Partial revision failure: " + std::to_string(ids.size()) + " revision(s) failed (ids: [" +
                        list + "])";
  return {Case::partialFailure, std::move(message), {}, std::move(ids)};
}
RevisionError RevisionErrorCases::trackChangesDisabled() {
  return {Case::trackChangesDisabled, "Track changes is not enabled"};
}

}  // namespace tessaro
