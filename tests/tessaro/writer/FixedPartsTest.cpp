/*
 * Pins the exact text of the small XML parts a Word package carries beside its main document:
 * settings, font table, application properties and core properties. Most checks compare the whole
 * output string, so a change in whitespace, attribute order or element order fails them. The core
 * property tests pass in a fixed clock value, which keeps their dates repeatable. The last test
 * also sends a part through the reader and back, so there the writer and parseCoreProperties are
 * checked against each other.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tessaro/reader/CorePropertiesReader.h"
#include "tessaro/writer/FixedParts.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::FixedParts {
namespace fixed_parts_test {

using namespace std::chrono;

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

TEST(FixedPartsTest, SettingsText) {
  const std::string expected =
      kDeclaration +
      "\n<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
      "\n    <w:defaultTabStop w:val=\"720\"/>"
      "\n    <w:characterSpacingControl w:val=\"doNotCompress\"/>"
      "\n    <w:compat>"
      "\n        <w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
      "w:val=\"15\"/>"
      "\n    </w:compat>"
      "\n</w:settings>";
  // A default TrackChangesSettings adds no element, so this is the smallest settings part. It is
  // also the base text for the two variants below.
  EXPECT_EQ(settingsXML(false, {}), expected);

  std::string evenAndOdd = expected;
  // The position is found by searching for the following element, with its newline and indent
  // included so the inserted line keeps the layout. If that text ever disappears from the expected
  // string, find gives npos and insert throws instead of building a wrong expectation.
  evenAndOdd.insert(evenAndOdd.find("\n    <w:characterSpacingControl"), "\n    <w:evenAndOddHeaders/>");
  EXPECT_EQ(settingsXML(true, {}), evenAndOdd);
  // This counts line breaks in the expected text, not in a fresh result: seven in the base string
  // plus one for the inserted element. There is none after the closing tag.
  EXPECT_EQ(std::count(evenAndOdd.begin(), evenAndOdd.end(), '\n'), 8);

  // Track changes on is recorded where the schema puts it.
  TrackChangesSettings tracking;
  tracking.enabled = true;
  std::string tracked = expected;
  tracked.insert(tracked.find("\n    <w:defaultTabStop"), "\n    <w:trackRevisions/>");
  EXPECT_EQ(settingsXML(false, tracking), tracked);
}

TEST(FixedPartsTest, SettingsKeepWhatThePackageHad) {
  KeptSettings kept;
  // The writer declares xmlns:w itself, so the kept value urn:ignored must not appear; a repeated
  // attribute would make the XML malformed. The other two are carried over, with mc:Ignorable
  // expected ahead of xmlns:w14 although it is given after it.
  kept.rootAttributes = {{"xmlns:w", "urn:ignored"}, {"xmlns:w14", "urn:w14"}, {"mc:Ignorable", "w14"}};
  // The children are deliberately out of output order. For example, docId is given second but must
  // come out last, after compat, while documentProtection has to move ahead of defaultTabStop.
  kept.children = {
      {"zoom", "<w:zoom w:percent=\"120\"/>"},
      {"docId", "<w14:docId w14:val=\"1\"/>"},
      {"defaultTabStop", "<w:defaultTabStop w:val=\"708\"/>"},
      {"trackRevisions", "<w:trackRevisions/>"},
      {"documentProtection", "<w:documentProtection w:edit=\"readOnly\"/>"},
      {"evenAndOddHeaders", "<w:evenAndOddHeaders/>"},
  };
  // The arguments win over kept elements for the two switches: with false and default tracking,
  // the kept evenAndOddHeaders and trackRevisions are both dropped. For the tab stop the kept 708
  // replaces the built-in 720, while characterSpacingControl and compat, absent from the kept
  // list, still get their defaults.
  EXPECT_EQ(settingsXML(false, {}, kept),
            kDeclaration +
                "\n<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\""
                " mc:Ignorable=\"w14\" xmlns:w14=\"urn:w14\">"
                "\n    <w:zoom w:percent=\"120\"/>"
                "\n    <w:documentProtection w:edit=\"readOnly\"/>"
                "\n    <w:defaultTabStop w:val=\"708\"/>"
                "\n    <w:characterSpacingControl w:val=\"doNotCompress\"/>"
                "\n    <w:compat>"
                "\n        <w:compatSetting w:name=\"compatibilityMode\" "
                "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"15\"/>"
                "\n    </w:compat>"
                "\n    <w14:docId w14:val=\"1\"/>"
                "\n</w:settings>");
}

TEST(FixedPartsTest, FontTableAndAppProperties) {
  const std::string fonts = fontTableXML();
  // Only the start of the part and the fonts element are pinned, so text between the two would not
  // fail the test.
  EXPECT_EQ(fonts.substr(0, kDeclaration.size() + 1), kDeclaration + "\n");
  EXPECT_NE(fonts.find("\n<w:fonts xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                       "\n    <w:font w:name=\"Calibri\">"
                       "\n        <w:panose1 w:val=\"020F0502020204030204\"/>"
                       "\n        <w:charset w:val=\"00\"/>"
                       "\n        <w:family w:val=\"swiss\"/>"
                       "\n        <w:pitch w:val=\"variable\"/>"
                       "\n    </w:font>"
                       "\n    <w:font w:name=\"Times New Roman\">"
                       "\n        <w:panose1 w:val=\"02020603050405020304\"/>"
                       "\n        <w:charset w:val=\"00\"/>"
                       "\n        <w:family w:val=\"roman\"/>"
                       "\n        <w:pitch w:val=\"variable\"/>"
                       "\n    </w:font>"
                       "\n    <w:font w:name=\"Calibri Light\">"
                       "\n        <w:panose1 w:val=\"020F0302020204030204\"/>"
                       "\n        <w:charset w:val=\"00\"/>"
                       "\n        <w:family w:val=\"swiss\"/>"
                       "\n        <w:pitch w:val=\"variable\"/>"
                       "\n    </w:font>"
                       "\n</w:fonts>"),
            std::string::npos)
      << fonts;
  // Rules out a trailing newline, which the substring search above would not notice.
  EXPECT_EQ(fonts.back(), '>');

  EXPECT_EQ(appPropertiesXML(),
            kDeclaration +
                "\n<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
                "\n    <Application>velnor-word-mcp</Application>"
                "\n    <AppVersion>1.0.0</AppVersion>"
                "\n</Properties>");
}

// sys_days counts from midnight UTC, so the result does not depend on the machine's time zone. The
// 890 milliseconds show that fractions are cut off, not rounded: the tests expect second 07, not
// 08.
const system_clock::time_point kNow = sys_days{year{2025} / 3 / 4} + hours{5} + minutes{6} + seconds{7} +
                                      milliseconds{890};
// The line breaks and alignment between the namespace declarations are part of the expected bytes.
// The string ends with the closing bracket of the root tag, so it only fits output with no further
// namespaces.
const std::string kCoreHeader =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\"\n"
    "                   xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
    "                   xmlns:dcterms=\"http://purl.org/dc/terms/\"\n"
    "                   xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";

// With nothing set, the writer fills in a creator, revision 1 and the passed time for both dates.
// Title, subject and the other unset fields produce no element at all.
TEST(FixedPartsTest, CorePropertiesOfANewDocument) {
  EXPECT_EQ(corePropertiesXML({}, kNow),
            kCoreHeader +
                "<dc:creator>velnor-word-mcp</dc:creator><cp:revision>1</cp:revision>"
                "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2025-03-04T05:06:07Z</dcterms:created>"
                "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2025-03-04T05:06:07Z</dcterms:modified>"
                "</cp:coreProperties>");
}

TEST(FixedPartsTest, CorePropertiesEveryFieldInOrderAndEscaped) {
  DocumentProperties p;
  // Covers the four characters escaped here and a control character. XML 1.0 does not allow U+0001
  // even as a character reference, so it is expected to vanish from the output.
  p.title = "a&<b'\"\x01";
  p.subject = "S";
  // A creator set to an empty string differs from an unset one: it gives an empty element, not the
  // default name.
  p.creator = "";
  p.keywords = "K";
  p.description = "line\nnext";
  p.lastModifiedBy = "L";
  // The number is written as it stands, with no clamping to a positive value.
  p.revision = -4;
  p.created = sys_days{year{2001} / 2 / 3};
  // Differs from the clock argument, so the output shows whether the stored date was used:
  // 04:06:07 is expected, not 05:06:07.
  p.modified = kNow - hours{1};
  EXPECT_EQ(corePropertiesXML(p, kNow),
            kCoreHeader +
                "<dc:title>a&amp;&lt;b&apos;&quot;</dc:title><dc:subject>S</dc:subject><dc:creator></dc:creator>"
                "<cp:keywords>K</cp:keywords><dc:description>line\nnext</dc:description>"
                "<cp:lastModifiedBy>L</cp:lastModifiedBy><cp:revision>-4</cp:revision>"
                "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2001-02-03T00:00:00Z</dcterms:created>"
                "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2025-03-04T04:06:07Z</dcterms:modified>"
                "</cp:coreProperties>");
}

TEST(FixedPartsTest, CorePropertiesReadAndWrittenAgainLoseNothing) {
  // Besides the modelled fields, the source holds a cp:category and an element in the dcmitype
  // namespace, which is not among those in kCoreHeader. Both have to survive the trip.
  const std::string source =
      "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
      "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
      "<dc:title>T</dc:title><dc:creator>Ann</dc:creator><cp:revision>12</cp:revision>"
      "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2020-01-02T03:04:05Z</dcterms:created>"
      "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2021-01-02T03:04:05Z</dcterms:modified>"
      "<cp:category>Reports</cp:category><dcmitype:type>Text</dcmitype:type></cp:coreProperties>";
  const DocumentProperties read = reader::parseCoreProperties(XMLPart(source, "docProps/core.xml"));
  const std::string written = corePropertiesXML(read, kNow);
  // The extra namespace must be declared again on the root, after the standard ones, or the prefix
  // of the kept dcmitype:type element would be unbound.
  EXPECT_NE(written.find("xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                         "xmlns:dcmitype=\"http://purl.org/dc/dcmitype/\">"),
            std::string::npos)
      << written;
  EXPECT_NE(written.find("<cp:revision>12</cp:revision>"), std::string::npos);
  // Both stored dates must win over kNow, whose year is 2025.
  EXPECT_NE(written.find(">2020-01-02T03:04:05Z<"), std::string::npos);
  EXPECT_NE(written.find(">2021-01-02T03:04:05Z<"), std::string::npos);
  // Kept elements follow the modelled ones, in their source order, just before the root closes.
  EXPECT_NE(written.find("</dcterms:modified><cp:category>Reports</cp:category><dcmitype:type>Text</dcmitype:type>"
                         "</cp:coreProperties>"),
            std::string::npos);
  // And it reads back to the same properties.
  EXPECT_EQ(reader::parseCoreProperties(XMLPart(written, "docProps/core.xml")), read);
}

}  // namespace fixed_parts_test
}  // namespace tessaro::FixedParts
