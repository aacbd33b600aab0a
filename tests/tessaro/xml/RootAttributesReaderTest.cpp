#include <gtest/gtest.h>

#include <string>

#include "tessaro/errors/XMLHardeningError.h"
#include "tessaro/xml/RootAttributesReader.h"

namespace tessaro::reader {
namespace root_attributes_reader_test {

TEST(RootAttributesReaderTest, DeclarationsAndAttributesInDocumentOrder) {
  XMLPart part(
      "<?xml version=\"1.0\"?><w:document xmlns:w=\"urn:w\" mc:Ignorable=\"w14 wp14\" xmlns:r=\"urn:r&amp;&#9;x\" "
      "xmlns:mc=\"urn:mc&#1;\"><w:body/></w:document>",
      "word/document.xml");
  EXPECT_EQ(parseStoryRootAttributes(part),
            (std::vector<RootAttribute>{{"xmlns:w", "urn:w"},
                                        {"mc:Ignorable", "w14 wp14"},
                                        {"xmlns:r", "urn:r&\tx"},
                                        {"xmlns:mc", "urn:mc"}}));  // a forbidden character never reaches the model
  XMLPart bare("<w:hdr/>", "word/header1.xml");
  EXPECT_TRUE(parseStoryRootAttributes(bare).empty());
}

TEST(RootAttributesReaderTest, NamesOutsideTheAsciiPatternAreRefused) {
  XMLPart part("<w:document xmlns:w=\"urn:w\" caf\xC3\xA9=\"1\" b\xC3\xA9=\"2\"/>", "word/document.xml");
  try {
    parseStoryRootAttributes(part);
    ADD_FAILURE();
  } catch (const XMLHardeningError& e) {
    EXPECT_EQ(e, XMLHardeningError::invalidAttributeName("caf\xC3\xA9", "split-attributes"));
    EXPECT_STREQ(e.what(),
                 "Invalid XML attribute name 'caf\xC3\xA9' in split-attributes; names must match XML 1.0 "
                 "NameChar production.");
  }
}

TEST(RootAttributesReaderTest, ValuesAreCappedAt65536Bytes) {
  const auto partWith = [](std::size_t size) {
    return "<w:document xmlns:w=\"urn:w\" v=\"" + std::string(size, 'x') + "\"/>";
  };
  XMLPart atCap(partWith(65536), "word/document.xml");
  EXPECT_EQ(parseStoryRootAttributes(atCap).back().second.size(), 65536u);
  XMLPart over(partWith(65537), "word/document.xml");
  try {
    parseStoryRootAttributes(over);
    ADD_FAILURE();
  } catch (const XMLHardeningError& e) {
    EXPECT_EQ(e, XMLHardeningError::attributeValueTooLarge("v", 65537, 65536));
    EXPECT_STREQ(e.what(), "XML attribute 'v' value exceeds size cap: 65537 bytes > 65536 bytes.");
  }
}

}  // namespace root_attributes_reader_test
}  // namespace tessaro::reader
