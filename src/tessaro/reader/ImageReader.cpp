/*
 * Loads pictures, either from the image relationships of a package or from a file on disk. For a
 * package, extractImages first settles one after another which part each relationship means, then
 * reads the bytes in stretches that may run side by side. The two lists built in the first step
 * share their indexes, and the second step relies on that. The functions for single files read the
 * whole file and leave its interpretation to ImageReference or ImageDimensions.
 */
#include "tessaro/reader/ImageReader.h"

#include <optional>
#include <filesystem>
#include <system_error>

#include "tessaro/files/FileBytes.h"
#include "tessaro/package/PackagePath.h"
#include "tessaro/threads/SideBySide.h"

namespace tessaro::reader {
namespace {

// The search starts again from the front after each removal, so a step formed by the removal goes
// too: "../../media/a.png" becomes "media/a.png", and "....//a.png" first becomes "../a.png" and
// then "a.png".
std::string withoutParentSteps(std::string_view target) {
  std::string out(target);
  for (std::size_t at = out.find("../"); at != std::string::npos; at = out.find("../")) out.erase(at, 3);
  return out;
}

// Pictures decompressed per stretch when many are read side by side.
constexpr std::size_t kPicturesPerStretch = 4;

}  // namespace

std::string mimeType(std::string_view extension) {
  // A package may hold any kind of file as an image part.
  return std::string(ImageReference::knownMimeType(extension).value_or("application/octet-stream"));
}

std::vector<ImageReference> extractImages(const PackageArchive& package, const RelationshipsCollection& relationships,
                                          std::string_view mainFolder) {
  std::vector<ImageReference> images;
  if (!package.hasFolder(mainFolder)) return images;
  std::vector<std::string> paths;
  for (const Relationship& relationship : relationships.imageRelationships()) {
    // Only parts inside the package are read; an external address never is.
    if (relationship.targetMode && *relationship.targetMode != "Internal") continue;
    const std::string stripped = withoutParentSteps(relationship.target);
    std::optional<std::string> found;
    // For the target "../media/a.png" and the folder "word" the pairs are word with the target as
    // written, word with "media/a.png", then the same two from the package root. The order
    // matters, since the first path the package contains is taken.
    const std::pair<std::string_view, std::string_view> candidates[] = {
        {mainFolder, relationship.target}, {mainFolder, stripped}, {"", relationship.target}, {"", stripped}};
    for (const auto& [folder, target] : candidates) {
      const auto path = resolvePackageTarget(folder, target);
      if (path && package.contains(*path)) {
        found = path;
        break;
      }
    }
    if (!found) continue;
    ImageReference image;
    image.id = relationship.id;
    image.fileName = std::string(lastPathComponent(*found));
    image.contentType = mimeType(lowerCasedExtension(*found));
    // Both lists grow together and only for a part that was found, so images[i] and paths[i] speak
    // of the same picture in the loop below.
    images.push_back(std::move(image));
    paths.push_back(std::move(*found));
  }
  // The bytes, many pictures' side by side: the first failure in order is
  // the one thrown.
  runInStretches(images.size(), stretchCount(images.size(), kPicturesPerStretch),
                 [&](std::size_t, std::size_t from, std::size_t to) {
                   // A stretch writes only the elements of its own range, and the list no longer
                   // changes size here, so stretches running at once never touch the same image.
                   for (std::size_t i = from; i < to; ++i) {
                     // A part that yields no content leaves its image in the list with no bytes,
                     // so ids and order stay as the relationships gave them.
                     const std::string bytes = package.read(paths[i]).value_or(std::string());
                     images[i].data.assign(bytes.begin(), bytes.end());
                   }
                 });
  return images;
}

ImageReference readImageFile(const std::string& path, std::string id) {
  std::vector<std::uint8_t> bytes = readFileBytes(path);
  return ImageReference::fromBytes(std::move(bytes), std::string(lastPathComponent(path)), std::move(id));
}

ImageDimensions readImageDimensions(const std::string& path) {
  std::error_code ec;
  // With the error code passed in, a failing lookup does not throw but counts as not found. The
  // check comes before the extension is considered, so a missing file is reported as missing
  // whatever its format.
  if (!std::filesystem::exists(std::filesystem::path(path), ec)) throw ImageDimensionsError::fileNotFound(path);
  const std::string extension = lowerCasedExtension(path);
  return ImageDimensions::fromBytes(extension, readFileBytes(path));
}

}  // namespace tessaro::reader
