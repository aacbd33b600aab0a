/*
 * Gathers the pictures that a package's relationships name, each with its relationship id, file
 * name, content type and bytes. A relationship is tried against several places in the package, and
 * one that leads to no regular file is skipped without an error.
 */
#include "tessaro/io/reader/ImageReader.h"

#include <optional>
#include <system_error>

#include "tessaro/io/FileBytes.h"
#include "tessaro/io/PackagePath.h"

namespace tessaro::reader {
namespace {

// Searches from the start again after each erasure, so a "../" formed by joining the remains is
// removed too: "....//a" becomes "../a", then "a".
std::string withoutParentSteps(std::string_view target) {
  std::string out(target);
  for (std::size_t at = out.find("../"); at != std::string::npos; at = out.find("../")) out.erase(at, 3);
  return out;
}

std::string_view lastComponent(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The comparison is exact, so the extension must come in lower case and without its dot; an
// unknown one gets the generic binary type.
std::string mimeType(std::string_view extension) {
  if (extension == "png") return "image/png";
  if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
  if (extension == "gif") return "image/gif";
  if (extension == "bmp") return "image/bmp";
  if (extension == "tiff" || extension == "tif") return "image/tiff";
  if (extension == "webp") return "image/webp";
  if (extension == "emf") return "image/x-emf";
  if (extension == "wmf") return "image/x-wmf";
  return "application/octet-stream";
}

std::vector<ImageReference> extractImages(const std::filesystem::path& packageDir,
                                          const RelationshipsCollection& relationships,
                                          std::string_view mainFolder) {
  std::vector<ImageReference> images;
  std::error_code error;
  // symlink_status does not follow a link, so a main folder that is a link gives no images, and
  // neither does a missing one.
  if (!std::filesystem::is_directory(std::filesystem::symlink_status(packageDir / std::string(mainFolder), error))) {
    return images;
  }
  for (const Relationship& relationship : relationships.imageRelationships()) {
    // Only parts inside the package are read; an external address never is.
    if (relationship.targetMode && *relationship.targetMode != "Internal") continue;
    const std::string stripped = withoutParentSteps(relationship.target);
    std::optional<std::string> found;
    // Order matters, as the first hit wins. For "../media/a.png" in "word" the pairs are "word"
    // with the target as written, "word" with "media/a.png", then the same two from the package
    // root.
    const std::pair<std::string_view, std::string_view> candidates[] = {
        {mainFolder, relationship.target}, {mainFolder, stripped}, {"", relationship.target}, {"", stripped}};
    for (const auto& [folder, target] : candidates) {
      const auto path = resolvePackageTarget(folder, target);
      if (path && isRegularPackageFile(packageDir, *path)) {
        found = path;
        break;
      }
    }
    if (!found) continue;
    ImageReference image;
    image.id = relationship.id;
    image.fileName = std::string(lastComponent(*found));
    // The type comes from the found path's extension alone; the bytes are not examined.
    image.contentType = mimeType(lowerCasedExtension(*found));
    image.data = readFileBytes((packageDir / *found).string());
    images.push_back(std::move(image));
  }
  return images;
}

}  // namespace tessaro::reader
