#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "server/DebugLog.h"
#include "server/SessionStore.h"
#include "server/ToolArguments.h"

namespace velnor::server {

// A failure whose message is the whole reply text, exactly as the tool
// words it ("Error: insert_paragraph: ...", "Error: E_DIRTY_DOC ...", a JSON
// object with an "error" member). The answer carries isError, and nothing is
// put in front of the text. Every other exception a handler throws is
// answered "Error: " + its message, also with isError.
class ToolFailure : public std::runtime_error {
 public:
  explicit ToolFailure(const std::string& replyText) : std::runtime_error(replyText) {}
};

// Which argument a read-only tool takes its document from when both come.
enum class DocumentPrecedence {
  // source_path first (Direct Mode), guarded: the file must exist and Word
  // must not hold it open (no "~$" owner file beside it); else doc_id.
  sourcePathFirst,
  // doc_id first; else source_path, read without those checks (the reader
  // reports a missing file).
  docIdFirst,
};

// A document for reading: the session's own (by reference, nothing copied)
// or one read from a file for this call alone, whose unpacked folder is
// removed when the view goes.
class DocumentView {
 public:
  explicit DocumentView(const tessaro::WordDocument& session) : session_(&session) {}
  explicit DocumentView(tessaro::WordDocument&& read) : read_(std::move(read)) {}
  DocumentView(const DocumentView&) = delete;
  DocumentView& operator=(const DocumentView&) = delete;
  ~DocumentView() {
    if (read_) read_->close();
  }

  const tessaro::WordDocument& operator*() const noexcept { return read_ ? *read_ : *session_; }
  const tessaro::WordDocument* operator->() const noexcept { return &**this; }
  bool fromPath() const noexcept { return read_.has_value(); }

 private:
  const tessaro::WordDocument* session_ = nullptr;
  std::optional<tessaro::WordDocument> read_;
};

// What a tool handler gets: its name and arguments, the sessions, and the
// few ways every handler takes, reads and stores documents.
class ToolContext {
 public:
  ToolContext(std::string_view tool, const Json& args, SessionStore& sessions, DebugLog& debugLog)
      : tool(tool), args(args, tool), sessions(sessions), debugLog(debugLog) {}

  const std::string_view tool;
  const ToolArguments args;
  SessionStore& sessions;
  DebugLog& debugLog;

  // The session of doc_id; WordError::documentNotFound when none.
  Session& session(const std::string& docId) const;

  // The document for a read-only tool, by the named precedence. Errors:
  // WordError::fileNotFound and the owner-file invalidFormat (sourcePathFirst
  // only), documentNotFound, the reader's errors, and missingParameter
  // ("source_path or doc_id" / "doc_id or source_path") when neither comes.
  DocumentView document(DocumentPrecedence precedence) const;
  // A file read for this call after the existence and owner-file checks.
  DocumentView readGuarded(const std::string& path) const;
  // The same, reading only the parts the scope names: for reading only. May
  // be called from several threads at once.
  tessaro::WordDocument readGuarded(const std::string& path, tessaro::ReadScope scope) const;
  // The same leaving the body's blocks to `beside`, which reads them from the
  // stream `body` is left holding (when the package has a reader for that
  // and the body can be read so; `body` stays empty otherwise and the
  // document holds its body). May be called from several threads at once.
  tessaro::WordDocument readGuarded(const std::string& path, tessaro::ReadScope scope,
                                    std::optional<tessaro::reader::BodyBlockStream>& body,
                                    const tessaro::BodyBeside& beside) const;
  // The text of the file at path (as readGuarded(path)->getText()), read
  // with the same guards.
  std::string readGuardedText(const std::string& path) const;
  // Those checks alone, for a tool that hands the file to another reader:
  // the path as the server reads it (a relative one against the working
  // folder). Errors: WordError::fileNotFound, the owner-file invalidFormat.
  static std::string guardedPath(const std::string& path);
  // Refuses (WordError::invalidParameter) a path argument holding U+0000
  // anywhere in `args`: a member named "path" or ending in "_path" or
  // "paths", nested ones included. The file system would cut such a path at
  // the NUL and act on another file than the one named.
  static void refuseNulInPaths(const Json& args);

  // Reads a package; a relative path is taken from the working directory.
  tessaro::WordDocument readPackage(const std::string& path) const;
  // The same for a session that opens it to edit (PackageIO::readToEdit).
  tessaro::WordDocument readPackageToEdit(const std::string& path) const;
  // The session's own file (revert, reload, recovery): read with the
  // session's password to open, which the document read keeps.
  tessaro::WordDocument readSessionPackage(const Session& session, const std::string& path) const;

  // The one edit path: the session's document is copied (copies share every
  // node they do not change), `apply` changes the copy and answers the reply,
  // and the copy is stored back as an edit (SessionStore::storeDocument: due
  // checkpoint, track changes, dirty flag, write-through). When `apply`
  // throws, nothing is stored and the session keeps its document.
  template <typename Apply>
  auto edit(const std::string& docId, Apply&& apply) const {
    tessaro::WordDocument copy = session(docId).document;
    auto reply = std::forward<Apply>(apply)(copy);
    sessions.storeDocument(std::move(copy), docId, true);
    return reply;
  }

  // The store of the tools that change a part outside the editing road (a
  // theme part, a deleted header or footer): as edit(), but the copy goes
  // straight into the session, which becomes dirty; no checkpoint, no
  // track-changes switch, no write-through save.
  template <typename Apply>
  auto editDirectly(const std::string& docId, Apply&& apply) const {
    Session& target = session(docId);
    tessaro::WordDocument copy = target.document;
    auto reply = std::forward<Apply>(apply)(copy);
    target.document = std::move(copy);
    target.dirty = true;
    return reply;
  }
};

}  // namespace velnor::server
