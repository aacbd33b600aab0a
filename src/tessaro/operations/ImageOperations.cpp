// Inserting, resizing, styling, deleting and listing the body's pictures.
#include "tessaro/operations/ImageOperations.h"

#include <string.h>  // memmem

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <utility>

#include "tessaro/errors/WordError.h"
#include "tessaro/files/FileBytes.h"
#include "tessaro/models/Image.h"
#include "tessaro/operations/DocumentIds.h"
#include "tessaro/operations/ImageInsertion.h"
#include "tessaro/operations/RunRemoval.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/zip/ZipHelper.h"

namespace tessaro {
namespace {


// The image part under its media name, then the drawing in a paragraph of
// its own; nothing is stored until everything that can fail has passed.
std::string placePicture(WordDocument& document, std::vector<std::uint8_t> bytes, std::string_view fileName,
                         std::int64_t widthPx, std::int64_t heightPx, std::optional<std::int64_t> at,
                         std::string name, std::string description) {
  const std::string id = nextDocumentRelationshipId(document);
  const std::string plainName(lastPathComponent(fileName));
  if (!isSafeMediaFileName(plainName)) throw ImageError::unsafeFileName(std::string(fileName));
  ImageReference image = ImageReference::fromBytes(std::move(bytes), unusedMediaFileName(document, plainName), id);
  Drawing drawing = Drawing::make(DrawingType::inline_, pixelsToEMU(widthPx, "width"),
                                  pixelsToEMU(heightPx, "height"), id, std::move(name),
                                  std::move(description), nextDrawingId(document));
  Paragraph paragraph;
  paragraph.children.emplace_back(Run::withDrawing(std::move(drawing)));
  if (at) {
    document.insertParagraph(std::move(paragraph), *at);
  } else {
    document.appendParagraph(std::move(paragraph));
  }
  addImagePart(document, std::move(image));
  document.markPartDirty(kDocumentPart);
  return id;
}

bool shows(const Run& run, const std::string& imageId) { return run.drawing && run.drawing->imageId == imageId; }

// Position of the first top-level paragraph showing the image and of the
// run child in it; nothing when none does.
std::optional<std::pair<std::size_t, std::size_t>> firstPicture(const WordDocument& document,
                                                                const std::string& imageId) {
  for (std::size_t i = 0; i < document.body.children.size(); ++i) {
    const Paragraph* paragraph = document.body.children[i].asParagraph();
    if (paragraph == nullptr) continue;
    for (std::size_t c = 0; c < paragraph->children.size(); ++c) {
      const Run* run = paragraph->children[c].asRun();
      if (run != nullptr && shows(*run, imageId)) return std::pair{i, c};
    }
  }
  return std::nullopt;
}

// The drawing of the first picture, to change; marks the body part.
Drawing& editFirstPicture(WordDocument& document, const std::string& imageId) {
  const auto found = firstPicture(document, imageId);
  if (!found) throw WordError::invalidFormat("Image '" + imageId + "' not found");
  Paragraph& paragraph = *document.body.children[found->first].editParagraph();
  document.markPartDirty(kDocumentPart);
  return *paragraph.children[found->second].editRun()->drawing;
}

// Whether the XML names the relationship in an r:embed, r:link or r:id.
// The quoted id is looked for whole (memmem): a search led by its quote
// would stop at every attribute of the body. `quoted` holds the id in
// double and in single quotes.
bool refersTo(std::string_view xml, const std::array<std::string, 2>& quoted) {
  for (const std::string& value : quoted) {
    const char* from = xml.data();
    const char* const end = xml.data() + xml.size();
    while (const void* found = ::memmem(from, static_cast<std::size_t>(end - from), value.data(), value.size())) {
      const auto at = static_cast<const char*>(found);
      const std::string_view before = xml.substr(0, static_cast<std::size_t>(at - xml.data()));
      if (before.ends_with("r:embed=") || before.ends_with("r:link=") || before.ends_with("r:id=")) return true;
      from = at + 1;
    }
  }
  return false;
}


}  // namespace

std::string insertImageFromBase64(WordDocument& document, std::string_view base64, std::string_view fileName,
                                  std::int64_t widthPx, std::int64_t heightPx, std::optional<std::int64_t> at,
                                  std::string name, std::string description) {
  // Decoded first: bad text is refused before anything else is looked at.
  ImageReference decoded = ImageReference::fromBase64(base64, "image.png", "");
  return placePicture(document, std::move(decoded.data), fileName, widthPx, heightPx, at, std::move(name),
                      std::move(description));
}

std::string insertImage(WordDocument& document, const std::string& path, std::int64_t widthPx, std::int64_t heightPx,
                        std::optional<std::int64_t> at, std::string name, std::string description) {
  return placePicture(document, readFileBytes(path), path, widthPx, heightPx, at, std::move(name),
                      std::move(description));
}

void updateImage(WordDocument& document, const std::string& imageId, std::optional<std::int64_t> widthPx,
                 std::optional<std::int64_t> heightPx) {
  if (!firstPicture(document, imageId)) throw WordError::invalidFormat("Image '" + imageId + "' not found");
  const std::optional<std::int64_t> width =
      widthPx ? std::optional(pixelsToEMU(*widthPx, "width")) : std::nullopt;
  const std::optional<std::int64_t> height =
      heightPx ? std::optional(pixelsToEMU(*heightPx, "height")) : std::nullopt;
  Drawing& drawing = editFirstPicture(document, imageId);
  if (width) drawing.width = *width;
  if (height) drawing.height = *height;
}

void setImageStyle(WordDocument& document, const std::string& imageId, std::optional<bool> hasBorder,
                   std::optional<std::string> borderColor, std::optional<std::int64_t> borderWidth,
                   std::optional<bool> hasShadow) {
  if (!firstPicture(document, imageId)) throw WordError::invalidFormat("Image '" + imageId + "' not found");
  if (borderColor && !isSixHexDigits(*borderColor)) {
    throw WordError::invalidParameter("borderColor", "must be six hexadecimal digits, got " + *borderColor);
  }
  if (borderWidth && *borderWidth < 0) {
    throw WordError::invalidParameter("borderWidth", "must not be negative, got " + std::to_string(*borderWidth));
  }
  if (borderWidth && *borderWidth > kWidestLineEMU) {
    throw WordError::invalidParameter("borderWidth", "must be at most " + std::to_string(kWidestLineEMU) +
                                                         " EMU, got " + std::to_string(*borderWidth));
  }
  Drawing& drawing = editFirstPicture(document, imageId);
  if (hasBorder) drawing.hasBorder = *hasBorder;
  // An outline the picture was read with is no border of the model's (the
  // flag reads false): turned off, it goes too.
  if (hasBorder && !*hasBorder) {
    std::erase_if(drawing.kept.shapeChildren, [](const RawElement& child) { return child.name == "ln"; });
  }
  if (borderColor) drawing.borderColor = std::move(*borderColor);
  if (borderWidth) drawing.borderWidth = *borderWidth;
  if (hasShadow) drawing.hasShadow = *hasShadow;
}

void deleteImage(WordDocument& document, const std::string& imageId) {
  const auto found = std::find_if(document.images.begin(), document.images.end(),
                                  [&](const ImageReference& image) { return image.id == imageId; });
  if (found == document.images.end()) throw WordError::invalidFormat("Image '" + imageId + "' not found");
  const std::string fileName = found->fileName;
  // A header or footer showing the same picture (a watermark's) points to its
  // part through its own relationship: taking the part would leave that
  // pointing at nothing.
  const std::string foldedTarget = ZipHelper::foldedName("media/" + fileName);
  const auto shownBy = [&](const auto& parts) {
    return std::any_of(parts.begin(), parts.end(), [&](const auto& part) {
      const auto& own = part.relationships.relationships;
      return std::any_of(own.begin(), own.end(), [&](const Relationship& r) {
        return !r.targetMode && ZipHelper::foldedName(r.target) == foldedTarget;
      });
    });
  };
  if (shownBy(document.headers) || shownBy(document.footers)) {
    throw WordError::invalidFormat("Image '" + imageId +
                                   "' is also shown in a header or footer (a watermark's picture); remove it there "
                                   "with remove_watermark; nothing was deleted");
  }
  const std::array<std::string, 2> quoted = {'"' + imageId + '"', '\'' + imageId + '\''};
  // The page background's fill is kept as read ahead of the body, and the
  // save keeps the relationship it names with the part.
  if (refersTo(document.documentPart.beforeBody, quoted)) {
    throw WordError::invalidFormat("Image '" + imageId + "' is also the page background's fill; nothing was deleted");
  }
  Body body = document.body;
  std::set<std::int64_t> dropped;
  removeRunsWhere(body, [&](const Run& run) { return shows(run, imageId); }, &dropped);
  // A picture the model cannot take out (in a hyperlink, a field result, an
  // inline content control, legacy VML) would be left pointing at a
  // relationship that is gone once saved: refuse instead.
  if (anyBlockXML(body.children.get(), [&](std::string_view xml) { return refersTo(xml, quoted); })) {
    throw WordError::invalidFormat("Image '" + imageId +
                                   "' is also shown where it cannot be removed (a hyperlink, field, inline "
                                   "content control or legacy picture); nothing was deleted");
  }
  document.body = std::move(body);
  // A change the picture's runs carried (a formatting change, say) is gone
  // with them from the saved file: the session forgets it too.
  forgetChangesNoRunCarries(document, std::move(dropped));
  document.images.erase(static_cast<std::size_t>(found - document.images.begin()));
  const std::string folded = ZipHelper::foldedName(fileName);
  const bool stillUsed = std::any_of(document.images.begin(), document.images.end(), [&](const ImageReference& image) {
    return ZipHelper::foldedName(image.fileName) == folded;
  });
  document.markPartDirty(kDocumentPart);
  document.markPartDirty("word/_rels/document.xml.rels");
  document.markPartDirty("[Content_Types].xml");
  if (!stillUsed) document.markPartDirty(std::string(kMediaFolder) + fileName);
}

std::vector<ImageInfo> getImages(const WordDocument& document) {
  std::vector<ImageInfo> out;
  out.reserve(document.images.size());
  for (const auto& image : document.images) {
    ImageInfo info{image.id, image.fileName, 0, 0};
    for (const auto& child : document.body.children) {
      const Paragraph* paragraph = child.asParagraph();
      if (paragraph == nullptr) continue;
      for (const auto& c : paragraph->children) {
        const Run* run = c.asRun();
        if (run == nullptr || !shows(*run, image.id)) continue;
        info.widthPx = run->drawing->widthInPixels();
        info.heightPx = run->drawing->heightInPixels();
        break;
      }
    }
    out.push_back(std::move(info));
  }
  return out;
}

}  // namespace tessaro
