// Pictures: inline insertion from Base64 data or a file, resizing,
// restyling, deleting and listing, exporting image parts to files, and
// floating pictures.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <variant>

#include "server/HandlerHelpers.h"
#include "server/InsertAnchors.h"
#include "server/ToolRegistry.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/files/FileBytes.h"
#include "tessaro/models/ImageDimensions.h"
#include "tessaro/operations/ImageExport.h"
#include "tessaro/operations/ImageFormat.h"
#include "tessaro/operations/ImageInsertion.h"
#include "tessaro/operations/ImageOperations.h"
#include "tessaro/text/Base64.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/models/WordDocument.h"
#include "tessaro/text/AsciiCase.h"

namespace velnor::server {
namespace {

using tessaro::ImageError;
using tessaro::WordDocument;
using tessaro::WordError;

// Used by both inline insertions when the call gives no name; the floating insertion does not read
// one.
constexpr const char* kDefaultPictureName = "Picture";

std::string boolText(bool value) { return value ? "true" : "false"; }

// A separator goes in only once something has been written, so an empty list gives an empty
// string, and the replies built from it then end after their colon.
std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& part : parts) out += (out.empty() ? "" : ", ") + part;
  return out;
}

// Integer division rounds down: 2047 bytes show as 1KB and anything under 1024 as 0KB.
std::string kilobytes(std::size_t bytes) { return std::to_string(bytes / 1024) + "KB"; }

// A file name the caller gives for a new image part must stand alone in
// word/media/: no folders, no "." or "..", no control characters.
void requireSafeFileName(const std::string& fileName) {
  if (!tessaro::isSafeMediaFileName(fileName)) throw ImageError::unsafeFileName(fileName);
}

// The name the new image part was stored under: the given one made safe
// for a part name, numbered when it was taken.
const std::string& storedName(const WordDocument& document, const std::string& imageId) {
  // The reference leads into the document's own image entry, so the insertions call this inside
  // their edit, after the image is in, and copy the name straight into the reply.
  return tessaro::imageWithId(document, imageId).fileName;
}

// --- Inline insertion ---

std::string insertImage(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string base64 = ctx.args.requireString("base64");
  const std::string fileName = ctx.args.requireString("file_name");
  const std::int64_t width = ctx.args.requireInt("width");
  const std::int64_t height = ctx.args.requireInt("height");
  ctx.session(docId);
  // An absent index stays an empty optional and is handed on as such; no position is made up for
  // it here.
  const std::optional<std::int64_t> index = ctx.args.integer("index");
  std::string name = ctx.args.string("name").value_or(kDefaultPictureName);
  std::string description = ctx.args.string("description").value_or("");
  return ctx.edit(docId, [&](WordDocument& document) {
    // Undecodable data is reported before a bad name.
    if (!tessaro::decodeBase64(base64)) throw ImageError::invalidBase64();
    requireSafeFileName(fileName);
    // The decoding above is only a test whose bytes are dropped; this call receives the Base64
    // text itself.
    const std::string id = tessaro::insertImageFromBase64(document, base64, fileName, width, height, index,
                                                          std::move(name), std::move(description));
    // The name is read back from the document because it can differ from the one the caller sent.
    // The sizes are the requested ones.
    return "Inserted image '" + storedName(document, id) + "' with id '" + id + "' (" + std::to_string(width) + "x" +
           std::to_string(height) + " pixels)";
  });
}

// The pixel size a picture read from a file is inserted at: both given
// sizes as they are; one given, the other from the picture's own aspect
// ratio (truncated); none, the picture's own size.
std::pair<std::int64_t, std::int64_t> resolveImageDimensions(const std::string& path,
                                                             std::optional<std::int64_t> width,
                                                             std::optional<std::int64_t> height) {
  // With both sizes given the file is not opened here at all, so even a format whose size cannot
  // be read goes through this step.
  if (width && height) return {*width, *height};
  const std::string extension = tessaro::lowerCasedExtension(path);
  tessaro::ImageDimensions own;
  // Failures to read the size are turned into messages that show the file name without its
  // folders. Formats other than PNG and JPEG are told to give both sizes, which is the way past
  // this step.
  try {
    own = tessaro::ImageDimensions::fromBytes(extension, tessaro::readFileBytes(path));
  } catch (const tessaro::ImageDimensionsError& e) {
    using Case = tessaro::ImageDimensionsError::Case;
    const std::string file(tessaro::lastPathComponent(path));
    switch (e.errorCase()) {
      case Case::invalidPNG:
        throw WordError::invalidFormat("'" + file + "' is not a whole PNG image: its size cannot be read");
      case Case::invalidJPEG:
        throw WordError::invalidFormat("'" + file + "' is not a whole JPEG image: its size cannot be read");
      default:
        throw WordError::invalidFormat("the size of '" + file +
                                       "' cannot be read (PNG and JPEG only): give width and height");
    }
  }
  if (!width && !height) return {own.widthPx, own.heightPx};
  // The ratio is width over height. For a picture of 800x400 it is 2: a height of 150 gives a
  // width of 300, and a width of 301 gives 150.5, cut to a height of 150.
  const double ratio = own.aspectRatio();
  // Converting a double outside the target's range is undefined in C++, so the range is checked
  // before the cast. The lower bound is itself a valid value and therefore passes, while the upper
  // one is refused. The key names the side that was computed, not the one the caller gave.
  const auto whole = [](double value, const char* key) {
    // 2^63 is the first double past the signed 64-bit range.
    if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0) {
      throw WordError::invalidParameter(key, "the computed size does not fit a 64-bit integer");
    }
    return static_cast<std::int64_t>(value);
  };
  // Exactly one size is present from here on, since both and neither have returned above.
  if (height) return {whole(static_cast<double>(*height) * ratio, "width"), *height};
  // The conditions guard the division. When they do not hold, the width is kept and the picture's
  // own height is used without scaling.
  if (own.heightPx > 0 && ratio > 0) return {*width, whole(static_cast<double>(*width) / ratio, "height")};
  return {*width, own.heightPx};
}

// The debug label of the placement: the key that gives it.
std::string anchorLabel(const ToolArguments& args) {
  // Only the first key found is used, and a call with no anchor is labelled "index" whether or not
  // it gave one. The label goes to the debug log and has no part in where the picture lands.
  const auto present = detectPresentAnchors(args.json(), toolAnchorWhitelist(args.tool()));
  if (present.empty()) return "index";
  if (present.front() == "into_table_cell") return "intoTableCell";
  return present.front();
}

std::string insertImageFromPath(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string path = ctx.args.requireString("path");
  const Session& session = ctx.session(docId);
  // The placement and the path are both checked before any file is read and before the edit
  // starts, so a bad anchor leaves the document as it was.
  const auto location = readInsertAnchor(ctx.args);
  if (!pathExists(path)) throw WordError::fileNotFound(path);

  // A steady clock keeps the measured time right even if the system time is changed meanwhile.
  const auto start = std::chrono::steady_clock::now();
  const std::string fileName(tessaro::lastPathComponent(path));
  // Written before the insertion, so both counts show the document as it was. A call that fails
  // further on leaves this entry without a matching exit entry. Only the file name is logged, not
  // its folders.
  ctx.debugLog.log("insertImageFromPath.entry",
                   {{"doc_id", docId},
                    {"anchor", anchorLabel(ctx.args)},
                    {"imagePath", fileName},
                    {"bodyChildrenCount", std::to_string(session.document.body.children.size())},
                    {"imagesCount", std::to_string(session.document.images.size())}});

  const auto size = resolveImageDimensions(path, ctx.args.integer("width"), ctx.args.integer("height"));
  // Named copies: a lambda cannot capture structured bindings under every compiler.
  const auto width = size.first;
  const auto height = size.second;
  // A file named as a picture must be a whole one of that kind.
  if (tessaro::ImageReference::knownMimeType(tessaro::lowerCasedExtension(path))) {
    // When the caller gives both sizes, resolveImageDimensions has not opened the file, so this is
    // the first look at its content. It comes before the edit; a file whose extension is not a
    // known picture type skips it.
    tessaro::requirePicture(tessaro::readFileBytes(path), fileName);
  }
  std::string name = ctx.args.string("name").value_or(kDefaultPictureName);
  std::string description = ctx.args.string("description").value_or("");

  // Declared outside the edit because the exit entry of the log needs it after the edit has
  // returned.
  std::string id;
  std::string reply = ctx.edit(docId, [&](WordDocument& document) {
    // Three cases follow: no location passes an empty index, a paragraph index passes its number,
    // and any other anchor goes whole to the overload that takes a location.
    const auto* index = location ? location->as<tessaro::InsertLocation::ParagraphIndex>() : nullptr;
    if (!location || index) {
      // A plain index is clamped into the body, unlike an anchor.
      const auto at = index ? std::optional(index->index) : std::nullopt;
      id = tessaro::insertImage(document, path, width, height, at, std::move(name), std::move(description));
    } else {
      id = tessaro::insertImage(document, path, width, height, *location, std::move(name), std::move(description));
    }
    return "Inserted image '" + storedName(document, id) + "' with id '" + id + "' (" + std::to_string(width) + "x" +
           std::to_string(height) + " pixels)";
  });
  // The time runs from after the argument checks to the end of the edit, so reading the file for
  // its size and the picture check are included.
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  ctx.debugLog.log("insertImageFromPath.exit",
                   {{"doc_id", docId}, {"imageId", id}, {"elapsedMs", std::to_string(elapsed.count())}});
  return reply;
}

// --- Editing and listing ---

std::string updateImage(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string imageId = ctx.args.requireString("image_id");
  ctx.session(docId);
  const auto width = ctx.args.integer("width");
  const auto height = ctx.args.integer("height");
  // Both sizes stay optional, so the model can tell a size that was not given from one that was.
  // Nothing is worked out here for a missing side, unlike in insertImageFromPath.
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::updateImage(document, imageId, width, height);
    // The reply lists only what the caller gave: a width of 300 alone ends in "width: 300px".
    std::vector<std::string> parts;
    if (width) parts.push_back("width: " + std::to_string(*width) + "px");
    if (height) parts.push_back("height: " + std::to_string(*height) + "px");
    return "Updated image '" + imageId + "': " + joined(parts);
  });
}

std::string setImageStyle(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string imageId = ctx.args.requireString("image_id");
  ctx.session(docId);
  // Kept as an optional because false and absent differ: false is passed on and reported as
  // "border: false", while an absent key is passed as empty and left out of the reply.
  const auto hasBorder = ctx.args.boolean("has_border");
  const auto borderColor = ctx.args.string("border_color");
  const auto borderWidth = ctx.args.integer("border_width");
  const auto hasShadow = ctx.args.boolean("has_shadow");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::setImageStyle(document, imageId, hasBorder, borderColor, borderWidth, hasShadow);
    std::vector<std::string> parts;
    if (hasBorder) parts.push_back("border: " + boolText(*hasBorder));
    if (borderColor) parts.push_back("color: " + *borderColor);
    if (borderWidth) parts.push_back("width: " + std::to_string(*borderWidth));
    if (hasShadow) parts.push_back("shadow: " + boolText(*hasShadow));
    return "Updated image style for '" + imageId + "': " + joined(parts);
  });
}

std::string deleteImage(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string imageId = ctx.args.requireString("image_id");
  return ctx.edit(docId, [&](WordDocument& document) {
    tessaro::deleteImage(document, imageId);
    return "Deleted image '" + imageId + "'";
  });
}

std::string listImages(ToolContext& ctx) {
  // The document comes from ctx.document and not from a session lookup, with a source path taking
  // precedence. That is why doc_id is not required here as it is in the exports.
  const DocumentView document = ctx.document(DocumentPrecedence::sourcePathFirst);
  const auto images = tessaro::getImages(*document);
  if (images.empty()) return "No images in document";
  std::string reply = "Found " + std::to_string(images.size()) + " image(s):\n";
  for (const auto& image : images) {
    reply += "- id: " + image.id + ", file: " + image.fileName + ", size: " + std::to_string(image.widthPx) + "x" +
             std::to_string(image.heightPx) + "px\n";
  }
  return reply;
}

// --- Export ---

std::string exportImage(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string imageId = ctx.args.requireString("image_id");
  const std::string savePath = ctx.args.requireString("save_path");
  // A reference into the session's document, so unsaved changes count. It is used directly for the
  // file and for the reported size, and no edit is opened because the document does not change.
  const auto& image = tessaro::imageWithId(ctx.session(docId).document, imageId);
  tessaro::writeImageFile(image, savePath);
  return "Saved image " + imageId + " to " + savePath + " (" + kilobytes(image.data.size()) + ")";
}

std::string exportAllImages(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string outputDir = ctx.args.requireString("output_dir");
  const WordDocument& document = ctx.session(docId).document;
  // Answered before output_dir is used, so a document without pictures causes no file work.
  if (document.images.empty()) return "No images to export";
  const auto exported = tessaro::exportAllImages(document, outputDir);
  std::string reply = "Exported " + std::to_string(exported.size()) + " image(s) to " + outputDir + ":\n";
  // Names and sizes come from the export's own result, so the list shows what was written and not
  // what the document holds.
  for (const auto& file : exported) reply += "  - " + file.fileName + " (" + kilobytes(file.bytes) + ")\n";
  return reply;
}

// --- Floating pictures ---

// Sizes and offsets of a floating picture: EMU for a picture given by path;
// pixels for one given as Base64 data, where an offset may also be an
// alignment word (left, center, right; top, center, bottom) or a whole
// number of pixels written as text.
struct FloatingPlacement {
  // Follows the kind of source: true for Base64 data, false for a path. Every conversion below
  // depends on it, so it must be set before any size or offset is read.
  bool pixels = false;
  // A reference, so a placement must not outlive the arguments; insertFloatingImage keeps it as a
  // local for the length of one call.
  const ToolArguments& args;

  std::int64_t emu(std::int64_t value, const char* key) const {
    if (!pixels) return value;
    // The product is checked because a large pixel count could overflow 64 bits: 100 pixels become
    // 952500, and a count too large to convert is refused under its key.
    if (auto emu = tessaro::checkedMultiply(value, tessaro::kEMUPerPixel)) return *emu;
    throw WordError::invalidParameter(key, std::to_string(value) + " pixels do not fit in EMU (9525 a pixel)");
  }
  std::int64_t size(const char* key) const {
    // Refused before the conversion, so that the message shows the value as the caller gave it.
    const auto value = args.measure(key);
    // The default is already in EMU, so it is returned without conversion whichever unit the call
    // uses.
    if (!value) return 2000000;
    const std::int64_t extent = emu(*value, key);
    // The limit is compared in EMU for both units, but the message gives it, and the value, in the
    // unit the caller wrote.
    if (extent > tessaro::kLargestExtentEMU) {
      throw WordError::invalidParameter(key, "must be at most " +
                                                 (pixels ? std::to_string(tessaro::kLargestExtentPixels) + " pixels"
                                                         : std::to_string(tessaro::kLargestExtentEMU) + " EMU") +
                                                 ", got " + std::to_string(*value));
    }
    return extent;
  }
  // The offset, or the alignment word as it was given.
  std::variant<std::int64_t, std::string> offset(const char* key) const {
    // Tried in order: a real integer, then, for pixels only, a number written as text, and last
    // the word itself. "-40" as text gives -381000 EMU, while "center" comes back as it is for
    // place to judge. For a picture given by path anything but an integer counts as 0.
    if (auto value = args.integer(key)) return emu(*value, key);
    if (!pixels) return std::int64_t{0};
    const auto text = args.string(key);
    if (!text) return std::int64_t{0};
    if (auto value = tessaro::parseInt64(*text)) return emu(*value, key);
    return *text;
  }
  // The offset, or the alignment when one of the three words came.
  template <typename Alignment>
  void place(const char* key, const std::array<std::string_view, 3>& words, std::optional<std::int64_t>& offsetField,
             std::optional<Alignment>& alignmentField) const {
    // On success a number fills only the offset field and a word only the alignment field; the
    // other one is left untouched. A word outside the axis's own list is refused, so "top" fails
    // as a horizontal position.
    auto value = offset(key);
    const auto* word = std::get_if<std::string>(&value);
    if (word == nullptr) {
      offsetField = std::get<std::int64_t>(value);
      return;
    }
    if (std::find(words.begin(), words.end(), *word) == words.end()) {
      throw WordError::invalidParameter(key, "expected " + std::string(words[0]) + ", " + std::string(words[1]) +
                                                 ", " + std::string(words[2]) + " or pixels, got " + *word);
    }
    // The listed words must also be raw values of the alignment type, otherwise the field would be
    // left empty here.
    alignmentField = tessaro::fromRawValue<Alignment>(*word);
  }
};

// Lowering the text first lets "topAndBottom" match in any case. An absent or unknown name is not
// refused but wraps as square.
tessaro::WrapType wrapTypeNamed(std::string text) {
  text = tessaro::text::asciiLowered(std::move(text));
  using tessaro::WrapType;
  if (text == "none") return WrapType::none;
  if (text == "tight") return WrapType::tight;
  if (text == "through") return WrapType::through;
  if (text == "topandbottom") return WrapType::topAndBottom;
  if (text == "behindtext") return WrapType::behindText;
  if (text == "infrontoftext") return WrapType::inFrontOfText;
  return WrapType::square;
}

tessaro::AnchorPosition floatingPosition(const ToolArguments& args, const FloatingPlacement& placement) {
  tessaro::AnchorPosition position;
  if (auto relative = args.string("horizontal_relative")) {
    // A name that is not recognised leaves the default that AnchorPosition starts with, whereas a
    // wrong position word further down stops the call.
    if (auto from = tessaro::fromRawValue<tessaro::HorizontalRelativeFrom>(*relative)) {
      position.horizontalRelativeFrom = *from;
    }
  }
  placement.place("horizontal_position", {"left", "center", "right"}, position.horizontalOffset,
                  position.horizontalAlignment);
  placement.place("vertical_position", {"top", "center", "bottom"}, position.verticalOffset,
                  position.verticalAlignment);
  position.wrapType = wrapTypeNamed(args.string("wrap_type").value_or("square"));
  // Overlap is allowed unless the call says false.
  position.allowOverlap = args.boolean("allow_overlap").value_or(true);
  return position;
}

std::string insertFloatingImage(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  ctx.session(docId);
  const auto source = ctx.args.pictureSource();
  // Null when the picture was given by path. The pointer leads into source, which therefore has to
  // stay a named local for the rest of the function.
  const auto* data = std::get_if<ToolArguments::PictureData>(&source);
  const FloatingPlacement placement{data != nullptr, ctx.args};
  const std::int64_t paragraphIndex = ctx.args.integer("paragraph_index").value_or(0);
  // Sizes and position are judged before any bytes are decoded or read, so a bad placement is
  // reported ahead of a bad picture, and all of it before the edit begins.
  const std::int64_t width = placement.size("width");
  const std::int64_t height = placement.size("height");
  tessaro::AnchorPosition position = floatingPosition(ctx.args, placement);

  std::string fileName;
  std::vector<std::uint8_t> bytes;
  if (data) {
    auto decoded = tessaro::decodeBase64(data->base64);
    // The order matches insertImage: undecodable data is reported before an unusable name.
    if (!decoded) throw ImageError::invalidBase64();
    requireSafeFileName(data->fileName);
    fileName = data->fileName;
    bytes = std::move(*decoded);
  } else {
    const std::string& path = std::get<ToolArguments::PictureFile>(source).path;
    // A picture given by path takes its name from the path, so the check of caller-given names
    // applies only to the Base64 branch.
    fileName = tessaro::lastPathComponent(path);
    bytes = tessaro::readFileBytes(path);
  }
  return ctx.edit(docId, [&](WordDocument& document) {
    // Width and height are EMU by now, whereas the inline insertions pass pixels. The bytes and
    // the position are moved out of the enclosing function, so this body can do its work only
    // once.
    const std::string id = tessaro::insertFloatingImage(document, std::move(bytes), fileName, width, height,
                                                        std::move(position), paragraphIndex);
    return "Inserted floating image '" + storedName(document, id) + "' at paragraph " +
           std::to_string(paragraphIndex);
  });
}

}  // namespace

void registerImageTools(ToolRegistry& tools) {
  tools.add("insert_image", insertImage);
  tools.add("insert_image_from_path", insertImageFromPath);
  tools.add("update_image", updateImage);
  tools.add("set_image_style", setImageStyle);
  tools.add("delete_image", deleteImage);
  tools.add("list_images", listImages);
  tools.add("export_image", exportImage);
  tools.add("export_all_images", exportAllImages);
  tools.add("insert_floating_image", insertFloatingImage);
}

}  // namespace velnor::server
