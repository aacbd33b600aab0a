#include "tessaro/operations/VersionDigests.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "tessaro/operations/CommentOperations.h"
#include "tessaro/threads/SideBySide.h"

namespace tessaro {
namespace {

// Reads the version and takes its counts and, when asked, its snapshots;
// the document is dropped on return.
VersionDigest digestVersion(const std::string& path, bool withSnapshots, const VersionReader& read) {
  VersionDigest version;
  try {
    WordDocument document = read(path);
    // getRevisions() lists the body's revisions only.
    for (const auto& revision : getRevisionsFull(document)) {
      version.bodyRevisions += revision.source.kind == RevisionSource::Kind::body ? 1 : 0;
    }
    version.comments = static_cast<std::int64_t>(getCommentsFull(document).size());
    version.body = digestBody(document, withSnapshots);
    document.releaseBody();
  } catch (...) {
    version.error = std::current_exception();
  }
  return version;
}

}  // namespace

std::vector<VersionDigest> digestVersions(const std::vector<std::string>& paths, bool withSnapshots,
                                          const VersionReader& read) {
  // The reader keeps no state between reads, so versions read side by side
  // come out as read one after the other.
  std::vector<VersionDigest> versions(paths.size());
  std::atomic<std::size_t> next{0};
  const std::size_t cores = std::max(1U, std::thread::hardware_concurrency());
  const std::size_t readers = std::min(cores, paths.size());
  runSideBySide(readers, [&](std::size_t) {
    // A read splits its own work too: the readers share the processors.
    const StretchLimit limit(cores / std::max<std::size_t>(readers, 1));
    for (std::size_t i = next++; i < paths.size(); i = next++) {
      versions[i] = digestVersion(paths[i], withSnapshots, read);
    }
  });
  return versions;
}

}  // namespace tessaro
