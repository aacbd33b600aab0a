#include "tessaro/operations/VersionDigests.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>

#include "tessaro/operations/CommentOperations.h"
#include "tessaro/reader/DocumentPasses.h"
#include "tessaro/threads/SideBySide.h"

namespace tessaro {
namespace {

// The counts of a version read and, when asked, its snapshots; its body is
// let go of.
VersionDigest digestDocument(WordDocument& document, bool withSnapshots) {
  VersionDigest version;
  // getRevisions() lists the body's revisions only.
  for (const auto& revision : getRevisionsFull(document)) {
    version.bodyRevisions += revision.source.kind == RevisionSource::Kind::body ? 1 : 0;
  }
  version.comments = static_cast<std::int64_t>(getCommentsFull(document).size());
  version.body = digestBody(document, withSnapshots);
  document.releaseBody();
  return version;
}

// Reads the version and digests it; the document is dropped on return.
VersionDigest digestVersion(const std::string& path, bool withSnapshots, const VersionReader& read) {
  try {
    WordDocument document = read(path);
    return digestDocument(document, withSnapshots);
  } catch (...) {
    VersionDigest version;
    version.error = std::current_exception();
    return version;
  }
}

// The version read by `stream`, its body digested as it is read; none
// when that road fails in any way (the caller reads it the usual way, which
// reports the failure as it always has). `stretchLimit` is the share of the
// processors the caller's thread may use, kept by the body's reader too.
std::optional<VersionDigest> digestVersionStreamed(const std::string& path, bool withSnapshots,
                                                   const VersionStreamReader& stream, std::size_t stretchLimit) {
  try {
    struct Stretch {
      BodyDigest digest;
      std::int64_t revisions = 0;
    };
    std::vector<Stretch> stretches;
    bool unstreamable = false;
    std::optional<reader::BodyBlockStream> body;
    const BodyBeside beside = [&](const reader::BodyBlockStream& blocks) {
      const StretchLimit limit(stretchLimit);
      stretches.resize(blocks.stretchesSideBySide());
      try {
        blocks.forEachSideBySide([&stretches, withSnapshots](std::size_t k, reader::ParsedBody& block) {
          addToDigest(stretches[k].digest, block.children, withSnapshots);
          // The stretches number their tracked changes apart; the count
          // is the same as in a read in order.
          std::vector<Revision> revisions;
          reader::propagateRevisionsFromBodyChildren(block.children, RevisionSource::body(), revisions);
          stretches[k].revisions += static_cast<std::int64_t>(revisions.size());
          block.children.clear();
        });
      } catch (const reader::BodyBlockStream::Unstreamable&) {
        unstreamable = true;
      }
    };
    WordDocument document = stream(path, body, beside);
    // A body the stream could not take was read whole, as `read` reads it.
    if (!body) return digestDocument(document, withSnapshots);
    if (unstreamable) return std::nullopt;
    // The document holds none of the body's revisions: they are counted
    // from its blocks.
    VersionDigest version = digestDocument(document, false);
    std::vector<BodyDigest> digests;
    digests.reserve(stretches.size());
    for (Stretch& stretch : stretches) {
      version.bodyRevisions += stretch.revisions;
      digests.push_back(std::move(stretch.digest));
    }
    version.body = joinDigests(std::move(digests));
    return version;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace

std::vector<VersionDigest> digestVersions(const std::vector<std::string>& paths, bool withSnapshots,
                                          const VersionReader& read, const VersionStreamReader& stream) {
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
      std::optional<VersionDigest> streamed;
      if (stream) streamed = digestVersionStreamed(paths[i], withSnapshots, stream, cores / readers);
      versions[i] = streamed ? std::move(*streamed) : digestVersion(paths[i], withSnapshots, read);
    }
  });
  return versions;
}

}  // namespace tessaro
