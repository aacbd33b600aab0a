// Document lifecycle, checkpoints, session state, drift, revert and reload,
// document information.
#include "server/HandlerHelpers.h"
#include "server/ToolRegistry.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/text/Dates.h"

#include <chrono>

namespace velnor::server {
namespace {

using tessaro::WordError;

std::string boolText(bool value) { return value ? "true" : "false"; }

// A missing time reads "(none)", the same marker the state listings below print for a missing path
// or hash.
std::string timeText(const std::optional<FileTime>& time) {
  return time ? tessaro::formatISO8601(*time, true) : "(none)";
}

// --- Lifecycle ---

std::string createDocument(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  // A taken id is refused before anything is built, so an open session is not replaced by an empty
  // one under the same name.
  if (ctx.sessions.contains(docId)) throw WordError::documentAlreadyOpen(docId);
  Session session;
  session.autosave = ctx.args.boolean("autosave").value_or(false);
  // Switching tracking on in the document and recording the request on the next line belong
  // together: followTrackingRequest reads the recorded flag after a re-read and would otherwise
  // not know this session asked for tracking.
  tessaro::enableTrackChanges(session.document, kDefaultRevisionAuthor);
  session.trackChangesEnforced = true;
  session.autosaveEvery = 0;
  // The session is moved into the store, so everything set on it has to be set before this line;
  // the local is not used again.
  ctx.sessions.insert(docId, std::move(session));
  return "Created new document with id: " + docId + ". Track changes is enabled by default.";
}

// Tracking follows the session's request alone, whatever the file's settings
// said; the settings part itself is left as it was unless an edit changes it.
// Opening and every later re-read of the file (revert, reload, recovery)
// apply the same rule.
// A switch read from the file carries no author (nor a time): the session's
// tracked edits then go under the server's name, as when the file had none.
void followTrackingRequest(Session& session) {
  // A session without a recorded choice counts as tracking. getDocumentSessionState reports the
  // same default, so the two must change together.
  if (session.trackChangesEnforced.value_or(true)) {
    const auto& settings = session.document.revisions.settings;
    // Settings that are on and carry a time are left alone and keep the author they have. With the
    // switch off, or on but without a time as a file gives it, tracking is enabled afresh under
    // the server's name.
    if (!settings.enabled || !settings.dateTime) tessaro::enableTrackChanges(session.document, kDefaultRevisionAuthor);
  } else {
    // The session does not track, yet the switch in the file stays the
    // file's: saved with other settings changed, it is written as read.
    auto& settings = session.document.revisions.settings;
    // The value has to be saved before the next line clears it. The test keeps the first saved
    // value when this runs again on the same document: a file with the switch on gives
    // switchAsRead true and enabled false, and a second pass must not store that false over the
    // true.
    if (!settings.switchAsRead) settings.switchAsRead = settings.enabled;
    settings.enabled = false;
  }
}

// The session's file read again: the read it keeps when the file still holds
// the very bytes that read was made from, else a fresh read (kept in its
// turn). Gives the file's digest when it was worked out on the way. A read
// that fails leaves the session as it was.
std::optional<std::vector<std::uint8_t>> rereadSessionFile(ToolContext& ctx, Session& session,
                                                           const std::string& path) {
  // The key readSessionPackage reads with.
  const auto& key = session.document.openPasswordKey;
  // The key counts only where the io layer has a reader that takes one; otherwise the file is
  // read, and the kept read compared, without a key. The shared pointer is copied here because
  // `key` refers into session.document, which is replaced further down.
  std::shared_ptr<const tessaro::crypto::PackageKey> readingKey = key && ctx.sessions.io().readWithKey ? key : nullptr;
  // A digest comes back only when the kept read still stands, so this test both picks the short
  // way and supplies the value returned to the caller.
  if (auto digest = SessionStore::digestIfKeptReadStands(session, path, readingKey)) {
    SessionStore::replaceDocument(session, session.keptRead->document);
    return digest;
  }
  // Taken before the read starts: a time taken afterwards would not cover a write that lands while
  // the file is being read.
  const auto readStart = std::chrono::system_clock::now();
  // Read into a local first, so an exception leaves the session with its old document and its old
  // kept read.
  tessaro::WordDocument document = ctx.readSessionPackage(session, path);
  // Has to come before replaceDocument, which is given the document by move; in the other order
  // the kept read would be made from a moved-from document.
  SessionStore::keepRead(session, document, std::move(readingKey), readStart);
  SessionStore::replaceDocument(session, std::move(document));
  // No digest was worked out on this way. rereadFromDisk hands the empty value on to
  // recordDiskState as it is.
  return std::nullopt;
}

// Builds the session in a local and inserts it last, so a file that cannot be read leaves no
// half-made session under the id. The order inside matters as well: the read is kept before
// tracking is applied, and the disk state is recorded on the session as it sits in the store.
std::string openDocument(ToolContext& ctx) {
  const std::string path = ctx.args.requireString("path");
  const std::string docId = ctx.args.requireString("doc_id");
  if (ctx.sessions.contains(docId)) throw WordError::documentAlreadyOpen(docId);
  const bool autosave = ctx.args.boolean("autosave").value_or(false);
  // Off unless asked for, whereas createDocument turns tracking on without asking.
  const bool trackChanges = ctx.args.boolean("track_changes").value_or(false);
  const std::int64_t every = ctx.args.integer("autosave_every").value_or(1);

  Session session;
  // As in rereadSessionFile, the time is taken ahead of the read and not after it.
  const auto readStart = std::chrono::system_clock::now();
  session.document = ctx.readPackageToEdit(path);
  // Kept before followTrackingRequest changes the settings, so the kept read holds the document as
  // the file gave it. A later revert or reload starts from that state and applies the tracking
  // rule again. No key goes with this read, hence the null.
  SessionStore::keepRead(session, session.document, nullptr, readStart);
  // Must be set before the call below, which decides by this flag.
  session.trackChangesEnforced = trackChanges;
  followTrackingRequest(session);
  session.originalPath = path;
  session.autosave = autosave;
  session.autosaveEvery = every;
  // insert gives back the stored session, and the disk state is recorded on that one, since the
  // local has been moved from. checkDiskDrift compares against what is recorded here.
  ctx.sessions.recordDiskState(ctx.sessions.insert(docId, std::move(session)), path);
  return "Opened document '" + path + "' with id: " + docId + ". " +
         (trackChanges ? "Track changes enabled."
                       : "Track changes disabled (default since v3.0.0; pass track_changes: true to enable).");
}

std::string saveDocument(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  Session& session = ctx.session(docId);
  const auto path = ctx.args.string("path");
  const std::string target = ctx.sessions.effectiveSavePath(docId, path);
  const bool keepBak = ctx.args.boolean("keep_bak").value_or(false);
  // The autosave file is removed only after this call returns. If writing fails, the exception
  // skips the cleanup and the last checkpoint is still there to recover from.
  ctx.sessions.persistDocumentToDisk(session.document, docId, target, keepBak);
  ctx.sessions.cleanupAutosaveFile(docId);
  std::string reply = (path ? "Saved document to: " : "Saved document to original path: ") + target;
  const std::string backup = target + kBackupSuffix;
  // The backup is mentioned only if it was asked for and a file of that name exists, so the reply
  // does not point to a path with nothing there.
  if (keepBak && pathExists(backup)) reply += " (pre-save bytes preserved at " + backup + ")";
  return reply;
}

std::string closeDocument(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const Session& session = ctx.session(docId);
  const bool discard = ctx.args.boolean("discard_changes").value_or(false);
  // Unsaved edits block the close unless discard_changes is true. The refusal is thrown before the
  // session is touched, so the caller can still save and try again.
  if (session.dirty && !discard) {
    throw ToolFailure("Error: E_DIRTY_DOC \u2014 document '" + docId +
           "' has uncommitted changes.\nChoose one:\n"
           "  - call save_document first to persist your edits, then close_document\n"
           "  - pass discard_changes: true to release without saving\n"
           "  - use finalize_document for save+close in one step");
  }
  // `session` refers into the store and must not be used after this line; the reply is built from
  // docId, which is a separate copy.
  ctx.sessions.removeSession(docId);
  return "Closed document: " + docId + (discard ? " (changes discarded)" : "");
}

// Saves and closes in one step, without a dirty check because the edits are written first. The
// order protects them: should the write throw, neither the autosave file nor the session is
// removed and the document stays open. Unlike saveDocument, it takes no keep_bak and asks for no
// backup.
std::string finalizeDocument(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  Session& session = ctx.session(docId);
  const std::string target = ctx.sessions.effectiveSavePath(docId, ctx.args.string("path"));
  ctx.sessions.persistDocumentToDisk(session.document, docId, target, false);
  ctx.sessions.cleanupAutosaveFile(docId);
  ctx.sessions.removeSession(docId);
  return "Finalized document '" + docId + "' to: " + target;
}

// --- Checkpoints ---

std::string checkpoint(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const Session& session = ctx.session(docId);
  std::string target;
  // An empty path is treated like a missing one and falls through to the default next to the
  // source file.
  if (auto path = ctx.args.string("path"); path && !path->empty()) {
    target = *path;
  } else if (const std::string* original = session.usablePath()) {
    // recoverFromAutosave builds its path from the same suffix, so a checkpoint written here is
    // found there. One written to an explicit path elsewhere is not looked for by that tool.
    target = *original + kAutosaveSuffix;
  } else {
    throw WordError::invalidParameter("path",
                                      "checkpoint default path requires the document to have a known source path; "
                                      "pass explicit path or open from disk first.");
  }
  ctx.sessions.writeCheckpoint(docId, target);
  // Comes after the write because the target has to exist before it can take on permissions. The
  // source path is asked for again since an explicit target also works for a document that has
  // none; the bits are then left as they are.
  if (const std::string* original = session.usablePath()) copyPermissionBits(*original, target);
  return "Checkpoint written for '" + docId + "' to: " + target;
}

std::string recoverFromAutosave(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  Session& session = ctx.session(docId);
  // A checkpoint may still be under way for this document. Waiting comes before the existence test
  // and the read below, so that both see its finished result.
  ctx.sessions.waitForCheckpoint(docId);
  const std::string* original = session.usablePath();
  if (original == nullptr) throw ToolFailure("Error: E_NO_AUTOSAVE \u2014 document '" + docId + "' has no known source path.");
  // Builds a string of its own from the source path, so nothing below depends on the pointer into
  // the session once the document is replaced.
  const std::string checkpointPath = *original + kAutosaveSuffix;
  if (!pathExists(checkpointPath)) throw ToolFailure("Error: E_NO_AUTOSAVE \u2014 no autosave file at '" + checkpointPath + "'.");
  const bool discard = ctx.args.boolean("discard_changes").value_or(false);
  if (session.dirty && !discard) {
    throw ToolFailure("Error: E_DIRTY_DOC \u2014 document '" + docId +
           "' has uncommitted changes.\nChoose one:\n"
           "  - call save_document first to persist current edits, then recover_from_autosave\n"
           "  - pass discard_changes: true to overwrite in-memory state with autosave bytes\n"
           "  - use finalize_document to save+close before recovering");
  }
  // The argument is evaluated first, so a checkpoint that cannot be read throws before the current
  // document is replaced. This path calls neither keepRead nor recordDiskState: both describe the
  // source file, and the content here comes from the checkpoint.
  SessionStore::replaceDocument(session, ctx.readSessionPackage(session, checkpointPath));
  // The replaced document brings the settings stored in the checkpoint, so the session's tracking
  // choice has to be applied again.
  followTrackingRequest(session);
  // The recovered content has not been saved to the source file. Marking it dirty makes
  // closeDocument and reloadFromDisk ask before it is thrown away.
  session.dirty = true;
  return "Recovered document '" + docId + "' from autosave: " + checkpointPath + ". Call save_document to persist.";
}

// --- State and drift ---

std::string getDocumentSessionState(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const Session& session = ctx.session(docId);
  const bool hasPath = session.originalPath.has_value();
  return "Document Session State (" + docId + "):\n- Dirty: " + boolText(session.dirty) +
         "\n- Autosave enabled: " + boolText(session.autosave) +
         "\n- Track changes enabled: " + boolText(session.document.revisions.settings.enabled) +
         "\n- Track changes enforced by server: " + boolText(session.trackChangesEnforced.value_or(true)) +
         "\n- Original path: " + session.originalPath.value_or("(none)") +
         "\n- Save without explicit path available: " + boolText(hasPath) +
         "\n- Close without save allowed: " + boolText(!session.dirty) +
         "\n- Finalize without explicit path available: " + boolText(hasPath);
}

std::string getSessionState(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  // An empty view means there is no such session; this tool turns that into the not-found error
  // itself.
  auto view = ctx.sessions.sessionStateView(docId);
  if (!view) throw WordError::documentNotFound(docId);
  return "Session State (" + docId + "):\n- source_path: " + view->sourcePath +
         "\n- disk_hash_hex: " + (view->diskHash ? hexString(*view->diskHash) : "(none)") +
         "\n- is_dirty: " + boolText(view->isDirty) + "\n- disk_mtime_iso8601: " + timeText(view->diskMtime) +
         "\n- track_changes_enabled: " + boolText(view->trackChangesEnabled) +
         "\n- autosave_detected: " + boolText(view->autosaveDetected) +
         "\n- autosave_path: " + view->autosavePath.value_or("(none)");
}

std::string checkDiskDrift(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const Session& session = ctx.session(docId);
  const std::string head = "Disk drift for '" + docId + "':\n- drifted: ";
  const std::string* path = session.usablePath();
  // Without a file there is nothing to compare, and the answer is the cautious one: drifted, with
  // the reason given. The tool replies here and does not fail.
  if (path == nullptr) return head + "true\n- reason: no known source path (cannot compare)";
  std::vector<std::uint8_t> digest;
  FileTime mtime;
  try {
    // Hash and time are read one after the other, and the file may vanish before or between them.
    // Both stand in the same try block, so either failure becomes a "drifted" reply with the
    // system's reason.
    digest = SessionState::computeSHA256(*path);
    mtime = SessionState::readMtime(*path);
  } catch (const std::exception& e) {
    return head + "true\n- reason: source file unreadable (" + e.what() + ")";
  }
  // A session with no stored hash counts as not matching, and is therefore reported as drifted.
  const bool hashMatches = session.diskHash && *session.diskHash == digest;
  // Full precision: a rewrite with the same bytes within one millisecond still counts.
  const bool drifted = !(hashMatches && session.diskMtime && *session.diskMtime == mtime);
  return head + boolText(drifted) + "\n- disk_mtime: " + tessaro::formatISO8601(mtime, true) +
         "\n- stored_mtime: " + timeText(session.diskMtime) + "\n- disk_hash_matches: " + boolText(hashMatches);
}

std::string listOpenDocuments(ToolContext& ctx) {
  const auto ids = ctx.sessions.sortedIds();
  if (ids.empty()) return "No documents currently open";
  std::string reply = "Open documents:";
  for (const std::string& id : ids) reply += "\n- " + id;
  return reply;
}

// --- Revert and reload ---

// Reads the session's file again in place of its document (`purpose` names
// the tool's verb in the refusal when it has no file); the file's path.
std::string rereadFromDisk(ToolContext& ctx, Session& session, const std::string& docId, const char* purpose) {
  // Shared by revertToDisk and reloadFromDisk, which differ in their checks beforehand and in
  // their replies. This helper does not look at unsaved edits; a caller that wants to protect them
  // has to do so first.
  const std::string* path = session.usablePath();
  if (path == nullptr) {
    throw ToolFailure("Error: document '" + docId + "' has no known source path to " + purpose + " from");
  }
  // Copied, because the pointer may lead into the session that the next call changes, and the path
  // is still needed for recording the disk state and for the reply.
  const std::string original = *path;
  auto digest = rereadSessionFile(ctx, session, original);
  // The re-read document carries the file's own tracking settings, so this has to follow the
  // replacement.
  followTrackingRequest(session);
  // Reached only when the re-read succeeded; after a failure the edits are still in memory and
  // still marked as unsaved.
  session.dirty = false;
  // Passes on a digest already worked out during the re-read, if there is one. Recording the state
  // again makes the next drift check compare with the file as it is now.
  ctx.sessions.recordDiskState(session, original, std::move(digest));
  return original;
}

std::string revertToDisk(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  Session& session = ctx.session(docId);
  // No dirty check: discarding the edits is the purpose of this tool, whereas reloadFromDisk
  // refuses without force.
  const std::string original = rereadFromDisk(ctx, session, docId, "revert");
  return "Reverted '" + docId + "' to disk state from " + original + ". All in-memory edits discarded.";
}

std::string reloadFromDisk(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  Session& session = ctx.session(docId);
  const bool force = ctx.args.boolean("force").value_or(false);
  if (session.dirty && !force) {
    throw ToolFailure("Error: document '" + docId +
           "' has uncommitted changes. Your in-memory edits would be lost.\nOptions:\n"
           "  - call save_document first to persist your edits, then retry reload_from_disk\n"
           "  - pass force: true to discard your edits and reload from disk");
  }
  const std::string original = rereadFromDisk(ctx, session, docId, "reload");
  return "Reloaded '" + docId + "' from disk at " + original + ". External edits picked up.";
}

// --- Information ---

std::string getDocumentInfo(ToolContext& ctx) {
  const DocumentView document = ctx.document(DocumentPrecedence::sourcePathFirst);
  const auto info = document->getInfo();
  // The label follows the precedence used to fetch the document, source_path before doc_id, so
  // that with both given the heading names the one that was read.
  const std::string label = ctx.args.string("source_path").value_or(ctx.args.string("doc_id").value_or(""));
  return "Document Info (" + label + "):\n- Paragraphs: " + std::to_string(info.paragraphCount) +
         "\n- Characters: " + std::to_string(info.characterCount) + "\n- Words: " + std::to_string(info.wordCount) +
         "\n- Tables: " + std::to_string(info.tableCount);
}

}  // namespace

// The strings are the names callers use, and several refusals above name these tools as the way
// out (save_document, finalize_document, close_document). Renaming one means changing those texts
// too.
void registerSessionTools(ToolRegistry& tools) {
  tools.add("create_document", createDocument);
  tools.add("open_document", openDocument);
  tools.add("save_document", saveDocument);
  tools.add("close_document", closeDocument);
  tools.add("finalize_document", finalizeDocument);
  tools.add("checkpoint", checkpoint);
  tools.add("recover_from_autosave", recoverFromAutosave);
  tools.add("get_document_session_state", getDocumentSessionState);
  tools.add("get_session_state", getSessionState);
  tools.add("check_disk_drift", checkDiskDrift);
  tools.add("list_open_documents", listOpenDocuments);
  tools.add("revert_to_disk", revertToDisk);
  tools.add("reload_from_disk", reloadFromDisk);
  tools.add("get_document_info", getDocumentInfo);
}

}  // namespace velnor::server
