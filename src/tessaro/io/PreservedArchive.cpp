/*
 * Removal runs from the shared holder's destructor, so it may follow an earlier remove() and then
 * finds nothing left to delete.
 */
#include "tessaro/io/PreservedArchive.h"

#include "tessaro/io/TempFolders.h"

namespace tessaro {

PreservedArchive::Folder::~Folder() { TempFolders::removeQuietly(path); }

PreservedArchive::PreservedArchive(std::string tempDir)
    : folder_(std::make_shared<const Folder>(std::move(tempDir))) {}

const std::string& PreservedArchive::tempDir() const noexcept {
  // A moved-from archive has a null folder_; the static empty string keeps the returned reference
  // valid.
  static const std::string kNone;
  return folder_ ? folder_->path : kNone;
}

void PreservedArchive::remove() const noexcept {
  if (folder_) {
    TempFolders::removeQuietly(folder_->path);
  }
}

}  // namespace tessaro
