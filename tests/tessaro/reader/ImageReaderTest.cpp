/*
 * Checks reading an image's pixel size and reading an image file whole, including which error type
 * a bad path, name or format raises. The fixture gives a test its own temporary folder, the tests
 * write small byte sequences into it under chosen names, and the readers get the resulting paths.
 * The samples hold only header bytes, so they are no complete pictures.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tessaro/reader/ImageReader.h"

namespace tessaro::reader {
namespace image_reader_test {

namespace fs = std::filesystem;

// A private folder for files the tests write.
class ImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep test runs that go on at the same time out of
    // each other's folders.
    dir_ = fs::temp_directory_path() / ("velnor-image-test-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The stream closes when the function ends, so the bytes are in the file before the caller can
  // open the returned path.
  std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const fs::path p = dir_ / name;
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p.string();
  }

  fs::path dir_;
};

// A 24-byte PNG head of the size.
std::vector<std::uint8_t> png(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> b = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  // Both numbers are written high byte first: a width of 3 becomes 0, 0, 0, 3. With the 16 bytes
  // above, that makes 24.
  for (std::uint32_t v : {w, h}) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  return b;
}

TEST_F(ImageFileTest, ImageDimensionsChooseTheRuleByExtension) {
  EXPECT_EQ(readImageDimensions(write("a.PNG", png(3, 4))), (ImageDimensions{3, 4}));
  // JPEG puts the height before the width, so the pairs 0 2 and 0 1 mean 1 wide and 2 high.
  EXPECT_EQ(readImageDimensions(write("b.jpeg", {0xFF, 0xD8, 0xFF, 0xC0, 0, 0x11, 8, 0, 2, 0, 1})),
            (ImageDimensions{1, 2}));
  try {
    // The bytes are a PNG head, yet the extension decides, and the error names it in lower case.
    readImageDimensions(write("c.GIF", png(3, 4)));
    // Reached only when nothing was thrown, which would otherwise let the test pass unnoticed.
    ADD_FAILURE();
  } catch (const ImageDimensionsError& e) {
    EXPECT_EQ(e, ImageDimensionsError::unsupportedFormat("gif"));
  }
  try {
    readImageDimensions(write("noext", png(3, 4)));
    ADD_FAILURE();
  } catch (const ImageDimensionsError& e) {
    EXPECT_EQ(e, ImageDimensionsError::unsupportedFormat(""));
  }
  const std::string missing = (dir_ / "missing.png").string();
  try {
    readImageDimensions(missing);
    ADD_FAILURE();
  } catch (const ImageDimensionsError& e) {
    EXPECT_EQ(e, ImageDimensionsError::fileNotFound(missing));
  }
  // The folder exists, so this is not the fileNotFound case, even though its name ends in .png.
  fs::create_directories(dir_ / "dir.png");
  EXPECT_THROW(readImageDimensions((dir_ / "dir.png").string()), fs::filesystem_error);
}

TEST_F(ImageFileTest, ReadImageFileReadsTheWholeFileUnderItsLastName) {
  const std::string path = write("Pic.Png", png(1, 1));
  const ImageReference ref = readImageFile(path, "rId9");
  EXPECT_EQ(ref.fileName, "Pic.Png");
  EXPECT_EQ(ref.contentType, "image/png");
  EXPECT_EQ(ref.data, png(1, 1));
  // A missing file is a filesystem_error here, unlike the ImageDimensionsError from
  // readImageDimensions.
  EXPECT_THROW(readImageFile((dir_ / "nope.png").string(), "rId1"), fs::filesystem_error);
  // On POSIX a backslash is an ordinary file name character, so the file can be created; the
  // reader refuses it although the same bytes were accepted above.
  EXPECT_THROW(readImageFile(write("a\\b.png", png(1, 1)), "rId1"), ImageError);
}

}  // namespace image_reader_test
}  // namespace tessaro::reader
