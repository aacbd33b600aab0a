#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/ImageInfo.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Pictures of the body: an image part (bytes under word/media/, reached by a
// relationship of the main document) and the drawings that show it. A
// failed call changes and marks nothing.

// Shows the picture inline, widthPx by heightPx pixels (9525 EMU each), as
// the one run of a new paragraph at a body-child index clamped into the
// body (appended when absent); returns its new relationship id.
//
// The Base64 text is decoded strictly (any character outside the alphabet,
// blanks and line breaks included: ImageError::invalidBase64). The file
// name is reduced to its last "/" component, which must be one safe plain
// name (not "", ".", "..", no backslash: ImageError::unsafeFileName); the
// part is stored under it made safe for a part name, or under "stem-2.ext",
// ... when an image or an entry of the package already has that name
// (unusedMediaFileName). A negative
// size or one whose EMU value overflows is WordError. Marks the main
// document, the media part, the relationships and the content types.
std::string insertImageFromBase64(WordDocument& document, std::string_view base64, std::string_view fileName,
                                  std::int64_t widthPx, std::int64_t heightPx, std::optional<std::int64_t> at,
                                  std::string name, std::string description);
// The same with the bytes of the file at `path` (its last component names
// the part); an unreadable path is std::filesystem::filesystem_error.
std::string insertImage(WordDocument& document, const std::string& path, std::int64_t widthPx, std::int64_t heightPx,
                        std::optional<std::int64_t> at, std::string name, std::string description);

// The first picture of a top-level body paragraph that shows the image:
// each present size replaces that extent (no aspect ratio is kept).
// Nothing found: WordError::invalidFormat "Image '<id>' not found"; a
// negative or overflowing size: WordError. Marks "word/document.xml", also
// when no size is given.
void updateImage(WordDocument& document, const std::string& imageId, std::optional<std::int64_t> widthPx,
                 std::optional<std::int64_t> heightPx);

// Border and shadow of that first picture; each present value replaces its
// field. The colour must be six hexadecimal digits and the width (EMU) not
// negative, else WordError::invalidParameter.
void setImageStyle(WordDocument& document, const std::string& imageId, std::optional<bool> hasBorder,
                   std::optional<std::string> borderColor, std::optional<std::int64_t> borderWidth,
                   std::optional<bool> hasShadow);

// Removes the image part with the id and every run that shows it anywhere in
// the body (tables and block content controls too), so no drawing is left
// pointing at a relationship that is gone; paragraphs stay. The media part
// leaves the package once no image part has its name. Unknown id:
// WordError::invalidFormat "Image '<id>' not found". When the body would
// still refer to the relationship afterwards (a picture in a hyperlink, a
// field result, an inline content control, legacy VML), nothing is deleted:
// WordError::invalidFormat.
void deleteImage(WordDocument& document, const std::string& imageId);

// One entry per image part in order, sized by the first picture of the last
// top-level paragraph that shows it; 0 by 0 when none does.
std::vector<ImageInfo> getImages(const WordDocument& document);

}  // namespace tessaro
