// Inserting a picture from a file at an insert location.
#include "tessaro/operations/ImageInsertion.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "tessaro/errors/WordError.h"
#include "tessaro/files/FileBytes.h"
#include "tessaro/models/Image.h"
#include "tessaro/operations/ContentControlInsertion.h"
#include "tessaro/operations/DocumentIds.h"
#include "tessaro/operations/ImageFormat.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/zip/ZipHelper.h"

namespace tessaro {
namespace {


// A run of the new picture alone in a paragraph with default formatting.
Paragraph pictureParagraph(Drawing drawing) {
  Paragraph paragraph;
  paragraph.children.emplace_back(Run::withDrawing(std::move(drawing)));
  return paragraph;
}

}  // namespace

std::int64_t pixelsToEMU(std::int64_t pixels, std::string_view key) {
  const std::string name(key);
  if (pixels < 0) throw WordError::invalidParameter(name, "must not be negative, got " + std::to_string(pixels));
  if (auto emu = checkedMultiply(pixels, kEMUPerPixel)) return *emu;
  throw WordError::invalidParameter(name, std::to_string(pixels) + " pixels do not fit in EMU (9525 a pixel)");
}

void addImagePart(WordDocument& document, ImageReference image) {
  const std::string mediaPart = std::string(kMediaFolder) + image.fileName;
  document.images.push_back(std::move(image));
  document.markPartDirty(mediaPart);
  document.markPartDirty("word/_rels/document.xml.rels");
  document.markPartDirty("[Content_Types].xml");
}

std::string firstFreeFileName(std::string_view fileName, const std::function<bool(const std::string&)>& taken) {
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

std::string unusedMediaFileName(const WordDocument& document, std::string_view fileName) {
  return firstFreeFileName(fileName, [&](const std::string& candidate) {
    const std::string folded = ZipHelper::foldedName(candidate);
    const bool byImage = std::any_of(document.images.begin(), document.images.end(), [&](const ImageReference& image) {
      return ZipHelper::foldedName(image.fileName) == folded;
    });
    return byImage ||
           (document.packageArchive && document.packageArchive->contains(std::string(kMediaFolder) + candidate));
  });
}

std::string insertImage(WordDocument& document, const std::string& path, std::int64_t widthPx, std::int64_t heightPx,
                        const InsertLocation& at, std::string name, std::string description) {
  const std::string id = nextDocumentRelationshipId(document);
  std::vector<std::uint8_t> bytes = readFileBytes(path);
  ImageReference image =
      ImageReference::fromBytes(std::move(bytes), unusedMediaFileName(document, lastPathComponent(path)), id);

  Drawing drawing = Drawing::make(DrawingType::inline_, pixelsToEMU(widthPx, "width"),
                                  pixelsToEMU(heightPx, "height"), id, std::move(name),
                                  std::move(description), nextDrawingId(document));

  // Resolving the location is the last thing that can fail; until it has
  // succeeded the document holds nothing of the picture.
  document.insertParagraph(pictureParagraph(std::move(drawing)), at);
  addImagePart(document, std::move(image));
  return id;
}

std::string insertFloatingImage(WordDocument& document, std::vector<std::uint8_t> bytes, std::string_view fileName,
                                std::int64_t width, std::int64_t height, AnchorPosition position,
                                std::int64_t paragraphIndex) {
  const std::string name(fileName);
  if (!isSafeMediaFileName(name)) throw ImageError::unsafeFileName(name);
  const ImageFormat format = requirePicture(bytes, name);
  if (width < 0) throw WordError::invalidParameter("width", "must not be negative, got " + std::to_string(width));
  if (height < 0) throw WordError::invalidParameter("height", "must not be negative, got " + std::to_string(height));

  const RelationshipIdAllocator taken = documentRelationshipIds(document);
  std::int64_t number = static_cast<std::int64_t>(document.images.size()) + 10;
  while (taken.observed().contains(number)) number = addOrThrow(number, 1, "Relationship id");
  const std::string id = "rId" + std::to_string(number);

  ImageReference image = ImageReference::fromBytes(std::move(bytes), unusedMediaFileName(document, name), id);
  image.contentType = std::string(format.contentType);
  insertDrawing(document,
                Drawing::anchor(width, height, id, position, name, nextDrawingId(document)), paragraphIndex);
  addImagePart(document, std::move(image));
  return id;
}

}  // namespace tessaro
