#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro {

// A package as read (or as last saved): its ZIP bytes, held once in memory,
// checked whole when they were taken, and never changed. Every copy of a
// document shares it; parts are decompressed from it when asked for, and a
// save copies the entries it does not replace from these bytes as stored.
//
// Part names compare as package part names do: ASCII letters without regard
// to case, so "Word/Settings.xml" is the part "word/settings.xml".
class PackageArchive {
 public:
  // Reads the package file and checks every entry (ZipHelper::open).
  // Errors: WordError::fileNotFound, WordError::zipError.
  static PackageArchive readFile(const std::string& path);
  // The same over ZIP bytes; `label` names them in messages.
  static PackageArchive fromBytes(std::string bytes, const std::string& label = "package");
  // ZIP bytes this library has just written over a checked archive: their
  // directory is read and checked, their entries' data are not read again.
  static PackageArchive adoptWritten(std::string bytes);
  // The same as fromBytes with the entries' data not checked yet: whoever
  // reads such a package checks them (checkContents) before trusting it.
  static PackageArchive fromBytesLeavingContents(std::string bytes, const std::string& label);
  // Checks every entry's data as fromBytes does (the first damaged entry in
  // order is the error); may run beside reads on other threads.
  void checkContents() const;
  // The same for the entries no read has checked, last first; a failure
  // names some damaged entry, not necessarily the first.
  void checkUnreadContents() const;

  // True when the package holds a file entry of that name.
  bool contains(std::string_view partName) const;
  // The name the entry of that part is stored under, when there is one.
  std::optional<std::string> storedName(std::string_view partName) const;
  // The part's bytes, decompressed; nothing when the package has no file
  // entry of that name. A damaged entry is WordError::zipError.
  std::optional<std::string> read(std::string_view partName) const;
  // The part's entry as stored when it is deflated and declares at least
  // `minimumSize` bytes: its raw deflate stream (a writer may make the next
  // stream of the part from its codes); nothing for a stored entry, another
  // method, a shorter part or no such part.
  std::optional<std::string> deflatedData(std::string_view partName, std::uint64_t minimumSize = 0) const;
  // True when the package holds that part with exactly these bytes.
  bool holds(std::string_view partName, std::string_view bytes) const;
  // The part's length and CRC-32 as its entry records them; nothing when the
  // package has no file entry of that name.
  struct Recorded {
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
  };
  std::optional<Recorded> recorded(std::string_view partName) const;
  // True when some entry lies below the folder ("word"); "" is the root.
  bool hasFolder(std::string_view folder) const;
  // The stored names of the file entries, in archive order.
  std::vector<std::string> fileNames() const;

  // The package's ZIP bytes.
  const std::string& bytes() const noexcept;

  // The same bytes (one read or one save), not merely equal ones.
  friend bool operator==(const PackageArchive& a, const PackageArchive& b) { return a.state_ == b.state_; }

 private:
  struct State;
  static PackageArchive open(std::string bytes, const std::string& label, bool checkContents);
  explicit PackageArchive(std::shared_ptr<const State> state) : state_(std::move(state)) {}
  std::shared_ptr<const State> state_;
};

}  // namespace tessaro
