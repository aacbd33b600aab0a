/*
 * Checks reading pixel sizes from raw PNG and JPEG bytes, and building an image reference from
 * Base64 text. The size tests hand-make small byte sequences, cut or damage them, and expect the
 * error of the matching format. The reference tests follow the input through decoding, the file
 * name check and the choice of content type from the extension. Failures are compared by error
 * case, so that one kind of refusal cannot pass for another.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/models/Image.h"
#include "tessaro/models/ImageDimensions.h"

namespace tessaro {
namespace image_test {

std::vector<std::uint8_t> png(std::uint32_t w, std::uint32_t h) {
  // The bytes are the 8-byte signature, the chunk length 13, the type IHDR, then width and height
  // with the high byte first. Nothing after the height is needed to read the size.
  std::vector<std::uint8_t> b = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (std::uint32_t v : {w, h}) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  return b;  // exactly 24 bytes
}

ImageDimensions jpeg(const std::vector<std::uint8_t>& b) { return ImageDimensions::fromJPEG(b.data(), b.size()); }

TEST(ImageDimensionsTest, PNGSizeFromTheFirstChunk) {
  const auto b = png(640, 480);
  EXPECT_EQ(ImageDimensions::fromPNG(b.data(), b.size()), (ImageDimensions{640, 480}));
  const auto huge = png(0xFFFFFFFF, 1);  // unsigned, never negative
  // The largest 32-bit value must come back as 4294967295, so the size has to be held in a type
  // wider than 32 signed bits.
  EXPECT_EQ(ImageDimensions::fromPNG(huge.data(), huge.size()).widthPx, 4294967295);
  auto shortFile = b;
  // With 23 bytes the last byte of the height is missing, so the reader must check the length
  // before it reads.
  shortFile.resize(shortFile.size() - 1);
  auto badSignature = b;
  badSignature[1] = 'Q';
  const std::vector<std::vector<std::uint8_t>> bads = {shortFile, badSignature, {}};
  for (const auto& bad : bads) {
    try {
      ImageDimensions::fromPNG(bad.data(), bad.size());
      // ADD_FAILURE does not stop the test, so the remaining bad inputs are still tried.
      ADD_FAILURE() << "accepted a bad PNG";
    } catch (const ImageDimensionsError& e) {
      EXPECT_EQ(e, ImageDimensionsError::invalidPNG());
    }
  }
}

// A frame header stores height before width, while ImageDimensions takes width first. In the first
// case 0x0304 gives width 3*256+4 = 772 and 0x0102 gives height 258.
TEST(ImageDimensionsTest, JPEGSizeFromTheFirstStartOfFrame) {
  // SOI, APP0 of length 4, fill bytes, SOF2 (progressive): height 0x0102, width 0x0304.
  EXPECT_EQ(jpeg({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x04, 0xAA, 0xBB, 0xFF, 0xFF, 0xC2, 0x00, 0x11, 0x08, 0x01, 0x02,
                  0x03, 0x04}),
            (ImageDimensions{772, 258}));
  // A restart marker (no length) and DHT (0xC4, not a frame) are passed over.
  EXPECT_EQ(jpeg({0xFF, 0xD8, 0xFF, 0xD0, 0xFF, 0xC4, 0x00, 0x02, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00,
                  0x20}),
            (ImageDimensions{32, 16}));
}

TEST(ImageDimensionsTest, TruncatedOrBogusJPEGIsRefused) {
  // The cases end the walk at different points: no start marker, no marker after the fill bytes,
  // or a length that does not fit. A segment length counts its own two bytes, so a value below 2
  // is invalid and would not carry the walk past the field.
  const std::vector<std::vector<std::uint8_t>> bad = {
      {},
      {0xFF, 0xD8, 0xFF},
      {0xFF, 0xD9, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0},
      {0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0xFF},                  // only fill bytes
      {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10},  // frame header cut short
      {0xFF, 0xD8, 0xFF, 0xE1, 0x00},                          // length cut short
      {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 0x00, 0x00},        // length past the end
      {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x00, 0x00, 0x01, 0x00},  // zero and one lengths
  };
  for (const auto& b : bad) {
    try {
      jpeg(b);
      ADD_FAILURE() << "accepted a bad JPEG of " << b.size() << " bytes";
    } catch (const ImageDimensionsError& e) {
      EXPECT_EQ(e, ImageDimensionsError::invalidJPEG());
    }
  }
}

TEST(ImageDimensionsTest, AspectRatio) {
  EXPECT_DOUBLE_EQ((ImageDimensions{300, 200}).aspectRatio(), 1.5);
  // A height of zero or less gives 0, which avoids a division by zero and a negative ratio.
  EXPECT_EQ((ImageDimensions{300, 0}).aspectRatio(), 0);
  EXPECT_EQ((ImageDimensions{300, -2}).aspectRatio(), 0);
}

TEST(ImageReferenceTest, MimeTypesCompareExactly) {
  // Unknown, empty and upper-case extensions fall back to image/png.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"png", "image/png"},   {"jpg", "image/jpeg"},  {"jpeg", "image/jpeg"}, {"gif", "image/gif"},
      {"bmp", "image/bmp"},   {"tif", "image/tiff"},  {"tiff", "image/tiff"}, {"webp", "image/webp"},
      {"emf", "image/x-emf"}, {"wmf", "image/x-wmf"}, {"JPG", "image/png"},   {"", "image/png"},
      {"svg", "image/png"},
  };
  for (const auto& [ext, mime] : cases) EXPECT_EQ(ImageReference::mimeType(ext), mime) << ext;
}

TEST(ImageReferenceTest, FromBase64DecodesStrictlyAndChecksTheName) {
  // "Photo.JPG" gives image/jpeg, so the extension is lowered before the exact lookup. The type
  // follows the name alone: the four decoded bytes are the start of a PNG signature.
  const ImageReference ref = ImageReference::fromBase64("iVBORw==", "Photo.JPG", "rId5");
  EXPECT_EQ(ref.id, "rId5");
  EXPECT_EQ(ref.fileName, "Photo.JPG");
  EXPECT_EQ(ref.contentType, "image/jpeg");
  EXPECT_EQ(ref.data, (std::vector<std::uint8_t>{0x89, 0x50, 0x4E, 0x47}));

  // Decoding skips nothing: an inner space, a trailing newline, missing padding and foreign
  // characters are all refused.
  for (const std::string bad : {"iVBO Rw==", "iVBORw==\n", "iVBORw", "!!!!"}) {
    try {
      ImageReference::fromBase64(bad, "a.png", "rId1");
      ADD_FAILURE() << bad;
    } catch (const ImageError& e) {
      EXPECT_EQ(e.errorCase(), ImageError::Case::invalidBase64);
      EXPECT_STREQ(e.what(), "Invalid Base64 encoded image data");
    }
  }
  // The data is valid here, so the name must cause the error. A name has to be one plain
  // component: separators, dot names, control characters and percent-encoded dots are refused, and
  // so is an empty name.
  for (const std::string bad : {"../evil.png", "sub/a.png", "a\\b.png", "..", ".", "", "/abs.png", "a\nb.png",
                                "%2e%2e.png"}) {
    try {
      ImageReference::fromBase64("iVBORw==", bad, "rId1");
      ADD_FAILURE() << bad;
    } catch (const ImageError& e) {
      EXPECT_EQ(e.errorCase(), ImageError::Case::unsafeFileName) << bad;
    }
  }
}

TEST(ImageErrorTest, Messages) {
  // The messages carry the offending path, extension or name as given, which lets a caller show
  // what() directly.
  EXPECT_STREQ(ImageError::fileNotFound("/x.png").what(), "Image file not found: /x.png");
  EXPECT_STREQ(ImageError::unsupportedFormat("svg").what(), "Unsupported image format: svg");
  EXPECT_STREQ(ImageError::dimensionRequired().what(), "Image dimensions (width/height) are required");
  EXPECT_STREQ(ImageError::unsafeFileName("../a").what(), "Unsafe image file name: ../a");
}

}  // namespace image_test
}  // namespace tessaro
