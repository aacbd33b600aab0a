/*
 * Writes single parts into a document's package and reads them back through writeArchivePart and
 * readArchivePart. The tests pack a small archive in memory, write to it, then inspect the package
 * entries and modifiedParts. A write that passes a PartRegistration must also tie a new part into
 * the content types and into the main part's relationships, so those two entries are searched as
 * text.
 */
#include "tessaro/operations/ArchiveParts.h"

#include <gtest/gtest.h>

#include "tessaro/errors/WordError.h"
#include "tessaro/zip/PackageArchive.h"
#include "tessaro/zip/ZipHelper.h"

namespace tessaro {
namespace archive_parts_test {

const std::string kTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/"
    "content-types\"><Override PartName=\"/word/document.xml\" ContentType=\"main\"/></Types>";
const std::string kRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/"
    "2006/relationships\"><Relationship Id=\"rId7\" Type=\"t/styles\" Target=\"styles.xml\"/></Relationships>";

// A document over a small package: content types, the main part and its
// relationships.
WordDocument packaged(const std::string& rels = kRels) {
  // The relationships can be swapped per test, while the content types and the main part stay
  // fixed.
  WordDocument document;
  document.packageArchive = PackageArchive::fromBytes(ZipHelper::pack(
      nullptr, {{"[Content_Types].xml", kTypes}, {"word/document.xml", "<w:document/>"},
                {"word/_rels/document.xml.rels", rels}}));
  return document;
}

TEST(ArchivePartsTest, UnsafeNamesAndMissingPackagesChangeNothing) {
  WordDocument document = packaged();
  // The package is copied by value, so a write that altered it before throwing would show up in
  // the comparison below.
  const PackageArchive before = *document.packageArchive;
  for (const char* name : {"../people.xml", "/word/people.xml", "word/../../x.xml", "word/%2e%2e/x.xml", ""}) {
    EXPECT_THROW(writeArchivePart(document, name, "x"), WordError) << name;
    // Reading one of these names does not throw as writing does; it gives an empty optional.
    EXPECT_FALSE(readArchivePart(document, name)) << name;
    EXPECT_TRUE(*document.packageArchive == before) << name;
    EXPECT_TRUE(document.modifiedParts.empty()) << name;
  }
  // A default-constructed document carries no package. The write must fail with this exact message
  // and must not create an archive on the way.
  WordDocument created;
  try {
    writeArchivePart(created, "word/people.xml", "x");
    ADD_FAILURE() << "a created document has no package";
  } catch (const WordError& error) {
    EXPECT_STREQ(error.what(), "Parse error: 文件無 preserved archive (initializer-built doc)");
  }
  EXPECT_FALSE(created.packageArchive);
}

TEST(ArchivePartsTest, WritesReplaceThePartAndRegisterANewOneOnce) {
  WordDocument document = packaged();
  const WordDocument earlier = document;
  const PartRegistration registration{"t/people", "people+xml"};
  writeArchivePart(document, "word/people.xml", "first", registration);
  // The part exists by now, so this write swaps its content and must add neither a second
  // relationship nor a second override.
  writeArchivePart(document, "word/people.xml", "second", registration);
  EXPECT_EQ(readArchivePart(document, "word/people.xml"), "second");
  EXPECT_TRUE(document.modifiedParts.contains("word/people.xml"));
  // A copy made before the write keeps the package it had.
  EXPECT_FALSE(readArchivePart(earlier, "word/people.xml"));
  const std::string rels = *document.packageEntry("word/_rels/document.xml.rels");
  // The fixture's only id is rId7, so the new relationship takes rId8. Its target is relative to
  // the folder of the main part, which turns word/people.xml into people.xml.
  EXPECT_NE(rels.find("Id=\"rId8\" Type=\"t/people\" Target=\"people.xml\""), std::string::npos) << rels;
  // The first and the last hit being the same position means the type occurs once.
  EXPECT_EQ(rels.find("t/people"), rels.rfind("t/people"));
  EXPECT_NE(rels.find("Id=\"rId7\" Type=\"t/styles\""), std::string::npos);
  const std::string types = *document.packageEntry("[Content_Types].xml");
  EXPECT_NE(types.find("<Override PartName=\"/word/people.xml\" ContentType=\"people+xml\"/>"), std::string::npos)
      << types;
  EXPECT_NE(types.find("PartName=\"/word/document.xml\""), std::string::npos);
  // Not UTF-8: read as nothing.
  writeArchivePart(document, "word/webSettings.xml", "\xFF\xFE");
  // The write accepts the raw bytes; it is the read as text that gives nothing.
  EXPECT_FALSE(readArchivePart(document, "word/webSettings.xml"));
}

// A new part is related already when a target of the main part names it as
// the package reader resolves targets; a target the reader refuses names no
// part, so the part gets a relationship of its own.
TEST(ArchivePartsTest, ARelationshipNamesThePartAsTheReaderResolvesIt) {
  const struct {
    const char* target;
    bool related;
  } cases[] = {
      {"people.xml", true},        {"./people.xml", true},        {"/word/people.xml", true},
      {"../word/people.xml", true}, {"x/../people.xml", true},     {"word/people.xml", false},
      {"../people.xml", false},    {"../../word/people.xml", false}, {"people.xml/", true},
      {"word\\people.xml", false}, {"%2e/people.xml", false},    {"", false},
  };
  for (const auto& c : cases) {
    const std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/"
        "package/2006/relationships\"><Relationship Id=\"rId3\" Type=\"t/people\" Target=\"" +
        std::string(c.target) + "\"/></Relationships>";
    WordDocument document = packaged(rels);
    writeArchivePart(document, "word/people.xml", "x", PartRegistration{"t/people", "people+xml"});
    const std::string written = *document.packageEntry("word/_rels/document.xml.rels");
    // The existing relationship is rId3, so a new one would be rId4 and its absence means the part
    // counted as related. Target word/people.xml resolves from word/ to word/word/people.xml,
    // which is another part, so there rId4 must appear.
    EXPECT_EQ(written.find("Id=\"rId4\"") == std::string::npos, c.related) << c.target << ": " << written;
  }
}

}  // namespace archive_parts_test
}  // namespace tessaro
