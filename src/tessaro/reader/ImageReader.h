#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/Image.h"
#include "tessaro/models/ImageDimensions.h"
#include "tessaro/models/Relationship.h"
#include "tessaro/zip/PackageArchive.h"

namespace tessaro::reader {

// The image parts the main document's relationships name, in relationship
// order, each with its relationship id, file name (last path component),
// MIME type (by extension) and bytes. `mainFolder` is the folder of the main
// part ("word"). A target is looked for under that folder and then at the
// package root, each time as written and with every "../" removed; the first
// regular file found inside the package counts. External targets and targets
// that would leave the package are never read; a relationship whose file is
// found nowhere adds nothing. A package without its main folder has none.
// Part names compare without regard to ASCII case.
std::vector<ImageReference> extractImages(const PackageArchive& package, const RelationshipsCollection& relationships,
                                          std::string_view mainFolder = "word");

// The MIME type of a lower-cased file extension; "application/octet-stream"
// for one that is not an image type the package reader knows.
std::string mimeType(std::string_view extension);

// An image file from outside a package: its whole bytes, named by the last
// path component (ImageError::unsafeFileName when that is not a safe plain
// file name). A read failure throws std::filesystem::filesystem_error.
ImageReference readImageFile(const std::string& path, std::string id);

// The pixel size of the PNG or JPEG file at the path, chosen by its
// extension: ImageDimensionsError (fileNotFound, unsupportedFormat, or a bad
// header), or std::filesystem::filesystem_error when the file exists but
// cannot be read. Never a partial size.
ImageDimensions readImageDimensions(const std::string& path);

}  // namespace tessaro::reader
