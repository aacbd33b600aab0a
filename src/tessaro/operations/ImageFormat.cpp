// Telling an image's format from its bytes.
#include "tessaro/operations/ImageFormat.h"

#include <algorithm>
#include <array>
#include <string>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/Image.h"
#include "tessaro/models/ImageDimensions.h"

namespace tessaro {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t little32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
         (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint32_t big32(const Bytes& b, std::size_t at) {
  return (static_cast<std::uint32_t>(b[at]) << 24) | (static_cast<std::uint32_t>(b[at + 1]) << 16) |
         (static_cast<std::uint32_t>(b[at + 2]) << 8) | static_cast<std::uint32_t>(b[at + 3]);
}

std::uint32_t tiff32(const Bytes& b, std::size_t at, bool little) { return little ? little32(b, at) : big32(b, at); }

// Signature, the IHDR chunk first and the IEND chunk last.
bool wholePNG(const Bytes& b) {
  static constexpr std::array<std::uint8_t, 8> kIEND{0, 0, 0, 0, 'I', 'E', 'N', 'D'};
  if (b.size() < 8 + 25 + 12) return false;
  if (big32(b, 8) != 13 || !std::equal(b.begin() + 12, b.begin() + 16, "IHDR")) return false;
  return std::equal(kIEND.begin(), kIEND.end(), b.end() - 12);
}

// Start of image with a marker after it, and the end-of-image marker
// (padding after it is allowed).
bool wholeJPEG(const Bytes& b) {
  if (b.size() < 4 || b[2] != 0xFF) return false;
  std::size_t end = b.size();
  while (end > 2 && b[end - 1] == 0) --end;
  return b[end - 2] == 0xFF && b[end - 1] == 0xD9;
}

// Header, logical screen descriptor, and the trailer byte.
bool wholeGIF(const Bytes& b) { return b.size() >= 14 && b.back() == 0x3B; }

// The file header's size field may not reach past the bytes.
bool wholeBMP(const Bytes& b) { return b.size() >= 26 && little32(b, 2) <= b.size() && little32(b, 10) < b.size(); }

// The first directory and its entries lie inside the bytes.
bool wholeTIFF(const Bytes& b, bool little) {
  if (b.size() < 8) return false;
  const std::uint64_t ifd = tiff32(b, 4, little);
  if (ifd < 8 || ifd + 2 > b.size()) return false;
  const std::uint64_t count = little ? (b[ifd] | (b[ifd + 1] << 8)) : ((b[ifd] << 8) | b[ifd + 1]);
  return count > 0 && ifd + 2 + count * 12 <= b.size();
}

// The header record names its own length and the whole file's.
bool wholeEMF(const Bytes& b) {
  if (b.size() < 88 || little32(b, 0) != 1 || little32(b, 40) != 0x464D4520) return false;
  return little32(b, 4) <= b.size() && little32(b, 48) <= b.size();
}

// Placeable header, then the metafile header whose size (in 16-bit words)
// may not reach past the bytes.
bool wholeWMF(const Bytes& b, std::size_t header) {
  if (b.size() < header + 18) return false;
  const std::uint64_t words = little32(b, header + 6);
  return words * 2 + header <= b.size() && words >= 9;
}

// The format, when the bytes are whole.
std::optional<ImageFormat> ifWhole(bool whole, ImageFormat format) {
  if (whole) return format;
  return std::nullopt;
}

}  // namespace

std::optional<ImageFormat> sniffImageFormat(const Bytes& b) {
  switch (imageSignatureOf(b.data(), b.size())) {
    case ImageSignature::png: return ifWhole(wholePNG(b), {"image/png", "png"});
    case ImageSignature::jpeg: return ifWhole(wholeJPEG(b), {"image/jpeg", "jpeg"});
    case ImageSignature::gif: return ifWhole(wholeGIF(b), {"image/gif", "gif"});
    case ImageSignature::bmp: return ifWhole(wholeBMP(b), {"image/bmp", "bmp"});
    case ImageSignature::tiffLittleEndian: return ifWhole(wholeTIFF(b, true), {"image/tiff", "tiff"});
    case ImageSignature::tiffBigEndian: return ifWhole(wholeTIFF(b, false), {"image/tiff", "tiff"});
    // The RIFF size counts the bytes after its own field.
    case ImageSignature::webp: return ifWhole(std::uint64_t{little32(b, 4)} + 8 <= b.size(), {"image/webp", "webp"});
    case ImageSignature::emf: return ifWhole(wholeEMF(b), {"image/x-emf", "emf"});
    case ImageSignature::placeableWmf: return ifWhole(wholeWMF(b, 22), {"image/x-wmf", "wmf"});
    case ImageSignature::wmf: return ifWhole(wholeWMF(b, 0), {"image/x-wmf", "wmf"});
    case ImageSignature::none: break;
  }
  return std::nullopt;
}

bool extensionAgreesWith(std::string_view fileName, const ImageFormat& format) {
  const std::string extension = lowerCasedExtension(fileName);
  const auto named = ImageReference::knownMimeType(extension);
  return !named || *named == format.contentType;
}

ImageFormat requirePicture(const Bytes& bytes, std::string_view fileName) {
  const std::string name(fileName);
  const auto format = sniffImageFormat(bytes);
  if (!format) {
    throw WordError::invalidFormat("'" + name + "' is not a whole PNG, JPEG, GIF, BMP, TIFF, WebP, EMF or WMF image");
  }
  if (!extensionAgreesWith(name, *format)) {
    throw WordError::invalidFormat("'" + name + "' holds " + std::string(format->contentType) +
                                   " data, which its extension does not name");
  }
  return *format;
}

}  // namespace tessaro
