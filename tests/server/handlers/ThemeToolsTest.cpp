/*
 * Checks the tools that read, edit and replace a document's theme, which is handled as XML text.
 * The fixture opens a minimal package with kTheme as its theme part, and most tests compare the
 * edited text with that constant, so a stray change elsewhere in the part shows. Later tests save
 * and reopen the document to check the package around the part: its relationship, its content type
 * and its name. The last test calls the text functions beneath the tools directly with malformed
 * input.
 */
#include <gtest/gtest.h>

#include "server/handlers/LayoutToolsSupport.h"
#include "tessaro/operations/ThemeOperations.h"

namespace velnor::server {
namespace theme_tools_test {

using testing::LibraryHarness;
using namespace tessaro;
namespace pkg = tessaro::packagetest;

// The tests search and cut this text literally, so its spacing and attribute order matter. It
// mixes colour forms on purpose: dk1, lt1 and accent6 hold a sysClr and the other slots an
// srgbClr. Some typefaces are empty, which must be told apart from a missing element.
const std::string kTheme =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    R"(<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Office Theme">)"
    R"(<a:themeElements><a:clrScheme name="Office">)"
    R"(<a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1><a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>)"
    R"(<a:dk2><a:srgbClr val="44546A"/></a:dk2><a:lt2><a:srgbClr val="E7E6E6"/></a:lt2>)"
    R"(<a:accent1><a:srgbClr val="4472C4"/></a:accent1><a:accent2><a:srgbClr val="ED7D31"/></a:accent2>)"
    R"(<a:accent3><a:srgbClr val="A5A5A5"/></a:accent3><a:accent4><a:srgbClr val="FFC000"/></a:accent4>)"
    R"(<a:accent5><a:srgbClr val="5B9BD5"/></a:accent5><a:accent6><a:sysClr val="x"/></a:accent6>)"
    R"(<a:hlink><a:srgbClr val="0563C1"/></a:hlink><a:folHlink><a:srgbClr val="954F72"/></a:folHlink>)"
    R"(</a:clrScheme><a:fontScheme name="Office">)"
    R"(<a:majorFont><a:latin typeface="Calibri Light" panose="020F0302020204030204"/><a:ea typeface=""/><a:cs typeface=""/>)"
    R"(<a:font script="Jpan" typeface="Yu Gothic Light"/></a:majorFont>)"
    R"(<a:minorFont><a:latin typeface="Calibri"/><a:ea typeface=""/><a:cs typeface="Arial"/></a:minorFont>)"
    R"(</a:fontScheme></a:themeElements></a:theme>)";

WordDocument withTheme(const std::optional<std::string>& theme) {
  pkg::Package package = pkg::Package::minimal();
  // With nullopt the document still has a package, only without a theme. That differs from a bare
  // WordDocument(), which has no package at all, and the tools treat the two differently in
  // set_theme.
  if (theme) package.set(kThemePart, *theme);
  return testing::readPackage(package);
}

struct ThemeToolsTest : ::testing::Test {
  LibraryHarness h;
  // Tests also call this in mid-course to return to an unedited theme and a fresh session.
  void SetUp() override { h.open(withTheme(kTheme)); }
  // Dereferences without a check, so it is only for documents that have a theme.
  std::string theme() { return *themeXML(h.doc()); }
};

TEST_F(ThemeToolsTest, ThemeFontsAndColorsAsJson) {
  // The reply uses the tool's names, hyperlink and followedHyperlink, for the hlink and folHlink
  // elements, and leaves out the dark and light slots. accent6 holds no srgbClr and is reported as
  // an empty string.
  EXPECT_EQ(h.ok("get_theme", R"({"doc_id":"d"})"),
            R"({"fonts":{"major":{"latin":"Calibri Light","ea":"","cs":""},"minor":{"latin":"Calibri","ea":"","cs":"Arial"}},)"
            R"("colors":{"accent1":"4472C4","accent2":"ED7D31","accent3":"A5A5A5","accent4":"FFC000","accent5":"5B9BD5",)"
            R"("accent6":"","hyperlink":"0563C1","followedHyperlink":"954F72"}})");
  // No package and a package without a theme part give the same error. An update of the fonts that
  // names no font is refused as well, so the part is looked for in either case.
  h.open(WordDocument());
  EXPECT_EQ(h.error("get_theme", R"({"doc_id":"d"})"), "Error: no theme part");
  h.open(withTheme(std::nullopt));
  EXPECT_EQ(h.error("update_theme_fonts", R"({"doc_id":"d"})"), "Error: no theme part");
  EXPECT_EQ(h.error("update_theme_color", R"({"doc_id":"d","slot":"dk1","hex":"000000"})"), "Error: no theme part");
  EXPECT_FALSE(h.session().dirty);
}

TEST_F(ThemeToolsTest, ColorOfOneSlotChangesAlone) {
  // The before text marks where the slot starts in kTheme, and after is what must stand there once
  // edited. Hex digits are stored in capitals whatever the input. For dk1 the sysClr is replaced
  // by an srgbClr, and after runs on into lt1 and dk2 to show that the neighbours are untouched.
  const struct {
    std::string slot, hex, reply, before, after;
  } cases[] = {
      {"accent1", "5b9bd5", "Theme color slot 'accent1' updated to 5B9BD5", R"(<a:accent1><a:srgbClr val="4472C4"/>)",
       R"(<a:accent1><a:srgbClr val="5B9BD5"/></a:accent1>)"},
      {"hyperlink", "00ff00", "Theme color slot 'hyperlink' updated to 00FF00", R"(<a:hlink><a:srgbClr val="0563C1"/>)",
       R"(<a:hlink><a:srgbClr val="00FF00"/></a:hlink>)"},
      {"dk1", "123456", "Theme color slot 'dk1' updated to 123456", R"(<a:dk1><a:sysClr val="windowText")",
       R"(<a:dk1><a:srgbClr val="123456"/></a:dk1><a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1>)"
       R"(<a:dk2><a:srgbClr val="44546A"/></a:dk2>)"},
  };
  for (const auto& c : cases) {
    // Each case is compared with the untouched kTheme, so the previous edit has to be undone
    // first.
    SetUp();
    EXPECT_EQ(h.ok("update_theme_color", R"({"doc_id":"d","slot":")" + c.slot + R"(","hex":")" + c.hex + "\"}"), c.reply);
    const std::string now = theme();
    EXPECT_NE(now.find(c.after), std::string::npos) << now;
    // Everything outside the slot is as it was.
    const std::size_t slotAt = kTheme.find(c.before);
    EXPECT_EQ(now.substr(0, slotAt), kTheme.substr(0, slotAt));
    // Takes the element name out of after and finds its closing tag: for "<a:accent1>..." the
    // first '>' is at 10, substr(1, 9) gives "a:accent1", and the tail runs from "</a:accent1>" to
    // the end.
    const std::string tail = kTheme.substr(kTheme.find("</" + c.after.substr(1, c.after.find('>') - 1) + ">"));
    EXPECT_TRUE(now.ends_with(tail)) << now;
    EXPECT_TRUE(h.session().dirty);
  }
}

TEST_F(ThemeToolsTest, BadSlotsAndHexesChangeNothing) {
  EXPECT_EQ(h.error("update_theme_color", R"({"doc_id":"d","slot":"accent1","hex":"#5B9BD5"})"),
            "Error: hex must be 6 hexadecimal characters (got '#5B9BD5')");
  // The slot is judged before the document is looked up, so the unknown id goes unmentioned. The
  // XML name hlink is not a slot name; the tool wants hyperlink.
  EXPECT_EQ(h.error("update_theme_color", R"({"doc_id":"zz","slot":"hlink","hex":"5B9BD5"})"),
            "Error: unknown slot 'hlink'. Allowed: accent1, accent2, accent3, accent4, accent5, accent6, hyperlink, "
            "followedHyperlink, dk1, lt1, dk2, lt2");
  EXPECT_EQ(h.error("update_theme_color", R"({"doc_id":"zz","slot":"lt2","hex":"5B9BD5"})"),
            "Error: Document not found: zz");
  // One digit short, one too many, letters beyond F, and a leading space that brings the length to
  // six: both the length and each character count.
  for (const std::string hex : {"5B9BD", "5B9BD5A", "GGGGGG", " 5B9BD"}) {
    EXPECT_EQ(h.error("update_theme_color", R"({"doc_id":"d","slot":"lt2","hex":")" + hex + "\"}"),
              "Error: hex must be 6 hexadecimal characters (got '" + hex + "')");
  }
  EXPECT_EQ(h.error("update_theme_color", R"({"doc_id":"d","slot":"lt2"})"), "Error: Missing required parameter: hex");
  EXPECT_FALSE(h.session().dirty);
  EXPECT_EQ(theme(), kTheme);
}

TEST_F(ThemeToolsTest, FontTypefacesAreReplacedEscaped) {
  // A typeface that is not a string, here 3, is passed over and the call still succeeds.
  EXPECT_EQ(h.ok("update_theme_fonts", R"({"doc_id":"d","major":{"latin":"DFKai-SB","ea":"A & \"B\""},"minor":{"ea":3}})"),
            "Theme fonts updated for d");
  const std::string now = theme();
  // Only the typeface value changes; the panose attribute beside it stays as it was.
  EXPECT_NE(now.find(R"(<a:majorFont><a:latin typeface="DFKai-SB" panose=)"), std::string::npos) << now;
  EXPECT_NE(now.find(R"(<a:ea typeface="A &amp; &quot;B&quot;"/>)"), std::string::npos) << now;
  EXPECT_NE(now.find(R"(<a:minorFont><a:latin typeface="Calibri"/><a:ea typeface=""/>)"), std::string::npos) << now;
  // The stored text is reported as written in the XML: the entities are not turned back into
  // characters.
  EXPECT_NE(h.ok("get_theme", R"({"doc_id":"d"})").find(R"("ea":"A &amp; &quot;B&quot;")"), std::string::npos);

  SetUp();
  // With no font given the text stays identical, yet the call succeeds and the session becomes
  // dirty.
  EXPECT_EQ(h.ok("update_theme_fonts", R"({"doc_id":"d"})"), "Theme fonts updated for d");
  EXPECT_EQ(theme(), kTheme);
  EXPECT_TRUE(h.session().dirty);
}

TEST_F(ThemeToolsTest, SetThemeRefusesWhatIsNoTheme) {
  // All three use an unknown document id and still get the XML error, so the text is judged before
  // the document is looked up. The doctype case is well-formed and has the right root; the
  // declaration alone gets it refused.
  const struct {
    std::string xml, reply;
  } cases[] = {
      {"<a:theme", "Error: full_xml is not well-formed XML"},
      {"<root/>", "Error: full_xml must contain <a:theme> root element"},
      {R"(<!DOCTYPE a:theme [<!ENTITY x "boom">]><a:theme xmlns:a="urn:a">&x;</a:theme>)",
       "Error: full_xml must not contain a document type declaration"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.error("set_theme", Json({{"doc_id", "zz"}, {"full_xml", c.xml}}).dump()), c.reply) << c.xml;
  }
  EXPECT_EQ(theme(), kTheme);
  // Only the text is tested for the root's name.
  const std::string commented = "<root><!-- <a:theme --></root>";
  // The root here is not a theme, but the text "<a:theme" inside the comment is enough to pass,
  // and the XML is stored unchanged.
  EXPECT_EQ(h.ok("set_theme", Json({{"doc_id", "d"}, {"full_xml", commented}}).dump()), "Theme replaced for d");
  EXPECT_EQ(theme(), commented);

  // A document that was not read from a package has no archive to write the theme into, so even a
  // valid theme is refused.
  h.open(WordDocument());
  EXPECT_EQ(h.error("set_theme", Json({{"doc_id", "d"}, {"full_xml", kTheme}}).dump()),
            "Error: Parse error: 文件無 preserved archive (initializer-built doc 無 theme1.xml 可改)");
}

TEST_F(ThemeToolsTest, EditedThemeIsSavedAndAddedWhereNoneWas) {
  h.ok("update_theme_color", R"({"doc_id":"d","slot":"accent2","hex":"010203"})");
  const WordDocument saved = testing::reopened(h.doc());
  EXPECT_NE(saved.packageArchive->read(kThemePart)->find(R"(<a:accent2><a:srgbClr val="010203"/>)"), std::string::npos);

  // Unlike the update tools, set_theme needs no existing theme: it adds the part, and the saved
  // bytes equal the text given.
  h.open(withTheme(std::nullopt));
  h.ok("set_theme", Json({{"doc_id", "d"}, {"full_xml", kTheme}}).dump());
  EXPECT_EQ(testing::reopened(h.doc()).packageArchive->read(kThemePart), kTheme);
}

// A theme written where the package had none was saved as a part nothing
// pointed to, under the generic XML type: Word passed it over and the
// document kept its default theme. It now comes with its relationship and
// its content type; a package that has a theme keeps its one relationship.
TEST_F(ThemeToolsTest, AThemeAddedWhereNoneWasIsReferencedByThePackage) {
  const std::string type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme";
  // Used twice: put into the package that already has a theme, and searched for in the saved
  // content types of both.
  const std::string override =
      R"(PartName="/word/theme/theme1.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml")";
  for (const bool hadOne : {false, true}) {
    SCOPED_TRACE(hadOne ? "the package had a theme" : "the package had none");
    pkg::Package package = pkg::Package::minimal();
    // A theme counts as present only with all three pieces: the part, its relationship and its
    // content type.
    if (hadOne) {
      std::string types = pkg::kContentTypes;
      types.insert(types.rfind("</Types>"), "<Override " + override + "/>");
      package.set("[Content_Types].xml", types)
          .set("word/_rels/document.xml.rels", pkg::relationshipsPart(pkg::relationship("rId7", "theme", "theme/theme1.xml")))
          .set(kThemePart, kTheme);
    }
    h.open(testing::readPackage(package));
    // Taken before the call for comparison. The part may be absent when the package had no theme,
    // hence the empty fallback.
    const std::string relsAsRead = testing::savedPart(h.doc(), "word/_rels/document.xml.rels").value_or("");
    h.ok("set_theme", Json({{"doc_id", "d"}, {"full_xml", kTheme}}).dump());
    const std::string rels = *testing::savedPart(h.doc(), "word/_rels/document.xml.rels");
    EXPECT_EQ(testing::countOf(rels, type), 1u) << rels;
    EXPECT_NE(rels.find(R"(Target="theme/theme1.xml")"), std::string::npos) << rels;
    if (hadOne) {
      // The whole part must be equal, so the existing rId7 is neither renumbered nor joined by a
      // second entry.
      EXPECT_EQ(rels, relsAsRead);
    }
    const std::string types = *testing::savedPart(h.doc(), "[Content_Types].xml");
    // Counting the name catches a second entry for the same part, which a plain search would miss.
    EXPECT_EQ(testing::countOf(types, "/word/theme/theme1.xml"), 1u) << types;
    EXPECT_NE(types.find(override), std::string::npos) << types;
  }
}

// Some producers name the theme part otherwise (word/theme/theme.xml): the
// tools answered "no theme part", and set_theme wrote a theme1.xml with a
// second theme relationship beside the one in use. They now work on the part
// the document's theme relationship names.
TEST_F(ThemeToolsTest, TheThemeIsThePartTheRelationshipNames) {
  const std::string type = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme";
  std::string types = pkg::kContentTypes;
  types.insert(types.rfind("</Types>"),
               R"(<Override PartName="/word/theme/theme.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/>)");
  // The target is written as an absolute path here, where the test above has a relative one, so
  // both forms have to be resolved.
  pkg::Package package = pkg::Package::minimal();
  package.set("[Content_Types].xml", types)
      .set("word/_rels/document.xml.rels", pkg::relationshipsPart(pkg::relationship("R9", "theme", "/word/theme/theme.xml")))
      .set("word/theme/theme.xml", kTheme);
  h.open(testing::readPackage(package));
  EXPECT_NE(h.ok("get_theme", R"({"doc_id":"d"})").find(R"("accent1":"4472C4")"), std::string::npos);
  h.ok("update_theme_color", R"({"doc_id":"d","slot":"accent1","hex":"010203"})");
  const WordDocument saved = testing::reopened(h.doc());
  EXPECT_NE(saved.packageArchive->read("word/theme/theme.xml")->find(R"(<a:accent1><a:srgbClr val="010203"/>)"),
            std::string::npos);
  // Replacing the whole theme must also go to the named part and keep its one relationship.
  h.ok("set_theme", Json({{"doc_id", "d"}, {"full_xml", kTheme}}).dump());
  const std::string rels = *testing::savedPart(h.doc(), "word/_rels/document.xml.rels");
  EXPECT_EQ(testing::countOf(rels, type), 1u) << rels;
  const WordDocument again = testing::reopened(h.doc());
  EXPECT_EQ(again.packageArchive->read("word/theme/theme.xml"), kTheme);
  // Nothing may appear under the usual name, or the package would hold two themes.
  EXPECT_FALSE(again.packageArchive->read(kThemePart));
}

TEST(ThemeOperationsTest, HostileThemeTextIsOnlyText) {
  // An entity is reported as written, never expanded.
  const std::string entity = R"(<!DOCTYPE a:theme [<!ENTITY big "x">]><a:theme><a:majorFont><a:latin typeface="&big;"/>)"
                             R"(</a:majorFont></a:theme>)";
  // The flag true selects the major font. The entity is declared in the text, and a parser that
  // resolved it would answer "x" here.
  EXPECT_EQ(extractFontSlot(entity, true, "latin"), "&big;");
  // A block that never closes: the search gives up instead of stalling.
  const std::string open = "<a:majorFont>" + std::string(200000, ' ') + "<a:latin typeface=\"x\"";
  // A slot that cannot be found gives nullopt, not an empty string, and the replacing functions
  // return their input unchanged. replaceThemeColor takes the element name, a:dk1, not the tool's
  // slot name.
  EXPECT_EQ(extractFontSlot(open, true, "latin"), std::nullopt);
  EXPECT_EQ(replaceFontSlot(open, true, "latin", "y"), open);
  EXPECT_EQ(replaceThemeColor(open, "a:dk1", "000000"), open);
}

}  // namespace theme_tools_test
}  // namespace velnor::server
