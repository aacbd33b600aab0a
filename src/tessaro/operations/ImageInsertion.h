#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/Drawing.h"
#include "tessaro/models/Image.h"
#include "tessaro/models/InsertLocation.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Reads the picture file at `path` and shows it inline, `widthPx` by
// `heightPx` pixels (9525 EMU each), as the one run of a new paragraph placed
// at the location; returns the new image relationship id.
//
// The image part is stored under word/media/ by the file's own name made
// safe (safeMediaFileName), or, when another image or package entry already
// uses that name (ASCII case ignored), by the name with "-2", "-3", ...
// before its extension. The
// picture gets the next wp:docPr id of the package. Marks the media part,
// the main document, its relationships and the content types modified.
//
// Fails, changing nothing, with std::filesystem::filesystem_error when the
// path is not a readable regular file (a folder or a FIFO is refused without
// being read), ImageError::unsafeFileName for a file name that cannot stand
// in word/media/, WordError when a size is negative or its EMU value
// overflows, and InsertLocationError when the location cannot be resolved.
std::string insertImage(WordDocument& document, const std::string& path, std::int64_t widthPx, std::int64_t heightPx,
                        const InsertLocation& at, std::string name, std::string description);

// Appends the image part and marks its media part, the main document's
// relationships and the content types modified.
void addImagePart(WordDocument& document, ImageReference image);

// Pixels as EMU (9525 each). A negative count or one whose EMU value does
// not fit 64 bits is WordError::invalidParameter naming `key`.
std::int64_t pixelsToEMU(std::int64_t pixels, std::string_view key);

// The name itself when `taken` refuses it not, else the first of
// "stem-2.ext", "stem-3.ext", ... it does not refuse (a leading dot starts
// no extension).
std::string firstFreeFileName(std::string_view fileName, const std::function<bool(const std::string&)>& taken);

// The name made safe to stand in a part name: a name of ASCII letters,
// digits, "-", "_" and "." that does not end with a dot stays as it is.
// Otherwise every other character (grapheme cluster) becomes "_", the
// extension (the ASCII letters and digits after the last dot, a leading dot
// starting none) is kept, what follows it joins the stem ("pic.png?x=1" ->
// "pic_x_1.png"), an empty stem is "image", and a final dot becomes "_".
std::string safeMediaFileName(std::string_view fileName);

// The name an image part from a file of this name is stored under in
// word/media/: its safe form (safeMediaFileName) when no image of the
// document and no package entry uses it (ASCII case ignored), else the
// first free one of "stem-2.ext", "stem-3.ext", ...
std::string unusedMediaFileName(const WordDocument& document, std::string_view fileName);

// Shows the picture floating (wp:anchor), `width` by `height` EMU placed by
// `position`, in a run appended to the paragraph at `paragraphIndex` as
// insertDrawing counts it (the count itself appends a new paragraph);
// returns the new relationship id: "rId" + (image parts + 10), raised past
// every id the main document's relationships already use.
//
// The bytes must be a whole picture whose format sniffImageFormat knows and
// which the file name's extension, when it names an image format, agrees
// with (WordError::invalidFormat otherwise); the part gets the sniffed
// content type. The file name must be one safe plain name
// (ImageError::unsafeFileName); the part is stored under unusedMediaFileName's
// choice (the name made safe, numbered when taken). A negative size is
// WordError::invalidParameter, a bad index WordError::invalidIndex. Marks
// the media part, the main document, its relationships and the content
// types.
std::string insertFloatingImage(WordDocument& document, std::vector<std::uint8_t> bytes, std::string_view fileName,
                                std::int64_t width, std::int64_t height, AnchorPosition position,
                                std::int64_t paragraphIndex);

}  // namespace tessaro
