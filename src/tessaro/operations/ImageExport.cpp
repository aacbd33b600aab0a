// Writing a document's image parts to files.
#include "tessaro/operations/ImageExport.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string_view>
#include <system_error>

#include "tessaro/errors/WordError.h"
#include "tessaro/files/AtomicFile.h"
#include "tessaro/operations/ImageInsertion.h"
#include "tessaro/zip/ZipHelper.h"

namespace tessaro {
namespace {

namespace fs = std::filesystem;

// Writes a document's pictures to disk, either one to a given path or all of them into a folder.
// Both ways take the same three steps: refuse a target that is itself a folder, make the folder
// that will hold the file, then save the bytes. The refusals come first so that a bad target
// leaves no new folder behind. The document is only read.
void refuseFolder(const std::string& path) {
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(path, ec))) throw WordError::writeError(path + " is a folder");
}

void makeFolder(const fs::path& folder) {
  // A bare name such as "pic.png" has an empty parent path: it means the current folder, so there
  // is nothing to create.
  if (folder.empty()) return;
  std::error_code ec;
  fs::create_directories(folder, ec);
  // create_directories reports no error for an existing non-folder on some
  // libraries: what counts is that a folder stands there now.
  if (ec || !fs::is_directory(folder)) {
    throw WordError::writeError("cannot create the folder " + folder.string() +
                                (ec ? ": " + ec.message() : ": a file stands in the way"));
  }
}

void saveBytes(const ImageReference& image, const std::string& path) {
  try {
    AtomicFile::save(path, std::string_view(reinterpret_cast<const char*>(image.data.data()), image.data.size()));
  } catch (const fs::filesystem_error& e) {
    throw WordError::writeError("cannot write " + path + ": " + e.code().message());
  }
}

}  // namespace

const ImageReference& imageWithId(const WordDocument& document, const std::string& imageId) {
  const auto found = std::find_if(document.images.begin(), document.images.end(),
                                  [&](const ImageReference& image) { return image.id == imageId; });
  if (found == document.images.end()) throw WordError::parseError("找不到圖片 ID: " + imageId);
  // The reference points into document.images, so it holds only until that list changes.
  return *found;
}

void writeImageFile(const ImageReference& image, const std::string& path) {
  refuseFolder(path);
  makeFolder(fs::path(path).parent_path());
  saveBytes(image, path);
}

std::vector<ExportedImage> exportAllImages(const WordDocument& document, const std::string& folder) {
  std::vector<ExportedImage> out;
  // Holds folded names, so "a.png" followed by "A.PNG" is a clash and the second is written as
  // "A-2.PNG".
  std::set<std::string> taken;
  out.reserve(document.images.size());
  for (const auto& image : document.images) {
    if (!isSafeMediaFileName(image.fileName)) throw ImageError::unsafeFileName(image.fileName);
    std::string name = firstFreeFileName(
        image.fileName, [&](const std::string& candidate) { return taken.contains(ZipHelper::foldedName(candidate)); });
    taken.insert(ZipHelper::foldedName(name));
    out.push_back({std::move(name), image.data.size()});
  }
  const fs::path base(folder);
  for (const auto& exported : out) refuseFolder((base / exported.fileName).string());
  makeFolder(base);
  // The naming loop added exactly one entry per image, so out[i] is the name of
  // document.images[i].
  for (std::size_t i = 0; i < out.size(); ++i) saveBytes(document.images[i], (base / out[i].fileName).string());
  return out;
}

}  // namespace tessaro
