#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "tessaro/models/WordDocument.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/zip/DeflatePieces.h"

namespace velnor::server {

// How the server reads and writes .docx packages. The default uses the
// library's package reader and writer; tests put in their own to make
// failures happen where they want them.
struct PackageIO {
  std::function<tessaro::WordDocument(const std::string& path)> read;
  // The same for a document a session opens to edit: the read also makes
  // ready, beside it, what the session's first write takes from the file
  // (ReadOptions::mainPartPieces). Optional: without it sessions open with
  // `read`.
  std::function<tessaro::WordDocument(const std::string& path)> readToEdit;
  // The same for an encrypted package the key's password opens (a plain
  // package reads as with `read`). Optional: without it sessions read with `read`.
  std::function<tessaro::WordDocument(const std::string& path, const tessaro::crypto::PackageKey& key)> readWithKey;
  // The same, reading only the parts the scope names (a report on the body and
  // its comments), for reading only. Optional: without it `read` reads all.
  std::function<tessaro::WordDocument(const std::string& path, tessaro::ReadScope scope)> readScoped;
  // The text of the package at path, as read(path).getText() gives it,
  // without building the document. Optional: without it the package is read
  // with `read`.
  std::function<std::string(const std::string& path)> readText;
  // The same as readScoped but for the body's blocks, which `beside` reads
  // from the stream `body` is left holding (DocxReader::readLeavingBody), for
  // reading only. Optional: without it such readers read with readScoped.
  std::function<tessaro::WordDocument(const std::string& path, tessaro::ReadScope scope,
                                      std::optional<tessaro::reader::BodyBlockStream>& body,
                                      const tessaro::BodyBeside& beside)>
      readScopedLeavingBody;
  // Replaces the file at path atomically, or throws leaving it as it was.
  // Never changes the document: checkpoints and copies go this way. The
  // deflate (may be null) is the session's, kept for its successive writes.
  std::function<void(const tessaro::WordDocument& document, const std::string& path,
                     tessaro::IncrementalDeflate* mainPartDeflate)>
      write;
  // The same for a real save of a session, after which the document is the
  // saved state (its package the new base, no parts left modified). A failure
  // throws; the caller then drops the document it handed in.
  std::function<void(tessaro::WordDocument& document, const std::string& path,
                     tessaro::IncrementalDeflate* mainPartDeflate)>
      save;
  // Makes ready, off the path of any call, what the session's first write
  // would otherwise do in full (the main part's deflate); ends early when
  // `stop` turns true. `piecesFrom` (may be null) is the document an earlier
  // preparation made its pieces from. Optional: without it nothing is made
  // ready.
  std::function<void(const tessaro::WordDocument& document, tessaro::IncrementalDeflate& mainPartDeflate,
                     const std::atomic<bool>& stop, const tessaro::WordDocument* piecesFrom)>
      prepareWrite;

  // Gives a session's deflater the main part's pieces its read made
  // (WordDocument::mainPartPieces) as they are, at once: a pass over the
  // blocks, so the open needs no preparation. False when they are not
  // taken (the preparation then makes what the first write needs).
  // Optional.
  std::function<bool(const tessaro::WordDocument& document, tessaro::IncrementalDeflate& mainPartDeflate)>
      keepReadPieces;

  static PackageIO library();
};

}  // namespace velnor::server
