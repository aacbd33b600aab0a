#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "tessaro/errors/ImageErrors.h"

namespace tessaro {

// A picture's size in pixels, read from its PNG or JPEG header.
struct ImageDimensions {
  std::int64_t widthPx = 0;
  std::int64_t heightPx = 0;

  // 0 when the height is 0 or less.
  double aspectRatio() const noexcept;

  // The size of a PNG or JPEG file's bytes, the rule chosen by its
  // lower-cased extension ("png", "jpg", "jpeg"; any other is
  // ImageDimensionsError::unsupportedFormat). Never a partial size.
  static ImageDimensions fromBytes(const std::string& extension, const std::vector<std::uint8_t>& bytes);
  // The header rules on bytes already in memory.
  static ImageDimensions fromPNG(const std::uint8_t* bytes, std::size_t size);
  static ImageDimensions fromJPEG(const std::uint8_t* bytes, std::size_t size);

  friend bool operator==(const ImageDimensions&, const ImageDimensions&) = default;
};

}  // namespace tessaro
