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
#include "tessaro/text/Text.h"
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

// The key serves only to name the parameter in the errors. Zero is accepted; 100 pixels give
// 952500 EMU.
std::int64_t pixelsToEMU(std::int64_t pixels, std::string_view key) {
  const std::string name(key);
  if (pixels < 0) throw WordError::invalidParameter(name, "must not be negative, got " + std::to_string(pixels));
  // Multiplied with an overflow check first: a wrapped product could slip under the limit tested
  // below.
  const auto emu = checkedMultiply(pixels, kEMUPerPixel);
  if (!emu) throw WordError::invalidParameter(name, std::to_string(pixels) + " pixels do not fit in EMU (9525 a pixel)");
  if (*emu > kLargestExtentEMU) {
    throw WordError::invalidParameter(
        name, "must be at most " + std::to_string(kLargestExtentPixels) + " pixels, got " + std::to_string(pixels));
  }
  return *emu;
}

void addImagePart(WordDocument& document, ImageReference image) {
  // Built before the push, which moves the image and its file name away.
  const std::string mediaPart = std::string(kMediaFolder) + image.fileName;
  document.images.push_back(std::move(image));
  document.markPartDirty(mediaPart);
  // A new part also needs a relationship and a content type, so both lists are marked with it. The
  // main part is not marked here: the change to the body that shows the picture has to be marked
  // separately.
  document.markPartDirty("word/_rels/document.xml.rels");
  document.markPartDirty("[Content_Types].xml");
}

// Tries the plain name, then numbered ones until the predicate lets one through. There is no upper
// bound, so `taken` must accept some candidate in the end.
std::string firstFreeFileName(std::string_view fileName, const std::function<bool(const std::string&)>& taken) {
  const std::string name(fileName);
  if (!taken(name)) return name;
  // A leading dot names a hidden file, not an extension.
  const std::size_t dot = name.rfind('.');
  // "pic.png" splits into "pic" and ".png" and becomes "pic-2.png"; ".png" has its dot at 0, stays
  // whole and becomes ".png-2".
  const bool hasExtension = dot != std::string::npos && dot > 0;
  const std::string stem = hasExtension ? name.substr(0, dot) : name;
  const std::string extension = hasExtension ? name.substr(dot) : "";
  for (std::int64_t n = 2;; ++n) {
    std::string candidate = stem + "-" + std::to_string(n) + extension;
    if (!taken(candidate)) return candidate;
  }
}

namespace {

// Compares plain ASCII ranges, so the answer does not depend on the locale and bytes of multi-byte
// characters are refused.
bool isMediaNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.';
}

bool isMediaExtensionCharacter(char c) { return isMediaNameCharacter(c) && c != '-' && c != '_' && c != '.'; }

// Each character (grapheme cluster) that is not one safe ASCII character as "_".
std::string mappedToMediaNameCharacters(std::string_view text) {
  std::string out;
  const std::vector<std::size_t> bounds = text::characterBoundaries(text);
  // Each pair of neighbouring bounds encloses one character; with fewer than two bounds the result
  // is empty.
  for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
    const std::string_view character = text.substr(bounds[i], bounds[i + 1] - bounds[i]);
    // A character of several bytes gives a single "_", not one per byte: a letter with a combining
    // accent is replaced as a whole.
    out += character.size() == 1 && isMediaNameCharacter(character[0]) ? character[0] : '_';
  }
  return out;
}

}  // namespace

std::string safeMediaFileName(std::string_view fileName) {
  const bool safe = !fileName.empty() && fileName != "." && fileName != ".." && fileName.back() != '.' &&
                    std::all_of(fileName.begin(), fileName.end(), isMediaNameCharacter);
  if (safe) return std::string(fileName);
  // A leading dot starts no extension; the extension is the letters and
  // digits after the last dot, and what follows them ("png?x=1") joins the
  // stem, so the part keeps the type its extension names.
  std::string_view stem = fileName;
  std::string_view extension;
  std::string_view rest;
  if (const std::size_t dot = fileName.rfind('.'); dot != std::string_view::npos && dot > 0) {
    const std::string_view after = fileName.substr(dot + 1);
    // Counts the leading letters and digits only: for "my pic.png?x=1" that is 3, giving the stem
    // "my pic", the extension "png" and the rest "?x=1", joined below as "my_pic_x_1.png".
    const std::size_t letters = static_cast<std::size_t>(
        std::find_if_not(after.begin(), after.end(), isMediaExtensionCharacter) - after.begin());
    // With no letter or digit right after the dot there is no extension, and the whole name, dot
    // included, stays the stem: "name.?x" becomes "name._x".
    if (letters > 0) {
      stem = fileName.substr(0, dot);
      extension = after.substr(0, letters);
      rest = after.substr(letters);
    }
  }
  std::string out = mappedToMediaNameCharacters(stem) + mappedToMediaNameCharacters(rest);
  // Reached for an empty file name; a name with an extension has at least one character before its
  // dot.
  if (out.empty()) out = "image";
  // A part name segment must not end with a dot.
  if (extension.empty() && out.back() == '.') out.back() = '_';
  if (!extension.empty()) out += "." + std::string(extension);
  return out;
}

std::string unusedMediaFileName(const WordDocument& document, std::string_view fileName) {
  return firstFreeFileName(safeMediaFileName(fileName), [&](const std::string& candidate) {
    const std::string folded = ZipHelper::foldedName(candidate);
    // Both the image list and the opened package are asked: a picture added since opening is in
    // the list, while the package can hold media that no listed image names.
    const bool byImage = std::any_of(document.images.begin(), document.images.end(), [&](const ImageReference& image) {
      return ZipHelper::foldedName(image.fileName) == folded;
    });
    return byImage ||
           (document.packageArchive && document.packageArchive->contains(std::string(kMediaFolder) + candidate));
  });
}

std::string insertImage(WordDocument& document, const std::string& path, std::int64_t widthPx, std::int64_t heightPx,
                        const InsertLocation& at, std::string name, std::string description) {
  // The same id goes to the image part and to the drawing; it is what ties the picture shown to
  // its bytes.
  const std::string id = nextDocumentRelationshipId(document);
  std::vector<std::uint8_t> bytes = readFileBytes(path);
  const std::string_view fileName = lastPathComponent(path);
  if (!isSafeMediaFileName(fileName)) throw ImageError::unsafeFileName(std::string(fileName));
  ImageReference image = ImageReference::fromBytes(std::move(bytes), unusedMediaFileName(document, fileName), id);

  Drawing drawing = Drawing::make(DrawingType::inline_, pixelsToEMU(widthPx, "width"),
                                  pixelsToEMU(heightPx, "height"), id, std::move(name),
                                  std::move(description), nextDrawingId(document));

  // Resolving the location is the last thing that can fail; until it has
  // succeeded the document holds nothing of the picture.
  document.insertParagraph(pictureParagraph(std::move(drawing)), at);
  // Comes after the paragraph is in place, so a location that cannot be resolved leaves no unused
  // image part behind.
  addImagePart(document, std::move(image));
  return id;
}

// Width and height are EMU already and skip pixelsToEMU. All checks of name, bytes and size run
// before the document is changed.
std::string insertFloatingImage(WordDocument& document, std::vector<std::uint8_t> bytes, std::string_view fileName,
                                std::int64_t width, std::int64_t height, AnchorPosition position,
                                std::int64_t paragraphIndex) {
  const std::string name(fileName);
  if (!isSafeMediaFileName(name)) throw ImageError::unsafeFileName(name);
  // Has to look at the bytes before they are moved into the image part below.
  const ImageFormat format = requirePicture(bytes, name);
  if (width < 0) throw WordError::invalidParameter("width", "must not be negative, got " + std::to_string(width));
  if (height < 0) throw WordError::invalidParameter("height", "must not be negative, got " + std::to_string(height));

  const RelationshipIdAllocator taken = documentRelationshipIds(document);
  // With 3 images the search starts at 13; if rId13 and rId14 are in use, the picture gets rId15.
  std::int64_t number = static_cast<std::int64_t>(document.images.size()) + 10;
  while (taken.observed().contains(number)) number = addOrThrow(number, 1, "Relationship id");
  const std::string id = "rId" + std::to_string(number);

  ImageReference image = ImageReference::fromBytes(std::move(bytes), unusedMediaFileName(document, name), id);
  // The type found in the bytes replaces whatever fromBytes set, so PNG data under a name without
  // an extension is still stored as image/png.
  image.contentType = std::string(format.contentType);
  insertDrawing(document,
                Drawing::anchor(width, height, id, position, name, nextDrawingId(document)), paragraphIndex);
  // Follows insertDrawing, which can refuse the paragraph index; the part is added only once the
  // drawing has its place.
  addImagePart(document, std::move(image));
  return id;
}

}  // namespace tessaro
