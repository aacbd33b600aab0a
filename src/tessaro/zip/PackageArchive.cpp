/*
 * Looks parts of a ZIP package up by name and reads them out of one in-memory copy of its bytes.
 * The factories all end in open(), which takes the bytes over, opens the archive on them and
 * indexes the file entries by folded name. From then on the state is held as const and shared
 * between copies. A query folds the name it is given, finds the entry through the index, and goes
 * to the entry's data only when the directory's own fields cannot answer.
 */
#include "tessaro/zip/PackageArchive.h"

#include <libdeflate.h>

#include <unordered_map>

#include "tessaro/zip/ZipHelper.h"

namespace tessaro {

namespace {

std::string foldedName(std::string_view partName) { return ZipHelper::foldedName(partName); }

}  // namespace

struct PackageArchive::State {
  std::string bytes;
  std::unique_ptr<ZipHelper::Archive> archive;  // reads `bytes`, declared after it
  std::unordered_map<std::string, std::size_t> fileIndex;  // folded name -> entry

  // The pointer leads into the archive's entry list, so it is good only while this state lives.
  // Folder entries are not indexed and come back as null, like unknown names.
  const ZipHelper::Entry* find(std::string_view partName) const {
    const auto found = fileIndex.find(foldedName(partName));
    return found == fileIndex.end() ? nullptr : &archive->entries()[found->second];
  }
};

PackageArchive PackageArchive::readFile(const std::string& path) {
  return fromBytes(ZipHelper::readPackageFile(path), path);
}

PackageArchive PackageArchive::fromBytes(std::string bytes, const std::string& label) {
  return open(std::move(bytes), label, true);
}

PackageArchive PackageArchive::adoptWritten(std::string bytes) { return open(std::move(bytes), "package", false); }

PackageArchive PackageArchive::fromBytesLeavingContents(std::string bytes, const std::string& label) {
  return open(std::move(bytes), label, false);
}

void PackageArchive::checkContents() const { state_->archive->checkContents(); }

void PackageArchive::checkUnreadContents() const { state_->archive->checkUnreadContents(); }

PackageArchive PackageArchive::open(std::string bytes, const std::string& label, bool checkContents) {
  auto state = std::make_shared<State>();
  // The bytes must be in their final place before the archive is opened, since it goes on reading
  // from this very string.
  state->bytes = std::move(bytes);
  state->archive = ZipHelper::open(state->bytes, label, checkContents);
  const auto& entries = state->archive->entries();
  // The index holds positions in the full entry list, folders counted: with "word/" first and
  // "word/document.xml" second, the part maps to 1.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // Clashing names were refused when the archive was opened.
    if (!entries[i].isFolder) state->fileIndex.emplace(foldedName(entries[i].name), i);
  }
  return PackageArchive(std::move(state));
}

bool PackageArchive::contains(std::string_view partName) const { return state_->find(partName) != nullptr; }

std::optional<std::string> PackageArchive::storedName(std::string_view partName) const {
  const ZipHelper::Entry* entry = state_->find(partName);
  if (entry == nullptr) return std::nullopt;
  return entry->name;
}

std::optional<std::string> PackageArchive::read(std::string_view partName) const {
  const ZipHelper::Entry* entry = state_->find(partName);
  if (entry == nullptr) return std::nullopt;
  return state_->archive->read(*entry);
}

std::optional<std::string> PackageArchive::deflatedData(std::string_view partName, std::uint64_t minimumSize) const {
  const ZipHelper::Entry* entry = state_->find(partName);
  if (entry == nullptr || entry->size < minimumSize) return std::nullopt;
  return state_->archive->deflatedData(*entry);
}

bool PackageArchive::holds(std::string_view partName, std::string_view bytes) const {
  const ZipHelper::Entry* entry = state_->find(partName);
  // The size is in the directory: most changed parts differ in it, and are
  // then never decompressed.
  if (entry == nullptr || entry->size != bytes.size()) return false;
  // So is the CRC-32, far cheaper than inflating a long part that an edit
  // left the same length.
  if (libdeflate_crc32(0, bytes.data(), bytes.size()) != entry->crc) return false;
  // Equal size and CRC-32 do not prove equal bytes, so only this comparison may answer true.
  return state_->archive->read(*entry) == bytes;
}

std::optional<PackageArchive::Recorded> PackageArchive::recorded(std::string_view partName) const {
  const ZipHelper::Entry* entry = state_->find(partName);
  if (entry == nullptr) return std::nullopt;
  return Recorded{entry->size, entry->crc};
}

bool PackageArchive::hasFolder(std::string_view folder) const {
  if (folder.empty()) return true;
  // The slash keeps the match to whole folder names: "word" finds "word/document.xml" but not
  // "wordart/a.xml". The folder is therefore passed without a trailing slash.
  const std::string prefix = foldedName(folder) + "/";
  for (const auto& entry : state_->archive->entries()) {
    if (foldedName(entry.name).starts_with(prefix)) return true;
  }
  return false;
}

std::vector<std::string> PackageArchive::fileNames() const {
  std::vector<std::string> names;
  for (const auto& entry : state_->archive->entries()) {
    if (!entry.isFolder) names.push_back(entry.name);
  }
  return names;
}

// The reference lasts as long as some copy of this package does.
const std::string& PackageArchive::bytes() const noexcept { return state_->bytes; }

}  // namespace tessaro
