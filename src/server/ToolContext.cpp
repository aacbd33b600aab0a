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
  if (path.empty()) return path;
  std::error_code ec;
  auto absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.string();
}

}  // namespace

Session& ToolContext::session(const std::string& docId) const {
  Session* found = sessions.find(docId);
  if (found == nullptr) throw WordError::documentNotFound(docId);
  return *found;
}

tessaro::WordDocument ToolContext::readPackage(const std::string& path) const {
  return sessions.io().read(resolvedPath(path));
}

tessaro::WordDocument ToolContext::readSessionPackage(const Session& session, const std::string& path) const {
  const auto key = session.document.openPasswordKey;
  if (!key || !sessions.io().readWithKey) return readPackage(path);
  tessaro::WordDocument document = sessions.io().readWithKey(resolvedPath(path), *key);
  document.openPasswordKey = key;
  return document;
}

std::string ToolContext::guardedPath(const std::string& path) {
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
