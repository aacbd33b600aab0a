#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "tessaro/errors/ImageErrors.h"

namespace tessaro {

// The kinds of image file told apart by their first bytes. This is the one
// place that knows those signatures: reading a size and naming a format both
// ask it.
enum class ImageSignature {
  none,
  png,
  jpeg,  // the start-of-image marker
  gif,
  bmp,
  tiffLittleEndian,
  tiffBigEndian,
  webp,
  emf,
  placeableWmf,  // a WMF behind its 22-byte placeable header
  wmf,
};

// The kind of image `bytes` start like; none for any other start. Only the
// signature is looked at: whether the rest is whole is the caller's concern.
ImageSignature imageSignatureOf(const std::uint8_t* bytes, std::size_t size);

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
