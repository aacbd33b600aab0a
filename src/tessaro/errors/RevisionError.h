#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessaro/errors/CasedError.h"

namespace tessaro {

// Failures of accepting and rejecting revisions.
struct RevisionErrorCases {
  enum class Case { notFound, cannotAccept, cannotReject, partialFailure, trackChangesDisabled };

  static CasedError<RevisionErrorCases> notFound(std::int64_t id);
  static CasedError<RevisionErrorCases> cannotAccept(const std::string& reason);
  static CasedError<RevisionErrorCases> cannotReject(const std::string& reason);
  static CasedError<RevisionErrorCases> partialFailure(std::vector<std::int64_t> ids);
  static CasedError<RevisionErrorCases> trackChangesDisabled();

  // The revision ids the error names.
  const std::vector<std::int64_t>& ids() const noexcept;
};
using RevisionError = CasedError<RevisionErrorCases>;

inline const std::vector<std::int64_t>& RevisionErrorCases::ids() const noexcept {
  return static_cast<const RevisionError&>(*this).numbers();
}

}  // namespace tessaro
