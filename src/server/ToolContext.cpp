/*
 * Gets documents for tool handlers, by session id, by file path, or by whichever of the two the
 * call gives. The guarded reads first go through guardedPath, which refuses a NUL, a missing file
 * or a file with an owner file beside it, and the file reads turn the path into an absolute one.
 * Several PackageIO functions may be unset, so each is tested before use and a plainer read takes
 * its place.
 */
#include "server/ToolContext.h"

#include <filesystem>

#include "server/HandlerHelpers.h"
#include "tessaro/errors/WordError.h"

namespace velnor::server {
namespace {

using tessaro::WordError;

// Relative paths resolve against the working directory, so that a reader's
// "File not found" names the file that was looked for.
std::string resolvedPath(const std::string& path) {
  // An empty path goes on unchanged instead of being resolved against the working directory.
  if (path.empty()) return path;
  std::error_code ec;
  auto absolute = std::filesystem::absolute(path, ec);
  // The error code keeps a failed lookup of the working directory from throwing; the path is then
  // used as given.
  return ec ? path : absolute.string();
}

// Matches on the key's ending: "source_path" and "paths" count, "path_count" does not.
bool namesPath(std::string_view key) {
  return key == "path" || key.ends_with("_path") || key.ends_with("paths");
}

// Looks into nested arrays but answers false for an object, whose members refuseNulInPaths visits
// under their own names.
bool holdsNul(const Json& value) {
  if (value.is_string()) return value.get_ref<const std::string&>().find('\0') != std::string::npos;
  if (value.is_array()) {
    for (const auto& item : value) {
      if (holdsNul(item)) return true;
    }
  }
  return false;
}

}  // namespace

void ToolContext::refuseNulInPaths(const Json& args) {
  if (args.is_array()) {
    for (const auto& item : args) refuseNulInPaths(item);
    return;
  }
  if (!args.is_object()) return;
  for (const auto& [key, value] : args.items()) {
    if (namesPath(key) && holdsNul(value)) {
      throw WordError::invalidParameter(key, "a path must not contain a NUL character");
    }
    // Descends whatever the key is called, so {"files": [{"path": ...}]} is checked at the inner
    // "path", and the error names that key.
    refuseNulInPaths(value);
  }
}

Session& ToolContext::session(const std::string& docId) const {
  Session* found = sessions.find(docId);
  if (found == nullptr) throw WordError::documentNotFound(docId);
  return *found;
}

tessaro::WordDocument ToolContext::readPackage(const std::string& path) const {
  return sessions.io().read(resolvedPath(path));
}

tessaro::WordDocument ToolContext::readPackageToEdit(const std::string& path) const {
  if (!sessions.io().readToEdit) return readPackage(path);
  return sessions.io().readToEdit(resolvedPath(path));
}

tessaro::WordDocument ToolContext::readSessionPackage(const Session& session, const std::string& path) const {
  const auto key = session.document.openPasswordKey;
  // Without a stored key, or without a reader that takes one, this is a plain read.
  if (!key || !sessions.io().readWithKey) return readPackage(path);
  tessaro::WordDocument document = sessions.io().readWithKey(resolvedPath(path), *key);
  // The key is put on the fresh document so that a session given this document still has it for
  // the next read here.
  document.openPasswordKey = key;
  return document;
}

std::string ToolContext::guardedPath(const std::string& path) {
  // Comes before the existence checks, which would otherwise be asked about a path holding a NUL.
  if (path.find('\0') != std::string::npos) {
    throw WordError::invalidParameter("path", "a path must not contain a NUL character");
  }
  if (!pathExists(path)) throw WordError::fileNotFound(path);
  const std::filesystem::path file(path);
  const std::string name = file.filename().string();
  // Word keeps "~$" + the file name beside a document it has open.
  if (pathExists((file.parent_path() / ("~$" + name)).string())) {
    throw WordError::invalidFormat("File is open in Microsoft Word. Please save and close it first: " + name);
  }
  return resolvedPath(path);
}

DocumentView ToolContext::readGuarded(const std::string& path) const {
  return DocumentView(sessions.io().read(guardedPath(path)));
}

tessaro::WordDocument ToolContext::readGuarded(const std::string& path, tessaro::ReadScope scope) const {
  const PackageIO& io = sessions.io();
  return io.readScoped ? io.readScoped(guardedPath(path), scope) : io.read(guardedPath(path));
}

tessaro::WordDocument ToolContext::readGuarded(const std::string& path, tessaro::ReadScope scope,
                                              std::optional<tessaro::reader::BodyBlockStream>& body,
                                              const tessaro::BodyBeside& beside) const {
  // Emptied first, so that a stream left from an earlier call cannot pass for this document's body
  // when the fallback below is taken.
  body.reset();
  const PackageIO& io = sessions.io();
  if (!io.readScopedLeavingBody) return readGuarded(path, scope);
  return io.readScopedLeavingBody(guardedPath(path), scope, body, beside);
}

std::string ToolContext::readGuardedText(const std::string& path) const {
  // The temporary view lives until the returned string is built, and only then closes the document
  // it read.
  if (!sessions.io().readText) return readGuarded(path)->getText();
  return sessions.io().readText(guardedPath(path));
}

// An argument that is not a string counts as absent, so a numeric source_path beside a valid
// doc_id selects the session. That view refers to the session's document and must not outlive it.
DocumentView ToolContext::document(DocumentPrecedence precedence) const {
  const auto path = args.string("source_path");
  const auto docId = args.string("doc_id");
  switch (precedence) {
    case DocumentPrecedence::sourcePathFirst:
      if (path) return readGuarded(*path);
      if (docId) return DocumentView(session(*docId).document);
      throw WordError::missingParameter("source_path or doc_id");
    case DocumentPrecedence::docIdFirst:
      if (docId) return DocumentView(session(*docId).document);
      if (path) return DocumentView(readPackage(*path));
      throw WordError::missingParameter("doc_id or source_path");
  }
  throw WordError::missingParameter("source_path or doc_id");
}

}  // namespace velnor::server
