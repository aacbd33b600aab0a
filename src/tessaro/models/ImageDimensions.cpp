/*
 * Recognises image formats by their leading bytes and reads pixel sizes from PNG and JPEG headers
 * without decoding the picture. fromBytes() picks the reader by extension, and the reader then
 * checks the signature itself, so JPEG bytes passed as "png" are refused with invalidPNG.
 */
#include "tessaro/models/ImageDimensions.h"

#include <algorithm>
#include <initializer_list>

namespace tessaro {
namespace {

bool startsWith(const std::uint8_t* b, std::size_t n, std::initializer_list<std::uint8_t> prefix) {
  // The length test comes first so that std::equal cannot read past the end of a short buffer.
  return n >= prefix.size() && std::equal(prefix.begin(), prefix.end(), b);
}

// Each byte is widened to 64 bits before the shift, so a top byte of 0x80 or more cannot make the
// result negative. The bytes 00 00 01 00 give 256.
std::int64_t bigEndian32(const std::uint8_t* b) {
  return (static_cast<std::int64_t>(b[0]) << 24) | (static_cast<std::int64_t>(b[1]) << 16) |
         (static_cast<std::int64_t>(b[2]) << 8) | static_cast<std::int64_t>(b[3]);
}

// 0xC4, 0xC8 and 0xCC fall in the same range but are left out: in JPEG they mark Huffman tables, a
// reserved extension and arithmetic conditioning, not a frame header with a size.
bool isStartOfFrame(std::uint8_t marker) {
  switch (marker) {
    case 0xC0: case 0xC1: case 0xC2: case 0xC3: case 0xC5: case 0xC6: case 0xC7:
    case 0xC9: case 0xCA: case 0xCB: case 0xCD: case 0xCE: case 0xCF:
      return true;
    default:
      return false;
  }
}

}  // namespace

ImageSignature imageSignatureOf(const std::uint8_t* b, std::size_t n) {
  if (startsWith(b, n, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return ImageSignature::png;
  if (startsWith(b, n, {0xFF, 0xD8})) return ImageSignature::jpeg;
  if (startsWith(b, n, {'G', 'I', 'F', '8', '7', 'a'}) || startsWith(b, n, {'G', 'I', 'F', '8', '9', 'a'})) {
    return ImageSignature::gif;
  }
  if (startsWith(b, n, {'B', 'M'})) return ImageSignature::bmp;
  if (startsWith(b, n, {'I', 'I', 42, 0})) return ImageSignature::tiffLittleEndian;
  if (startsWith(b, n, {'M', 'M', 0, 42})) return ImageSignature::tiffBigEndian;
  // RIFF is a container shared with formats such as WAV, so the form name at bytes 8 to 11 has to
  // decide.
  if (startsWith(b, n, {'R', 'I', 'F', 'F'}) && n >= 16 && std::equal(b + 8, b + 12, "WEBP")) {
    return ImageSignature::webp;
  }
  if (startsWith(b, n, {0x01, 0x00, 0x00, 0x00})) return ImageSignature::emf;
  if (startsWith(b, n, {0xD7, 0xCD, 0xC6, 0x9A})) return ImageSignature::placeableWmf;
  if (startsWith(b, n, {0x01, 0x00, 0x09, 0x00}) || startsWith(b, n, {0x02, 0x00, 0x09, 0x00})) {
    return ImageSignature::wmf;
  }
  return ImageSignature::none;
}

double ImageDimensions::aspectRatio() const noexcept {
  if (heightPx <= 0) return 0;
  return static_cast<double>(widthPx) / static_cast<double>(heightPx);
}

ImageDimensions ImageDimensions::fromPNG(const std::uint8_t* b, std::size_t n) {
  // The 24 bytes cover the 8-byte signature, the chunk's 4-byte length and 4-byte type, and the
  // two 4-byte sizes at 16 and 20.
  if (n < 24 || imageSignatureOf(b, n) != ImageSignature::png) throw ImageDimensionsError::invalidPNG();
  // The first chunk's width and height, read by position.
  return {bigEndian32(b + 16), bigEndian32(b + 20)};
}

ImageDimensions ImageDimensions::fromJPEG(const std::uint8_t* b, std::size_t size) {
  const auto n = static_cast<std::int64_t>(size);
  if (n < 4 || imageSignatureOf(b, size) != ImageSignature::jpeg) throw ImageDimensionsError::invalidJPEG();
  std::int64_t i = 2;
  while (i < n - 1) {
    if (b[i] != 0xFF) {
      ++i;
      continue;
    }
    while (i < n - 1 && b[i] == 0xFF) ++i;
    // A marker may follow several 0xFF fill bytes; the loop above has stepped over them.
    const std::uint8_t marker = b[i];
    ++i;
    if (isStartOfFrame(marker)) {
      // i is just past the marker. Two length bytes, one precision byte, two of height and two of
      // width make seven. Height bytes 02 58 give 2 * 256 + 88 = 600.
      if (i + 7 > n) throw ImageDimensionsError::invalidJPEG();
      const std::int64_t height = b[i + 3] * 256 + b[i + 4];
      const std::int64_t width = b[i + 5] * 256 + b[i + 6];
      return {width, height};
    }
    // These markers stand alone, with no length after them, so reading one would jump by unrelated
    // bytes.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) continue;
    if (i + 2 > n) throw ImageDimensionsError::invalidJPEG();
    // The segment length counts its own two bytes; a length below two still
    // moves on, since the byte at i is then not a marker start.
    i += b[i] * 256 + b[i + 1];
  }
  throw ImageDimensionsError::invalidJPEG();
}

ImageDimensions ImageDimensions::fromBytes(const std::string& extension, const std::vector<std::uint8_t>& bytes) {
  if (extension == "png") return fromPNG(bytes.data(), bytes.size());
  if (extension == "jpg" || extension == "jpeg") return fromJPEG(bytes.data(), bytes.size());
  throw ImageDimensionsError::unsupportedFormat(extension);
}

}  // namespace tessaro
