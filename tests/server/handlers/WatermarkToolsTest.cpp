/*
 * Calls the watermark tools through a server and checks both the reply texts and the header XML
 * they lead to. The WatermarkToolsTest cases work on a one-paragraph session built in memory under
 * the id "d"; the WatermarkToolsSaved cases open a package with two headers, call a tool, save,
 * and read the parts back from the written file. Most checks on the XML go through watermarksIn,
 * which reduces a header to a short list that can be compared. Saving comes before reading
 * out.docx or removed.docx, since the save is what writes them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "server/WordMCPServer.h"
#include "server/support/SavingHarness.h"
#include "server/support/ServerHarness.h"
#include "tessaro/crypto/PasswordHash.h"

namespace velnor::server {
namespace watermark_tools_test {

using testing::Harness;
using testing::SavingHarness;
using testing::occurrences;
using testing::quoted;
using namespace tessaro;

// A 1 x 1 PNG.
std::string onePixelPNG() {
  return *crypto::base64Decode(
      "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==");
}

// What a reader of header XML reports: the text of each watermark shape, or
// "image" for one without a text path.
std::vector<std::string> watermarksIn(const std::string& headerXML) {
  std::vector<std::string> found;
  // This test has to come before the "image" fallback below, which would otherwise report a
  // picture for a header without any watermark.
  if (headerXML.find("PowerPlusWaterMarkObject") == std::string::npos) return found;
  // The [^>]* keeps the match inside one tag. The captured value is raw XML, so the text A & B is
  // reported as A &amp; B.
  const std::regex textPath(R"re(<v:textpath[^>]*\bstring="([^"]*)")re");
  for (auto it = std::sregex_iterator(headerXML.begin(), headerXML.end(), textPath); it != std::sregex_iterator();
       ++it) {
    found.push_back((*it)[1]);
  }
  // The shape name is there but no text path is. One "image" is reported however many pictures the
  // header holds.
  if (found.empty()) found.push_back("image");
  return found;
}

// Each test starts with session "d", which has one paragraph and no headers, and with a directory
// holding one real PNG and one text file that merely ends in .png.
struct WatermarkToolsTest : ::testing::Test {
  Harness h;
  testing::TempDir dir;
  void SetUp() override {
    Session s;
    s.document.appendParagraph(Paragraph("body"));
    // Drops whatever the append recorded, so that a modified part seen later comes from the tool
    // under test.
    s.document.modifiedParts.clear();
    s.trackChangesEnforced = false;
    h.server.sessions().insert("d", std::move(s));
    packagetest::writeFile(dir.path / "logo.png", onePixelPNG());
    packagetest::writeFile(dir.path / "notes.png", "not a picture");
  }
  // Looks the session up at each call and dereferences the result directly, so it holds only while
  // "d" is in the store.
  const WordDocument& doc() { return h.server.sessions().find("d")->document; }
};

TEST_F(WatermarkToolsTest, RepliesOfEachTool) {
  const std::string logo = dir.file("logo.png");
  // The calls run in order on one document. Turning semitransparent or washout off drops its words
  // from the reply, and a size of 36.5 is answered with the same 72pt as a call that gives no
  // size. The second removal finds nothing left and still gets the normal reply.
  testing::expectReplies(
      h,
      {
          {"insert_watermark", R"("text":"CONFIDENTIAL")",
           "Watermark inserted: \"CONFIDENTIAL\" (font: Calibri Light, color: #C0C0C0, size: 72pt, semitransparent, "
           "rotation: -45\u00B0)"},
          {"insert_watermark", R"("text":"DRAFT","semitransparent":false,"rotation":0,"size":36.5,"font":"Arial")",
           "Watermark inserted: \"DRAFT\" (font: Arial, color: #C0C0C0, size: 72pt, rotation: 0\u00B0)"},
          {"insert_image_watermark", R"("image_path":)" + quoted(logo) + R"(,"scale":50,"washout":false)",
           "Image watermark inserted from: " + logo + " (scale: 50%)"},
          {"insert_image_watermark", R"("image_path":)" + quoted(logo),
           "Image watermark inserted from: " + logo + " (scale: 100%, washout enabled)"},
          {"remove_watermark", "\"x\":0", "Watermark removed from document"},
          {"remove_watermark", "\"x\":0", "Watermark removed from document"},
      },
      false);
}

// A missing, unreadable or non-picture file leaves the session clean.
TEST_F(WatermarkToolsTest, PicturesThatCannotBeShownAreRefused) {
  const std::string missing = dir.file("missing.png");
  // A path that does not exist has its own message. A directory and a file with the wrong bytes
  // share the other one, which shows that the content decides and not the .png ending.
  testing::expectReplies(
      h,
      {
          {"insert_image_watermark", R"("image_path":)" + quoted(missing),
           "Error: Image file not found at '" + missing + "'"},
          {"insert_image_watermark", R"("image_path":)" + quoted(dir.path.string()),
           "Error: Invalid parameter 'image_path': not a readable PNG or JPEG image file: " + dir.path.string()},
          {"insert_image_watermark", R"("image_path":)" + quoted(dir.file("notes.png")),
           "Error: Invalid parameter 'image_path': not a readable PNG or JPEG image file: " + dir.file("notes.png")},
      },
      true);
  // A refused picture must not leave behind a header that was made to hold it.
  EXPECT_TRUE(doc().headers.empty());
  // Both the document id and the path are wrong here, and the document is the one reported.
  EXPECT_EQ(h.error("insert_image_watermark", R"({"doc_id":"nope","image_path":)" + quoted(missing) + "}"),
            "Error: Document not found: nope");
}

TEST_F(WatermarkToolsTest, ADocumentWithoutHeadersGetsADefaultOne) {
  h.ok("insert_watermark", R"({"doc_id":"d","text":"A & B"})");
  ASSERT_EQ(doc().headers.size(), 1u);
  const Header& header = doc().headers.get()[0];
  // A header that no section refers to would not be shown, so the new one must also be entered in
  // the section properties.
  EXPECT_EQ(doc().sectionProperties->headerReference, header.id);
  EXPECT_EQ(watermarksIn(header.toXML()), std::vector<std::string>{"A &amp; B"});
  // A second watermark replaces the first.
  h.ok("insert_watermark", R"({"doc_id":"d","text":"SECOND"})");
  EXPECT_EQ(watermarksIn(doc().headers.get()[0].toXML()), std::vector<std::string>{"SECOND"});
  // A single shape type after two inserts shows that the first watermark's definition went away
  // with its shape.
  EXPECT_EQ(occurrences(doc().headers.get()[0].toXML(), "<v:shapetype "), 1u);
}

packagetest::Package packageWithHeaders() {
  const std::string header =
      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:hdr") +
      packagetest::kWordNamespaces + "><w:p><w:r><w:t>Letterhead</w:t></w:r></w:p></w:hdr>";
  return packagetest::Package::minimal(
             "<w:p><w:r><w:t>body</w:t></w:r></w:p><w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId8\"/>"
             "<w:headerReference w:type=\"first\" r:id=\"rId9\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>")
      .set("word/_rels/document.xml.rels",
           packagetest::relationshipsPart(
               packagetest::relationship("rId8", "header",
                                         "header1.xml") +
               packagetest::relationship("rId9", "header",
                                         "header2.xml")))
      .set("word/header1.xml", header)
      .set("word/header2.xml", header);
}

// After a save the header parts show the watermark to whoever reads them;
// after removal and a save they show none, their own content kept.
TEST(WatermarkToolsSaved, HeadersOfAnOpenedFileShowTheWatermarkAndLoseIt) {
  SavingHarness h;
  h.open(packageWithHeaders());
  h.ok("insert_watermark", R"({"doc_id":"d","text":"CONFIDENTIAL"})");
  // The count stays at the two headers of the package: the existing ones are marked and none is
  // added.
  ASSERT_EQ(h.server.sessions().find("d")->document.headers.size(), 2u);
  for (const std::string part : {"word/header1.xml", "word/header2.xml"}) {
    const std::string xml = h.savedEntry(part);
    EXPECT_EQ(watermarksIn(xml), std::vector<std::string>{"CONFIDENTIAL"}) << xml;
    EXPECT_NE(xml.find("Letterhead"), std::string::npos);
    // The default rotation of -45 degrees is written as the equal positive angle, 360 - 45 = 315.
    EXPECT_NE(xml.find("rotation:315;"), std::string::npos) << xml;
    EXPECT_NE(xml.find("fillcolor=\"#C0C0C0\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("<v:fill opacity=\".5\"/>"), std::string::npos) << xml;
    // The font name is quoted inside an attribute that is itself in double quotes, hence the
    // &quot; entities.
    EXPECT_NE(xml.find("font-family:&quot;Calibri Light&quot;"), std::string::npos) << xml;
  }
  // The saved package reads again, the shape kept as read.
  h.ok("open_document", R"({"doc_id":"again","path":)" + quoted(h.dir.file("out.docx")) + "}");
  EXPECT_EQ(watermarksIn(h.server.sessions().find("again")->document.headers.get()[0].toXML()),
            std::vector<std::string>{"CONFIDENTIAL"});
  h.ok("remove_watermark", R"({"doc_id":"d"})");
  for (const std::string part : {"word/header1.xml", "word/header2.xml"}) {
    // The second file name leaves out.docx as the session "again" read it.
    const std::string xml = h.savedEntry(part, "d", "removed.docx");
    EXPECT_TRUE(watermarksIn(xml).empty()) << xml;
    // Matching the run with its tags shows that the run itself is unchanged, not just that its
    // word survives.
    EXPECT_NE(xml.find("<w:r><w:t>Letterhead</w:t></w:r>"), std::string::npos) << xml;
  }
}

TEST(WatermarkToolsSaved, APictureWatermarkIsAMediaPartOfItsHeaders) {
  SavingHarness h;
  packagetest::writeFile(h.dir.path / "logo.png", onePixelPNG());
  h.open(packageWithHeaders());
  h.ok("insert_image_watermark", R"({"doc_id":"d","image_path":)" + quoted(h.dir.file("logo.png")) + "}");
  const std::string xml = h.savedEntry("word/header1.xml");
  EXPECT_EQ(watermarksIn(xml), std::vector<std::string>{"image"}) << xml;
  // The header had no relationships before, so its first id is rId1. Ids count per part, so this
  // does not clash with those of the document. The call leaves washout out, and the default
  // applies.
  EXPECT_NE(xml.find(R"(<v:imagedata r:id="rId1" o:title="" gain="19661f" blacklevel="22938f"/>)"), std::string::npos)
      << xml;
  std::map<std::string, std::string> entries;
  // Looking up a part that is absent gives an empty string, so the checks below fail on it in the
  // ordinary way.
  for (auto& [name, bytes] : ziptest::entriesOfFile(h.dir.file("out.docx"))) entries[name] = bytes;
  EXPECT_EQ(entries["word/media/logo.png"], onePixelPNG());
  // This id must equal the r:id of the shape above, or the picture cannot be found from the
  // header.
  EXPECT_NE(entries["word/_rels/header1.xml.rels"].find(R"(Id="rId1")"), std::string::npos);
  EXPECT_NE(entries["word/_rels/header1.xml.rels"].find(R"(Target="media/logo.png")"), std::string::npos);
  EXPECT_NE(entries["[Content_Types].xml"].find(R"(Extension="png")"), std::string::npos);

  // Removed, the header no longer refers to the picture.
  h.ok("remove_watermark", R"({"doc_id":"d"})");
  // Called for the file it writes; the loop then goes over all its entries.
  h.savedEntry("word/header1.xml", "d", "removed.docx");
  for (auto& [name, bytes] : ziptest::entriesOfFile(h.dir.file("removed.docx"))) {
    // The check sits inside the loop because this part may be gone altogether once its only
    // relationship is removed.
    if (name == "word/_rels/header1.xml.rels") {
      EXPECT_EQ(bytes.find("media/logo.png"), std::string::npos) << bytes;
    }
    if (name == "word/header1.xml") {
      EXPECT_TRUE(watermarksIn(bytes).empty()) << bytes;
    }
    EXPECT_NE(name, "word/media/logo.png");
    if (name == "word/_rels/document.xml.rels") {
      EXPECT_EQ(bytes.find("media/logo.png"), std::string::npos) << bytes;
    }
  }
}

// The relationships namespace in force at the picture's r:id is the one its
// header declares: a Strict header's watermark declared the Transitional one
// over it, so a reader of the Strict vocabulary found no picture id.
TEST(WatermarkToolsSaved, ThePictureIdIsInTheRelationshipsNamespaceOfItsHeader) {
  const std::string strictMain = "http://purl.oclc.org/ooxml/wordprocessingml/main";
  const std::string strictRelationships = "http://purl.oclc.org/ooxml/officeDocument/relationships";
  const std::string relationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  // Each case pairs a main namespace with the relationships namespace of the same vocabulary,
  // Strict or Transitional.
  const struct {
    std::string main, relationships;
  } cases[] = {{strictMain, strictRelationships}, {"http://schemas.openxmlformats.org/wordprocessingml/2006/main", relationships}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.relationships);
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:hdr xmlns:w=\"" + c.main +
                               "\" xmlns:r=\"" + c.relationships +
                               "\"><w:p><w:r><w:t>Letterhead</w:t></w:r></w:p></w:hdr>";
    SavingHarness h;
    packagetest::writeFile(h.dir.path / "logo.png", onePixelPNG());
    h.open(packageWithHeaders().set("word/header1.xml", header));
    h.ok("insert_image_watermark", R"({"doc_id":"d","image_path":)" + quoted(h.dir.file("logo.png")) + "}");
    const std::string xml = h.savedEntry("word/header1.xml");
    ASSERT_NE(xml.find("<v:imagedata r:id=\"rId1\""), std::string::npos) << xml;
    const std::size_t pict = xml.find("<w:pict");
    ASSERT_NE(pict, std::string::npos) << xml;
    // Just the start tag of w:pict, so that a declaration further inside is not taken for one on
    // this element.
    const std::string pictTag = xml.substr(pict, xml.find('>', pict) - pict);
    const std::size_t declared = pictTag.find("xmlns:r=\"");
    if (declared != std::string::npos) {
      // The 10 is the nine characters of xmlns:r=" plus the closing quote, so a longer namespace
      // with the same beginning does not pass.
      EXPECT_EQ(pictTag.substr(declared, 10 + c.relationships.size()), "xmlns:r=\"" + c.relationships + "\"")
          << pictTag;
    }
    // One declaration stands on w:hdr, and a second is accepted only where w:pict repeats it.
    EXPECT_EQ(occurrences(xml, "xmlns:r=\"" + c.relationships + "\""), declared == std::string::npos ? 1u : 2u)
        << xml;
  }
}

// The picture of a watermark is also listed as an image of the document:
// deleting it there took the media part out of the package while the
// header's relationship still pointed at it, a package Word reports as
// damaged. That deletion is refused now, and the header keeps its picture.
TEST(WatermarkToolsSaved, DeletingTheListedImageLeavesTheWatermarkItsPicture) {
  SavingHarness h;
  packagetest::writeFile(h.dir.path / "logo.png", onePixelPNG());
  h.open(packageWithHeaders());
  h.ok("insert_image_watermark", R"({"doc_id":"d","image_path":)" + quoted(h.dir.file("logo.png")) + "}");
  const std::string listed = h.ok("list_images", R"({"doc_id":"d"})");
  const std::size_t at = listed.rfind("- id: ");
  ASSERT_NE(at, std::string::npos) << listed;
  // The id runs from behind the six characters of "- id: " to the next comma. With the entry at 10
  // and the comma at 20, it is the 20 - 10 - 6 = 4 characters from 16 on.
  const std::string id = listed.substr(at + 6, listed.find(',', at) - at - 6);
  // The refusal has to name the tool that does take the picture away.
  EXPECT_NE(h.error("delete_image", R"({"doc_id":"d","image_id":)" + quoted(id) + "}").find("remove_watermark"),
            std::string::npos);
  EXPECT_EQ(h.ok("list_images", R"({"doc_id":"d"})"), listed);
  h.savedEntry("word/header1.xml");
  std::map<std::string, std::string> entries;
  for (auto& [name, bytes] : ziptest::entriesOfFile(h.dir.file("out.docx"))) entries[name] = bytes;
  // The relationship is asserted first, because the media part matters only while the header
  // points at it.
  ASSERT_NE(entries["word/_rels/header1.xml.rels"].find(R"(Target="media/logo.png")"), std::string::npos);
  EXPECT_EQ(entries["word/media/logo.png"], onePixelPNG());
  EXPECT_EQ(watermarksIn(entries["word/header1.xml"]), std::vector<std::string>{"image"});
}

}  // namespace watermark_tools_test
}  // namespace velnor::server
