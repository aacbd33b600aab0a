#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tessaro/models/InsertLocation.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Reads the picture file at `path` and shows it inline, `widthPx` by
// `heightPx` pixels (9525 EMU each), as the one run of a new paragraph placed
// at the location; returns the new image relationship id.
//
// The image part is stored under word/media/ by the file's own name, or, when
// another image or package entry already uses that name (ASCII case
// ignored), by the name with "-2", "-3", ... before its extension. The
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

// The name an image part from a file of this name is stored under in
// word/media/: the name itself when no image of the document and no package
// entry uses it (ASCII case ignored), else the first free one of
// "stem-2.ext", "stem-3.ext", ...
std::string unusedMediaFileName(const WordDocument& document, std::string_view fileName);

}  // namespace tessaro
