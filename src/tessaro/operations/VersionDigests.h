#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/WordDocument.h"
#include "tessaro/operations/DocumentComparison.h"
#include "tessaro/reader/DocxReader.h"

namespace tessaro {

// One version of a document as a timeline of versions reports it: the
// revisions of its body, its comments and its body digest, or why it could
// not be read. The document itself is not kept.
struct VersionDigest {
  std::exception_ptr error;
  std::int64_t bodyRevisions = 0;
  std::int64_t comments = 0;
  BodyDigest body;
};

// Reads how a version is read: a path to a document (reading its body and
// comments is enough). Called from several threads at once.
using VersionReader = std::function<WordDocument(const std::string& path)>;

// Reads a version the cheaper way when there is one: the document without
// its body's blocks, read as DocxReader::readLeavingBody(path, body, beside,
// ReadScope::bodyAndComments) reads it. Called from several threads at once.
using VersionStreamReader = std::function<WordDocument(
    const std::string& path, std::optional<reader::BodyBlockStream>& body, const BodyBeside& beside)>;

// The versions at `paths`, in order, each read and digested (with its
// paragraph snapshots when asked), side by side: up to one reader per core,
// each holding one document at a time. A failed read is the version's error,
// not thrown. With `stream`, a version's body is digested a few blocks at a
// time on the threads that read them, beside the rest of its package, and
// dropped as it goes; a version that read fails that way, or whose body
// cannot be read block by block, is read with `read`, so what each version
// gives (its digest or its error) is the same either way.
std::vector<VersionDigest> digestVersions(const std::vector<std::string>& paths, bool withSnapshots,
                                          const VersionReader& read, const VersionStreamReader& stream = {});

}  // namespace tessaro
