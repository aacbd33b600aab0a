#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tessaro/models/Image.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Copies of a document's image parts written to files, the bytes exactly as
// the package holds them. A file is replaced whole (AtomicFile), never left
// half-written. The document is not changed.

// The first image part with the id; WordError::parseError
// "找不到圖片 ID: <id>" when none has it.
const ImageReference& imageWithId(const WordDocument& document, const std::string& imageId);

// Writes the bytes to `path`, creating the folders above it first. A path
// that is a folder is refused before anything is created
// (WordError::writeError); so is a folder that cannot be created and a file
// that cannot be written.
void writeImageFile(const ImageReference& image, const std::string& path);

// One written file: the name it got in the folder and its byte count.
struct ExportedImage {
  std::string fileName;
  std::size_t bytes = 0;
};

// Every image part into `folder` (created with its missing parents), in list
// order, each under its own file name; a name an earlier picture of the
// same call took (ASCII case ignored) gets "stem-2.ext", "stem-3.ext", ...
// so no picture replaces another. Nothing is written when the folder cannot
// be made or a target is a folder; a later write that fails stops the call
// (WordError::writeError), the files written before it staying.
std::vector<ExportedImage> exportAllImages(const WordDocument& document, const std::string& folder);

}  // namespace tessaro
