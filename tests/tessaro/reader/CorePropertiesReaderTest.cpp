/*
 * Checks how the core properties part is read into DocumentProperties. The read helper wraps the
 * given children in a root element, parses the part and returns the model, which the tests compare
 * field by field or as a whole. Values that cannot be read exactly must stay absent, and elements
 * without a field of their own must be kept as raw XML together with the root's attributes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/reader/CorePropertiesReader.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {
namespace core_properties_reader_test {

using namespace std::chrono;

const std::string kOpen =
    "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">";

// open and close must be replaced as a pair, or the part is no longer well-formed.
DocumentProperties read(const std::string& children, const std::string& open = kOpen,
                        const std::string& close = "</cp:coreProperties>") {
  XMLPart part("<?xml version=\"1.0\"?>" + open + children + close, "docProps/core.xml");
  return parseCoreProperties(part);
}

TEST(CorePropertiesReaderTest, EveryField) {
  const DocumentProperties p = read(
      "<dc:title>T</dc:title><dc:subject>S</dc:subject><dc:creator>C</dc:creator>"
      "<cp:keywords>K</cp:keywords><dc:description>D</dc:description><cp:lastModifiedBy>L</cp:lastModifiedBy>"
      "<cp:revision>7</cp:revision>"
      "<dcterms:created xsi:type=\"dcterms:W3CDTF\">2024-03-01T09:30:00Z</dcterms:created>"
      "<dcterms:modified xsi:type=\"dcterms:W3CDTF\">2024-03-01T10:30:00+01:00</dcterms:modified>");
  // Both dates name this instant: 10:30 at offset +01:00 is 09:30 UTC.
  const system_clock::time_point at = sys_days{year{2024} / 3 / 1} + hours{9} + minutes{30};
  EXPECT_EQ(p.title, "T");
  EXPECT_EQ(p.subject, "S");
  EXPECT_EQ(p.creator, "C");
  EXPECT_EQ(p.keywords, "K");
  EXPECT_EQ(p.description, "D");
  EXPECT_EQ(p.lastModifiedBy, "L");
  EXPECT_EQ(p.revision, 7);
  EXPECT_EQ(p.created, at);
  EXPECT_EQ(p.modified, at);
  EXPECT_TRUE(p.rawElements.empty());
}

TEST(CorePropertiesReaderTest, OnlyATitle) {
  DocumentProperties expected;
  expected.title = "Only";
  DocumentProperties p = read("<dc:title>Only</dc:title>");
  // The root's namespace declarations are recorded as attributes, so they are cleared before
  // comparing with a model built by hand.
  p.rootAttributes.clear();
  EXPECT_EQ(p, expected);
}

// The title is found by local name, whatever its prefix or depth, and the first in document order
// wins; that is why the nested title beats the later direct child. An empty element gives an empty
// string, a missing one gives no value.
TEST(CorePropertiesReaderTest, TextsAreTakenAsTheyAre) {
  struct Case {
    std::string children;
    std::optional<std::string> title;
  };
  // In the mixed case the text of the child element and the CDATA section are joined in order: a,
  // b and <c> make ab<c>.
  const std::vector<Case> cases = {
      {"<dc:title/>", ""},
      {"<dc:title> a  </dc:title>", " a  "},
      {"<dc:title>a<b>b</b><![CDATA[<c>]]></dc:title>", "ab<c>"},
      {"<dc:title>x&#1;y</dc:title>", "xy"},  // characters XML forbids never reach the model
      {"<dc:title>first</dc:title><dc:title>second</dc:title>", "first"},
      {"<x:wrap xmlns:x=\"urn:x\"><x:title>nested</x:title></x:wrap><dc:title>later</dc:title>", "nested"},
      {"<other:title xmlns:other=\"urn:o\">any prefix</other:title>", "any prefix"},
      {"<dc:subject>s</dc:subject>", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(read(c.children).title, c.title) << c.children;
  // Neither the root's name nor its namespace has to match for the fields to be found.
  EXPECT_EQ(read("", "<props xmlns=\"urn:any\"><creator>Me</creator>", "</props>").creator, "Me");
}

TEST(CorePropertiesReaderTest, MalformedRevisionsAndDatesStayAbsent) {
  struct Case {
    std::string text;
    std::optional<std::int64_t> revision;
  };
  // A leading sign is accepted, but surrounding space, trailing letters and values past 64 bits
  // make the whole number absent; no leading part such as the 7 of 7a is used.
  const std::vector<Case> revisions = {
      {"7", 7}, {"+7", 7}, {"-3", -3}, {"9223372036854775807", INT64_MAX},
      {" 7", std::nullopt}, {"7a", std::nullopt}, {"", std::nullopt}, {"9223372036854775808", std::nullopt},
  };
  for (const auto& c : revisions) {
    EXPECT_EQ(read("<cp:revision>" + c.text + "</cp:revision>").revision, c.revision) << c.text;
  }
  // Fractional seconds, a missing time and a missing zone are all refused. Year 9999 is
  // well-formed, but a clock counting nanoseconds in 64 bits ends in 2262 and cannot hold it.
  for (const std::string date : {"2024-03-01T09:30:00.123Z", "2024-03-01", "2024-03-01T09:30:00", "",
                                 "9999-01-01T00:00:00Z"}) {
    const DocumentProperties p =
        read("<dcterms:created>" + date + "</dcterms:created><dcterms:modified>" + date + "</dcterms:modified>");
    EXPECT_EQ(p.created, std::nullopt) << date;
    EXPECT_EQ(p.modified, std::nullopt) << date;
  }
}

TEST(CorePropertiesReaderTest, KeepsWhatTheModelDoesNotCover) {
  const DocumentProperties p = read(
      "<dc:title>T</dc:title><cp:category>Cat</cp:category><dc:language>en-GB</dc:language>"
      "<cp:lastPrinted>2020-01-01T00:00:00Z</cp:lastPrinted>",
      "<cp:coreProperties xmlns:cp=\"urn:cp\" xmlns:dc=\"urn:dc\" xmlns:dcmitype=\"urn:dcmitype\">");
  // Category, language and lastPrinted remain in document order; the title has a field and is not
  // repeated here.
  ASSERT_EQ(p.rawElements.size(), 3u);
  // The name drops the prefix while the XML keeps it.
  EXPECT_EQ(p.rawElements[0].name, "category");
  EXPECT_EQ(p.rawElements[0].xml, "<cp:category>Cat</cp:category>");
  EXPECT_EQ(p.rawElements[2].xml, "<cp:lastPrinted>2020-01-01T00:00:00Z</cp:lastPrinted>");
  // Declarations are kept under their full attribute name, even for a prefix that no child uses.
  EXPECT_EQ(p.rootAttributes.at("xmlns:dcmitype"), "urn:dcmitype");
}

}  // namespace core_properties_reader_test
}  // namespace tessaro::reader
