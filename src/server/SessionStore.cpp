#include "server/SessionStore.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

#include "tessaro/errors/WordError.h"
#include "tessaro/errors/Warning.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/text/Text.h"

namespace velnor::server {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void throwErrno(const std::string& path) {
  throw std::system_error(errno, std::generic_category(), path);
}

bool exists(const std::string& path) {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The old file becomes the backup without the target ever going missing: a
// hard link shares its bytes and mode; where links are refused, a copy that
// keeps the mode.
void makeBackup(const std::string& path, const std::string& backup) {
  if (exists(backup)) fs::remove(backup);
  if (::link(path.c_str(), backup.c_str()) == 0) return;
  fs::copy_file(path, backup, fs::copy_options::overwrite_existing);
  copyPermissionBits(path, backup);
}

// A file the user may not write is not replaced, as Word refuses to save over
// a read-only file: renaming over it would succeed through the folder. The
// mode bits decide as well as access(2), because root is granted everything.
void refuseReadOnlyTarget(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 && ::access(path.c_str(), W_OK) == 0) return;
  throw std::system_error(std::make_error_code(std::errc::permission_denied),
                          "cannot save over the read-only file " + path);
}

// Edits name the main part by its usual name whatever the package calls it.
bool writesMainPart(const tessaro::WordDocument& document) {
  return document.modifiedParts.contains(tessaro::kDocumentPart) ||
         document.modifiedParts.contains(document.documentPart.partPath);
}

std::string checkpointFailure(const std::string& docId, const std::string& path, const std::string& reason) {
  return "autosave checkpoint failed for '" + docId + "' at '" + path + "': " + reason;
}

}  // namespace

namespace SessionState {

FileTime readMtime(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) throwErrno(path);
  const auto since = std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec);
  return FileTime(std::chrono::duration_cast<FileTime::duration>(since));
}

std::optional<FileStamp> stampOf(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileStamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::int64_t>(st.st_size), static_cast<std::int64_t>(st.st_mtim.tv_sec),
                   static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
}

std::vector<std::uint8_t> computeSHA256(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throwErrno(path);
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr);
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      ::close(fd);
      errno = saved;
      throwErrno(path);
    }
    EVP_DigestUpdate(ctx.get(), buffer.data(), static_cast<std::size_t>(n));
  }
  ::close(fd);
  std::vector<std::uint8_t> digest(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  EVP_DigestFinal_ex(ctx.get(), digest.data(), &length);
  digest.resize(length);
  return digest;
}

std::vector<std::uint8_t> computeSHA256(std::string_view bytes) {
  std::vector<std::uint8_t> digest(EVP_MAX_MD_SIZE);
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
  digest.resize(length);
  return digest;
}

}  // namespace SessionState

void copyPermissionBits(const std::string& like, const std::string& path) {
  struct stat st{};
  if (::stat(like.c_str(), &st) == 0) ::chmod(path.c_str(), st.st_mode & 07777);
}

AutosaveFailedError::AutosaveFailedError(const std::string& path, const std::string& reason)
    : std::runtime_error("The edit was applied in memory, but the autosave to '" + path + "' failed: " + reason +
                         ". The document keeps the edit with unsaved changes; do not repeat the edit, call "
                         "save_document to retry the save.") {}

SessionStore::SessionStore(PackageIO io, DebugLog& debugLog, WarningSink warn)
    : io_(std::move(io)), debugLog_(debugLog), warn_(std::move(warn)) {
  if (!warn_) warn_ = [](std::string_view message) { tessaro::writeWarning(message); };
  // A reader and writer without a save of their own save by writing.
  if (!io_.save && io_.write) {
    io_.save = [write = io_.write](tessaro::WordDocument& document, const std::string& path,
                                   tessaro::IncrementalDeflate* mainPartDeflate) {
      write(document, path, mainPartDeflate);
    };
  }
  checkpoints_ = std::make_unique<CheckpointWriter>(io_.write, io_.prepareWrite);
}

SessionStore::~SessionStore() {
  try {
    waitForAllCheckpoints();
  } catch (...) {
    // A report that cannot be made (no memory) must not end the process.
  }
}

void SessionStore::waitForCheckpoint(const std::string& docId) { report(checkpoints_->waitFor(docId)); }

bool Session::holdsCheckpointAt(const std::string& path) const {
  for (const WrittenCheckpoint& written : checkpointed) {
    if (written.path == path) return SessionState::stampOf(path) == written.file;
  }
  return false;
}

void SessionStore::writeCheckpoint(const std::string& docId, const std::string& path) {
  waitForCheckpoint(docId);
  Session* session = find(docId);
  if (session == nullptr) throw tessaro::WordError::documentNotFound(docId);
  if (session->holdsCheckpointAt(path)) return;
  std::erase_if(session->checkpointed, [&](const Session::WrittenCheckpoint& written) { return written.path == path; });
  io_.write(session->document, path, session->mainPartDeflate.get());
  if (auto file = SessionState::stampOf(path)) session->checkpointed.push_back({path, *file});
}

void SessionStore::waitForAllCheckpoints() { report(checkpoints_->waitAll()); }

void SessionStore::releaseInBackground(tessaro::WordDocument document) {
  try {
    checkpoints_->release(std::move(document));
  } catch (const std::bad_alloc&) {
    document.revisions.revisions = tessaro::RevisionList{};
    document.releaseBody();
  }
}

void SessionStore::report(std::vector<CheckpointWriter::Finished> finished) {
  for (const auto& done : finished) {
    // The writer freed the job's snapshot once it was written.
    const CheckpointWriter::Job& job = *done.job;
    // A preparation that failed leaves the first write to deflate in full.
    if (job.preparation) continue;
    if (done.error) {
      warn_(checkpointFailure(job.docId, job.path, *done.error));
      continue;
    }
    debugLog_.log("dispatchAutosaveCheckpoint.exit", {{"doc_id", job.docId},
                                                      {"autosavePath", job.path},
                                                      {"counter", std::to_string(job.counter)},
                                                      {"elapsedMs", std::to_string(done.elapsed.count())}});
  }
}

Session* SessionStore::find(const std::string& docId) {
  auto it = sessions_.find(docId);
  return it == sessions_.end() ? nullptr : &it->second;
}

const Session* SessionStore::find(const std::string& docId) const {
  auto it = sessions_.find(docId);
  return it == sessions_.end() ? nullptr : &it->second;
}

Session& SessionStore::insert(const std::string& docId, Session session) {
  Session& stored = sessions_.insert_or_assign(docId, std::move(session)).first->second;
  // The main part is deflated in pieces as soon as the document is open: an
  // edit changes only the pieces around it, so the first checkpoint finds
  // the others done even when the edit follows the open at once.
  if (io_.prepareWrite) {
    stored.piecesFrom = stored.document;
    // Pieces the read made are taken at once, laid out without their text:
    // nothing is left to prepare, so an edit right after the open finds
    // no preparation of the open in its way.
    bool kept = false;
    if (stored.document.mainPartPieces && io_.keepReadPieces) {
      try {
        kept = io_.keepReadPieces(stored.document, *stored.mainPartDeflate);
      } catch (const std::exception&) {
        kept = false;  // prepared in the background instead
      }
    }
    if (kept) {
      stored.piecesFrom->mainPartPieces.reset();
    } else {
      enqueuePreparation(docId, stored, std::nullopt);
    }
  }
  // The pieces the read made of the main part go to the session's deflater
  // (or its preparation): the documents kept need not hold them too. (The
  // document as opened keeps them for an edit's preparation that takes the
  // open's place.)
  stored.document.mainPartPieces.reset();
  if (stored.keptRead) stored.keptRead->document.mainPartPieces.reset();
  return stored;
}

std::vector<std::string> SessionStore::sortedIds() const {
  std::vector<std::pair<std::string, std::string>> keyed;
  for (const auto& [id, session] : sessions_) keyed.emplace_back(tessaro::text::normalizeNFC(id), id);
  // UTF-8 byte order is code point order.
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::string> ids;
  for (auto& [key, id] : keyed) ids.push_back(std::move(id));
  return ids;
}

void SessionStore::storeDocument(tessaro::WordDocument document, const std::string& docId, bool markDirty) {
  Session* existing = find(docId);
  debugLog_.log("storeDocument.entry",
                {{"doc_id", docId},
                 {"markDirty", markDirty ? "true" : "false"},
                 {"autosaveCounter", std::to_string(existing ? existing->autosaveCounter : 0)},
                 {"autosaveEvery", std::to_string(existing && existing->autosaveEvery ? *existing->autosaveEvery : 0)}});
  if (markDirty) {
    dispatchAutosaveCheckpointIfDue(docId);
    const bool enforced = !(existing && existing->trackChangesEnforced && !*existing->trackChangesEnforced);
    if (enforced && !document.revisions.settings.enabled) tessaro::enableTrackChanges(document, kDefaultRevisionAuthor);
  }
  Session& session = existing ? *existing : insert(docId, Session{});
  // The listing stays: the next one takes over what it noted of the blocks
  // the edit left as they were.
  session.holdDocument(std::move(document));
  session.dirty = markDirty;
  std::optional<std::string> failure;
  std::string failedPath;
  if (markDirty) {
    if (session.autosaveEvery) ++session.autosaveCounter;
    if (session.autosave && session.originalPath) {
      failedPath = *session.originalPath;
      try {
        persistDocumentToDisk(session.document, docId, *session.originalPath, false);
      } catch (const std::exception& e) {
        failure = e.what();
      }
    }
  }
  if (markDirty) {
    prepareFirstWrite(docId);
    letTextGoWhenQuiet(session);
  }
  debugLog_.log("storeDocument.exit", {{"doc_id", docId}, {"autosaveCounter", std::to_string(session.autosaveCounter)}});
  if (failure) throw AutosaveFailedError(failedPath, *failure);
}

void SessionStore::prepareFirstWrite(const std::string& docId) {
  Session* session = find(docId);
  if (session == nullptr || session->writePrepared) return;
  session->writePrepared = true;
  // The open's preparation, if still under way, keeps the text it composed
  // for this write rather than leave it to be composed again.
  session->mainPartDeflate->expectWrite();
  // The edited state is what the next checkpoint or save writes; the
  // preparation deflates it, unless the open's did, and makes the memory
  // that write needs ready while the client reads the reply.
  enqueuePreparation(docId, *session, std::exchange(session->piecesFrom, std::nullopt));
}

void SessionStore::letTextGoWhenQuiet(const Session& session) {
  std::weak_ptr<tessaro::IncrementalDeflate> deflater = session.mainPartDeflate;
  freedMemory_.keepUntilQuiet(session.mainPartDeflate.get(), [deflater = std::move(deflater)] {
    const std::shared_ptr<tessaro::IncrementalDeflate> held = deflater.lock();
    return held == nullptr || held->letTextGo();
  });
}

void SessionStore::enqueuePreparation(const std::string& docId, const Session& session,
                                      std::optional<tessaro::WordDocument> piecesFrom) {
  if (!io_.prepareWrite) return;
  CheckpointWriter::Job job;
  job.piecesFrom = std::move(piecesFrom);
  job.docId = docId;
  job.snapshot = session.document;
  job.mainPartDeflate = session.mainPartDeflate;
  job.preparation = true;
  try {
    checkpoints_->enqueue(std::move(job));
  } catch (const std::exception&) {
    // Not prepared: the first write deflates in full.
  }
}

void SessionStore::dispatchAutosaveCheckpointIfDue(const std::string& docId) {
  report(checkpoints_->collect());
  const Session* session = find(docId);
  if (session == nullptr || !session->autosaveEvery || *session->autosaveEvery <= 0 ||
      session->autosaveCounter <= 0 || session->autosaveCounter % *session->autosaveEvery != 0 ||
      !session->originalPath) {
    return;
  }
  // The snapshot shares the stored state's nodes; the edit under way changes
  // its own copy, so the checkpoint holds the state before it: when the
  // checkpoint tool wrote that very state there, the file is already it.
  const std::string path = *session->originalPath + kAutosaveSuffix;
  if (session->holdsCheckpointAt(path)) return;
  try {
    checkpoints_->enqueue({docId, path, *session->originalPath, session->autosaveCounter, session->document,
                           session->mainPartDeflate, false, {}});
  } catch (const std::exception& e) {
    warn_(checkpointFailure(docId, path, e.what()));
  }
}

void SessionStore::persistDocumentToDisk(const tessaro::WordDocument& document, const std::string& docId,
                                         const std::string& path, bool keepBak) {
  // No wait for checkpoints: a save only reads the shared package and nodes,
  // as a checkpoint being written does, and writes to a path of its own.
  // Writing over a folder cannot succeed, and backing one up would move it away.
  if (isDirectory(path)) throw std::system_error(std::make_error_code(std::errc::is_a_directory), path);
  refuseReadOnlyTarget(path);
  if (keepBak && exists(path)) makeBackup(path, path + kBackupSuffix);
  // The save works on a copy (shared nodes, cheap), so a failure leaves the
  // session's document exactly as it was, and success stores what was saved.
  tessaro::WordDocument saved = document;
  Session* session = find(docId);
  // A save that writes the main part anew after the session's first edit
  // needs what that edit's preparation makes (the part's pieces brought to
  // the edited state): waited for, or made here when still waiting, it
  // spares deflating the whole part.
  if (session != nullptr && session->writePrepared && writesMainPart(document)) {
    checkpoints_->finishPreparation(docId);
  }
  io_.save(saved, path, session != nullptr ? session->mainPartDeflate.get() : nullptr);
  if (session == nullptr) return;
  session->holdDocument(std::move(saved));
  session->originalPath = path;
  session->dirty = false;
  // The file at path is now what was saved, not what was read.
  session->keptRead.reset();
  recordDiskState(*session, path);
  letTextGoWhenQuiet(*session);
}

void SessionStore::recordDiskState(Session& session, const std::string& path,
                                   std::optional<std::vector<std::uint8_t>> digest) {
  try {
    session.diskHash = digest ? std::move(*digest) : SessionState::computeSHA256(path);
  } catch (const std::exception&) {
  }
  try {
    session.diskMtime = SessionState::readMtime(path);
  } catch (const std::exception&) {
  }
}

void SessionStore::keepRead(Session& session, const tessaro::WordDocument& document,
                            std::shared_ptr<const tessaro::crypto::PackageKey> key,
                            std::chrono::system_clock::time_point readStart) {
  session.keptRead.reset();
  if (!document.packageArchive) return;  // nothing to compare the file with
  // The reader dates an undated comment or change by its clock: any date
  // near the read may be one. The clock set back meanwhile hides them all.
  const auto readEnd = std::chrono::system_clock::now();
  if (readEnd < readStart) return;
  const auto byTheRead = [&](std::chrono::system_clock::time_point date) {
    return date >= readStart - std::chrono::seconds(1) && date <= readEnd + std::chrono::seconds(1);
  };
  for (const tessaro::Revision& revision : document.revisions.revisions) {
    if (byTheRead(revision.date)) return;
  }
  for (const tessaro::Comment& comment : document.comments->comments) {
    if (byTheRead(comment.date)) return;
  }
  session.keptRead = KeptRead{document, std::move(key), std::nullopt};
}

std::optional<std::vector<std::uint8_t>> SessionStore::digestIfKeptReadStands(
    Session& session, const std::string& path, const std::shared_ptr<const tessaro::crypto::PackageKey>& key) {
  if (!session.keptRead || session.keptRead->key != key) return std::nullopt;
  KeptRead& kept = *session.keptRead;
  std::vector<std::uint8_t> onDisk;
  try {
    onDisk = SessionState::computeSHA256(path);
    // The package as read is the file's bytes unless the file was
    // encrypted: then the two never match, and the file is read.
    if (!kept.digest) kept.digest = SessionState::computeSHA256(std::string_view(kept.document.packageArchive->bytes()));
  } catch (const std::exception&) {
    return std::nullopt;  // the read says what is wrong
  }
  if (onDisk != *kept.digest) return std::nullopt;
  return onDisk;
}

void SessionStore::replaceDocument(Session& session, tessaro::WordDocument document) {
  session.changeListing.reset();
  tessaro::WordDocument old = std::exchange(session.document, std::move(document));
  session.checkpointed.clear();
  // The layout of the last write holds the blocks it wrote: let go of first,
  // so that the body is the old document's alone.
  session.mainPartDeflate->forgetLayout();
  old.releaseBody();
}

std::string SessionStore::effectiveSavePath(const std::string& docId,
                                            const std::optional<std::string>& explicitPath) const {
  if (explicitPath && !explicitPath->empty()) return *explicitPath;
  const Session* session = find(docId);
  if (session && session->usablePath()) return *session->usablePath();
  throw tessaro::WordError::invalidParameter(
      "path",
      "No path was provided and this document has no known original path. Call save_document with an explicit path.");
}

void SessionStore::removeSession(const std::string& docId) {
  auto it = sessions_.find(docId);
  if (it == sessions_.end()) return;
  // A checkpoint still being written belongs to this session; its
  // preparation is given up.
  report(checkpoints_->forget(docId));
  // The kept read and the layout of the last write (which holds the blocks
  // it wrote) go first, so the body is the document's alone and is freed
  // side by side.
  it->second.keptRead.reset();
  it->second.mainPartDeflate->forgetLayout();
  it->second.document.close();
  it->second.document.releaseBody();
  sessions_.erase(it);
  freedMemory_.documentClosed();
}

void SessionStore::cleanupAutosaveFile(const std::string& docId) {
  Session* session = find(docId);
  if (session == nullptr || !session->originalPath) return;
  waitForCheckpoint(docId);
  std::error_code ignored;
  const std::string path = *session->originalPath + kAutosaveSuffix;
  if (exists(path)) fs::remove(path, ignored);
  session->autosaveCounter = 0;
}

std::optional<SessionStateView> SessionStore::sessionStateView(const std::string& docId) {
  waitForCheckpoint(docId);
  const Session* session = find(docId);
  if (session == nullptr || !session->originalPath) return std::nullopt;
  SessionStateView view;
  view.sourcePath = *session->originalPath;
  view.diskHash = session->diskHash;
  view.diskMtime = session->diskMtime;
  view.isDirty = session->dirty;
  view.trackChangesEnabled = session->trackChangesEnforced.value_or(false);
  const std::string checkpoint = *session->originalPath + kAutosaveSuffix;
  view.autosaveDetected = exists(checkpoint);
  if (view.autosaveDetected) view.autosavePath = checkpoint;
  return view;
}

void SessionStore::flushDirtyDocumentsOnShutdown() {
  waitForAllCheckpoints();
  for (const std::string& id : sortedIds()) {
    Session* session = find(id);
    if (session == nullptr || !session->dirty) continue;
    if (const std::string* path = session->usablePath()) {
      const std::string target = *path;
      try {
        persistDocumentToDisk(session->document, id, target, false);
      } catch (const std::exception& e) {
        warn_("failed to flush '" + id + "' to '" + target + "' during shutdown: " + e.what());
      }
    } else {
      warn_("document '" + id + "' has unsaved changes but no save path; shutdown flush skipped.");
    }
  }
}

}  // namespace velnor::server
