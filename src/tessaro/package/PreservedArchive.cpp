/*
 * Ties an unpacked package folder to one shared record: copies of the handle point to the same
 * Folder, whose destructor deletes the directory with the last copy.
 */
#include "tessaro/package/PreservedArchive.h"

#include "tessaro/files/TempFolders.h"
#include "tessaro/zip/ZipHelper.h"

namespace tessaro {

PreservedArchive::Folder::~Folder() { TempFolders::removeQuietly(path); }

PreservedArchive::PreservedArchive(std::string tempDir, std::vector<std::string> entryOrder)
    : folder_(std::make_shared<const Folder>(std::move(tempDir), std::move(entryOrder))) {}

PreservedArchive PreservedArchive::unpack(const std::string& packagePath) {
  std::vector<std::string> order;
  std::string folder = ZipHelper::unzip(packagePath, order);
  return PreservedArchive(std::move(folder), std::move(order));
}

const std::string& PreservedArchive::tempDir() const noexcept {
  // Gives the returned reference something lasting to name when folder_ is null, as in a
  // moved-from handle.
  static const std::string kNone;
  return folder_ ? folder_->path : kNone;
}

const std::vector<std::string>& PreservedArchive::entryOrder() const noexcept {
  static const std::vector<std::string> kNone;
  return folder_ ? folder_->entryOrder : kNone;
}

void PreservedArchive::remove() const noexcept {
  if (folder_) {
    // The record keeps its path, so its destructor asks for the same removal again later.
    TempFolders::removeQuietly(folder_->path);
  }
}

}  // namespace tessaro
