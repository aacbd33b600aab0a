#pragma once

#include <cstdint>
#include <string_view>

namespace tessaro {

// The largest w:id held by a tracked-change element (w:ins, w:del, moves and
// their ranges, property changes, cell changes, custom XML change ranges) in
// a part's XML as written; 0 when there is none. Changes the model keeps as
// read still hold their ids in the file, so a new change must be numbered
// above them or it would share an id with one of them.
std::int64_t largestChangeMarkId(std::string_view xml);

}  // namespace tessaro
