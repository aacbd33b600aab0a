#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/zip/DeflatePieces.h"

struct zip;

namespace tessaro {

// The ZIP container operations of the package reader and writer. A package
// is never unpacked to disk and never edited in place: its bytes are read
// once, checked whole, and read from in memory; a save builds new bytes in
// memory, copying every entry it does not replace as stored. One job per
// file: reading (ZipReading.cpp), the checks and limits against hostile
// archives (ZipLimits), one entry's bytes in and out of libzip
// (ZipEntryCopy), writing (ZipPacking.cpp).
class ZipHelper {
 public:
  // Limits against archives built to exhaust memory ("ZIP bombs"). Sizes are
  // counted as bytes actually decompressed, not as declared.
  static constexpr std::int64_t kMaxEntries = 100'000;
  static constexpr std::int64_t kMaxTotalUncompressedBytes = std::int64_t{2} << 30;  // 2 GiB
  static constexpr std::int64_t kMaxCompressionRatio = 1000;
  // Entries up to this size may have any ratio: small, highly repetitive XML
  // parts legitimately compress very well.
  static constexpr std::int64_t kRatioCheckThreshold = std::int64_t{1} << 20;  // 1 MiB
  // Regenerated parts are deflated at this level (libdeflate's scale): about
  // the size Word's own "normal" deflate gives, several times faster than
  // zlib's best.
  static constexpr int kDeflateLevel = 6;

  // One entry of an archive, as its central directory records it.
  struct Entry {
    std::uint64_t index = 0;
    std::string name;  // as stored (decoded to UTF-8 by libzip)
    bool isFolder = false;
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
    std::uint32_t crc = 0;
    std::int32_t method = 0;
  };

  // An archive opened over bytes held by the caller, which must outlive it
  // and never change. Access to libzip is serialised inside (entries are
  // decompressed outside the lock), so one archive may be read from any
  // thread.
  class Archive {
   public:
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    const std::vector<Entry>& entries() const noexcept { return entries_; }
    // The entry's contents, decompressed and checked against its CRC-32.
    // Errors: WordError::zipError naming the entry.
    std::string read(const Entry& entry) const;
    // The entry's data as stored, when it is deflated (a raw deflate
    // stream); nothing for any other method. Not checked here.
    std::optional<std::string> deflatedData(const Entry& entry) const;

    // Checks every entry's data as opening with `checkContents` does, in
    // order, the first damaged entry failing as it fails there. Entries are
    // decompressed outside the lock, so reads from other threads go on.
    void checkContents() const { check(false); }
    // The same for the entries no read has checked yet, last first: beside
    // a reader that takes the first entries, each is decompressed once. The
    // damaged entry it fails on need not be the first one.
    void checkUnreadContents() const { check(true); }

   private:
    friend class ZipHelper;
    Archive() = default;
    void check(bool unreadFromTheEnd) const;
    void checkPass(bool unreadFromTheEnd) const;
    // Records how a read that decompressed `entry` outside the lock ended.
    void settleRead(const Entry& entry, bool marked, bool sound) const;
    mutable std::mutex mutex_;
    mutable std::condition_variable readSettled_;
    zip* archive_ = nullptr;
    std::vector<Entry> entries_;
    // Per entry, under mutex_: whether a read or a check has decompressed
    // it whole, or a read is decompressing it now.
    static constexpr char kUnchecked = 0;
    static constexpr char kChecked = 1;
    static constexpr char kBeingRead = 2;
    mutable std::vector<char> checked_;
  };

  // The whole package file. A missing file is WordError::fileNotFound; a file
  // that is not a regular file, is empty or cannot be read is
  // WordError::zipError naming `path`.
  static std::string readPackageFile(const std::string& path);

  // Opens the ZIP bytes and checks every entry before anything is used:
  // unsafe names (absolute, drive prefix, backslash, NUL, "." or ".." or
  // empty segments), symbolic links, encryption, duplicate or clashing names
  // (compared case-insensitively, a file against a folder of the same name),
  // the limits above, and, when `checkContents`, every entry's data (sizes as
  // declared, CRC-32). Every refusal is WordError::zipError; `label` (a path)
  // names the archive in messages.
  static std::unique_ptr<Archive> open(const std::string& bytes, const std::string& label, bool checkContents = true);

  // One change of a save: the entry named `name` (as stored, when the base
  // has it) gets `bytes`, or is deleted when `bytes` is empty.
  struct Change {
    std::string name;
    std::optional<std::string> bytes;
    // Deflates the bytes when set, keeping the stream's pieces for the next
    // version of the part.
    IncrementalDeflate* deflater = nullptr;
    // With a deflater: the bytes go back to it once packed (keepText).
    std::optional<IncrementalDeflate::Handback> handback{};
    // The entry's stream deflated already, for a part whose whole text the
    // writer never composed (`bytes` then empty but set): written as it is,
    // with the length and CRC-32 it names.
    std::optional<IncrementalDeflate::Stream> deflated{};
  };

  // ZIP bytes: the base archive's entries in their order, each copied as
  // stored (compressed bytes, method, time, extra fields) unless a change
  // names it; replaced entries keep their place, deleted ones go, and the
  // entries the base lacks follow in the order given. Changed entries are
  // deflated at kDeflateLevel (stored when that does not make them smaller)
  // and dated with the packing time. Without a base (nullptr) the archive
  // holds the changes alone. Nothing changed gives the base bytes unchanged.
  // Errors: WordError::zipError.
  static std::string pack(const std::string* baseBytes, const std::vector<Change>& changes);

  // Where an archive being packed goes: `bytes` at `offset`. The archive is
  // written from the start in order, except that an entry's header is
  // written again over itself once its data is.
  using Output = std::function<void(std::uint64_t offset, std::string_view bytes)>;

  // The archive pack() makes, in two steps: made ready (every change checked
  // and deflated, errors as pack's), then written out once, straight to
  // where it goes, without ever being held whole. The base bytes and the
  // changes must outlive it and stay as they are.
  class Packing {
   public:
    Packing(const std::string* baseBytes, const std::vector<Change>& changes);
    ~Packing();
    Packing(const Packing&) = delete;
    Packing& operator=(const Packing&) = delete;

    // Writes the archive to `out`, from offset 0. Whatever `out` throws
    // passes on. At most once. Errors: WordError::zipError.
    void writeTo(const Output& out);
    // The same into memory.
    std::string bytes();

   private:
    struct State;
    std::unique_ptr<State> state_;
  };

  // An entry name as part names compare: ASCII letters in lower case.
  static std::string foldedName(std::string_view name);

  // Deflated bytes (raw deflate, no header) of `data` at `level`. A long
  // entry is deflated in pieces side by side by zlib (at most level 9),
  // joined into one stream.
  static std::string deflate(std::string_view data, int level = kDeflateLevel);
};

}  // namespace tessaro
