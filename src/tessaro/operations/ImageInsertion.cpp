// Inserting a picture from a file at an insert location.
#include "tessaro/operations/ImageInsertion.h"

#include <algorithm>
#include <utility>

#include "tessaro/errors/WordError.h"
#include "tessaro/files/FileBytes.h"
#include "tessaro/models/Image.h"
#include "tessaro/operations/DocumentIds.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/zip/ZipHelper.h"

namespace tessaro {
namespace {

constexpr std::string_view kMediaFolder = "word/media/";

// A run of the new picture alone in a paragraph with default formatting.
Paragraph pictureParagraph(Drawing drawing) {
  Paragraph paragraph;
  paragraph.children.emplace_back(Run::withDrawing(std::move(drawing)));
  return paragraph;
}

}  // namespace

std::string unusedMediaFileName(const WordDocument& document, std::string_view fileName) {
  auto taken = [&](const std::string& candidate) {
    const std::string folded = ZipHelper::foldedName(candidate);
    const bool byImage = std::any_of(document.images.begin(), document.images.end(), [&](const ImageReference& image) {
      return ZipHelper::foldedName(image.fileName) == folded;
    });
    return byImage ||
           (document.packageArchive && document.packageArchive->contains(std::string(kMediaFolder) + candidate));
  };
  const std::string name(fileName);
  if (!taken(name)) return name;
  // A leading dot names a hidden file, not an extension.
  const std::size_t dot = name.rfind('.');
  const bool hasExtension = dot != std::string::npos && dot > 0;
  const std::string stem = hasExtension ? name.substr(0, dot) : name;
  const std::string extension = hasExtension ? name.substr(dot) : "";
  for (std::int64_t n = 2;; ++n) {
    std::string candidate = stem + "-" + std::to_string(n) + extension;
    if (!taken(candidate)) return candidate;
  }
}

std::string insertImage(WordDocument& document, const std::string& path, std::int64_t widthPx, std::int64_t heightPx,
                        const InsertLocation& at, std::string name, std::string description) {
  const std::string id = nextDocumentRelationshipId(document);
  std::vector<std::uint8_t> bytes = readFileBytes(path);
  ImageReference image =
      ImageReference::fromBytes(std::move(bytes), unusedMediaFileName(document, lastPathComponent(path)), id);

  if (widthPx < 0) throw WordError::invalidParameter("width", "must not be negative, got " + std::to_string(widthPx));
  if (heightPx < 0) {
    throw WordError::invalidParameter("height", "must not be negative, got " + std::to_string(heightPx));
  }
  Drawing drawing = Drawing::make(DrawingType::inline_, multiplyOrThrow(widthPx, kEMUPerPixel, "Image width"),
                                  multiplyOrThrow(heightPx, kEMUPerPixel, "Image height"), id, std::move(name),
                                  std::move(description), nextDrawingId(document));

  // Resolving the location is the last thing that can fail; until it has
  // succeeded the document holds nothing of the picture.
  document.insertParagraph(pictureParagraph(std::move(drawing)), at);
  const std::string mediaPart = std::string(kMediaFolder) + image.fileName;
  document.images.push_back(std::move(image));
  document.markPartDirty(mediaPart);
  document.markPartDirty("word/_rels/document.xml.rels");
  document.markPartDirty("[Content_Types].xml");
  return id;
}

}  // namespace tessaro
