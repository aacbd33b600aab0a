/*
 * Checks pictures that are inserted from Base64 text, then listed, resized, styled and deleted,
 * all on documents in memory. Tests insert a picture first and use the returned relationship id to
 * address it in later calls. Many clear modifiedParts after this setup, so that the set afterwards
 * shows only what the operation under test marked. Refused calls are compared with an earlier copy
 * of the document or with a fresh one, since a failure must change nothing.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>

#include "tessaro/errors/ImageErrors.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/operations/ImageOperations.h"
#include "tessaro/operations/SampleDocuments.h"
#include "tessaro/operations/RevisionReview.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/operations/TrackedEdits.h"

namespace tessaro {
namespace image_operations_test {

constexpr const char* kPng = "iVBORw0KGgo=";  // the PNG signature

// The index must name a paragraph whose first run holds a drawing; unlike at(0), the other steps
// are not checked.
const Drawing& drawingAt(const WordDocument& document, std::size_t index) {
  return *document.body.children[index].asParagraph()->runs().at(0)->drawing;
}

TEST(ImageOperationsTest, InsertedPicturesAreSizedInEMUAndListedInPixels) {
  WordDocument document = operationstest::paragraphsDocument({"a", "b", "c", "d", "e"});
  const std::string id = insertImageFromBase64(document, kPng, "photo.JPG", 100, 50, 2, "Photo", "alt");
  EXPECT_EQ(id, "rId4");
  EXPECT_EQ(drawingAt(document, 2).width, 952500);
  EXPECT_EQ(drawingAt(document, 2).height, 476250);
  // The type follows the extension .JPG, case ignored, even though the bytes are those of a PNG.
  EXPECT_EQ(document.images[0].contentType, "image/jpeg");
  EXPECT_EQ(document.modifiedParts, (std::set<std::string>{"word/document.xml", "word/media/photo.JPG",
                                                           "word/_rels/document.xml.rels", "[Content_Types].xml"}));
  // An index of -1 is accepted here and puts the picture first in the body, which moves the photo
  // from position 2 to 3. The extension .heic does not decide the type, which comes out as
  // image/png.
  EXPECT_EQ(insertImageFromBase64(document, kPng, "scan.heic", 1, 1, -1, "", ""), "rId5");
  EXPECT_EQ(document.images[1].contentType, "image/png");
  EXPECT_EQ(drawingAt(document, 0).imageId, "rId5");

  // 1000 EMU is no whole pixel; an image part nothing shows is 0 by 0.
  document.body.children[0].editParagraph()->editRun(0)->drawing->width = 1000;
  document.images.push_back(ImageReference{"rId9", "loose.png", "image/png", {}});
  const auto listed = getImages(document);
  ASSERT_EQ(listed.size(), 3u);
  // The list follows document.images and not the body: rId5 stands ahead of rId4 in the body but
  // is listed after it.
  EXPECT_EQ(listed[0], (ImageInfo{"rId4", "photo.JPG", 100, 50}));
  // Only the width was changed to 1000 EMU, less than one pixel of 9525, so it counts as 0. The
  // height is still 9525 EMU, which is 1.
  EXPECT_EQ(listed[1], (ImageInfo{"rId5", "scan.heic", 0, 1}));
  EXPECT_EQ(listed[2], (ImageInfo{"rId9", "loose.png", 0, 0}));
}

TEST(ImageOperationsTest, MediaNamesStayUniqueAndCallerNamesAreReducedSafely) {
  WordDocument document;
  insertImageFromBase64(document, kPng, "image.png", 1, 1, std::nullopt, "", "");
  insertImageFromBase64(document, kPng, "IMAGE.PNG", 1, 1, std::nullopt, "", "");
  insertImageFromBase64(document, kPng, "../image.png", 1, 1, std::nullopt, "", "");
  ASSERT_EQ(document.images.size(), 3u);
  EXPECT_EQ(document.images[0].fileName, "image.png");
  EXPECT_EQ(document.images[1].fileName, "IMAGE-2.PNG");
  // The folder part ../ is dropped, which leaves image.png. That name is taken, and IMAGE-2.PNG
  // holds the number 2 because case is ignored, so the third picture gets 3.
  EXPECT_EQ(document.images[2].fileName, "image-3.png");
}

TEST(ImageOperationsTest, BadInputChangesNothing) {
  const std::int64_t big = std::numeric_limits<std::int64_t>::max();
  struct Case {
    const char* name;
    std::string base64;
    std::string fileName;
    std::int64_t width;
    std::int64_t height;
  };
  // Blanks and line breaks are not skipped in Base64 but make it invalid. A name of two dots or
  // with a backslash is refused, whereas ../image.png in the test above is reduced to its last
  // piece. The width big / 9000 fits the parameter, but times 9525 it comes to about 1.06 times
  // the maximum and overflows.
  const Case cases[] = {
      {"blank in Base64", "iVBO Rw0KGgo=", "a.png", 1, 1},
      {"line break in Base64", "iVBORw0K\nGgo=", "a.png", 1, 1},
      {"not Base64", "***", "a.png", 1, 1},
      {"empty name", kPng, "", 1, 1},
      {"dot dot", kPng, "..", 1, 1},
      {"backslash", kPng, "..\\x.png", 1, 1},
      {"negative width", kPng, "a.png", -1, 1},
      {"negative height", kPng, "a.png", 1, -5},
      {"width overflows EMU", kPng, "a.png", big / 9000, 1},
      {"height at the limit", kPng, "a.png", 1, big},
  };
  for (const auto& c : cases) {
    WordDocument document = operationstest::paragraphsDocument({"a"});
    // Any exception type passes here, because the point is the unchanged document; the type for
    // broken Base64 is fixed after the loop.
    EXPECT_ANY_THROW(insertImageFromBase64(document, c.base64, c.fileName, c.width, c.height, 0, "", "")) << c.name;
    EXPECT_EQ(document, operationstest::paragraphsDocument({"a"})) << c.name;
    EXPECT_TRUE(document.modifiedParts.empty()) << c.name;
  }
  WordDocument document;
  EXPECT_THROW(insertImageFromBase64(document, "a b", "a.png", 1, 1, 0, "", ""), ImageError);
}

TEST(ImageOperationsTest, ResizeAndStyleChangeTheFirstTopLevelPictureOnly) {
  WordDocument document;
  const std::string id = insertImageFromBase64(document, kPng, "a.png", 10, 10, std::nullopt, "", "");
  // The insertion marked four parts; clearing them lets the later check show that resizing and
  // styling mark the body alone.
  document.modifiedParts.clear();
  // An absent value keeps what the picture has: the width becomes 20 * 9525 = 190500 EMU while the
  // height stays at 95250.
  updateImage(document, id, 20, std::nullopt);
  EXPECT_EQ(drawingAt(document, 0).width, 20 * 9525);
  EXPECT_EQ(drawingAt(document, 0).height, 10 * 9525);
  setImageStyle(document, id, true, "FF00aa", 12700, true);
  const Drawing& drawing = drawingAt(document, 0);
  EXPECT_TRUE(drawing.hasBorder);
  EXPECT_EQ(drawing.borderColor, "FF00aa");
  EXPECT_EQ(drawing.borderWidth, 12700);
  EXPECT_TRUE(drawing.hasShadow);
  EXPECT_EQ(document.modifiedParts, (std::set<std::string>{"word/document.xml"}));

  document.modifiedParts.clear();
  const WordDocument before = document;
  EXPECT_THROW(updateImage(document, id, -1, std::nullopt), WordError);
  EXPECT_THROW(updateImage(document, id, std::nullopt, std::numeric_limits<std::int64_t>::max()), WordError);
  // A colour must be hex digits such as FF00aa, which was accepted above and kept in its given
  // case; a colour name is refused.
  EXPECT_THROW(setImageStyle(document, id, std::nullopt, "red", std::nullopt, std::nullopt), WordError);
  EXPECT_THROW(setImageStyle(document, id, std::nullopt, std::nullopt, -1, std::nullopt), WordError);
  try {
    updateImage(document, "rId77", 1, 1);
    // FAIL returns from the test at once, so reaching it means that the unknown id was accepted.
    FAIL();
  } catch (const WordError& e) {
    EXPECT_STREQ(e.what(), "Invalid format: Image 'rId77' not found");
  }
  EXPECT_THROW(setImageStyle(document, "rId77", true, std::nullopt, std::nullopt, std::nullopt), WordError);
  EXPECT_EQ(document, before);
  EXPECT_TRUE(document.modifiedParts.empty());
}

TEST(ImageOperationsTest, DeletionRemovesEveryPictureOfThePartAndThenTheMedia) {
  WordDocument document = operationstest::paragraphsDocument({"text"});
  const std::string id = insertImageFromBase64(document, kPng, "a.png", 1, 1, std::nullopt, "", "");
  const std::string kept = insertImageFromBase64(document, kPng, "b.png", 1, 1, std::nullopt, "", "");
  // The same picture in a table cell and in a block control.
  const BodyChild picture = document.body.children[1];
  Table table(1, 1, {});
  table.rows[0].edit().cells[0].edit().children = {picture};
  document.body.children.push_back(BodyChild::table(table));
  document.body.children.push_back(BodyChild::contentControl(ContentControl{}, {picture}));
  document.modifiedParts.clear();

  // An unknown id must be refused before any part is marked.
  EXPECT_THROW(deleteImage(document, "rId404"), WordError);
  EXPECT_TRUE(document.modifiedParts.empty());

  deleteImage(document, id);
  ASSERT_EQ(document.images.size(), 1u);
  EXPECT_EQ(document.images[0].id, kept);
  // Deletion takes out the picture's run and not the paragraph around it, so the body still has
  // its five children: the text, the emptied paragraph, the kept picture, the table and the block
  // control.
  ASSERT_EQ(document.body.children.size(), 5u);
  EXPECT_TRUE(document.body.children[1].asParagraph()->children.empty());
  for (std::size_t i = 0; i < document.body.children.size(); ++i) {
    EXPECT_EQ(xmlForBodyChild(document.body.children[i]).find("r:embed=\"" + id + "\""), std::string::npos) << i;
  }
  EXPECT_NE(xmlForBodyChild(document.body.children[2]).find("r:embed=\"" + kept + "\""), std::string::npos);
  // The media part is marked although it is gone from the images, along with the relationships and
  // content types that named it. The part b.png is not marked.
  EXPECT_EQ(document.modifiedParts, (std::set<std::string>{"word/document.xml", "word/media/a.png",
                                                           "word/_rels/document.xml.rels", "[Content_Types].xml"}));
}

// A change the picture's run carried (its formatting changed as a revision)
// goes with the run: the saved file no longer holds it, so the session lists
// it no more and it cannot be settled by id.
TEST(ImageOperationsTest, DeletionForgetsTheChangesThePicturesRunsCarried) {
  WordDocument document = operationstest::paragraphsDocument({"text"});
  const std::string id = insertImageFromBase64(document, kPng, "a.png", 1, 1, 1, "", "");
  // Tracking starts after the picture is in place, so the two revisions counted below are just the
  // two formatting changes.
  enableTrackChanges(document, "Tess");
  RunProperties bold;
  bold.bold = true;
  const std::int64_t onPicture = applyRunPropertiesAsRevision(document, 1, 0, bold);
  const std::int64_t onText = applyRunPropertiesAsRevision(document, 0, 0, bold);
  ASSERT_EQ(getRevisions(document).size(), 2u);

  deleteImage(document, id);
  const auto left = getRevisions(document);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].id, onText);
  try {
    // The id was valid before the deletion, so the call must now fail as it would for an id that
    // never existed.
    acceptRevision(document, onPicture);
    ADD_FAILURE() << "settled a change no run carries";
  } catch (const std::exception& error) {
    EXPECT_EQ(std::string(error.what()), "Revision with id " + std::to_string(onPicture) + " not found");
  }
}

// The page background's fill (w:background, kept as read ahead of the body)
// shows the picture through its relationship, which the save keeps: the
// deletion is refused rather than answer for a part the saved file still holds.
TEST(ImageOperationsTest, DeletionIsRefusedWhileThePageBackgroundShowsThePicture) {
  WordDocument document = operationstest::paragraphsDocument({"text"});
  const std::string id = insertImageFromBase64(document, kPng, "a.png", 1, 1, std::nullopt, "", "");
  // The reference is set as raw text ahead of the body, so looking through the body's drawings
  // alone would not find it. Its r:id names the same relationship as the picture in the body.
  document.documentPart.beforeBody =
      "<w:document><w:background w:color=\"CCECFF\"><v:background id=\"b\"><v:fill r:id=\"" + id +
      "\" type=\"tile\"/></v:background></w:background>";
  document.modifiedParts.clear();
  const WordDocument before = document;

  try {
    deleteImage(document, id);
    ADD_FAILURE() << "deleted";
  } catch (const WordError& error) {
    EXPECT_EQ(std::string(error.what()),
              "Invalid format: Image '" + id + "' is also the page background's fill; nothing was deleted");
  }
  // The refusal covers the whole call: the picture in the body stays too, although only the
  // background stands in the way.
  EXPECT_EQ(document, before);
  EXPECT_TRUE(document.modifiedParts.empty());
}

}  // namespace image_operations_test
}  // namespace tessaro
