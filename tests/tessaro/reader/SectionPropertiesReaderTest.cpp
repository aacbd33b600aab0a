#include <gtest/gtest.h>

#include <string>

#include "ReaderFixture.h"
#include "tessaro/reader/SectionPropertiesReader.h"

namespace tessaro::reader {
namespace {

using readertest::Fixture;

// A title page switched off over an inherited one reads as off and is still
// written once the section is regenerated for another change.
TEST(SectionPropertiesReaderTest, TitlePageOffIsReadAndWritten) {
  for (const char* off : {"0", "false", "off"}) {
    Fixture f(std::string("<w:sectPr><w:titlePg w:val=\"") + off + "\"/></w:sectPr>");
    SectionProperties s = parseSectionProperties(*f.part, f.element());
    EXPECT_TRUE(s.titlePageDistinct.isOff()) << off;
    EXPECT_TRUE(s.rawChildren.empty()) << off;
    s.columns = 2;
    EXPECT_NE(s.toXML().find(std::string("<w:titlePg w:val=\"") + off + "\"/>"), std::string::npos) << s.toXML();
  }
  Fixture on("<w:sectPr><w:titlePg/></w:sectPr>");
  EXPECT_TRUE(parseSectionProperties(*on.part, on.element()).titlePageDistinct.isOn());
}

}  // namespace
}  // namespace tessaro::reader
