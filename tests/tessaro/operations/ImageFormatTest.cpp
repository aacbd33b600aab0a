/*
 * Checks how image formats are recognised, using small hand-built byte strings in place of picture
 * files. One table pairs a whole picture of a format with its content type and with a length at
 * which a cut copy must be refused. A second table checks whether a file name's extension
 * contradicts a format already known.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/operations/ImageFormat.h"

namespace tessaro {
namespace image_format_test {

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Each cast keeps the low eight bits, so the lowest byte comes first: 30 becomes 1E 00 00 00.
std::string little32(std::uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

std::string bmp() { return "BM" + little32(30) + little32(0) + little32(26) + std::string(18, '\0') + "pxls"; }
// The explicit lengths keep the zero bytes, since a string built from a bare literal ends at the
// first one.
std::string tiff() { return std::string("II*\0", 4) + little32(8) + std::string("\x01\0", 2) + std::string(12, '\0'); }
std::string emf() {
  std::string header = little32(1) + little32(88) + std::string(32, '\0') + little32(0x464D4520) + little32(0) +
                       little32(88) + std::string(36, '\0');
  return header;
}
std::string wmf() {
  // Placeable header (22 bytes), then a metafile header of 9 words.
  return std::string("\xD7\xCD\xC6\x9A", 4) + std::string(18, '\0') + std::string("\x01\0\x09\0\0\x03", 6) +
         little32(9) + std::string(8, '\0');
}
std::string webp() { return "RIFF" + little32(8) + "WEBPVP8 "; }

TEST(ImageFormatTest, WholePicturesAreKnownByTheirBytesAndCutOnesAreNot) {
  const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + std::string(17, '\0') +
                          std::string("\0\0\0\0IEND", 8) + "\xAE\x42\x60\x82";
  const std::string jpeg = std::string("\xFF\xD8\xFF\xE0\0\x02\xFF\xD9\0\0", 10);
  const std::string gif = std::string("GIF87a", 6) + std::string(7, '\0') + ";";
  // The cuts fall where a needed piece is lost: 25 bytes of the BMP end before the pixel offset
  // 26, and 80 of the EMF before its stated 88. The JPEG keeps 5, inside its first segment,
  // because dropping one byte would only shorten the two zeros after its end marker.
  const struct {
    const char* name;
    std::string whole;
    std::string_view contentType;
    std::size_t cut;  // bytes a cut copy keeps
  } cases[] = {
      {"png", png, "image/png", png.size() - 1},   {"jpeg", jpeg, "image/jpeg", 5},
      {"gif", gif, "image/gif", gif.size() - 1},   {"bmp", bmp(), "image/bmp", 25},
      {"tiff", tiff(), "image/tiff", 12},          {"emf", emf(), "image/x-emf", 80},
      {"wmf", wmf(), "image/x-wmf", 30},           {"webp", webp(), "image/webp", 14},
  };
  for (const auto& c : cases) {
    const auto format = sniffImageFormat(bytes(c.whole));
    ASSERT_TRUE(format) << c.name;
    EXPECT_EQ(format->contentType, c.contentType) << c.name;
    EXPECT_FALSE(sniffImageFormat(bytes(c.whole.substr(0, c.cut)))) << c.name;
  }
  EXPECT_FALSE(sniffImageFormat(bytes("just some text")));
  EXPECT_FALSE(sniffImageFormat({}));
  // A start of image not followed by a marker is no JPEG, whatever its end.
  EXPECT_FALSE(sniffImageFormat(bytes(std::string("\xFF\xD8\x00\xE0\0\x02\xFF\xD9", 8))));
}

TEST(ImageFormatTest, AnExtensionNamingAnotherFormatDisagrees) {
  const ImageFormat jpeg{"image/jpeg", "jpeg"};
  // A missing extension, an unknown one such as .bin and the bare name .png count as agreement.
  // Case is ignored, so .JPEG matches.
  const struct {
    const char* name;
    bool agrees;
  } cases[] = {{"a.jpg", true}, {"a.JPEG", true}, {"a.png", false}, {"a.gif", false},
               {"a", true},     {"a.bin", true},  {".png", true}};
  for (const auto& c : cases) EXPECT_EQ(extensionAgreesWith(c.name, jpeg), c.agrees) << c.name;
}

}  // namespace image_format_test
}  // namespace tessaro
