#pragma once

#include <cstdint>
#include <string>

namespace tessaro {

// One image part as listed: its relationship id, its media file name and the
// size in pixels (rounded toward zero) of the picture that shows it.
struct ImageInfo {
  std::string id;
  std::string fileName;
  std::int64_t widthPx = 0;
  std::int64_t heightPx = 0;

  friend bool operator==(const ImageInfo&, const ImageInfo&) = default;
};

}  // namespace tessaro
