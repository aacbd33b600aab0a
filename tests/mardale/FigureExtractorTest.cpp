/*
 * Runs the figure extractor over temporary folders and checks the links it returns, the files it
 * leaves and their bytes. In the default mode createDirectory makes the folder and extract then
 * writes each picture at once; in the held-back mode extract only settles names and links, and
 * writeKept does the writing. An extractor remembers the names it has handed out, which is why
 * later pictures can get a numbered name.
 */
#include <gtest/gtest.h>

#include <Magick++.h>

#include <filesystem>

#include "mardale/FigureExtractor.h"
#include "mardale/ReportFixture.h"
#include "server/support/FakePackageIO.h"

namespace mardale {
namespace figure_extractor_test {

namespace fs = std::filesystem;
using tessaro::ImageReference;
using velnor::server::testing::slurp;
using velnor::server::testing::TempDir;

// The content type is image/png whatever the bytes hold, so a bitmap goes in declared as PNG and
// the conversions expected below cannot stem from a declared bitmap type.
ImageReference image(const std::string& id, const std::string& fileName, std::vector<std::uint8_t> bytes) {
  ImageReference reference;
  reference.id = id;
  reference.fileName = fileName;
  reference.contentType = "image/png";
  reference.data = std::move(bytes);
  return reference;
}

std::string bytesText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

TEST(FigureExtractorTest, OutputNames) {
  struct Case {
    std::string fileName;
    bool preserve;
    std::string expected;
  };
  // The bytes are the same bitmap throughout, so the name and the flag alone decide. Endings such
  // as .png, .JPG and .Webp stay as spelled; .bmp or no ending gives .png, and just the last
  // ending is replaced. With preserve set, .bmp stays. A slash, a backslash and a control byte
  // each become one underscore, while ".." and the empty name fall back to image.
  const Case cases[] = {
      {"image1.png", false, "figures/image1.png"}, {"photo.JPG", false, "figures/photo.JPG"},
      {"pic.Webp", false, "figures/pic.Webp"},     {"pic.bmp", false, "figures/pic.png"},
      {"blob", false, "figures/blob.png"},         {"archive.tar.bmp", false, "figures/archive.tar.png"},
      {"drawing.bmp", true, "figures/drawing.bmp"},
      // Names from the package never leave the directory.
      {"../evil.png", false, "figures/.._evil.png"}, {"..", true, "figures/image"},
      {"a\\b\x01.png", false, "figures/a_b_.png"},   {"", true, "figures/image"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    FigureExtractor extractor(dir.file("figures"));
    extractor.createDirectory();
    EXPECT_EQ(extractor.extract(image("rId1", c.fileName, testing::bmp2x2()), c.preserve), c.expected) << c.fileName;
    const std::string written = c.expected.substr(std::string("figures/").size());
    EXPECT_TRUE(fs::is_regular_file(dir.path / "figures" / written)) << c.fileName;
    // The temporary folder must hold one entry, figures itself: a name whose path was followed, as
    // in ../evil.png, would add a second.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1) << c.fileName;
  }
}

TEST(FigureExtractorTest, BitmapIsReencodedPixelForPixel) {
  TempDir dir;
  FigureExtractor extractor(dir.file("figs"), dir.path.string());
  extractor.createDirectory();
  EXPECT_EQ(extractor.extract(image("rId1", "pic.bmp", testing::bmp2x2()), false), "figs/pic.png");
  const std::string png = slurp(dir.file("figs/pic.png"));
  ASSERT_EQ(png.substr(0, 4), "\x89PNG");
  Magick::Image decoded;
  decoded.read(Magick::Blob(png.data(), png.size()));
  ASSERT_EQ(decoded.columns(), 2u);
  ASSERT_EQ(decoded.rows(), 2u);
  struct Pixel {
    unsigned x, y;
    double red, green, blue;
  };
  // The four colours all differ, so flipped rows, mirrored columns or exchanged red and blue would
  // fail. Channels are 0 or 1, which allows exact comparison.
  for (const Pixel p : {Pixel{0, 0, 1, 0, 0}, Pixel{1, 0, 1, 1, 1}, Pixel{0, 1, 0, 0, 1}, Pixel{1, 1, 0, 1, 0}}) {
    const Magick::ColorRGB color = decoded.pixelColor(p.x, p.y);
    EXPECT_DOUBLE_EQ(color.red(), p.red) << p.x << "," << p.y;
    EXPECT_DOUBLE_EQ(color.green(), p.green) << p.x << "," << p.y;
    EXPECT_DOUBLE_EQ(color.blue(), p.blue) << p.x << "," << p.y;
  }
}

TEST(FigureExtractorTest, LinksAreRelativeToTheMarkdownDirectory) {
  TempDir dir;
  struct Case {
    std::string directory;
    std::optional<std::string> base;
    std::string expected;
  };
  // With a base, the link is the path from it to the folder: one level up for figs beside out, and
  // no folder part when both are the same. Without a base, the folder's own last name leads the
  // link.
  const Case cases[] = {
      {dir.file("out/figures"), dir.file("out"), "figures/a.png"},
      {dir.file("figs/"), dir.file("out"), "../figs/a.png"},
      {dir.file("out"), dir.file("out"), "a.png"},
      {dir.file("pics"), std::nullopt, "pics/a.png"},
  };
  for (const auto& c : cases) {
    FigureExtractor extractor(c.directory, c.base);
    extractor.createDirectory();
    EXPECT_EQ(extractor.extract(image("rId1", "a.png", testing::pngLikeBytes()), false), c.expected) << c.directory;
  }
}

TEST(FigureExtractorTest, CollidingNamesGetDistinctFilesAndStayStable) {
  TempDir dir;
  const auto first = image("rId1", "image2.bmp", testing::bmp2x2());
  const auto second = image("rId2", "image2.png", testing::pngLikeBytes());
  const auto third = image("rId3", "IMAGE2.png", {'x'});
  std::vector<std::string> links;
  // The second round puts a new extractor over a folder that already holds these files and must
  // give the same links, so files on disk do not count as collisions.
  for (int round = 0; round < 2; ++round) {
    FigureExtractor extractor(dir.file("figures"));
    extractor.createDirectory();
    std::vector<std::string> now;
    // image2.bmp takes image2.png, so the second picture gets -2, and IMAGE2.png, different in
    // case alone, gets -3; a file system that ignores case would otherwise merge them. The first
    // picture, passed again, gets its earlier link.
    for (const auto* each : {&first, &second, &third, &first}) now.push_back(extractor.extract(*each, false));
    if (round == 0) links = now;
    EXPECT_EQ(now, links);
  }
  EXPECT_EQ(links, (std::vector<std::string>{"figures/image2.png", "figures/image2-2.png", "figures/IMAGE2-3.png",
                                             "figures/image2.png"}));
  EXPECT_EQ(slurp(dir.file("figures/image2-2.png")), bytesText(testing::pngLikeBytes()));
  EXPECT_EQ(slurp(dir.file("figures/IMAGE2-3.png")), "x");
  EXPECT_EQ(slurp(dir.file("figures/image2.png")).substr(0, 4), "\x89PNG");
}

TEST(FigureExtractorTest, UndecodablePicturesAreRefusedAndNothingIsWritten) {
  const std::string declaredBig = [] {
    // A BMP header keeps the width in bytes 18 to 21, lowest first, so 2 becomes 0x00FFFFFF, or
    // 16,777,215 pixels, over the data of a 2 by 2 picture. Bytes 22 to 24 do the same to the
    // height's low bytes.
    auto bmp = testing::bmp2x2();
    bmp[18] = 0xFF;  // width 65535 + ...
    bmp[19] = 0xFF;
    bmp[20] = 0xFF;
    bmp[22] = 0xFF;
    bmp[23] = 0xFF;
    bmp[24] = 0xFF;
    return bytesText(bmp);
  }();
  const std::vector<std::vector<std::uint8_t>> refused = {
      testing::emfBytes(),
      {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'},
      {'B', 'M', 0, 0},
      {declaredBig.begin(), declaredBig.end()},
  };
  for (const auto& bytes : refused) {
    TempDir dir;
    FigureExtractor extractor(dir.file("figures"));
    extractor.createDirectory();
    // Caught by hand so that the message can be compared too: it is the same for all four inputs.
    try {
      extractor.extract(image("rId1", "x.emf", bytes), false);
      ADD_FAILURE() << "decoded " << bytes.size() << " bytes";
    } catch (const FigureExtractorError& error) {
      EXPECT_EQ(std::string(error.what()), "Image conversion failed: Cannot create NSImage from data");
    }
    EXPECT_TRUE(fs::is_empty(dir.file("figures")));
    EXPECT_TRUE(extractor.extractedIds().empty());
  }
}

TEST(FigureExtractorTest, HeldBackFiguresAreWrittenOnlyWhenAsked) {
  TempDir dir;
  FigureExtractor extractor(dir.file("figures"), std::nullopt, FigureExtractor::Writing::whenAsked);
  EXPECT_EQ(extractor.extract(image("rId1", "pic.bmp", testing::bmp2x2()), false), "figures/pic.png");
  EXPECT_EQ(extractor.extract(image("rId2", "a.png", testing::pngLikeBytes()), false), "figures/a.png");
  // The links are already final, yet not even the folder exists; writeKept creates it, with no
  // call to createDirectory.
  EXPECT_FALSE(fs::exists(dir.file("figures")));
  EXPECT_TRUE(extractor.writeKept());
  EXPECT_EQ(slurp(dir.file("figures/pic.png")).substr(0, 4), "\x89PNG");
  EXPECT_EQ(slurp(dir.file("figures/a.png")), bytesText(testing::pngLikeBytes()));
  // A file that cannot be written (a folder stands in its place) answers false.
  FigureExtractor blocked(dir.file("figures"), std::nullopt, FigureExtractor::Writing::whenAsked);
  fs::create_directories(dir.file("figures/b.png/inside"));
  blocked.extract(image("rId1", "b.png", testing::pngLikeBytes()), false);
  EXPECT_FALSE(blocked.writeKept());
}

// Many held-back figures are written each under its own name with its own
// bytes; one that cannot be written makes the whole answer false.
TEST(FigureExtractorTest, ManyHeldBackFiguresAreAllWritten) {
  TempDir dir;
  for (const bool blocked : {false, true}) {
    SCOPED_TRACE(blocked ? "one blocked" : "none blocked");
    const std::string folder = dir.file(blocked ? "blocked" : "figures");
    if (blocked) fs::create_directories(folder + "/f17.png/inside");
    FigureExtractor extractor(folder, std::nullopt, FigureExtractor::Writing::whenAsked);
    for (int i = 0; i < 40; ++i) {
      std::vector<std::uint8_t> bytes = testing::pngLikeBytes();
      // A last byte of its own lets a figure written under another's name be noticed.
      bytes.push_back(static_cast<std::uint8_t>(i));
      extractor.extract(image("rId" + std::to_string(i), "f" + std::to_string(i) + ".png", bytes), false);
    }
    EXPECT_EQ(extractor.writeKept(), !blocked);
    if (blocked) continue;
    for (int i = 0; i < 40; ++i) {
      std::string expected = bytesText(testing::pngLikeBytes());
      expected.push_back(static_cast<char>(i));
      EXPECT_EQ(slurp(folder + "/f" + std::to_string(i) + ".png"), expected) << i;
    }
  }
}

TEST(FigureExtractorTest, CreatesMissingParentsAndAcceptsAnExistingDirectory) {
  TempDir dir;
  FigureExtractor nested(dir.file("a/b/c"));
  nested.createDirectory();
  // The second call meets the folder made by the first and must not throw.
  nested.createDirectory();
  EXPECT_TRUE(fs::is_directory(dir.file("a/b/c")));
}

}  // namespace figure_extractor_test
}  // namespace mardale
