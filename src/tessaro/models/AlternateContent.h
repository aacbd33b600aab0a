#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/Run.h"

namespace tessaro {

// One mc:AlternateContent child of a paragraph. The writers emit rawXML as
// read; the fallback runs are a typed view of its fallback branch that text
// search can read and edit. Since an edit of the runs is never written back
// into rawXML, every write access to them sets fallbackRunsModified, and the
// paragraph writer then refuses to write the stale rawXML.
class AlternateContent {
 public:
  std::string rawXML;

  AlternateContent() = default;
  AlternateContent(std::string rawXML, std::vector<Run> fallbackRuns)
      : rawXML(std::move(rawXML)), fallbackRuns_(std::move(fallbackRuns)) {}

  const std::vector<Run>& fallbackRuns() const noexcept { return fallbackRuns_; }
  // Any assignment counts as an edit, even of the same runs.
  void setFallbackRuns(std::vector<Run> runs) {
    fallbackRuns_ = std::move(runs);
    fallbackRunsModified_ = true;
  }
  // Write access in place; counts as an edit whether or not the caller changes anything.
  std::vector<Run>& mutableFallbackRuns() noexcept {
    fallbackRunsModified_ = true;
    return fallbackRuns_;
  }
  bool fallbackRunsModified() const noexcept { return fallbackRunsModified_; }

  friend bool operator==(const AlternateContent&, const AlternateContent&) = default;

 private:
  std::vector<Run> fallbackRuns_{};
  bool fallbackRunsModified_ = false;
};

}  // namespace tessaro
