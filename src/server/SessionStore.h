#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "server/CheckpointWriter.h"
#include "server/DebugLog.h"
#include "server/FreedMemory.h"
#include "server/PackageIO.h"
#include "tessaro/models/WordDocument.h"

namespace velnor::server {

using FileTime = std::chrono::system_clock::time_point;

class KeptChangeListing;

// File facts the sessions compare against: modification time at the file
// system's full precision and the SHA-256 of the bytes.
namespace SessionState {
// std::system_error ("<path>: <reason>") when the file cannot be examined.
FileTime readMtime(const std::string& path);
// Which file is at the path and as what (a write by rename makes another
// file): nothing when it cannot be examined.
struct FileStamp {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t mtimeSeconds = 0;
  std::int64_t mtimeNanoseconds = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};
std::optional<FileStamp> stampOf(const std::string& path);
// The 32-byte digest of the whole file; std::system_error when unreadable.
std::vector<std::uint8_t> computeSHA256(const std::string& path);
// The same digest of bytes in memory.
std::vector<std::uint8_t> computeSHA256(std::string_view bytes);
}  // namespace SessionState

// A document exactly as the reader gave it from the bytes of the session's
// file, kept so that a revert or reload can serve it again without reading
// while the file still holds those bytes (SessionStore::keptReadOf).
struct KeptRead {
  tessaro::WordDocument document;
  // The key the package was read with (none for a plain read).
  std::shared_ptr<const tessaro::crypto::PackageKey> key;
  // The SHA-256 of the package bytes the document was read from, worked out
  // at the first revert or reload that asks.
  std::optional<std::vector<std::uint8_t>> digest;
};

// What get_session_state reports of a session with an original path.
struct SessionStateView {
  std::string sourcePath;
  std::optional<std::vector<std::uint8_t>> diskHash;
  std::optional<FileTime> diskMtime;
  bool isDirty = false;
  bool trackChangesEnabled = false;
  bool autosaveDetected = false;
  std::optional<std::string> autosavePath;
  friend bool operator==(const SessionStateView&, const SessionStateView&) = default;
};

// One open document and its bookkeeping. Optional members distinguish "no
// entry" from a value, because the tools give a missing entry its own default.
struct Session {
  tessaro::WordDocument document;
  std::optional<std::string> originalPath;
  bool dirty = false;
  bool autosave = false;
  std::optional<bool> trackChangesEnforced;
  std::optional<std::vector<std::uint8_t>> diskHash;
  std::optional<FileTime> diskMtime;
  std::optional<std::int64_t> autosaveEvery;
  std::int64_t autosaveCounter = 0;
  // The main part's deflate stream as last written by this session's saves
  // and checkpoints, in pieces, so that a write after an edit deflates only
  // what the edit changed. It compares every text it is given, so a stale
  // one only costs time. Made ready at the open (SessionStore).
  std::shared_ptr<tessaro::IncrementalDeflate> mainPartDeflate = std::make_shared<tessaro::IncrementalDeflate>();
  bool writePrepared = false;  // the first edit's preparation was started
  // The document as the open's preparation deflated it: its pieces are kept
  // without their text until the first edit's preparation makes it again.
  std::optional<tessaro::WordDocument> piecesFrom;
  // The last read of the file at the original path, until a save replaces
  // that file. It shares its nodes with the session's document, so it holds
  // only what edits have replaced since.
  std::optional<KeptRead> keptRead;
  // The listing of the document's changes as the last listing call made it;
  // trusted only while the document holds the nodes it was made from
  // (KeptChangeListing::madeFrom), and kept through edits so that the next
  // listing walks only the blocks they made; dropped when the document is
  // replaced by another read.
  std::shared_ptr<const KeptChangeListing> changeListing;
  // The checkpoint files the checkpoint tool wrote of the document the
  // session holds, as those writes left them; dropped whenever another
  // document takes its place. While a file stays as it was left, that state
  // need not be written there again.
  struct WrittenCheckpoint {
    std::string path;
    SessionState::FileStamp file;
  };
  std::vector<WrittenCheckpoint> checkpointed;

  // Puts another state of the document in place: no checkpoint holds it yet.
  void holdDocument(tessaro::WordDocument edited) {
    document = std::move(edited);
    checkpointed.clear();
  }
  // Whether the file at path is the checkpoint of the document held, as its
  // write left it.
  bool holdsCheckpointAt(const std::string& path) const;

  // The original path when set and not empty.
  const std::string* usablePath() const {
    return originalPath && !originalPath->empty() ? &*originalPath : nullptr;
  }
};

// An edit that reached the session but whose write-through save failed: the
// client must not apply it again.
class AutosaveFailedError : public std::runtime_error {
 public:
  AutosaveFailedError(const std::string& path, const std::string& reason);
};

inline constexpr const char* kDefaultRevisionAuthor = "VelnorWordMCP";
inline constexpr const char* kAutosaveSuffix = ".autosave.docx";
inline constexpr const char* kBackupSuffix = ".bak";

// Gives the file at path the permission bits of the file at like, when both
// exist; a failure leaves the bits as they were.
void copyPermissionBits(const std::string& like, const std::string& path);

// The documents of Session Mode keyed by doc_id exactly as the client gave it.
class SessionStore {
 public:
  using WarningSink = std::function<void(std::string_view message)>;

  SessionStore(PackageIO io, DebugLog& debugLog, WarningSink warn = {});
  // Finishes and reports the checkpoints still being written.
  ~SessionStore();
  SessionStore(const SessionStore&) = delete;
  SessionStore& operator=(const SessionStore&) = delete;

  Session* find(const std::string& docId);
  const Session* find(const std::string& docId) const;
  bool contains(const std::string& docId) const { return sessions_.count(docId) != 0; }
  // Puts a new session in place (the id must be free) and starts deflating
  // its main part in the background for the writes to come.
  Session& insert(const std::string& docId, Session session);

  // The ids in order: by code point of their composed forms.
  std::vector<std::string> sortedIds() const;

  // The one write-back path of every editing tool.
  void storeDocument(tessaro::WordDocument document, const std::string& docId, bool markDirty);
  // Starts a checkpoint of the stored document beside its original when due;
  // it is written in the background from a snapshot of that state.
  void dispatchAutosaveCheckpointIfDue(const std::string& docId);
  // Makes the session's first write ready in the background when it is not
  // yet (the first edit of a session calls it): the main part's pieces, if
  // the open's preparation has not made them, and the memory of the write.
  void prepareFirstWrite(const std::string& docId);
  // Waits until the document's checkpoint being written, if any, is on disk
  // (and reports how it went). Whatever looks at or writes a checkpoint file,
  // or the document's package, calls it first.
  void waitForCheckpoint(const std::string& docId);
  // Writes the document to `path` as a checkpoint (waiting for the one being
  // written first), unless the file there is this session's checkpoint of
  // the very state it holds, as that write left it: then the file is the one
  // a new write would make.
  void writeCheckpoint(const std::string& docId, const std::string& path);
  // Saves through PackageIO::save (a backup first when asked). On success the
  // session holds the saved state, clean, with the path and its disk facts; a
  // failure throws and leaves the session as it was.
  void persistDocumentToDisk(const tessaro::WordDocument& document, const std::string& docId,
                             const std::string& path, bool keepBak);
  std::string effectiveSavePath(const std::string& docId, const std::optional<std::string>& explicitPath) const;
  // Drops the session; its memory goes back to the system at the next call
  // that does not open a document (FreedMemory).
  void removeSession(const std::string& docId);
  // Before each tool call: memory held since a close goes back unless the
  // call opens a document.
  void callStarting(std::string_view tool) { freedMemory_.callStarting(tool == "open_document"); }
  // After a tool call that answered: what an open freed while reading goes
  // back after a quiet spell.
  void callAnswered(std::string_view tool) {
    if (tool == "open_document") freedMemory_.documentRead();
  }
  // After every tool call, answered or failed: the quiet spell that lets go
  // of what the writes keep starts.
  void callEnded() { freedMemory_.callEnded(); }
  void cleanupAutosaveFile(const std::string& docId);
  std::optional<SessionStateView> sessionStateView(const std::string& docId);
  void flushDirtyDocumentsOnShutdown();
  // Stores the digest and time of the file when they can be read; keeps the
  // old ones otherwise. A digest already worked out for the file is taken as it is.
  void recordDiskState(Session& session, const std::string& path,
                       std::optional<std::vector<std::uint8_t>> digest = std::nullopt);

  // Keeps what a read of the session's file at path gave (before tracking
  // followed the session's request), read with `key`, between `readStart`
  // and now. A read that dated a comment or tracked change by the time of
  // reading (the file gives it none) is not kept: a read now would date it now.
  static void keepRead(Session& session, const tessaro::WordDocument& document,
                       std::shared_ptr<const tessaro::crypto::PackageKey> key,
                       std::chrono::system_clock::time_point readStart);
  // The file's digest when a read of path with `key` would give exactly the
  // session's kept read: the file holds, byte for byte, the package that
  // was read (the SHA-256 of the file now against that of the bytes read).
  // Nothing otherwise, or when the file cannot be examined.
  static std::optional<std::vector<std::uint8_t>> digestIfKeptReadStands(
      Session& session, const std::string& path, const std::shared_ptr<const tessaro::crypto::PackageKey>& key);
  // Puts the document in the session's place; the one it held is freed in
  // stretches side by side (a long body takes milliseconds to free in order).
  static void replaceDocument(Session& session, tessaro::WordDocument document);
  // Frees a document no session holds any more in the background (see
  // CheckpointWriter::release); on this thread if it cannot be handed over.
  void releaseInBackground(tessaro::WordDocument document);

  const PackageIO& io() const noexcept { return io_; }

 private:
  void waitForAllCheckpoints();
  // The main part's text that the session's writes keep (and the buffer
  // held for the next) goes once the server is quiet: a quiet edited
  // session holds what a quiet opened one holds, and its next write
  // composes the text again from the layout kept with the pieces.
  void letTextGoWhenQuiet(const Session& session);
  // A preparation of the session's writes from a snapshot of its document.
  void enqueuePreparation(const std::string& docId, const Session& session,
                          std::optional<tessaro::WordDocument> piecesFrom);
  // The warning or debug event of each finished checkpoint, in order.
  void report(std::vector<CheckpointWriter::Finished> finished);

  PackageIO io_;
  DebugLog& debugLog_;
  WarningSink warn_;
  FreedMemory freedMemory_;
  std::map<std::string, Session> sessions_;
  // Last, so it stops (finishing its writes) before the sessions go.
  std::unique_ptr<CheckpointWriter> checkpoints_;
};

}  // namespace velnor::server
