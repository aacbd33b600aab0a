/*
 * Drives the server's picture tools with JSON calls and compares the replies, the session's
 * document and the saved package with exact expectations. Small builders make the PNG, JPEG and
 * Base64 input in code. The fixture tests share one session, "d", whose document ends in the
 * paragraphs "alpha" and "beta"; a call changes that document, and the test reads it back directly
 * or after a save and reopen. Refusals are run as tables against a copy taken beforehand, so a
 * refused call must also leave the document equal to it. The last two tests use their own harness,
 * open a corpus document through the tools and search the saved XML.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "support/SchemaValidator.h"
#include "tessaro/operations/ImageOperations.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/LibreOffice.h"
#include "tessaro/support/ZipEntries.h"
#include "tessaro/writer/DocxWriter.h"

namespace velnor::server {
namespace image_tools_test {

namespace fs = std::filesystem;
using testing::Harness;
using testing::quoted;
using testing::TempDir;
using namespace tessaro;

// Each shift brings one byte to the bottom and the cast keeps just that byte, highest first: 640
// is 0x280, so it gives 00 00 02 80. PNG stores its lengths and sizes in this order.
std::string bigEndian(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

// A PNG with its header and end chunks (check sums are not looked at),
// `filler` bytes of an ancillary chunk between them.
std::string png(std::uint32_t width, std::uint32_t height, std::size_t filler = 0) {
  // A plain literal will do for the signature, since it holds no zero byte at which the conversion
  // to a string would stop.
  std::string out = "\x89PNG\r\n\x1a\n";
  // The 13 bytes announced are four of width, four of height and the five that follow. Those five
  // need their length spelled out, because three of them are zero and would otherwise be cut off.
  // The closing zero stands where the check sum goes.
  out += bigEndian(13) + "IHDR" + bigEndian(width) + bigEndian(height) + std::string("\x08\x06\0\0\0", 5) +
         bigEndian(0);
  // With no filler the chunk is left out altogether, so the default is 45 bytes: 8 of signature,
  // 25 of header chunk and 12 of end chunk. Tests that cut a picture short count on this layout.
  if (filler > 0) out += bigEndian(static_cast<std::uint32_t>(filler)) + "teXt" + std::string(filler, 'x') + bigEndian(0);
  // An end chunk carries no data, so its length is 0. A reader that asks for a whole PNG looks for
  // this chunk, which is why a file cut inside it is refused.
  out += bigEndian(0) + "IEND" + bigEndian(0xAE426082);
  return out;
}

// Just enough of a JPEG to be recognised by its bytes; the tests use it as content that disagrees
// with a .png name. The length 12 is given because the literal holds zero bytes.
std::string jpeg() { return std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x10\x00\x20\x03", 12) + "\xFF\xD9"; }

// Encodes with padding, as the tools expect in their base64 argument. Three bytes become one
// 24-bit number, which is read out as four 6-bit indexes: "Man" is 0x4D616E, giving 19, 22, 5, 46
// and so "TWFu".
std::string base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size rather than i < size - 2, since the size is unsigned and the
  // subtraction would wrap round for input shorter than two bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    const auto n = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8) | std::uint8_t(bytes[i + 2]);
    for (int s : {18, 12, 6, 0}) out += kAlphabet[(n >> s) & 63];
  }
  // One byte left over fills two characters, the second padded with zero bits: "M" becomes "TQ==".
  if (bytes.size() - i == 1) {
    const auto n = std::uint8_t(bytes[i]) << 16;
    out += std::string{kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63]} + "==";
  } else if (bytes.size() - i == 2) {
    // Two bytes left over fill three characters: "Ma" becomes "TWE=". When the length is a
    // multiple of three, neither branch runs and no padding is added.
    const auto n = (std::uint8_t(bytes[i]) << 16) | (std::uint8_t(bytes[i + 1]) << 8);
    out += std::string{kAlphabet[(n >> 18) & 63], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63]} + "=";
  }
  return out;
}

// Stored picture data is a vector of bytes while the builders return strings; this makes the two
// comparable with EXPECT_EQ.
std::string bytesText(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::string entry(const ziptest::Entries& entries, const std::string& name) {
  for (const auto& [n, data] : entries) {
    if (n == name) return data;
  }
  return "<none>";
}

// Each test gets a fresh harness, folder and session. Tests that need other starting content
// remove session "d" and call open again, or assign a new document to the session they find.
struct ImageToolsTest : ::testing::Test {
  Harness h;
  TempDir dir;
  void SetUp() override { open(WordDocument{}); }
  // The two paragraphs go after whatever the given document already holds. The list of modified
  // parts is cleared after the appends, so that building the document does not count as an edit
  // when the test begins.
  void open(WordDocument document) {
    document.appendParagraph(Paragraph("alpha"));
    document.appendParagraph(Paragraph("beta"));
    document.modifiedParts.clear();
    Session s;
    s.document = std::move(document);
    s.trackChangesEnforced = false;
    h.server.sessions().insert("d", std::move(s));
  }
  // Refers to the live document, so it follows every later call; a test that compares before with
  // after has to take a copy. There must be a session "d", as the result of the lookup is not
  // checked.
  const WordDocument& doc() { return h.server.sessions().find("d")->document; }
  // Binary mode keeps the line-feed and carriage-return bytes of the PNG signature as they are.
  // The stream is a temporary, closed at the end of its statement, so the file is complete when
  // the path is returned.
  std::string file(const std::string& name, const std::string& bytes) {
    const std::string path = (dir.path / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  // Asks for 640x480 whatever size the bytes declare, and the bytes need not be a picture at all:
  // the export tests pass plain letters. The new picture is taken to be the last in the list, and
  // its id is returned.
  std::string insertChart(const std::string& bytes = png(640, 480)) {
    h.ok("insert_image", R"({"doc_id":"d","file_name":"chart.png","width":640,"height":480,"base64":)" +
                             quoted(base64(bytes)) + "}");
    return doc().images.back().id;
  }
  // The session's document saved and read again.
  WordDocument reopened(const std::string& name = "saved.docx") {
    // Writing goes straight through the library and not through a save tool. The file stays in the
    // test's folder, so a test that passes a name can open the same package again as a zip.
    const std::string path = (dir.path / name).string();
    DocxWriter::write(doc(), path);
    return DocxReader::read(path);
  }
};

// Index 1 puts the picture between "alpha" and "beta". Without a name argument the drawing is
// called "Picture", not after its file; with one it takes that name.
TEST_F(ImageToolsTest, InsertImageAnswersWithTheNewIdAndRefusesBadData) {
  const std::string reply = h.ok("insert_image", R"({"doc_id":"d","base64":)" + quoted(base64(png(640, 480))) +
                                                     R"(,"file_name":"chart.png","width":640,"height":480,"index":1})");
  ASSERT_EQ(doc().images.size(), 1u);
  EXPECT_EQ(reply, "Inserted image 'chart.png' with id '" + doc().images[0].id + "' (640x480 pixels)");
  EXPECT_EQ(doc().body.children[1].asParagraph()->runs().at(0)->drawing->name, "Picture");
  // An index sent as text is absent: the picture is appended.
  h.ok("insert_image", R"({"doc_id":"d","base64":)" + quoted(base64(png(1, 1))) +
                           R"(,"file_name":"t.png","width":1,"height":1,"index":"0","name":"Logo"})");
  EXPECT_EQ(doc().body.children.back().asParagraph()->runs().at(0)->drawing->name, "Logo");

  const std::string kPng = quoted(base64(png(1, 1)));
  const struct {
    std::string args, reply;
  } refusals[] = {
      {R"("base64":"@@@","file_name":"a.png","width":1,"height":1)", "Error: Invalid Base64 encoded image data"},
      {R"("file_name":"a.png","width":1,"height":1)", "Error: Missing required parameter: base64"},
      {R"("base64":)" + kPng + R"(,"file_name":"a.png","width":"1","height":1)",
       "Error: Missing required parameter: width"},
      {R"("base64":)" + kPng + R"(,"file_name":"","width":1,"height":1)", "Error: Unsafe image file name: "},
      {R"("base64":)" + kPng + R"(,"file_name":".","width":1,"height":1)", "Error: Unsafe image file name: ."},
      {R"("base64":)" + kPng + R"(,"file_name":"..","width":1,"height":1)", "Error: Unsafe image file name: .."},
      {R"("base64":)" + kPng + R"(,"file_name":"/","width":1,"height":1)", "Error: Unsafe image file name: /"},
      {R"("base64":)" + kPng + R"(,"file_name":"../x.png","width":1,"height":1)",
       "Error: Unsafe image file name: ../x.png"},
      {R"("base64":)" + kPng + R"(,"file_name":"a\\b.png","width":1,"height":1)",
       "Error: Unsafe image file name: a\\b.png"},
      {R"("base64":)" + kPng + R"(,"file_name":"a\u0007.png","width":1,"height":1)",
       "Error: Unsafe image file name: a\a.png"},
      {R"("base64":)" + kPng + R"(,"file_name":"%2e%2e","width":1,"height":1)",
       "Error: Unsafe image file name: %2e%2e"},
      {R"("base64":)" + kPng + R"(,"file_name":"a.png","width":1,"height":9223372036854775807)",
       "Error: Invalid parameter 'height': 9223372036854775807 pixels do not fit in EMU (9525 a pixel)"},
      {R"("base64":)" + kPng + R"(,"file_name":"a.png","width":-1,"height":1)",
       "Error: Invalid parameter 'width': must not be negative, got -1"},
      // Past the largest extent a picture may have, the part would be invalid.
      {R"("base64":)" + kPng + R"(,"file_name":"a.png","width":1,"height":2863311530)",
       "Error: Invalid parameter 'height': must be at most 2863311529 pixels, got 2863311530"},
  };
  const WordDocument before = doc();
  for (const auto& c : refusals) {
    EXPECT_EQ(h.error("insert_image", R"({"doc_id":"d",)" + c.args + "}"), c.reply) << c.args;
    // Compared after each case, not once at the end, so that a refusal which did change the
    // document is reported with its own arguments.
    EXPECT_EQ(doc(), before) << c.args;
  }
  EXPECT_EQ(h.error("insert_image", R"({"doc_id":"x","base64":"","file_name":"a.png","width":1,"height":1})"),
            "Error: Document not found: x");
}

// Two pictures given the same file name must not share a part, or saving would keep the bytes of
// just one. The second becomes chart-2.png, and after the round trip each still has its own data.
TEST_F(ImageToolsTest, PicturesOfOneNameKeepPartsOfTheirOwnThroughASave) {
  const std::string first = insertChart(png(1, 1));
  const std::string second = insertChart(png(2, 2));
  ASSERT_NE(first, second);
  EXPECT_EQ(doc().images[0].fileName, "chart.png");
  EXPECT_EQ(doc().images[1].fileName, "chart-2.png");

  const WordDocument read = reopened();
  ASSERT_EQ(read.images.size(), 2u);
  EXPECT_NE(read.images[0].fileName, read.images[1].fileName);
  EXPECT_EQ(bytesText(read.images[0].data), png(1, 1));
  EXPECT_EQ(bytesText(read.images[1].data), png(2, 2));
  // The listed width is the one asked for at insertion, 640, and not the 1 or 2 pixels written in
  // the PNG headers.
  const auto listed = getImages(read);
  EXPECT_EQ(listed[0].widthPx, 640);
  EXPECT_EQ(listed[1].widthPx, 640);
}

// A name from the caller is a part name once stored: LibreOffice refuses a
// package whose part names hold "?", "%", "]]>", spaces or an emoji, and the
// schemas refuse them in the content types and relationships.
TEST_F(ImageToolsTest, CallerNamesAreStoredAsSafePartNamesWhichTheRepliesName) {
  const std::string data = quoted(base64(png(4, 4)));
  const std::string path = file("p q#.png", png(3, 3));
  // The cases run in order on one document, after pic_top.png has been inserted, so the ids count
  // on from it; adding or moving a case shifts those that follow. An extension found in the middle
  // is moved to the end: "pic.png?x=1" keeps ".png" and the rest becomes "pic_x_1". Each character
  // that is not allowed gives one underscore, so the emoji, a surrogate pair in JSON, gives one
  // and "]]>" gives three.
  const struct {
    std::string tool, args, reply;
  } calls[] = {
      {"insert_image", R"("file_name":"pic.png?x=1","width":4,"height":4)",
       "Inserted image 'pic_x_1.png' with id 'rId5' (4x4 pixels)"},
      {"insert_image", R"("file_name":"]]>","width":4,"height":4)", "Inserted image '___' with id 'rId6' (4x4 pixels)"},
      {"insert_image", R"("file_name":"\ud83d\ude00.png","width":4,"height":4)",
       "Inserted image '_.png' with id 'rId7' (4x4 pixels)"},
      {"insert_image", R"("file_name":"a b 100%.PNG","width":4,"height":4)",
       "Inserted image 'a_b_100_.PNG' with id 'rId8' (4x4 pixels)"},
      {"insert_image", R"("file_name":"PIC.png#top","width":4,"height":4)",
       "Inserted image 'PIC_top-2.png' with id 'rId9' (4x4 pixels)"},
      {"insert_floating_image", R"("file_name":"float me?.png")",
       "Inserted floating image 'float_me_.png' at paragraph 0"},
  };
  // "PIC.png#top" is "PIC_top.png", which another picture has (case aside).
  h.ok("insert_image", R"({"doc_id":"d","base64":)" + data + R"(,"file_name":"pic_top.png","width":1,"height":1})");
  for (const auto& c : calls) {
    EXPECT_EQ(h.ok(c.tool, R"({"doc_id":"d","base64":)" + data + "," + c.args + "}"), c.reply) << c.args;
  }
  // The file on disk is called "p q#.png", so the name taken from a path goes through the same
  // replacement as one sent by the caller.
  const std::string fromPath = h.ok("insert_image_from_path", R"({"doc_id":"d","path":)" + quoted(path) + "}");
  EXPECT_EQ(fromPath, "Inserted image 'p_q_.png' with id '" + doc().images.back().id + "' (3x3 pixels)");
  h.ok("insert_image_watermark", R"({"doc_id":"d","image_path":)" + quoted(path) + "}");

  // The stored names come in order of insertion. The watermark reads the same file as the call
  // before it and therefore ends up as p_q_-2.png.
  std::vector<std::string> stored;
  for (const auto& image : doc().images) stored.push_back(image.fileName);
  EXPECT_EQ(stored, (std::vector<std::string>{"pic_top.png", "pic_x_1.png", "___", "_.png", "a_b_100_.PNG",
                                              "PIC_top-2.png", "float_me_.png", "p_q_.png", "p_q_-2.png"}));

  const std::string saved = (dir.path / "names.docx").string();
  DocxWriter::write(doc(), saved);
  const WordDocument read = DocxReader::read(saved);
  ASSERT_EQ(read.images.size(), stored.size());
  // Names have to survive the round trip unchanged, as the replies have already told the caller
  // what they are.
  for (std::size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(read.images[i].fileName, stored[i]);
  // The schema check and the conversion below depend on tools installed on the machine; without
  // them the test still covers the names themselves.
  if (!velnor::testing::validatorMissing()) {
    const auto verdicts = velnor::testing::validatePackages({saved}, dir.path);
    for (const auto& [part, verdict] : verdicts.at(saved)) {
      // The package is judged here by the parts in which a picture's name is written: the
      // relationships and the content types. Errors found in other parts are passed over.
      if (part.ends_with(".rels") || part == "[Content_Types].xml" || part.starts_with("(")) {
        EXPECT_EQ(verdict.errorCount, 0) << part << ": " << (verdict.errors.empty() ? "" : verdict.errors[0]);
      }
    }
  }
  if (const auto soffice = officetest::office()) officetest::expectConvertToPDF(*soffice, {saved}, dir.path);
}

// The file is 1000x333. A missing side follows from the given one and is rounded down: width 500
// gives 333 * 500 / 1000 = 166.5, so 166, and height 100 gives 1000 * 100 / 333 = 300.3, so 300.
// With both sides given the aspect is ignored, and a width sent as text counts as absent.
TEST_F(ImageToolsTest, InsertImageFromPathSizesThePictureFromItsOwnAspect) {
  const std::string path = file("wide.png", png(1000, 333));
  // Each picture of the file gets a part of its own, which the reply names.
  const struct {
    std::string sizes, stored, reply;
  } cases[] = {
      {"", "wide.png", "(1000x333 pixels)"},
      {R"(,"width":500)", "wide-2.png", "(500x166 pixels)"},
      {R"(,"height":100)", "wide-3.png", "(300x100 pixels)"},
      {R"(,"width":7,"height":9)", "wide-4.png", "(7x9 pixels)"},
      {R"(,"width":"500")", "wide-5.png", "(1000x333 pixels)"},
  };
  for (const auto& c : cases) {
    const std::string reply =
        h.ok("insert_image_from_path", R"({"doc_id":"d","path":)" + quoted(path) + c.sizes + "}");
    EXPECT_EQ(reply, "Inserted image '" + c.stored + "' with id '" + doc().images.back().id + "' " + c.reply)
        << c.sizes;
  }
  // Given both sizes, the file's header is never needed.
  const std::string text = file("notes.txt", "plain text");
  const std::string reply =
      h.ok("insert_image_from_path", R"({"doc_id":"d","width":1,"height":2,"path":)" + quoted(text) + "}");
  EXPECT_EQ(reply, "Inserted image 'notes.txt' with id '" + doc().images.back().id + "' (1x2 pixels)");
}

// The first part places a 4x2 picture by text and by index, the second goes through the refusals.
// The document then holds four paragraphs, two of them pictures, which the refused calls must
// leave as they are.
TEST_F(ImageToolsTest, InsertImageFromPathPlacesByAnchorAndRefusesWithTheToolsTexts) {
  const std::string path = file("p.png", png(4, 2));
  const std::string p = R"("doc_id":"d","path":)" + quoted(path);
  h.ok("insert_image_from_path", "{" + p + R"(,"after_text":"alpha"})");
  // With no size given, the 4 pixels of the header become 4 * 9525 = 38100 EMU.
  EXPECT_EQ(doc().body.children[1].asParagraph()->runs().at(0)->drawing->width, 4 * 9525);
  h.ok("insert_image_from_path", "{" + p + R"(,"index":0,"width":3})");
  EXPECT_EQ(doc().body.children[0].asParagraph()->runs().at(0)->drawing->width, 3 * 9525);
  // Width 3 on a 4x2 picture makes the height 2 * 3 / 4 = 1.5, which is rounded down to 1 pixel.
  EXPECT_EQ(doc().body.children[0].asParagraph()->runs().at(0)->drawing->height, 1 * 9525);

  // Twenty bytes are the signature (8), the chunk length and type (8) and the width (4), so the
  // cut falls just before the height.
  const std::string truncated = file("cut.png", png(4, 2).substr(0, 20));
  const std::string jpegAsPng = file("photo.png", jpeg());
  // The same bad file gets a different reply depending on the sizes. Without them the header has
  // to be read and that fails first; with both given, the refusal comes from checking the content
  // against the name. The variable p already holds the document id and path, so those cases add
  // only the anchor.
  const struct {
    std::string args, reply;
  } refusals[] = {
      {p + R"(,"after_text":"alpha","index":2)",
       "Error: insert_image_from_path: received conflicting anchors: after_text + index. Specify exactly one."},
      {p + R"(,"text_instance":0)", "Error: insert_image_from_path: text_instance must be \u2265 1, got 0."},
      {p + R"(,"before_text":"nowhere")", "Error: insert_image_from_path: text 'nowhere' not found (instance 1)"},
      {p + R"(,"after_image_id":"rId99")", "Error: insert_image_from_path: image rId 'rId99' not found"},
      {p + R"(,"into_table_cell":{"table_index":0,"row":0})",
       "Error: insert_image_from_path: into_table_cell requires all three fields (table_index, row, col); got "
       "partial dict"},
      {p + R"(,"into_table_cell":{"table_index":0,"row":0,"col":0})",
       "Error: insert_image_from_path: table[0] cell (row: 0, col: 0) out of range"},
      {R"("doc_id":"d","path":)" + quoted(path + ".missing"), "Error: File not found: " + path + ".missing"},
      {R"("doc_id":"d","path":)" + quoted(truncated),
       "Error: Invalid format: 'cut.png' is not a whole PNG image: its size cannot be read"},
      {R"("doc_id":"d","path":)" + quoted(jpegAsPng),
       "Error: Invalid format: 'photo.png' is not a whole PNG image: its size cannot be read"},
      {R"("doc_id":"d","path":)" + quoted(file("a.gif", "GIF89a")),
       "Error: Invalid format: the size of 'a.gif' cannot be read (PNG and JPEG only): give width and height"},
      {R"("doc_id":"d","width":1,"height":1,"path":)" + quoted(truncated),
       "Error: Invalid format: 'cut.png' is not a whole PNG, JPEG, GIF, BMP, TIFF, WebP, EMF or WMF image"},
      {R"("doc_id":"d","width":1,"height":1,"path":)" + quoted(jpegAsPng),
       "Error: Invalid format: 'photo.png' holds image/jpeg data, which its extension does not name"},
  };
  const WordDocument before = doc();
  for (const auto& c : refusals) {
    EXPECT_EQ(h.error("insert_image_from_path", "{" + c.args + "}"), c.reply) << c.args;
    EXPECT_EQ(doc(), before) << c.args;
  }
  // A folder is no picture, whatever sizes come.
  const std::string folder = h.error("insert_image_from_path", R"({"doc_id":"d","width":1,"height":1,"path":)" +
                                                                     quoted(dir.path.string()) + "}");
  // The wording comes from the system's own error text, so only a piece of it is looked for.
  EXPECT_NE(folder.find("Is a directory"), std::string::npos) << folder;
  EXPECT_EQ(doc(), before);
}

// An into_table_cell that is a number and not an object counts as absent, so the call succeeds and
// the anchor is logged as "index".
TEST_F(ImageToolsTest, InsertImageFromPathLogsItsEntryAndExit) {
  const std::string path = file("logged.png", png(2, 2));
  h.ok("insert_image_from_path", R"({"doc_id":"d","into_table_cell":7,"path":)" + quoted(path) + "}");
  const auto& events = h.server.debugLog().events();
  const auto entry = std::find_if(events.begin(), events.end(),
                                  [](const auto& e) { return e.event == "insertImageFromPath.entry"; });
  ASSERT_NE(entry, events.end());
  // The entry event is logged before the picture goes in: two paragraphs and no images. It carries
  // the bare file name and not the whole path.
  EXPECT_EQ(entry->keyValues, (DebugLog::Pairs{{"doc_id", "d"},
                                               {"anchor", "index"},
                                               {"imagePath", "logged.png"},
                                               {"bodyChildrenCount", "2"},
                                               {"imagesCount", "0"}}));
  const auto exit =
      std::find_if(events.begin(), events.end(), [](const auto& e) { return e.event == "insertImageFromPath.exit"; });
  ASSERT_NE(exit, events.end());
  // The size is asserted first because the lines below index into the pairs.
  ASSERT_EQ(exit->keyValues.size(), 3u);
  EXPECT_EQ(exit->keyValues[1], (std::pair<std::string, std::string>{"imageId", doc().images[0].id}));
  // The elapsed time differs from run to run, so only its key is checked.
  EXPECT_EQ(exit->keyValues[2].first, "elapsedMs");
}

// The replies repeat just the arguments that were given, in pixels or raw values, and say nothing
// of a side or style left alone. With no arguments the list after the colon is empty and the call
// still succeeds.
TEST_F(ImageToolsTest, ListUpdateAndStyleAnswerWithWhatWasGiven) {
  EXPECT_EQ(h.ok("list_images", R"({"doc_id":"d"})"), "No images in document");
  const std::string id = insertChart();
  EXPECT_EQ(h.ok("list_images", R"({"doc_id":"d"})"),
            "Found 1 image(s):\n- id: " + id + ", file: chart.png, size: 640x480px\n");

  // Left without its closing brace, so that each case can add its own arguments and close the
  // object.
  const std::string image = R"({"doc_id":"d","image_id":")" + id + "\"";
  // These cases build on one another: the height of 100 from the first is overwritten by the
  // second, and the checks below look at the sum of all of them.
  const struct {
    std::string tool, args, reply;
  } cases[] = {
      {"update_image", R"(,"height":100})", "Updated image '" + id + "': height: 100px"},
      {"update_image", R"(,"width":320,"height":240})", "Updated image '" + id + "': width: 320px, height: 240px"},
      {"update_image", "}", "Updated image '" + id + "': "},
      {"set_image_style", R"(,"has_border":true,"border_color":"FF0000"})",
       "Updated image style for '" + id + "': border: true, color: FF0000"},
      {"set_image_style", R"(,"border_width":9525,"has_shadow":false})",
       "Updated image style for '" + id + "': width: 9525, shadow: false"},
  };
  for (const auto& c : cases) EXPECT_EQ(h.ok(c.tool, image + c.args), c.reply) << c.tool << c.args;
  const Drawing& drawing = *doc().body.children.back().asParagraph()->runs().at(0)->drawing;
  // 320 * 9525 = 3048000 EMU wide, and 240 * 9525 = 2286000 high.
  EXPECT_EQ(drawing.width, 320 * 9525);
  EXPECT_EQ(drawing.height, 240 * 9525);
  // The border was turned on by the first style call. The second one names only a border width and
  // a shadow, and must not turn it off again.
  EXPECT_TRUE(drawing.hasBorder);
  EXPECT_EQ(drawing.borderColor, "FF0000");

  const WordDocument before = doc();
  // Cases that use an unknown id or leave the id out carry their whole JSON; the others start from
  // the prefix above. A border has a limit of its own, in EMU: 20116800 is 1584 points at 12700
  // EMU a point.
  const struct {
    std::string tool, args, reply;
  } refusals[] = {
      {"update_image", R"({"doc_id":"d","image_id":"rId99","width":1})",
       "Error: Invalid format: Image 'rId99' not found"},
      {"set_image_style", R"({"doc_id":"d","image_id":"rId99"})", "Error: Invalid format: Image 'rId99' not found"},
      {"delete_image", R"({"doc_id":"d","image_id":"rId99"})", "Error: Invalid format: Image 'rId99' not found"},
      {"update_image", image + R"(,"width":9223372036854775807})",
       "Error: Invalid parameter 'width': 9223372036854775807 pixels do not fit in EMU (9525 a pixel)"},
      {"update_image", image + R"(,"width":9999999999})",
       "Error: Invalid parameter 'width': must be at most 2863311529 pixels, got 9999999999"},
      {"set_image_style", image + R"(,"has_border":true,"border_width":20116801})",
       "Error: Invalid parameter 'borderWidth': must be at most 20116800 EMU, got 20116801"},
      {"update_image", R"({"doc_id":"d"})", "Error: Missing required parameter: image_id"},
      {"list_images", "{}", "Error: Missing required parameter: source_path or doc_id"},
  };
  for (const auto& c : refusals) EXPECT_EQ(h.error(c.tool, c.args), c.reply) << c.tool << c.args;
  EXPECT_EQ(doc(), before);
}

// Deletion has to reach each place that shows the picture. The body starts as "alpha", "beta", the
// picture to delete and the one to keep; the first is then also put in a table cell and in a
// content control.
TEST_F(ImageToolsTest, DeleteImageLeavesNoPictureOfItInTheSavedPackage) {
  const std::string id = insertChart();
  const std::string kept = insertChart(png(3, 3));
  // Save and reopen, then show the picture in a table cell and a block
  // content control too.
  WordDocument read = reopened("first.docx");
  const BodyChild picture = read.body.children.back();
  ASSERT_NE(picture.asParagraph(), nullptr);
  // Index 2 follows the two paragraphs of the fixture, so this is the first chart inserted; the
  // last child is the picture that stays.
  const BodyChild deleted = read.body.children[2];
  Table table(1, 1, {});
  table.rows[0].edit().cells[0].edit().children = {deleted};
  read.body.children.push_back(BodyChild::table(table));
  read.body.children.push_back(BodyChild::contentControl(ContentControl{}, {deleted}));
  // The children were pushed straight into the body and not added through a tool, so the main part
  // is marked as changed by hand.
  read.markPartDirty("word/document.xml");
  // The session made at set-up is taken out first, so that "d" now stands for the altered
  // document.
  h.server.sessions().removeSession("d");
  Session s;
  s.document = std::move(read);
  s.trackChangesEnforced = false;
  h.server.sessions().insert("d", std::move(s));

  EXPECT_EQ(h.ok("delete_image", R"({"doc_id":"d","image_id":")" + id + "\"}"), "Deleted image '" + id + "'");
  const std::string saved = (dir.path / "second.docx").string();
  DocxWriter::write(doc(), saved);
  const auto entries = ziptest::entriesOfFile(saved);
  const std::string body = entry(entries, "word/document.xml");
  // The closing quote is part of the search, so that an id such as rId1 is not found inside rId10.
  EXPECT_EQ(body.find("r:embed=\"" + id + "\""), std::string::npos);
  EXPECT_NE(body.find("r:embed=\"" + kept + "\""), std::string::npos);
  const std::string rels = entry(entries, "word/_rels/document.xml.rels");
  EXPECT_EQ(rels.find("Id=\"" + id + "\""), std::string::npos) << rels;
  EXPECT_NE(rels.find("Id=\"" + kept + "\""), std::string::npos) << rels;
  EXPECT_EQ(entry(entries, "word/media/chart.png"), "<none>");
  // The kept picture retains its part name; it does not move up to chart.png when that name
  // becomes free.
  EXPECT_EQ(entry(entries, "word/media/chart-2.png"), png(3, 3));
}

// A file named "logo" has no extension that could stand for its type, so the content types list
// the part by name, as image/png found from its bytes. Once the picture is deleted that entry must
// go too, or it would name a part the package no longer holds.
TEST_F(ImageToolsTest, DeletingAPictureDropsTheContentTypeOfItsPart) {
  // A part without an extension is typed by an entry of its own.
  h.ok("insert_floating_image", R"({"doc_id":"d","path":)" + quoted(file("logo", png(2, 2))) + "}");
  const std::string logo = doc().images.back().id;
  insertChart();
  // The document read back takes the place of the session's own, so the deletion works on a
  // picture that came from a file. The id noted above is still good after the round trip.
  h.server.sessions().find("d")->document = reopened("kinds.docx");
  const std::string before = entry(ziptest::entriesOfFile((dir.path / "kinds.docx").string()), "[Content_Types].xml");
  EXPECT_NE(before.find("PartName=\"/word/media/logo\" ContentType=\"image/png\""), std::string::npos) << before;

  h.ok("delete_image", R"({"doc_id":"d","image_id":")" + logo + "\"}");
  const std::string saved = (dir.path / "kinds-after.docx").string();
  DocxWriter::write(doc(), saved);
  const auto entries = ziptest::entriesOfFile(saved);
  const std::string types = entry(entries, "[Content_Types].xml");
  EXPECT_EQ(types.find("/word/media/logo\""), std::string::npos) << types;
  EXPECT_EQ(entry(entries, "word/media/logo"), "<none>");
  // The picture with an extension is left untouched by the deletion of its neighbour.
  EXPECT_EQ(entry(entries, "word/media/chart.png"), png(640, 480));
}

// Deletion is all or nothing. The picture also stands in a paragraph of its own, from which it
// could be removed, but because the one in the hyperlink has to stay, neither is touched.
TEST_F(ImageToolsTest, DeleteImageRefusesWhenAPictureOfItCannotBeTakenOut) {
  const std::string id = insertChart();
  // The same picture inside a hyperlink, which the deletion cannot edit.
  WordDocument document = doc();
  Hyperlink link = Hyperlink::internal("h1", "", "top");
  // Copies the run that holds the drawing, so both places refer to the same image id.
  link.runs = {*document.body.children.back().asParagraph()->runs().at(0)};
  Paragraph linked("see ");
  linked.children.emplace_back(std::move(link));
  document.appendParagraph(std::move(linked));
  // Assigned as a copy, which leaves the local document for the comparison at the end.
  h.server.sessions().find("d")->document = document;

  EXPECT_EQ(h.error("delete_image", R"({"doc_id":"d","image_id":")" + id + "\"}"),
            "Error: Invalid format: Image '" + id +
                "' is also shown where it cannot be removed (a hyperlink, field, inline content control or legacy "
                "picture); nothing was deleted");
  EXPECT_EQ(doc(), document);
}

// The stored bytes are letters and not a picture, so the test shows that they are written out
// exactly as they were stored. The folders "new" and "dir" do not exist beforehand.
TEST_F(ImageToolsTest, ExportImageWritesTheStoredBytesAndCreatesItsFolders) {
  // The size in the reply is in whole kilobytes, rounded down: 1023 bytes are 0KB, and the 2048
  // bytes further on are 2KB.
  const std::string small(1023, 'a');
  const std::string id = insertChart(small);
  const std::string target = (dir.path / "new" / "dir" / "c.png").string();
  const std::string args = R"({"doc_id":"d","image_id":")" + id + R"(","save_path":)";
  EXPECT_EQ(h.ok("export_image", args + quoted(target) + "}"), "Saved image " + id + " to " + target + " (0KB)");
  EXPECT_EQ(testing::slurp(target), small);
  // A second export replaces the file whole.
  const std::string big = insertChart(std::string(2048, 'b'));
  EXPECT_EQ(h.ok("export_image", R"({"doc_id":"d","image_id":")" + big + R"(","save_path":)" + quoted(target) + "}"),
            "Saved image " + big + " to " + target + " (2KB)");
  EXPECT_EQ(testing::slurp(target), std::string(2048, 'b'));

  EXPECT_EQ(h.error("export_image", R"({"doc_id":"d","image_id":"rId99","save_path":"x"})"),
            "Error: Parse error: 找不到圖片 ID: rId99");
  // The id is unknown here as well, yet the missing save_path is what gets reported, so arguments
  // are checked before the picture is looked up.
  EXPECT_EQ(h.error("export_image", R"({"doc_id":"d","image_id":"rId99"})"),
            "Error: Missing required parameter: save_path");
  const std::string folder = (dir.path / "new").string();
  EXPECT_EQ(h.error("export_image", args + quoted(folder) + "}"), "Error: Write error: " + folder + " is a folder");
  EXPECT_TRUE(fs::is_directory(folder));
  // By now c.png is a file, so no folder of that name can be made to hold under.png. The end of
  // the message is left out of the check.
  const std::string blocked = (dir.path / "new" / "dir" / "c.png" / "under.png").string();
  EXPECT_NE(h.error("export_image", args + quoted(blocked) + "}").find("Error: Write error: cannot create the folder"),
            std::string::npos);
}

// Names are compared without regard to case, because on some file systems x.png and X.PNG are the
// same file. X.PNG therefore becomes X-2.PNG; that in turn takes the name x-2.png, so the third
// picture becomes x-2-2.png.
TEST_F(ImageToolsTest, ExportAllImagesNeverWritesOnePictureOverAnother) {
  WordDocument document;
  // The pictures are put straight into the image list, which allows names that differ only in
  // case; no drawing in the body shows them.
  document.images = {ImageReference{"rId5", "x.png", "image/png", {'1'}},
                     ImageReference{"rId6", "X.PNG", "image/png", {'2'}},
                     ImageReference{"rId7", "x-2.png", "image/png", std::vector<std::uint8_t>(3000, '3')}};
  h.server.sessions().removeSession("d");
  open(std::move(document));

  const std::string out = (dir.path / "all" / "images").string();
  EXPECT_EQ(h.ok("export_all_images", R"({"doc_id":"d","output_dir":)" + quoted(out) + "}"),
            "Exported 3 image(s) to " + out + ":\n  - x.png (0KB)\n  - X-2.PNG (0KB)\n  - x-2-2.png (2KB)\n");
  EXPECT_EQ(testing::slurp(out + "/x.png"), "1");
  EXPECT_EQ(testing::slurp(out + "/X-2.PNG"), "2");
  EXPECT_EQ(testing::slurp(out + "/x-2-2.png"), std::string(3000, '3'));

  const std::string blocker = file("blocker", "a file");
  EXPECT_NE(h.error("export_all_images", R"({"doc_id":"d","output_dir":)" + quoted(blocker + "/sub") + "}")
                .find("Error: Write error: cannot create the folder"),
            std::string::npos);
  // A folder where a picture would go: nothing is written.
  const std::string clash = (dir.path / "clash").string();
  // The folder blocks the second picture and not the first. That x.png is missing afterwards shows
  // that the targets are checked before the first file is written.
  fs::create_directories(clash + "/X-2.PNG");
  EXPECT_EQ(h.error("export_all_images", R"({"doc_id":"d","output_dir":)" + quoted(clash) + "}"),
            "Error: Write error: " + clash + "/X-2.PNG is a folder");
  EXPECT_FALSE(fs::exists(clash + "/x.png"));

  // With no pictures the reply comes before the folder is made: this same path, below a plain
  // file, was an error above.
  h.server.sessions().removeSession("d");
  open(WordDocument{});
  EXPECT_EQ(h.ok("export_all_images", R"({"doc_id":"d","output_dir":)" + quoted(blocker + "/sub") + "}"),
            "No images to export");
}

// A floating picture is added as a run at the end of an existing paragraph, where insert_image
// makes a paragraph of its own. The test follows it from the tool through the written XML and back
// into the model.
TEST_F(ImageToolsTest, FloatingPictureFromAFileIsTypedByItsBytesAndSavedAsAnAnchor) {
  const std::string path = file("logo.png", png(8, 8));
  EXPECT_EQ(h.ok("insert_floating_image", R"({"doc_id":"d","path":)" + quoted(path) + "}"),
            "Inserted floating image 'logo.png' at paragraph 0");
  ASSERT_EQ(doc().images.size(), 1u);
  EXPECT_EQ(doc().images[0].id, "rId10");
  EXPECT_EQ(doc().images[0].contentType, "image/png");
  const Drawing& drawing = *doc().body.children[0].asParagraph()->children.back().asRun()->drawing;
  EXPECT_EQ(drawing.type, DrawingType::anchor);
  // With no size given, each side is 2000000 EMU. The picture's own 8 pixels would have been
  // 76200.
  EXPECT_EQ(drawing.width, 2000000);
  EXPECT_EQ(drawing.name, "logo.png");
  EXPECT_EQ(drawing.anchorPosition.horizontalOffset, 0);

  // Written to memory, so that the XML can be searched without a file; the reopening below goes
  // through the disk.
  const std::string body = entry(ziptest::entriesOfData(DocxWriter::writeData(doc())), "word/document.xml");
  EXPECT_NE(body.find("<wp:anchor"), std::string::npos);
  EXPECT_NE(body.find("<wp:wrapSquare"), std::string::npos);
  EXPECT_NE(body.find("cx=\"2000000\""), std::string::npos);
  const WordDocument read = reopened();
  ASSERT_EQ(read.images.size(), 1u);
  EXPECT_EQ(bytesText(read.images[0].data), png(8, 8));
  const Drawing& back = *read.body.children[0].asParagraph()->children.back().asRun()->drawing;
  EXPECT_EQ(back.type, DrawingType::anchor);
  EXPECT_EQ(back.width, 2000000);
  EXPECT_EQ(back.anchorPosition.wrapType, WrapType::square);

  // A second picture of the same name gets a part of its own, which the
  // reply names.
  EXPECT_EQ(h.ok("insert_floating_image", R"({"doc_id":"d","paragraph_index":1,"path":)" + quoted(path) + "}"),
            "Inserted floating image 'logo-2.png' at paragraph 1");
  EXPECT_EQ(doc().images[1].fileName, "logo-2.png");
  EXPECT_EQ(doc().images[1].id, "rId11");
}

// The new id is one past the highest in use, whatever the order of the list: rId12 comes first and
// rId5 last, and the result is rId13. Free numbers lower down are not filled.
TEST_F(ImageToolsTest, FloatingPictureIdsStepPastIdsInUse) {
  WordDocument document;
  document.images = {ImageReference{"rId12", "a.png", "image/png", {}}, ImageReference{"rId5", "b.png", "image/png", {}}};
  h.server.sessions().removeSession("d");
  open(std::move(document));
  h.ok("insert_floating_image", R"({"doc_id":"d","path":)" + quoted(file("f.png", png(2, 2))) + "}");
  EXPECT_EQ(doc().images.back().id, "rId13");
}

TEST_F(ImageToolsTest, FloatingPictureArgumentsInBothForms) {
  const std::string path = quoted(file("f.png", png(2, 2)));
  const std::string data = quoted(base64(png(2, 2)));
  const struct {
    std::string args;
    std::int64_t width, height;
    // An offset and an alignment exclude each other: "center" or "bottom" leaves the offset of
    // that direction without a value, and a number leaves the alignment without one.
    std::optional<std::int64_t> x, y;
    std::optional<HorizontalAlignment> hAlign;
    std::optional<VerticalAlignment> vAlign;
    HorizontalRelativeFrom relative;
    WrapType wrap;
    bool overlap;
  } cases[] = {
      {R"("path":)" + path + R"(,"width":640,"height":1.5,"wrap_type":"TopAndBottom","horizontal_relative":"page")",
       640, 2000000, 0, 0, {}, {}, HorizontalRelativeFrom::page, WrapType::topAndBottom, true},
      {R"("path":)" + path +
           R"(,"horizontal_position":-50,"vertical_position":"7","wrap_type":"behind","horizontal_relative":"Page","allow_overlap":false)",
       2000000, 2000000, -50, 0, {}, {}, HorizontalRelativeFrom::column, WrapType::square, false},
      {R"("base64":)" + data +
           R"(,"file_name":"f.png","width":10,"height":20,"horizontal_position":"center","vertical_position":"15","relative_to_h":"margin","relative_to_v":"page","wrap_type":"inFrontOfText")",
       95250, 190500, {}, 142875, HorizontalAlignment::center, {}, HorizontalRelativeFrom::margin,
       WrapType::inFrontOfText, true},
      {R"("base64":)" + data + R"(,"file_name":"f.png","horizontal_position":3,"vertical_position":"bottom")",
       2000000, 2000000, 28575, {}, {}, VerticalAlignment::bottom, HorizontalRelativeFrom::column, WrapType::square,
       true},
  };
  for (const auto& c : cases) {
    h.ok("insert_floating_image", R"({"doc_id":"d",)" + c.args + "}");
    // Each call adds its run to paragraph 0, so the last child is the picture just inserted.
    const Drawing& d = *doc().body.children[0].asParagraph()->children.back().asRun()->drawing;
    const AnchorPosition& p = d.anchorPosition;
    EXPECT_EQ(d.width, c.width) << c.args;
    EXPECT_EQ(d.height, c.height) << c.args;
    EXPECT_EQ(p.horizontalOffset, c.x) << c.args;
    EXPECT_EQ(p.verticalOffset, c.y) << c.args;
    EXPECT_EQ(p.horizontalAlignment, c.hAlign) << c.args;
    EXPECT_EQ(p.verticalAlignment, c.vAlign) << c.args;
    EXPECT_EQ(p.horizontalRelativeFrom, c.relative) << c.args;
    // Stays at paragraph in each case, even in the one that sends relative_to_v as "page".
    EXPECT_EQ(p.verticalRelativeFrom, VerticalRelativeFrom::paragraph) << c.args;
    EXPECT_EQ(p.wrapType, c.wrap) << c.args;
    EXPECT_EQ(p.allowOverlap, c.overlap) << c.args;
  }
}

// The type is decided by the bytes. A name without an extension, or with one such as .bin, is
// accepted and typed as PNG or GIF; an extension that claims a picture type has to agree with the
// content.
TEST_F(ImageToolsTest, FloatingPictureRefusesWhatIsNoWholePictureAndChangesNothing) {
  const std::string png8 = png(8, 8);
  const std::string gif = std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00", 13) + ";";
  EXPECT_EQ(h.ok("insert_floating_image", R"({"doc_id":"d","path":)" + quoted(file("logo", png8)) + "}"),
            "Inserted floating image 'logo' at paragraph 0");
  EXPECT_EQ(doc().images.back().contentType, "image/png");
  h.ok("insert_floating_image", R"({"doc_id":"d","path":)" + quoted(file("anim.bin", gif)) + "}");
  EXPECT_EQ(doc().images.back().contentType, "image/gif");

  const std::string data = R"("base64":)" + quoted(base64(png8));
  // Cutting six bytes takes the check sum and half of the name off the end chunk, so the header is
  // still readable but the picture is not whole. The position sent as text is parsed as a number
  // first and then refused because its EMU value overflows. When neither a path nor base64 is
  // given, the call is treated as the base64 form.
  const struct {
    std::string args, reply;
  } refusals[] = {
      {R"("path":)" + quoted(file("notes.png", "not a picture at all")),
       "Error: Invalid format: 'notes.png' is not a whole PNG, JPEG, GIF, BMP, TIFF, WebP, EMF or WMF image"},
      {R"("path":)" + quoted(file("cut.png", png8.substr(0, png8.size() - 6))),
       "Error: Invalid format: 'cut.png' is not a whole PNG, JPEG, GIF, BMP, TIFF, WebP, EMF or WMF image"},
      {R"("path":)" + quoted(file("photo.png", jpeg())),
       "Error: Invalid format: 'photo.png' holds image/jpeg data, which its extension does not name"},
      {data + R"(,"file_name":"../up.png")", "Error: Unsafe image file name: ../up.png"},
      {data, "Error: Missing required parameter: file_name"},
      {R"("base64":"@@@","file_name":"a.png")", "Error: Invalid Base64 encoded image data"},
      {data + R"(,"file_name":"a.png","width":9223372036854775807)",
       "Error: Invalid parameter 'width': 9223372036854775807 pixels do not fit in EMU (9525 a pixel)"},
      {data + R"(,"file_name":"a.png","horizontal_position":"-9223372036854775807")",
       "Error: Invalid parameter 'horizontal_position': -9223372036854775807 pixels do not fit in EMU (9525 a "
       "pixel)"},
      {data + R"(,"file_name":"a.png","horizontal_position":"middle")",
       "Error: Invalid parameter 'horizontal_position': expected left, center, right or pixels, got middle"},
      {data + R"(,"file_name":"a.png","width":-2)", "Error: Invalid parameter 'width': must not be negative, got -2"},
      {data + R"(,"file_name":"a.png","width":9999999999)",
       "Error: Invalid parameter 'width': must be at most 2863311529 pixels, got 9999999999"},
      {data + R"(,"file_name":"a.png","paragraph_index":-1)", "Error: Invalid index: -1"},
      {data + R"(,"file_name":"a.png","paragraph_index":3)", "Error: Invalid index: 3"},
      {R"("other":1)", "Error: Missing required parameter: base64"},
  };
  // Taken after the two accepted insertions above, so the comparison also covers pictures that are
  // already there.
  const WordDocument before = doc();
  for (const auto& c : refusals) {
    EXPECT_EQ(h.error("insert_floating_image", R"({"doc_id":"d",)" + c.args + "}"), c.reply) << c.args;
    EXPECT_EQ(doc(), before) << c.args;
  }
  const std::string folder = h.error("insert_floating_image", R"({"doc_id":"d","path":)" + quoted(dir.path.string()) + "}");
  EXPECT_NE(folder.find("Is a directory"), std::string::npos) << folder;
  // The path does not exist either, so the document is looked up before the file is.
  EXPECT_EQ(h.error("insert_floating_image", R"({"doc_id":"x","path":"nowhere"})"), "Error: Document not found: x");
  // An index sent as a string is absent: paragraph 0.
  EXPECT_EQ(h.ok("insert_floating_image", R"({"doc_id":"d","paragraph_index":"1",)" + data + R"(,"file_name":"s.png"})"),
            "Inserted floating image 's.png' at paragraph 0");
}

// The shape properties of each picture of a saved main part, white space
// between tags left out.
std::vector<std::string> shapeProperties(const std::string& xml) {
  std::vector<std::string> found;
  // Starting again one character further on finds the next picture; the results come in document
  // order, and the corpus tests rely on that when they index them.
  for (std::size_t at = xml.find("<pic:spPr>"); at != std::string::npos; at = xml.find("<pic:spPr>", at + 1)) {
    const std::size_t end = xml.find("</pic:spPr>", at);
    std::string compact;
    bool between = false;
    // The 11 is the length of the closing tag, so the piece includes it. The tag is taken to be
    // there, since the end is not checked.
    for (char c : xml.substr(at, end + 11 - at)) {
      // Blanks and line feeds are dropped only between a closing and an opening bracket, so those
      // between attributes stay. This lets the tests search for a run of neighbouring tags however
      // the file is indented.
      if (c == '>') between = true;
      else if (c == '<') between = false;
      else if (between && (c == ' ' || c == '\n')) continue;
      compact += c;
    }
    found.push_back(compact);
  }
  return found;
}

// has_shadow writes an outer shadow into the picture's effect list, in its
// schema place; false takes off the shadow a picture of the file had.
TEST(ImageToolsCorpusTest, ShadowIsWrittenIntoThePictureAndTakenOff) {
  VELNOR_REQUIRE_CORPUS("public");
  // This harness works with real package input and output, since the test opens and saves through
  // the tools and not through the library directly.
  Harness h(PackageIO::library());
  TempDir dir;
  const std::string path = dir.file("neptune.docx");
  // Works on a copy in the temporary folder, so the corpus file itself is not opened by the tools.
  fs::copy_file(velnor::testing::corpusFolder("public") / "powertools__Neptune.docx", path);
  h.ok("open_document", R"({"doc_id":"c","path":)" + quoted(path) + "}");
  // The two pictures are changed in opposite directions in one session. In the saved part rId8
  // comes first and rId9 second, so shapes[0] shows the shadow removed and shapes[1] the shadow
  // added.
  EXPECT_EQ(h.ok("set_image_style", R"({"doc_id":"c","image_id":"rId9","has_shadow":true})"),
            "Updated image style for 'rId9': shadow: true");
  EXPECT_EQ(h.ok("set_image_style", R"({"doc_id":"c","image_id":"rId8","has_shadow":false})"),
            "Updated image style for 'rId8': shadow: false");
  const std::string saved = dir.file("saved.docx");
  h.ok("save_document", R"({"doc_id":"c","path":)" + quoted(saved) + "}");
  // The expected XML is the library's own constant, so a change to the shadow's look does not need
  // a second edit here.
  const std::string shadow(kPictureShadow);
  auto shapes = shapeProperties(*ziptest::entry(ziptest::entriesOfFile(saved), "word/document.xml"));
  // Must stop the test on failure, since the lines below index both entries.
  ASSERT_EQ(shapes.size(), 2U);
  // The file's shadow goes; its fill, outline and 3-D stay where they were.
  EXPECT_NE(shapes[0].find(R"(<a:miter lim="800000"/></a:ln><a:effectLst></a:effectLst><a:scene3d>)"),
            std::string::npos)
      << shapes[0];
  EXPECT_EQ(shapes[0].find("outerShdw"), std::string::npos);
  // This picture had no effect list, so one is added after its geometry, as the last child of the
  // shape properties.
  EXPECT_NE(shapes[1].find("</a:prstGeom><a:effectLst>" + shadow + "</a:effectLst></pic:spPr>"), std::string::npos)
      << shapes[1];
  if (!velnor::testing::validatorMissing()) {
    const auto verdicts = velnor::testing::validatePackages({saved}, dir.path);
    EXPECT_EQ(verdicts.at(saved).at("word/document.xml").errorCount, 0);
  }

  // Read again, the shadow is the picture's; false takes it off.
  h.ok("open_document", R"({"doc_id":"r","path":)" + quoted(saved) + "}");
  // The border is turned on in the same call to check the order of the two: the outline has to
  // come before the effect list, which is now empty.
  h.ok("set_image_style", R"({"doc_id":"r","image_id":"rId9","has_shadow":false,"has_border":true})");
  const std::string again = dir.file("again.docx");
  h.ok("save_document", R"({"doc_id":"r","path":)" + quoted(again) + "}");
  shapes = shapeProperties(*ziptest::entry(ziptest::entriesOfFile(again), "word/document.xml"));
  ASSERT_EQ(shapes.size(), 2U);
  EXPECT_NE(shapes[1].find(R"(</a:ln><a:effectLst></a:effectLst></pic:spPr>)"), std::string::npos) << shapes[1];
}

// has_border false takes off the outline a picture of the file was drawn
// with (it reads as no border of the model's), and leaves the rest of the
// shape as it was; a border asked for again is the model's own.
TEST(ImageToolsCorpusTest, BorderTurnedOffTakesTheFilesOutlineAway) {
  VELNOR_REQUIRE_CORPUS("public");
  Harness h(PackageIO::library());
  TempDir dir;
  const std::string path = dir.file("neptune.docx");
  fs::copy_file(velnor::testing::corpusFolder("public") / "powertools__Neptune.docx", path);
  h.ok("open_document", R"({"doc_id":"c","path":)" + quoted(path) + "}");
  // The reply mentions only the border; the checks on the saved XML show whether the outline
  // itself has gone.
  EXPECT_EQ(h.ok("set_image_style", R"({"doc_id":"c","image_id":"rId8","has_border":false})"),
            "Updated image style for 'rId8': border: false");
  const std::string saved = dir.file("saved.docx");
  h.ok("save_document", R"({"doc_id":"c","path":)" + quoted(saved) + "}");
  auto shapes = shapeProperties(*ziptest::entry(ziptest::entriesOfFile(saved), "word/document.xml"));
  ASSERT_EQ(shapes.size(), 2U);
  // The search leaves the tag open, so that an outline with attributes would be found too. The two
  // lines after it make sure the shadow and the 3-D scene were not taken away with it.
  EXPECT_EQ(shapes[0].find("<a:ln"), std::string::npos) << shapes[0];
  EXPECT_NE(shapes[0].find("outerShdw"), std::string::npos) << shapes[0];
  EXPECT_NE(shapes[0].find("<a:scene3d>"), std::string::npos) << shapes[0];

  // The session is still open after the save, so the new border goes onto the picture that has
  // just lost its outline, and the colour in the second file can only come from this call.
  h.ok("set_image_style", R"({"doc_id":"c","image_id":"rId8","has_border":true,"border_color":"00AA00"})");
  const std::string again = dir.file("again.docx");
  h.ok("save_document", R"({"doc_id":"c","path":)" + quoted(again) + "}");
  shapes = shapeProperties(*ziptest::entry(ziptest::entriesOfFile(again), "word/document.xml"));
  ASSERT_EQ(shapes.size(), 2U);
  EXPECT_NE(shapes[0].find(R"(<a:srgbClr val="00AA00"/>)"), std::string::npos) << shapes[0];
}

}  // namespace image_tools_test
}  // namespace velnor::server
