/*
 * Checks the insertion of a picture from a file on disk at a requested place in a document. A test
 * builds a document in memory or reads a packed one, calls insertImage with a file written under
 * the fixture's temporary root, and then looks at the drawing, the image list and the modified
 * parts, in some tests also at the entries of the saved package. The naming rules for media parts
 * are tested on their own as well, and a failed insertion must leave the document unchanged.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>

#include "tessaro/errors/ImageErrors.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/ImageInsertion.h"
#include "tessaro/operations/SampleDocuments.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/ZipEntries.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace image_insertion_test {

using packagetest::TemporaryRoot;
using packagetest::writeFile;

// The checks state the shape an inserted picture has: a paragraph of its own with a single run,
// whose drawing is returned. The index must lie within the body.
const Drawing& drawingAt(const WordDocument& document, std::size_t index) {
  const Paragraph* paragraph = document.body.children[index].asParagraph();
  EXPECT_NE(paragraph, nullptr);
  EXPECT_EQ(paragraph->runs().size(), 1u);
  return *paragraph->runs().at(0)->drawing;
}

// Names are matched exactly, case included. The text returned for an absent entry differs from the
// payloads the tests write, so a lost part fails the comparison and shows in its message.
std::string entry(const std::string& zipBytes, const std::string& name) {
  for (const auto& [entryName, bytes] : ziptest::entriesOfData(zipBytes)) {
    if (entryName == name) return bytes;
  }
  return "<missing>";
}

class ImageInsertionTest : public ::testing::Test {
 protected:
  // The relative path may contain a folder, which lets one test hold several files of the same
  // name, such as a/pic.png and b/pic.png.
  std::string file(const std::string& relative, const std::string& bytes) {
    const auto path = root_.input(relative);
    writeFile(path, bytes);
    return path.string();
  }

  TemporaryRoot root_;
};

TEST_F(ImageInsertionTest, ShowsThePictureInANewParagraphAndMarksItsParts) {
  WordDocument document = operationstest::paragraphsDocument({"first", "second"});
  const std::string path = file("pic.png", "PNGBYTES");
  const std::string id =
      insertImage(document, path, 100, 50, InsertLocation::afterText("first", 1), "Logo & co", "alt");

  ASSERT_EQ(document.body.children.size(), 3u);
  const Drawing& drawing = drawingAt(document, 1);
  EXPECT_EQ(drawing.type, DrawingType::inline_);
  // Pixels become EMU at 9525 each: 100 * 9525 = 952500 and 50 * 9525 = 476250.
  EXPECT_EQ(drawing.width, 952500);
  EXPECT_EQ(drawing.height, 476250);
  EXPECT_EQ(drawing.imageId, id);
  EXPECT_EQ(drawing.name, "Logo & co");
  EXPECT_EQ(drawing.description, "alt");
  EXPECT_EQ(drawing.docPrId, 1);
  ASSERT_EQ(document.images.size(), 1u);
  EXPECT_EQ(document.images[0].id, id);
  EXPECT_EQ(document.images[0].fileName, "pic.png");
  // The payload PNGBYTES does not start with the PNG signature, yet the type is image/png, as the
  // file's extension says.
  EXPECT_EQ(document.images[0].contentType, "image/png");
  EXPECT_EQ(std::string(document.images[0].data.begin(), document.images[0].data.end()), "PNGBYTES");
  // A new picture touches four parts: the body that shows it, the media part, the relationships
  // that link the two, and the content types.
  EXPECT_EQ(document.modifiedParts, (std::set<std::string>{"word/document.xml", "word/media/pic.png",
                                                           "word/_rels/document.xml.rels", "[Content_Types].xml"}));
}

TEST_F(ImageInsertionTest, PicturesFromFilesOfOneNameGetPartsAndIdsOfTheirOwn) {
  WordDocument document = operationstest::paragraphsDocument({"first", "second"});
  const std::string first =
      insertImage(document, file("a/pic.png", "ONE"), 1, 1, InsertLocation::paragraphIndex(0), "one", "");
  const std::string second =
      insertImage(document, file("b/pic.png", "TWO"), 1, 1, InsertLocation::paragraphIndex(0), "two", "");
  const std::string third =
      insertImage(document, file("c/PIC.PNG", "THREE"), 1, 1, InsertLocation::paragraphIndex(0), "three", "");
  const std::string bare =
      insertImage(document, file("d/pic", "FOUR"), 1, 1, InsertLocation::paragraphIndex(0), "four", "");
  const std::string again =
      insertImage(document, file("e/pic", "FIVE"), 1, 1, InsertLocation::paragraphIndex(0), "five", "");

  const std::set<std::string> ids{first, second, third, bare, again};
  EXPECT_EQ(ids.size(), 5u);
  ASSERT_EQ(document.images.size(), 5u);
  // The first picture holds pic.png, so the second gets -2 ahead of the extension. PIC.PNG then
  // clashes with pic.png and its second form with pic-2.png, which leaves 3.
  EXPECT_EQ(document.images[1].fileName, "pic-2.png");
  EXPECT_EQ(document.images[2].fileName, "PIC-3.PNG");  // names compare without regard to case
  // Without an extension, pic is a different name from pic.png, so it stays as given and only the
  // next pic is numbered.
  EXPECT_EQ(document.images[3].fileName, "pic");
  EXPECT_EQ(document.images[4].fileName, "pic-2");
  EXPECT_TRUE(document.modifiedParts.contains("word/media/pic-2.png"));
  // Each picture has its own wp:docPr id, the newest first in the body.
  EXPECT_EQ(drawingAt(document, 0).docPrId, 5);
  EXPECT_EQ(drawingAt(document, 4).docPrId, 1);

  // Saved, every picture keeps its own bytes.
  const std::string saved = DocxWriter::writeData(document);
  EXPECT_EQ(entry(saved, "word/media/pic.png"), "ONE");
  EXPECT_EQ(entry(saved, "word/media/pic-2.png"), "TWO");
  EXPECT_EQ(entry(saved, "word/media/PIC-3.PNG"), "THREE");
  EXPECT_EQ(entry(saved, "word/media/pic-2"), "FIVE");
  const std::string rels = entry(saved, "word/_rels/document.xml.rels");
  // The id returned by insertImage is the relationship id. Target is relative to the word folder,
  // so it leads to word/media/pic-2.png, and r:embed in the body must carry the same id for the
  // second picture to show.
  EXPECT_NE(rels.find("Id=\"" + second +
                      "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                      "relationships/image\" Target=\"media/pic-2.png\""),
            std::string::npos)
      << rels;
  EXPECT_NE(entry(saved, "word/document.xml").find("r:embed=\"" + second + "\""), std::string::npos);
}

TEST_F(ImageInsertionTest, AnEntryOfThePackageAsReadKeepsItsName) {
  // A package holding a media file that no relationship names.
  const std::string built = DocxWriter::writeData(operationstest::paragraphsDocument({"first", "second"}));
  const std::string withOrphan = ZipHelper::pack(&built, {{"word/media/pic.png", std::string("OLD")}});
  const std::string packagePath = file("in.docx", withOrphan);
  WordDocument document = DocxReader::read(packagePath);
  // With no image listed, the name clash below can only come from the package's own entries.
  ASSERT_TRUE(document.images.empty());

  // Index 2 equals the number of paragraphs and puts the picture at the end.
  insertImage(document, file("pic.png", "NEW"), 10, 10, InsertLocation::paragraphIndex(2), "p", "");
  EXPECT_EQ(document.images[0].fileName, "pic-2.png");
  const std::string saved = DocxWriter::packageData(document);
  EXPECT_EQ(entry(saved, "word/media/pic.png"), "OLD");
  EXPECT_EQ(entry(saved, "word/media/pic-2.png"), "NEW");
}

// A media part's name is a part name: LibreOffice refuses a package whose
// part names hold "?", "#", "%", spaces or characters beyond ASCII.
TEST(MediaFileNameTest, CallerNamesBecomeSafePartNamesAndSafeOnesStayAsGiven) {
  // Traced on pic.png?x=1: the letters after the dot, png, become the extension, and the rest,
  // ?x=1, turns into _x_1 and joins the stem, giving pic_x_1.png, so the extension still comes
  // last. In "a.?" no letter or digit follows the dot, so nothing moves. A closing dot is
  // replaced, because a part name may not end in one, and an empty name becomes image.
  const struct {
    const char* given;
    const char* stored;
  } cases[] = {
      {"pic.png", "pic.png"},
      {"Photo.PNG", "Photo.PNG"},
      {"a.b-c_d.jpeg", "a.b-c_d.jpeg"},
      {".hidden", ".hidden"},
      {"pic.png?x=1", "pic_x_1.png"},
      {"x.png?", "x_.png"},
      {"my photo.PNG", "my_photo.PNG"},
      {"100%.png", "100_.png"},
      {"a#b.gif", "a_b.gif"},
      {"]]>", "___"},
      {"<x>&\"'.png", "_x____.png"},
      {"\U0001F600.png", "_.png"},                  // one emoji, one character
      {"\U0001F469\u200D\U0001F4BB.png", "_.png"},  // a ZWJ sequence is one character too
      {"e\u0301t\u00E9.jpg", "_t_.jpg"},
      {"\u65E5\u672C", "__"},
      {"scan.h\u00E9ic", "scan_ic.h"},  // the extension is the ASCII letters and digits after the dot
      {"trail.", "trail_"},
      {"a.?", "a._"},
      {"", "image"},
  };
  for (const auto& c : cases) EXPECT_EQ(safeMediaFileName(c.given), c.stored) << c.given;
}

TEST_F(ImageInsertionTest, SafeNamesAreNumberedPastEveryImageAndEntryOfThePackage) {
  const std::string built = DocxWriter::writeData(operationstest::paragraphsDocument({"first"}));
  const std::string withEntry = ZipHelper::pack(&built, {{"word/media/PIC_X_1.png", std::string("OLD")}});
  WordDocument document = DocxReader::read(file("in.docx", withEntry));
  document.images.push_back(ImageReference{"rId50", "Pic_X_1-2.PNG", "image/png", {}});
  // The reduced name pic_x_1.png is held by the entry PIC_X_1.png once case is ignored, and -2 by
  // the listed image, so -3 is the first free number.
  EXPECT_EQ(unusedMediaFileName(document, "pic.png?x=1"), "pic_x_1-3.png");
  // The answer is the same again because asking for a name does not reserve it.
  EXPECT_EQ(unusedMediaFileName(document, "pic x 1.png"), "pic_x_1-3.png");
  EXPECT_EQ(unusedMediaFileName(document, "other name.png"), "other_name.png");
}

TEST_F(ImageInsertionTest, AFailureLeavesTheDocumentAsItWas) {
  const std::string good = file("ok.png", "BYTES");
  const std::string folder = root_.input("folder.png").string();
  std::filesystem::create_directories(folder);
  const std::string fifo = root_.input("fifo.png").string();
  // Opening a FIFO for reading normally waits for a writer, and none exists here, so an insertion
  // that simply opened it would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Half the maximum still fits the parameter but overflows once multiplied by 9525.
  const std::int64_t huge = std::numeric_limits<std::int64_t>::max() / 2;

  enum class Expect { fileError, locationError, wordError, imageError };
  // Two paragraphs allow the indexes 0 to 2, so 3 and -1 fail. Text instances count from 1, which
  // makes 0 invalid. The name a\b.png is legal for a file on POSIX systems, so that case gets past
  // the file lookup and fails on the name.
  const struct {
    const char* label;
    std::string path;
    std::int64_t width;
    std::int64_t height;
    InsertLocation at;
    Expect error;
  } cases[] = {
      {"missing file", root_.input("absent.png").string(), 1, 1, InsertLocation::paragraphIndex(0), Expect::fileError},
      {"folder", folder, 1, 1, InsertLocation::paragraphIndex(0), Expect::fileError},
      {"fifo", fifo, 1, 1, InsertLocation::paragraphIndex(0), Expect::fileError},
      {"unsafe file name", file("a\\b.png", "X"), 1, 1, InsertLocation::paragraphIndex(0), Expect::imageError},
      {"empty text", good, 1, 1, InsertLocation::afterText("", 1), Expect::locationError},
      {"instance 0", good, 1, 1, InsertLocation::beforeText("first", 0), Expect::locationError},
      {"text absent", good, 1, 1, InsertLocation::afterText("third", 1), Expect::locationError},
      {"negative index", good, 1, 1, InsertLocation::paragraphIndex(-1), Expect::locationError},
      {"index past end", good, 1, 1, InsertLocation::paragraphIndex(3), Expect::locationError},
      {"no such picture", good, 1, 1, InsertLocation::afterImageId("rId99"), Expect::locationError},
      {"no such table", good, 1, 1, InsertLocation::afterTableIndex(-1), Expect::locationError},
      {"no such cell", good, 1, 1, InsertLocation::intoTableCell(0, 0, 0), Expect::locationError},
      {"width overflows", good, huge, 1, InsertLocation::paragraphIndex(0), Expect::wordError},
      {"height overflows", good, 1, huge, InsertLocation::paragraphIndex(0), Expect::wordError},
      {"negative width", good, -1, 1, InsertLocation::paragraphIndex(0), Expect::wordError},
      {"negative height", good, 1, -5, InsertLocation::paragraphIndex(0), Expect::wordError},
  };
  for (const auto& c : cases) {
    WordDocument document = operationstest::paragraphsDocument({"first", "second"});
    const WordDocument before = document;
    // Returning without an exception is a non-fatal failure, so the remaining cases still run. An
    // exception of a type not caught here ends the loop and fails the test.
    try {
      insertImage(document, c.path, c.width, c.height, c.at, "n", "d");
      ADD_FAILURE() << c.label;
    } catch (const std::filesystem::filesystem_error&) {
      EXPECT_EQ(c.error, Expect::fileError) << c.label;
    } catch (const InsertLocationError&) {
      EXPECT_EQ(c.error, Expect::locationError) << c.label;
    } catch (const WordError&) {
      EXPECT_EQ(c.error, Expect::wordError) << c.label;
    } catch (const ImageError&) {
      EXPECT_EQ(c.error, Expect::imageError) << c.label;
    }
    EXPECT_EQ(document, before) << c.label;
    // These two checks hold whatever fields the document's equality compares.
    EXPECT_TRUE(document.images.empty()) << c.label;
    EXPECT_TRUE(document.modifiedParts.empty()) << c.label;
  }
}

}  // namespace image_insertion_test
}  // namespace tessaro
