#pragma once

#include <cstdint>
#include <string_view>

namespace tessaro {

// The largest w:id of the annotations in a part's XML as written, 0 where
// there is none. The model reads some content as kept XML (text boxes in an
// alternate content's fallback, elements it does not model), whose ids are
// still the file's: a new annotation must be numbered above them or it
// would share an id with one of them.
struct AnnotationIds {
  // Tracked-change elements: w:ins, w:del, moves and their ranges, property
  // changes, cell changes, custom XML change ranges.
  std::int64_t change = 0;
  // w:bookmarkStart and w:bookmarkEnd.
  std::int64_t bookmark = 0;
};

AnnotationIds largestAnnotationIds(std::string_view xml);

}  // namespace tessaro
