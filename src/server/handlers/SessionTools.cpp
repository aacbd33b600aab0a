// Document lifecycle, checkpoints, session state, drift, revert and reload,
// document information, and the two ways read-only tools find a document.
#include <sys/stat.h>

#include <filesystem>

#include "server/HandlerHelpers.h"
#include "server/WordMCPServer.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/text/Dates.h"

namespace velnor::server {
namespace {

using tessaro::WordError;

bool pathExists(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

// Relative paths resolve against the working directory, so that a reader's
// "File not found" names the file that was looked for.
std::string resolvedPath(const std::string& path) {
  if (path.empty()) return path;
  std::error_code ec;
  auto absolute = std::filesystem::absolute(path, ec);
  return ec ? path : absolute.string();
}

std::string boolText(bool value) { return value ? "true" : "false"; }

std::string timeText(const std::optional<FileTime>& time) {
  return time ? tessaro::formatISO8601(*time, true) : "(none)";
}

}  // namespace

Session& WordMCPServer::requireSession(const std::string& docId) {
  Session* session = sessions_.find(docId);
  if (session == nullptr) throw WordError::documentNotFound(docId);
  return *session;
}

tessaro::WordDocument WordMCPServer::readPackage(const std::string& path) {
  return sessions_.io().read(resolvedPath(path));
}

WordMCPServer::ResolvedDocument WordMCPServer::resolveDocument(const Json& args) {
  if (auto path = stringArg(args, "source_path")) {
    if (!pathExists(*path)) throw WordError::fileNotFound(*path);
    const std::filesystem::path file(*path);
    const std::string name = file.filename().string();
    const auto owner = file.parent_path() / ("~$" + name);
    if (pathExists(owner.string())) {
      throw WordError::invalidFormat("File is open in Microsoft Word. Please save and close it first: " + name);
    }
    return ResolvedDocument(readPackage(*path), true);
  }
  if (auto docId = stringArg(args, "doc_id")) return ResolvedDocument(requireSession(*docId).document, false);
  throw WordError::missingParameter("source_path or doc_id");
}

WordMCPServer::ResolvedDocument WordMCPServer::loadDocumentFromArgs(const Json& args) {
  if (auto docId = stringArg(args, "doc_id")) return ResolvedDocument(requireSession(*docId).document, false);
  if (auto path = stringArg(args, "source_path")) return ResolvedDocument(readPackage(*path), true);
  throw WordError::missingParameter("doc_id or source_path");
}

// --- Lifecycle ---

std::string WordMCPServer::createDocument(const Json& args) {
  const std::string docId = requireString(args, "doc_id");
  if (sessions_.contains(docId)) throw WordError::documentAlreadyOpen(docId);
  Session session;
  session.autosave = boolArg(args, "autosave").value_or(false);
  enableTrackChanges(session.document, kDefaultRevisionAuthor);
  session.trackChangesEnforced = true;
  session.autosaveEvery = 0;
  sessions_.insert(docId, std::move(session));
  return "Created new document with id: " + docId + ". Track changes is enabled by default.";
}

std::string WordMCPServer::openDocument(const Json& args) {
  const std::string path = requireString(args, "path");
  const std::string docId = requireString(args, "doc_id");
  if (sessions_.contains(docId)) throw WordError::documentAlreadyOpen(docId);
  const bool autosave = boolArg(args, "autosave").value_or(false);
  const bool trackChanges = boolArg(args, "track_changes").value_or(false);
  const std::int64_t every = intArg(args, "autosave_every").value_or(1);

  Session session;
  session.document = readPackage(path);
  // Tracking follows the request alone, whatever the file's settings said;
  // the settings part itself is left as it was unless an edit changes it.
  if (trackChanges) {
    if (!session.document.revisions.settings.enabled) enableTrackChanges(session.document, kDefaultRevisionAuthor);
  } else {
    session.document.revisions.settings.enabled = false;
  }
  session.originalPath = path;
  session.autosave = autosave;
  session.trackChangesEnforced = trackChanges;
  session.autosaveEvery = every;
  sessions_.recordDiskState(sessions_.insert(docId, std::move(session)), path);
  return "Opened document '" + path + "' with id: " + docId + ". " +
         (trackChanges ? "Track changes enabled."
                       : "Track changes disabled (default since v3.0.0; pass track_changes: true to enable).");
}

std::string WordMCPServer::saveDocument(const Json& args) {
  const std::string docId = requireString(args, "doc_id");
  Session& session = requireSession(docId);
  const auto path = stringArg(args, "path");
  const std::string target = sessions_.effectiveSavePath(docId, path);
  const bool keepBak = boolArg(args, "keep_bak").value_or(false);
  sessions_.persistDocumentToDisk(session.document, docId, target, keepBak);
  sessions_.cleanupAutosaveFile(docId);
  std::string reply = (path ? "Saved document to: " : "Saved document to original path: ") + target;
  const std::string backup = target + kBackupSuffix;
  if (keepBak && pathExists(backup)) reply += " (pre-save bytes preserved at " + backup + ")";
  return reply;
}

std::string WordMCPServer::closeDocument(const Json& args) {
  const std::string docId = requireString(args, "doc_id");
  const Session& session = requireSession(docId);
  const bool discard = boolArg(args, "discard_changes").value_or(false);
  if (session.dirty && !discard) {
    return "Error: E_DIRTY_DOC \u2014 document '" + docId +
           "' has uncommitted changes.\nChoose one:\n"
           "  - call save_document first to persist your edits, then close_document\n"
           "  - pass discard_changes: true to release without saving\n"
           "  - use finalize_document for save+close in one step";
  }
  sessions_.removeSession(docId);
  return "Closed document: " + docId + (discard ? " (changes discarded)" : "");
}

std::string WordMCPServer::finalizeDocument(const Json& args) {
  const std::string docId = requireString(args, "doc_id");
  Session& session = requireSession(docId);
  const std::string target = sessions_.effectiveSavePath(docId, stringArg(args, "path"));
  sessions_.persistDocumentToDisk(session.document, docId, target, false);
  sessions_.cleanupAutosaveFile(docId);
  sessions_.removeSession(docId);
  return "Finalized document '" + docId + "' to: " + target;
}

// --- Checkpoints ---

std::string WordMCPServer::checkpoint(const Json& args) {
  const std::string docId = requireString(args, "doc_id");
  const Session& session = requireSession(docId);
  sessions_.waitForCheckpoint(docId);
  std::string target;
  if (auto path = stringArg(args, "path"); path && !path->empty()) {
    target = *path;
  } else if (const std::string* original = session.usablePath()) {
    target = *original + kAutosaveSuffix;
  } else {
    throw WordError::invalidParameter("path",
                                      "checkpoint default path requires the document to have a known source path; "
                                      "pass explicit path or open from disk first.");
  }
  sessions_.io().write(session.document, target);
  if (const std::string* original = session.usablePath()) copyPermissionBits(*original, target);
  return "Checkpoint written for '" + docId + "' to: " + target;
}

std::string WordMCPServer::recoverFromAutosave(const Json& args) {
  const std::string docId = requireString(args, "doc_id");
  Session& session = requireSession(docId);
  sessions_.waitForCheckpoint(docId);
  const std::string* original = session.usablePath();
  if (original == nullptr) return "Error: E_NO_AUTOSAVE \u2014 document '" + docId + "' has no known source path.";
  const std::string checkpointPath = *original + kAutosaveSuffix;
  if (!pathExists(checkpointPath)) return "Error: E_NO_AUTOSAVE \u2014 no autosave file at '" + checkpointPath + "'.";
  const bool discard = boolArg(args, "discard_changes").value_or(false);
  if (session.dirty && !discard) {
    return "Error: E_DIRTY_DOC \u2014 document '" + docId +
           "' has uncommitted changes.\nChoose one:\n"
           "  - call save_document first to persist current edits, then recover_from_autosave\n"
           "  - pass discard_changes: true to overwrite in-memory state with autosave bytes\n"
           "  - use finalize_document to save+close before recovering";
  }
  session.document = readPackage(checkpointPath);
  session.dirty = true;
  return "Recovered document '" + docId + "' from autosave: " + checkpointPath + ". Call save_document to persist.";
}

// --- State and drift ---

std::string WordMCPServer::getDocumentSessionState(const Json& args) {
  const std::string docId = requireString(args, "doc_id");
  const Session& session = requireSession(docId);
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

std::string WordMCPServer::getSessionState(const Json& args) {
  const std::string docId = requireString(args, "doc_id");
  auto view = sessions_.sessionStateView(docId);
  if (!view) throw WordError::documentNotFound(docId);
  return "Session State (" + docId + "):\n- source_path: " + view->sourcePath +
         "\n- disk_hash_hex: " + (view->diskHash ? hexString(*view->diskHash) : "(none)") +
         "\n- is_dirty: " + boolText(view->isDirty) + "\n- disk_mtime_iso8601: " + timeText(view->diskMtime) +
         "\n- track_changes_enabled: " + boolText(view->trackChangesEnabled) +
         "\n- autosave_detected: " + boolText(view->autosaveDetected) +
         "\n- autosave_path: " + view->autosavePath.value_or("(none)");
}

std::string WordMCPServer::checkDiskDrift(const Json& args) {
  const std::string docId = requireString(args, "doc_id");
  const Session& session = requireSession(docId);
  const std::string head = "Disk drift for '" + docId + "':\n- drifted: ";
  const std::string* path = session.usablePath();
  if (path == nullptr) return head + "true\n- reason: no known source path (cannot compare)";
  std::vector<std::uint8_t> digest;
  FileTime mtime;
  try {
    digest = SessionState::computeSHA256(*path);
    mtime = SessionState::readMtime(*path);
  } catch (const std::exception& e) {
    return head + "true\n- reason: source file unreadable (" + e.what() + ")";
  }
  const bool hashMatches = session.diskHash && *session.diskHash == digest;
  // Full precision: a rewrite with the same bytes within one millisecond still counts.
  const bool drifted = !(hashMatches && session.diskMtime && *session.diskMtime == mtime);
  return head + boolText(drifted) + "\n- disk_mtime: " + tessaro::formatISO8601(mtime, true) +
         "\n- stored_mtime: " + timeText(session.diskMtime) + "\n- disk_hash_matches: " + boolText(hashMatches);
}

std::string WordMCPServer::listOpenDocuments(const Json&) {
  const auto ids = sessions_.sortedIds();
  if (ids.empty()) return "No documents currently open";
  std::string reply = "Open documents:";
  for (const std::string& id : ids) reply += "\n- " + id;
  return reply;
}

// --- Revert and reload ---

std::string WordMCPServer::revertToDisk(const Json& args) {
  const std::string docId = requireString(args, "doc_id");
  Session& session = requireSession(docId);
  const std::string* path = session.usablePath();
  if (path == nullptr) return "Error: document '" + docId + "' has no known source path to revert from";
  const std::string original = *path;
  session.document = readPackage(original);
  session.dirty = false;
  sessions_.recordDiskState(session, original);
  return "Reverted '" + docId + "' to disk state from " + original + ". All in-memory edits discarded.";
}

std::string WordMCPServer::reloadFromDisk(const Json& args) {
  const std::string docId = requireString(args, "doc_id");
  Session& session = requireSession(docId);
  const bool force = boolArg(args, "force").value_or(false);
  if (session.dirty && !force) {
    return "Error: document '" + docId +
           "' has uncommitted changes. Your in-memory edits would be lost.\nOptions:\n"
           "  - call save_document first to persist your edits, then retry reload_from_disk\n"
           "  - pass force: true to discard your edits and reload from disk";
  }
  const std::string* path = session.usablePath();
  if (path == nullptr) return "Error: document '" + docId + "' has no known source path to reload from";
  const std::string original = *path;
  session.document = readPackage(original);
  session.dirty = false;
  sessions_.recordDiskState(session, original);
  return "Reloaded '" + docId + "' from disk at " + original + ". External edits picked up.";
}

// --- Information ---

std::string WordMCPServer::getDocumentInfo(const Json& args) {
  const ResolvedDocument resolved = resolveDocument(args);
  const auto info = resolved.document.getInfo();
  const std::string label = stringArg(args, "source_path").value_or(stringArg(args, "doc_id").value_or(""));
  return "Document Info (" + label + "):\n- Paragraphs: " + std::to_string(info.paragraphCount) +
         "\n- Characters: " + std::to_string(info.characterCount) + "\n- Words: " + std::to_string(info.wordCount) +
         "\n- Tables: " + std::to_string(info.tableCount);
}

}  // namespace velnor::server
