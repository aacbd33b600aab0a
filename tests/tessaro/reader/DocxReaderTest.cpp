/*
 * Builds small OOXML packages in memory, writes them under a temporary root, reads them back and
 * checks the document, or the error where the package must be refused. Package::minimal gives a
 * base that a test changes part by part, and the fixture's read writes it out and reads it in one
 * step. Later tests pad a package with filler so that it takes the reader's concurrent route, then
 * compare the result with that of a small package or of a whole read. Refusals are compared as
 * closely as models, since both routes must fail with the same message.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/errors/XMLHardeningError.h"
#include "tessaro/models/ParagraphId.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/ZipEntries.h"

namespace tessaro {
namespace docx_reader_test {

namespace fs = std::filesystem;
using packagetest::documentPart;
using packagetest::Package;
using packagetest::relationship;
using packagetest::relationshipsPart;
using packagetest::TemporaryRoot;

constexpr const char* kWordNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// The text goes in unescaped, so a caller must pass it as XML: a literal "<" has to come as
// "&lt;".
std::string paragraph(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

// A header or footer part (root "hdr" or "ftr") holding `content`.
std::string storyPart(const std::string& root, const std::string& content) {
  // The namespace declarations follow the root name with nothing added between them, so
  // kWordNamespaces has to bring its own leading space. The content is pasted in unescaped too.
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:") + root +
         packagetest::kWordNamespaces + ">" + content + "</w:" + root + ">";
}

// The ZIP bytes with one more entry deflated by zlib at its best level,
// which packs long runs of zeros past the 1000 to 1 limit.
std::string withBestDeflatedEntry(const std::string& zip, const std::string& name, const std::string& data) {
  zip_error_t error;
  zip_error_init(&error);
  // libzip may free the start of the buffer it writes over: it gets its own.
  void* copy = std::malloc(zip.size());
  std::memcpy(copy, zip.data(), zip.size());
  // The 1 hands the copy over to libzip, which releases it with free; that is why it comes from
  // malloc and is not freed here.
  zip_source_t* buffer = zip_source_buffer_create(copy, zip.size(), 1, &error);
  zip_t* archive = zip_open_from_source(buffer, 0, &error);
  // An opened archive owns its source and drops it on close. The extra reference keeps the buffer
  // alive past zip_close, so that the new archive can be taken out of it at the end.
  zip_source_keep(buffer);
  // The 0 leaves ownership of data with the caller. libzip reads it only when the archive is
  // closed, so data must stay alive until then, which a parameter of this function does.
  const zip_int64_t index = zip_file_add(archive, name.c_str(), zip_source_buffer(archive, data.data(), data.size(), 0), 0);
  // Deflate packs at best about 1032 to 1, so the limit is only just passed. The 8 << 20 = 8388608
  // zeros of the bomb case exceed 1000 to 1 once they take 8388 bytes or fewer, hence the best
  // level.
  zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 9);
  // The compression and the writing happen in this call, not when the entry was added.
  EXPECT_EQ(zip_close(archive), 0);
  zip_error_fini(&error);
  return ziptest::takeBufferBytes(buffer);
}

// Keeps the order of getParagraphs, so comparing the whole list shows a missing, an extra and a
// moved paragraph alike.
std::vector<std::string> topLevelTexts(const WordDocument& document) {
  std::vector<std::string> texts;
  for (const auto* p : document.getParagraphs()) texts.push_back(p->getText());
  return texts;
}

// GoogleTest builds a new fixture for each test, so no test sees the files or package folders of
// another.
class DocxReaderTest : public ::testing::Test {
 protected:
  // Writes to the same name on every call: a test that reads in a loop replaces the file of the
  // case before.
  WordDocument read(const Package& package) { return DocxReader::read(package.writeTo(root_.input("in.docx"))); }

  // Outlives the documents that a test body holds as locals, since those are destroyed before the
  // fixture is.
  TemporaryRoot root_;
};

TEST_F(DocxReaderTest, ReadsASimplePackageAndKeepsItInMemory) {
  Package package = Package::minimal(paragraph("First") + paragraph("Second"));
  const WordDocument document = read(package);

  EXPECT_EQ(topLevelTexts(document), (std::vector<std::string>{"First", "Second"}));
  EXPECT_TRUE(document.modifiedParts.empty());
  // An assertion that stops the test, because the next line dereferences the archive.
  ASSERT_TRUE(document.packageArchive);
  EXPECT_EQ(document.packageArchive->bytes(), packagetest::readFile(root_.input("in.docx")));
  EXPECT_EQ(document.packageEntry("word/document.xml"), documentPart(paragraph("First") + paragraph("Second")));
  EXPECT_EQ(document.packageEntry("_rels/.rels"), packagetest::packageRelationships());
  // An entry the package does not have comes back as an empty optional, not as an exception or an
  // empty string.
  EXPECT_FALSE(document.packageEntry("word/absent.xml"));
  // Nothing is unpacked: not even the temporary root is made.
  EXPECT_FALSE(fs::exists(root_.libraryRoot()));
  // The root attributes in the order they stand, namespace declarations included.
  ASSERT_EQ(document.documentRootAttributes.size(), 4u);
  // Index 0 and 3 are the first and last of the four attributes, so this pins their order at both
  // ends.
  EXPECT_EQ(document.documentRootAttributes[0], (std::pair<std::string, std::string>{"xmlns:w", kWordNamespace}));
  EXPECT_EQ(document.documentRootAttributes[3].first, "xmlns:w15");
  // Without styles, numbering, settings and core properties: what a new document has.
  const WordDocument fresh;
  EXPECT_EQ(document.styles, fresh.styles);
  EXPECT_EQ(document.numbering, fresh.numbering);
  EXPECT_EQ(document.properties, fresh.properties);
  EXPECT_EQ(document.sectionProperties, fresh.sectionProperties);
  // With no bookmark in the package the numbering starts at 1.
  EXPECT_EQ(document.nextBookmarkId, 1);
  EXPECT_TRUE(document.hyperlinkReferences.empty());
}

TEST_F(DocxReaderTest, CopiesShareOnePackageAndEachReadHasItsOwn) {
  const std::string path = Package::minimal().writeTo(root_.input("in.docx"));
  WordDocument first = DocxReader::read(path);
  const WordDocument second = DocxReader::read(path);
  const WordDocument copy = first;
  EXPECT_EQ(*copy.packageArchive, *first.packageArchive);
  // Both reads took the same file, so the archives hold the same bytes and still differ: equality
  // here means one shared package, not equal content.
  EXPECT_FALSE(*second.packageArchive == *first.packageArchive);
  // Closing gives up only this document's hold on the archive. The copy has its own, which the
  // last expectation of the test relies on.
  first.close();
  EXPECT_FALSE(first.packageArchive);
  EXPECT_TRUE(copy.packageEntry("word/document.xml"));  // a copy keeps reading it
}

TEST_F(DocxReaderTest, MissingFileIsFileNotFoundAndCreatesNothing) {
  const std::string path = root_.input("absent.docx").string();
  try {
    DocxReader::read(path);
    FAIL() << "read";
  } catch (const WordError& e) {
    EXPECT_EQ(e.errorCase(), WordError::Case::fileNotFound);
    // The message ends with the path exactly as it was passed in, so it is compared whole.
    EXPECT_EQ(std::string(e.what()), "File not found: " + path);
  }
  EXPECT_FALSE(fs::exists(root_.libraryRoot()));
  // A folder is no package.
  EXPECT_THROW(DocxReader::read(root_.input("").string()), WordError);
  EXPECT_TRUE(root_.packageFolders().empty());
}

// Hostile and broken input: each is refused with a clear error, nothing is
// left under the temporary root.
TEST_F(DocxReaderTest, BadPackagesAreRefusedAndLeaveNothingBehind) {
  // UTF-16 little endian: the mark FF FE, then each character as its byte and a zero byte, "<"
  // becoming 3C 00. The zeros stand between the letters of the DOCTYPE, so a plain search of the
  // raw bytes for it finds nothing. Widening this way works only while the text is ASCII.
  const std::string utf16Doctype = [] {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><!DOCTYPE w:document [<!ENTITY x \"y\">]>"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body/></w:document>";
    std::string bytes = "\xFF\xFE";
    for (char c : text) {
      bytes += c;
      bytes += '\0';
    }
    return bytes;
  }();
  // One byte over the cap of 65536; ARootAttributeAtTheCapIsAccepted covers the value that just
  // fits.
  const std::string hugeValue(65537, 'a');
  // The bytes come from a function so that a package is built only when its case runs, and the
  // large ones are not all held at once. The expected text is searched for within the message, not
  // compared with the whole of it.
  struct Case {
    std::string name;
    std::function<std::string()> bytes;  // the file's bytes
    std::string expected;                // part of the message
  };
  const Package good = Package::minimal();
  // Each case that changes a part works on its own copy of good, so the cases do not affect one
  // another and their order is free.
  const std::vector<Case> cases = {
      {"truncated ZIP", [&] { const std::string zip = good.zipData(); return zip.substr(0, zip.size() / 2); },
       "ZIP error"},
      {"not a ZIP", [] { return std::string("plain text, not a package"); }, "ZIP error"},
      {"empty file", [] { return std::string(); }, "ZIP error"},
      {"no main document", [&] { return Package(good).remove("word/document.xml").zipData(); },
       "Parse error: 找不到 word/document.xml"},
      {"main part not XML", [&] { return Package(good).set("word/document.xml", "not <xml").zipData(); },
       "Parse error: word/document.xml"},
      {"main part of another kind",
       [&] { return Package(good).set("word/document.xml", "<a:theme xmlns:a=\"urn:a\"/>").zipData(); },
       "is not a WordprocessingML document"},
      {"DTD in a comment of the main part",
       [&] {
         // A comment holding a DOCTYPE is legal XML and declares nothing, yet the part is refused:
         // the check goes by the text, before any question of what the parser would make of it.
         return Package(good).set("word/document.xml", documentPart("<!-- <!DOCTYPE x> -->" + paragraph("a"))).zipData();
       },
       "DTD declarations are not permitted in OOXML input (part: word/document.xml)."},
      {"DTD in a UTF-16 main part", [&] { return Package(good).set("word/document.xml", utf16Doctype).zipData(); },
       "(part: word/document.xml)"},
      {"DTD in the styles part",
       [&] { return Package(good).set("word/styles.xml", "<!DOCTYPE s><w:styles/>").zipData(); },
       "(part: word/styles.xml)"},
      {"DTD in the comments part, read after everything else",
       [&] { return Package(good).set("word/comments.xml", "<!doctype c><w:comments/>").zipData(); },
       "(part: word/comments.xml)"},
      {"DTD in the document relationships",
       [&] {
         return Package(good).set("word/_rels/document.xml.rels", "<!DOCTYPE r><Relationships/>").zipData();
       },
       "(part: word/_rels/document.xml.rels)"},
      {"root attribute over the cap",
       [&] {
         return Package(good)
             .set("word/document.xml", std::string("<w:document xmlns:w=\"") + kWordNamespace + "\" x=\"" + hugeValue +
                                           "\"><w:body/></w:document>")
             .zipData();
       },
       "XML attribute 'x' value exceeds size cap: 65537 bytes > 65536 bytes."},
      {"elements nested beyond the parser's limit",
       [&] {
         std::string deep;
         // Two elements a round, so 300 rounds nest 600 deep inside the body. The closing tags
         // below follow in the reverse order, which keeps the part well-formed: only its depth is
         // wrong.
         for (int i = 0; i < 300; ++i) deep += "<w:sdt><w:sdtContent>";
         for (int i = 0; i < 300; ++i) deep += "</w:sdtContent></w:sdt>";
         return Package(good).set("word/document.xml", documentPart(deep)).zipData();
       },
       "element nesting depth exceeds"},
      {"compression bomb",
       [&] { return withBestDeflatedEntry(good.zipData(), "word/media/zeros.bin", std::string(8 << 20, '\0')); },
       "ZIP error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = root_.input("bad.docx");
    // Written over the file of the case before, so a case never reads another one's bytes.
    packagetest::writeFile(path, c.bytes());
    std::string message;
    try {
      DocxReader::read(path.string());
      // The loop goes on after this. The message then stays empty and the search below fails as
      // well, which marks the case twice.
      ADD_FAILURE() << "read";
    } catch (const WordError& e) {
      // The two error types are caught by name; an exception of another type leaves the loop and
      // fails the test.
      message = e.what();
    } catch (const XMLHardeningError& e) {
      message = e.what();
    }
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    // Checked inside the loop, so that a folder left behind is reported under the name of the case
    // that left it.
    EXPECT_TRUE(root_.packageFolders().empty());
  }
}

TEST_F(DocxReaderTest, OnlyTheThreeDoctypeSpellingsAreNeedles) {
  // "DocType" is no needle and nothing declares a DTD: the text is read.
  const WordDocument document = read(Package::minimal(paragraph("DocType &lt;!DocType")));
  // The parser turns "&lt;" into "<", so the text shows "<!DocType" although the part itself never
  // holds those characters.
  EXPECT_EQ(topLevelTexts(document), (std::vector<std::string>{"DocType <!DocType"}));
}

TEST_F(DocxReaderTest, ARootAttributeAtTheCapIsAccepted) {
  const std::string value(65536, 'a');
  const WordDocument document = read(Package::minimal().set(
      "word/document.xml",
      std::string("<w:document xmlns:w=\"") + kWordNamespace + "\" x=\"" + value + "\"><w:body/></w:document>"));
  // The attributes keep their order, so x, written after the namespace declaration, is the last
  // one.
  EXPECT_EQ(document.documentRootAttributes.back().second, value);
}

TEST_F(DocxReaderTest, AUtf16MainPartIsReadWithoutAFrame) {
  const std::string text = std::string("<?xml version=\"1.0\" encoding=\"UTF-16\"?><w:document xmlns:w=\"") +
                           kWordNamespace + "\"><w:body>" + paragraph("wide") + "</w:body></w:document>";
  // The same widening as in the refused UTF-16 case, this time without a DOCTYPE: the encoding
  // alone is no ground for refusal.
  std::string bytes = "\xFF\xFE";
  for (char c : text) {
    bytes += c;
    bytes += '\0';
  }
  const WordDocument document = read(Package::minimal().set("word/document.xml", bytes));
  EXPECT_EQ(topLevelTexts(document), (std::vector<std::string>{"wide"}));
  // Offsets of a converted part do not point into its bytes: the writer
  // regenerates such a part whole.
  EXPECT_FALSE(document.documentPart.kept);
  // The part's path is known even where no frame is kept, so a writer can still tell which entry
  // the document came from.
  EXPECT_EQ(document.documentPart.partPath, "word/document.xml");
}

TEST_F(DocxReaderTest, MainPartWithoutBodyGivesAnEmptyBody) {
  const WordDocument document = read(Package::minimal().set(
      "word/document.xml", std::string("<w:document xmlns:w=\"") + kWordNamespace + "\"/>"));
  EXPECT_TRUE(document.body.children.empty());
  // The frame is made of the text around and between the blocks of a body. With no body element
  // there is nothing to split, so none is kept.
  EXPECT_FALSE(document.documentPart.kept);
}

TEST_F(DocxReaderTest, FinalSectionIsReadAndAnEditKeepsPageSetupAndHeaders) {
  // Written exactly as toXML must give it back, in the order of its elements and attributes: the
  // test compares the two as strings further down.
  const std::string section =
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId1\"/>"
      "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
      "<w:pgMar w:top=\"1134\" w:right=\"1134\" w:bottom=\"1134\" w:left=\"1134\" w:header=\"709\" w:footer=\"709\" "
      "w:gutter=\"0\"/></w:sectPr>";
  // A paragraph-level section break stays inside its paragraph.
  const std::string breakParagraph =
      "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:pPr><w:r><w:t>One</w:t></w:r></w:p>";
  // The differing white space between the pieces is deliberate, since the frame has to give each
  // run of it back in its own place.
  const std::string body = breakParagraph + "\n    " + paragraph("Two") + "\n    " + section + "\n  ";
  Package package = Package::minimal(body);
  package.set("word/_rels/document.xml.rels", relationshipsPart(relationship("rId1", "header", "header1.xml")));
  package.set("word/header1.xml", storyPart("hdr", paragraph("Head")));
  WordDocument document = read(package);

  // The width comes from the final section, 11906, and not from the 12240 of the break inside the
  // first paragraph.
  EXPECT_EQ(document.sectionProperties->pageSize.width, 11906);
  EXPECT_EQ(document.sectionProperties->pageSize.height, 16838);
  EXPECT_EQ(document.sectionProperties->pageMargins.top, 1134);
  // The final section is held apart from the blocks, so two paragraphs and a section make two
  // children.
  ASSERT_EQ(document.body.children.size(), 2u);
  EXPECT_NE(document.body.children[0].asParagraph()->source.text().find("<w:sectPr>"), std::string::npos);
  ASSERT_EQ(document.headers.size(), 1u);

  const DocumentPartFrame& frame = document.documentPart;
  ASSERT_TRUE(frame.kept);
  EXPECT_EQ(frame.partPath, "word/document.xml");
  EXPECT_EQ(frame.bodyStartTag, "<w:body>");
  // One separator stands before each child and one before the final section, so two children give
  // three: nothing before "One", then the line break and indent before "Two" and again before the
  // section.
  EXPECT_EQ(frame.separators, (std::vector<std::string>{"", "\n    ", "\n    "}));
  EXPECT_TRUE(frame.hasFinalSection);
  EXPECT_EQ(frame.afterSection, "\n  ");
  EXPECT_EQ(frame.bodyEndTag, "</w:body>");
  EXPECT_EQ(frame.afterBody, "</w:document>");

  // A copy, not a reference: the edit on the next line changes the document, and this has to stay
  // as it was read.
  const SectionProperties before = *document.sectionProperties;
  // Indexes count from 0, so this edits "Two" and leaves the paragraph with the section break
  // alone.
  document.updateParagraph(1, "Changed");
  EXPECT_EQ(*document.sectionProperties, before);
  EXPECT_EQ(document.sectionProperties->toXML(), section);
  EXPECT_EQ(document.headers.size(), 1u);
  std::vector<std::string> children;
  for (const auto& child : document.body.children) children.push_back(xmlForBodyChild(child));
  // The frame is a reference into the edited document and still holds the text as read. With the
  // new XML of the second child put in, the part must equal the old one everywhere else.
  EXPECT_EQ(frame.compose(children, document.sectionProperties->toXML()),
            documentPart(breakParagraph + "\n    " + children[1] + "\n    " + section + "\n  "));
  // A block that was not edited gives back its own source text, not a newly written form.
  EXPECT_EQ(children[0], breakParagraph);
}

TEST_F(DocxReaderTest, HeadersAndFootersComeThroughTheDocumentRelationships) {
  // Targets are resolved from word/, the main part's folder. The one of rId7 climbs two levels and
  // so leaves the package; rId9 names a part that does not exist; rId10 starts with a slash and
  // counts from the package root. Only rId8 and rId10 give a header or footer.
  Package package = Package::minimal();
  package.set("word/_rels/document.xml.rels",
              relationshipsPart(relationship("rId1", "styles", "styles.xml") +
                                relationship("rId7", "header", "../../header9.xml") +
                                relationship("rId8", "header", "header2.xml") +
                                relationship("rId9", "header", "missing.xml") +
                                relationship("rId10", "footer", "/word/footer1.xml") +
                                relationship("rId11", "hyperlink", "https://example.com/doc", true)));
  // The header's own rId1 is a hyperlink; the document's rId1 is the styles part.
  package.set("word/header2.xml",
              storyPart("hdr", "<w:p><w:hyperlink r:id=\"rId1\"><w:r><w:t>Link</w:t></w:r></w:hyperlink></w:p>"));
  package.set("word/_rels/header2.xml.rels",
              relationshipsPart(relationship("rId1", "hyperlink", "https://example.com/header", true)));
  package.set("word/footer1.xml", storyPart("ftr", paragraph("Foot")));

  // Capture begins just before the read and ends right after it, so the warnings compared below
  // are the reader's own.
  testing::internal::CaptureStderr();
  const WordDocument document = read(package);
  const std::string warnings = testing::internal::GetCapturedStderr();

  // Compared whole, which also shows that the missing part of rId9 is passed over without a
  // warning.
  EXPECT_EQ(warnings,
            "Warning: DocxReader skipped header rel 'rId7' with unsafe target '../../header9.xml' (#55 security "
            "baseline)\n");
  ASSERT_EQ(document.headers.size(), 1u);
  const Header& header = document.headers[0];
  EXPECT_EQ(header.id, "rId8");
  // No section names this header, so it gets the default type.
  EXPECT_EQ(header.type, HeaderFooterType::default_);
  EXPECT_EQ(header.originalFileName(), "header2.xml");
  ASSERT_EQ(header.relationships.relationships.size(), 1u);
  const Paragraph& linked = *header.bodyChildren.at(0).asParagraph();
  ASSERT_EQ(linked.children.size(), 1u);
  const Hyperlink& link = *linked.children[0].as<Hyperlink>();
  EXPECT_EQ(link.relationshipId, "rId1");
  // The id rId1 is looked up in the header's own relationships. Looked up in the document's it
  // would lead to styles.xml.
  EXPECT_EQ(link.url, "https://example.com/header");
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  // Relationship ids repeat from part to part, and the file name in front tells links of different
  // parts apart.
  EXPECT_EQ(link.id.rfind("header2.xml:", 0), 0u) << link.id;

  ASSERT_EQ(document.footers.size(), 1u);
  EXPECT_EQ(document.footers[0].id, "rId10");
  EXPECT_EQ(document.footers[0].originalFileName(), "footer1.xml");
  EXPECT_EQ(document.footers[0].type, HeaderFooterType::default_);
  // A footer without a page number still has an alignment, center, while its number format stays
  // empty.
  EXPECT_EQ(document.footers[0].pageNumberAlignment, Alignment::center);
  EXPECT_FALSE(document.footers[0].pageNumberFormat);

  // Only the links of the main part are listed here; the one from the header's relationships is
  // not among them.
  EXPECT_EQ(document.hyperlinkReferences,
            (std::vector<HyperlinkReference>{{"rId11", "https://example.com/doc"}}));
}


// A header or footer serves the pages of the first section reference naming
// it, a paragraph's section before the final one; one named nowhere is a
// default one.
TEST_F(DocxReaderTest, HeadersAndFootersTakeTheTypeOfTheirFirstReference) {
  // This section stands in the first paragraph and so is met before the final one. Its reference
  // to rId7 gives no type, which counts as default.
  const std::string breakParagraph =
      "<w:p><w:pPr><w:sectPr><w:headerReference w:type=\"first\" r:id=\"rId2\"/>"
      "<w:footerReference w:type=\"even\" r:id=\"rId3\"/><w:headerReference r:id=\"rId7\"/>"
      "<w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:pPr><w:r><w:t>One</w:t></w:r></w:p>";
  // Names rId2 and rId3 a second time under other types; those must lose to the types given in the
  // first paragraph.
  const std::string section =
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId2\"/><w:headerReference w:type=\"even\" "
      "r:id=\"rId4\"/><w:footerReference w:type=\"default\" r:id=\"rId5\"/>"
      "<w:footerReference w:type=\"first\" r:id=\"rId3\"/></w:sectPr>";
  Package package = Package::minimal(breakParagraph + paragraph("Two") + section);
  package.set("word/_rels/document.xml.rels",
              relationshipsPart(relationship("rId2", "header", "header1.xml") +
                                relationship("rId3", "footer", "footer1.xml") +
                                relationship("rId4", "header", "header2.xml") +
                                relationship("rId5", "footer", "footer2.xml") +
                                relationship("rId6", "header", "header3.xml") +
                                relationship("rId7", "header", "header4.xml")));
  for (const char* name : {"header1.xml", "header2.xml", "header3.xml", "header4.xml"}) {
    package.set(std::string("word/") + name, storyPart("hdr", paragraph(name)));
  }
  for (const char* name : {"footer1.xml", "footer2.xml"}) {
    package.set(std::string("word/") + name, storyPart("ftr", paragraph(name)));
  }
  const WordDocument document = read(package);

  // Headers and footers can share one map because the ids come from a single relationships part,
  // where each is unique.
  std::map<std::string, HeaderFooterType> types;
  for (const Header& header : document.headers) types[header.id] = header.type;
  for (const Footer& footer : document.footers) types[footer.id] = footer.type;
  // By first reference rId2 is first, not default, and rId3 is even, not first. rId4 and rId5 are
  // named in the final section only, rId6 nowhere, and rId7 without a type.
  EXPECT_EQ(types, (std::map<std::string, HeaderFooterType>{{"rId2", HeaderFooterType::first},
                                                            {"rId3", HeaderFooterType::even},
                                                            {"rId4", HeaderFooterType::even},
                                                            {"rId5", HeaderFooterType::default_},
                                                            {"rId6", HeaderFooterType::default_},
                                                            {"rId7", HeaderFooterType::default_}}));
}
// Seven notes go in and three come out. The two separators are dropped by their type; "x2" and the
// note without an id are dropped because no integer can be read. The note with id -5 stays, so a
// negative number is no reason to drop one.
TEST_F(DocxReaderTest, NotesSkipSeparatorsAndEntriesWithoutAnIntegerId) {
  const std::string notes =
      std::string("<w:footnotes") + packagetest::kWordNamespaces + ">" +
      "<w:footnote w:type=\"separator\" w:id=\"-1\"><w:p/></w:footnote>"
      "<w:footnote w:type=\"continuationSeparator\" w:id=\"0\"><w:p/></w:footnote>"
      "<w:footnote w:id=\"1\">" + paragraph("First") + paragraph("second") + "</w:footnote>"
      "<w:footnote w:id=\"x2\">" + paragraph("letters") + "</w:footnote>"
      "<w:footnote>" + paragraph("no id") + "</w:footnote>"
      "<w:footnote w:id=\"-5\">" + paragraph("negative") + "</w:footnote>"
      "<w:footnote w:id=\"2\"><w:p><w:hyperlink w:anchor=\"x\"><w:r><w:t>in</w:t></w:r></w:hyperlink></w:p></w:footnote>"
      "</w:footnotes>";
  const std::string endnotes = std::string("<w:endnotes") + packagetest::kWordNamespaces + ">" +
                               "<w:endnote w:id=\"1\">" + paragraph("End") + "</w:endnote></w:endnotes>";
  const WordDocument document =
      read(Package::minimal().set("word/footnotes.xml", notes).set("word/endnotes.xml", endnotes));

  const auto& footnotes = document.footnotes.notes;
  ASSERT_EQ(footnotes.size(), 3u);
  EXPECT_EQ(footnotes[0].id, 1);
  // The paragraphs of a note are joined by one space.
  EXPECT_EQ(footnotes[0].text, "First second");
  EXPECT_EQ(footnotes[0].paragraphIndex, 0);
  EXPECT_EQ(footnotes[1].id, -5);
  EXPECT_EQ(footnotes[2].id, 2);
  // This link has an anchor and no relationship, and its id still begins with the name of the part
  // it stands in.
  EXPECT_EQ(
      footnotes[2].bodyChildren.at(0).asParagraph()->children.at(0).as<Hyperlink>()->id.rfind("footnotes.xml:", 0),
      0u);
  ASSERT_EQ(document.endnotes.notes.size(), 1u);
  EXPECT_EQ(document.endnotes.notes[0].text, "End");
}

TEST_F(DocxReaderTest, ImagesAreFoundInsideThePackageOnly) {
  Package package = Package::minimal();
  package.set("word/_rels/document.xml.rels",
              relationshipsPart(relationship("rId1", "image", "media/image1.png") +
                                relationship("rId2", "image", "../media/image1.png") +
                                relationship("rId3", "image", "/word/media/photo.PNG") +
                                relationship("rId4", "image", "media/chart.svg") +
                                relationship("rId5", "image", "../../../etc/passwd") +
                                relationship("rId6", "image", "file:///etc/passwd", true) +
                                relationship("rId7", "image", "media/absent.png") +
                                relationship("rId8", "image", "../outside.png")));
  package.set("word/media/image1.png", "PNG1");
  package.set("word/media/photo.PNG", "PNG2");
  package.set("word/media/chart.svg", "<svg/>");
  package.set("outside.png", "ROOT");
  const WordDocument document = read(package);

  struct Expected {
    std::string id, fileName, contentType, data;
  };
  // The targets of rId1 and rId2 both lead to word/media/image1.png, though "../media/image1.png"
  // taken literally from word/ names a folder at the root where no part stands. Those of rId5,
  // which leaves the package, rId6, which is external, and rId7, which has no part, give no image.
  // The type follows the extension in either case of letters, and .svg falls to the general one.
  const std::vector<Expected> expected = {
      {"rId1", "image1.png", "image/png", "PNG1"},
      {"rId2", "image1.png", "image/png", "PNG1"},
      {"rId3", "photo.PNG", "image/png", "PNG2"},
      {"rId4", "chart.svg", "application/octet-stream", "<svg/>"},
      // Inside the package, though outside word/: read like any part.
      {"rId8", "outside.png", "image/png", "ROOT"},
  };
  // Stops the test on a different count, because the loop indexes both lists. They are compared in
  // the order of the relationships.
  ASSERT_EQ(document.images.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(document.images[i].id, expected[i].id);
    EXPECT_EQ(document.images[i].fileName, expected[i].fileName);
    EXPECT_EQ(document.images[i].contentType, expected[i].contentType);
    // The image data is a sequence of bytes, turned into a string so that a failure prints
    // readable text.
    EXPECT_EQ(std::string(document.images[i].data.begin(), document.images[i].data.end()), expected[i].data);
  }
}

TEST_F(DocxReaderTest, SettingsGiveBothSwitchesAndKeepTheRest) {
  struct Case {
    std::string children;
    bool evenAndOdd;
    bool tracking;
  };
  // A switch that is present without a value is on, an absent one is off, and both "false" and "0"
  // turn it off.
  const std::vector<Case> cases = {
      {"<w:trackRevisions/><w:evenAndOddHeaders/>", true, true},
      {"<w:evenAndOddHeaders/>", true, false},
      {"<w:trackRevisions/>", false, true},
      {"<w:trackRevisions w:val=\"false\"/><w:evenAndOddHeaders w:val=\"0\"/>", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.children);
    const WordDocument document = read(Package::minimal().set(
        "word/settings.xml", std::string("<w:settings") + packagetest::kWordNamespaces + "><w:zoom w:percent=\"100\"/>" +
                                 c.children + "</w:settings>"));
    EXPECT_EQ(document.evenAndOddHeaders, c.evenAndOdd);
    EXPECT_EQ(document.revisions.settings.enabled, c.tracking);
    // The two switches are taken out into fields of their own, so only the zoom element remains
    // among the kept settings, in its own text.
    ASSERT_EQ(document.keptSettings.children.size(), 1u);
    EXPECT_EQ(document.keptSettings.children[0].xml, "<w:zoom w:percent=\"100\"/>");
  }
}

// A comment whose paragraph carries no id is given one at read (threads name
// comments by it). The ids come from the part's own bytes: every read of the
// same part gives the same ones, so a session and a reopen of a save that
// kept the part as read list the same threads; another part, other ids.
TEST_F(DocxReaderTest, IdsGivenToCommentsAtReadAreTheSameOnEveryRead) {
  // Only the first comment's text varies; the ids, authors and the second comment stay the same
  // from call to call.
  const auto comments = [](const std::string& text) {
    return std::string("<w:comments") + packagetest::kWordNamespaces + ">" +
           "<w:comment w:id=\"1\" w:author=\"Ann\"><w:p><w:r><w:t>" + text + "</w:t></w:r></w:p></w:comment>"
           "<w:comment w:id=\"2\" w:author=\"Bob\"><w:p><w:r><w:t>Reply</w:t></w:r></w:p></w:comment></w:comments>";
  };
  // Each call writes and reads a new package, so equal ids cannot come from anything one document
  // keeps in memory.
  const auto idsOf = [&](const std::string& text) {
    const WordDocument document = read(Package::minimal(paragraph("body")).set("word/comments.xml", comments(text)));
    std::vector<std::string> ids;
    // A comment left without an id shows as "none"; with two of them the check below that the ids
    // differ would fail.
    for (const auto& comment : document.comments->comments) ids.push_back(comment.paraId.value_or("none"));
    return ids;
  };
  const auto first = idsOf("Note");
  ASSERT_EQ(first.size(), 2u);
  EXPECT_TRUE(parseParagraphId(first[0]) && parseParagraphId(first[1])) << first[0] << " " << first[1];
  EXPECT_NE(first[0], first[1]);
  EXPECT_EQ(idsOf("Note"), first);
  // The lists are compared whole, so this holds as soon as one of the two ids differs.
  EXPECT_NE(idsOf("Another note"), first);
}

TEST_F(DocxReaderTest, CommentsGetTheirParagraphIndexesAndThreads) {
  const std::string table = "<w:tbl><w:tr><w:tc><w:p><w:commentRangeStart w:id=\"9\"/></w:p></w:tc></w:tr></w:tbl>";
  // Counted without the table: "zero" is 0, "one" is 1, the paragraph of comment 1 is 2 and the
  // one inside the content control is 3. Comment 9 starts only in the table cell, so it finds no
  // index.
  const std::string body = paragraph("zero") + table + paragraph("one") +
                           "<w:p><w:commentRangeStart w:id=\"1\"/><w:r><w:t>two</w:t></w:r>"
                           "<w:commentRangeEnd w:id=\"1\"/></w:p>" +
                           "<w:sdt><w:sdtContent><w:p><w:commentRangeStart w:id=\"2\"/></w:p></w:sdtContent></w:sdt>";
  const std::string comments =
      std::string("<w:comments") + packagetest::kWordNamespaces + ">" +
      "<w:comment w:id=\"1\" w:author=\"Ann\"><w:p w14:paraId=\"00000011\"><w:r><w:t>Note</w:t></w:r></w:p>"
      "</w:comment>"
      "<w:comment w:id=\"2\" w:author=\"Bob\"><w:p w14:paraId=\"00000012\"><w:r><w:t>Reply</w:t></w:r></w:p>"
      "</w:comment>"
      "<w:comment w:id=\"9\" w:author=\"Cy\"><w:p w14:paraId=\"00000019\"/></w:comment>"
      "</w:comments>";
  // Threads are linked by the paragraph ids of the comments, not by their comment ids: 00000012
  // names 00000011 as its parent.
  const std::string extended =
      "<w15:commentsEx xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\">"
      "<w15:commentEx w15:paraId=\"00000011\" w15:done=\"1\"/>"
      "<w15:commentEx w15:paraId=\"00000012\" w15:paraIdParent=\"00000011\"/></w15:commentsEx>";
  const WordDocument document = read(
      Package::minimal(body).set("word/comments.xml", comments).set("word/commentsExtended.xml", extended));

  const auto& list = document.comments->comments;
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].paragraphIndex, 2);  // the table does not count
  EXPECT_EQ(list[1].paragraphIndex, 3);  // inside a block content control
  EXPECT_EQ(list[2].paragraphIndex, -1);  // only in a table cell
  EXPECT_TRUE(list[0].done);
  // The parent's paragraph id, 00000011, has been turned into the comment id of the comment that
  // carries it, 1.
  EXPECT_EQ(list[1].parentId, 1);
}

TEST_F(DocxReaderTest, RevisionsAreListedByPartWithTheirPlaces) {
  // Carries id 5 and goes into the second paragraph of the second row's only cell, so row, column
  // and paragraph each have a value that can be told from the others or from a missing one.
  const std::string ins = "<w:ins w:id=\"5\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"><w:r><w:t>new</w:t></w:r></w:ins>";
  const std::string cellParagraphs = paragraph("c0") + "<w:p>" + ins + "</w:p>";
  const std::string table = "<w:tbl><w:tr><w:tc>" + paragraph("r0") + "</w:tc></w:tr><w:tr><w:tc>" + cellParagraphs +
                            "</w:tc></w:tr></w:tbl>";
  const std::string body = paragraph("p0") + table + "<w:p>" +
                           "<w:del w:id=\"6\" w:author=\"B\"><w:r><w:delText>old</w:delText></w:r></w:del></w:p>";
  Package package = Package::minimal(body);
  package.set("word/_rels/document.xml.rels", relationshipsPart(relationship("rId3", "header", "header1.xml")));
  package.set("word/header1.xml",
              storyPart("hdr", paragraph("h0") + "<w:p><w:ins w:id=\"7\" w:author=\"C\"><w:r><w:t>h</w:t></w:r>"
                                                     "</w:ins></w:p>"));
  const WordDocument document = read(package);

  const auto& revisions = document.revisions.revisions;
  ASSERT_EQ(revisions.size(), 3u);
  // The body's revisions come first, in document order, and the header's after them.
  EXPECT_EQ(revisions[0].id, 5);
  EXPECT_EQ(revisions[0].source, RevisionSource::body());
  EXPECT_EQ(revisions[0].tableRow, 1);
  EXPECT_EQ(revisions[0].tableColumn, 0);
  EXPECT_EQ(revisions[0].cellParagraphIndex, 1);
  EXPECT_EQ(revisions[0].paragraphIndex, 3);  // p0, r0, c0 come before it
  EXPECT_EQ(revisions[1].id, 6);
  // Follows the 3 of the revision in the cell: paragraphs inside tables count here, unlike in the
  // indexes given to comments.
  EXPECT_EQ(revisions[1].paragraphIndex, 4);
  // Outside a table the place in it is an empty optional, not row 0.
  EXPECT_FALSE(revisions[1].tableRow);
  EXPECT_EQ(revisions[2].id, 7);
  EXPECT_EQ(revisions[2].source, RevisionSource::header("rId3"));
  // The count starts again in each part: h0 is 0, so the header's second paragraph is 1, whatever
  // the body holds.
  EXPECT_EQ(revisions[2].paragraphIndex, 1);
}

TEST_F(DocxReaderTest, NextBookmarkIdFollowsTheLargestInAnyPart) {
  struct Case {
    std::string body;
    std::string header;
    std::int64_t expected;
  };
  const std::string start3 = "<w:p><w:bookmarkStart w:id=\"3\" w:name=\"a\"/><w:bookmarkEnd w:id=\"3\"/></w:p>";
  // The result is one more than the largest id found. The body's 3 and the header's 7 give 8, a
  // bookmark standing between blocks counts with its 12 and gives 13, and id 0 gives 1, the same
  // as no bookmark at all. The largest 64-bit value stays as it is, since adding 1 would overflow.
  const std::vector<Case> cases = {
      {start3, "<w:p><w:bookmarkStart w:id=\"7\" w:name=\"b\"/></w:p>", 8},
      {"<w:bookmarkStart w:id=\"12\" w:name=\"c\"/>" + start3 + "<w:bookmarkEnd w:id=\"12\"/>", paragraph("h"), 13},
      {"<w:p><w:bookmarkStart w:id=\"0\" w:name=\"_GoBack\"/></w:p>", paragraph("h"), 1},
      {paragraph("none"), paragraph("h"), 1},
      // At the 64-bit limit the file still opens; the next insert is refused.
      {"<w:p><w:bookmarkStart w:id=\"9223372036854775807\" w:name=\"m\"/></w:p>", paragraph("h"),
       9223372036854775807},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    Package package = Package::minimal(c.body);
    package.set("word/_rels/document.xml.rels", relationshipsPart(relationship("rId1", "header", "header1.xml")));
    package.set("word/header1.xml", storyPart("hdr", c.header));
    EXPECT_EQ(read(package).nextBookmarkId, c.expected);
  }
  EXPECT_TRUE(root_.packageFolders().empty());
}

TEST_F(DocxReaderTest, StylesNumberingAndCorePropertiesAreRead) {
  const std::string styles = std::string("<w:styles") + packagetest::kWordNamespaces + ">" +
                             "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
                             "</w:style></w:styles>";
  const std::string numbering =
      std::string("<w:numbering") + packagetest::kWordNamespaces + ">" +
      "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/></w:lvl></w:abstractNum>"
      "<w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
  const std::string core =
      "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
      "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Report</dc:title><cp:revision>7</cp:revision>"
      "</cp:coreProperties>";
  // The first paragraph names a style and the second a list, so each depends on another part to be
  // classified.
  const std::string body = "<w:p><w:pPr><w:pStyle w:val=\"Heading1\"/></w:pPr><w:r><w:t>Title</w:t></w:r></w:p>"
                           "<w:p><w:pPr><w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr></w:pPr>"
                           "<w:r><w:t>Item</w:t></w:r></w:p>";
  const WordDocument document = read(Package::minimal(body)
                                         .set("word/styles.xml", styles)
                                         .set("word/numbering.xml", numbering)
                                         .set("docProps/core.xml", core));
  ASSERT_EQ(document.styles.size(), 1u);
  EXPECT_EQ(document.styles[0]->id, "Heading1");
  ASSERT_EQ(document.numbering.abstractNums.size(), 1u);
  EXPECT_EQ(document.properties.title, "Report");
  EXPECT_EQ(document.properties.revision, 7);
  // Paragraphs are classified with the styles and numbering read before the body.
  const auto paragraphs = document.getParagraphs();
  ASSERT_EQ(paragraphs.size(), 2u);
  ASSERT_TRUE(paragraphs[0]->semantic);
  // The level comes by way of the style Heading1, whose name is "heading 1"; the paragraph itself
  // gives no level.
  EXPECT_EQ(paragraphs[0]->semantic->headingLevel(), 1);
  ASSERT_TRUE(paragraphs[1]->semantic);
  // Found in steps: numId 1 leads to abstract numbering 0, whose level 0 has the format bullet.
  EXPECT_EQ(paragraphs[1]->semantic->type.kind, SemanticElementType::Kind::bulletListItem);
}

// Word for the web names its main part word/document2.xml; the package
// relationships say so, and the part's own relationships sit beside it.
TEST_F(DocxReaderTest, MainPartNamedByThePackageRelationships) {
  // The standard part is removed, so the read can succeed only by following the package
  // relationships.
  Package package = Package::minimal();
  package.remove("word/document.xml");
  package.set("_rels/.rels", packagetest::packageRelationships("/word/document2.xml"));
  package.set("word/document2.xml",
              documentPart("<w:p><w:hyperlink r:id=\"rId4\"><w:r><w:t>site</w:t></w:r></w:hyperlink></w:p>"));
  package.set("word/_rels/document2.xml.rels",
              relationshipsPart(relationship("rId4", "hyperlink", "https://example.com/", true) +
                                relationship("rId5", "image", "/word/media/a.png")));
  package.set("word/media/a.png", "A");
  const WordDocument document = read(package);
  // The target is written with a leading slash; the path kept has none, which is the form entries
  // of the package are named in.
  EXPECT_EQ(document.documentPart.partPath, "word/document2.xml");
  // Formed from the part's own name: its folder, then _rels, then the file name with .rels added.
  // A fixed document.xml.rels would miss both the link and the image checked below.
  EXPECT_EQ(document.documentPart.relationshipsPath(), "word/_rels/document2.xml.rels");
  EXPECT_EQ(topLevelTexts(document), (std::vector<std::string>{"site"}));
  EXPECT_EQ(document.hyperlinkReferences, (std::vector<HyperlinkReference>{{"rId4", "https://example.com/"}}));
  ASSERT_EQ(document.images.size(), 1u);
  EXPECT_EQ(document.images[0].fileName, "a.png");
}

TEST_F(DocxReaderTest, UnusableMainPartTargetsFallBackToTheStandardName) {
  // One target leaves the package, one names a part that is not there and one is a web address.
  // None is an error as long as word/document.xml exists.
  for (const std::string target : {"../../outside.xml", "word/absent.xml", "http://example.com/x.xml"}) {
    SCOPED_TRACE(target);
    Package package = Package::minimal(paragraph("standard"));
    package.set("_rels/.rels", packagetest::packageRelationships(target));
    const WordDocument document = read(package);
    EXPECT_EQ(document.documentPart.partPath, "word/document.xml");
    EXPECT_EQ(topLevelTexts(document), (std::vector<std::string>{"standard"}));
  }
}

// Bytes no deflate makes smaller, so the writer stores them as they are and
// they can be found, and damaged, in the ZIP.
std::string incompressible(char seed, std::size_t size = 256) {
  // A fixed pseudo-random sequence: the same seed gives the same bytes on every run, so a test can
  // build them once and find them again in the archive.
  std::string bytes;
  // This kind of generator stays at 0 forever once it gets there. The start plus at most 255
  // neither is 0 nor wraps round 32 bits, so that cannot happen.
  std::uint32_t state = 2463534242u + static_cast<unsigned char>(seed);
  for (std::size_t i = 0; i < size; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // Each step gives one byte, the low 8 bits of the state.
    bytes += static_cast<char>(state & 0xFF);
  }
  return bytes;
}

// Works on a copy and returns it, so calls can be nested to damage several entries. The stored
// bytes must be longer than 100, so that the changed byte lies within the entry's data and not in
// a header; the default of 256 is enough. The expectation does not stop the function, as a fatal
// one cannot be used where a value is returned, so the position is tested again.
std::string damaged(std::string zip, const std::string& stored) {
  const std::size_t at = zip.find(stored);
  EXPECT_NE(at, std::string::npos);
  // XOR with a value other than 0 always changes the byte, and the entry's CRC-32 detects any
  // change to a single byte.
  if (at != std::string::npos) zip[at + 100] = static_cast<char>(zip[at + 100] ^ 0x5A);
  return zip;
}

// The entries' data of a large package are checked beside the read, yet the
// refusal is the one a check before reading gives: a damaged entry, however late in the
// archive, wins over a part that does not parse, and of two damaged entries
// the first is named.
TEST_F(DocxReaderTest, ADamagedEntryIsRefusedAsWhenCheckedBeforeReading) {
  // Different seeds, so that the search for one entry's bytes cannot hit the other's.
  const std::string early = incompressible('a');
  const std::string late = incompressible('b');
  // Large enough (stored filler) to be checked beside the read, not first.
  const Package sound = Package::minimal()
                            .set("word/media/a.bin", early)
                            .set("word/media/filler.bin", incompressible('f', 300 * 1024))
                            .set("zz/late.bin", late);
  // A copy of the sound package with both binary entries unchanged; only the main part is cut off.
  const Package unparsable = Package(sound).set("word/document.xml", "<w:document><w:body>");
  // In the second case the main part would fail by itself, so the name of the late entry in the
  // message shows which of the two errors won. The third damages the late entry first, which must
  // not affect the one named.
  const struct {
    const char* name;
    std::string zip;
    const char* namedEntry;
  } cases[] = {
      {"a damaged entry no read takes", damaged(sound.zipData(), late), "zz/late.bin"},
      {"a damaged entry and a main part that does not parse", damaged(unparsable.zipData(), late), "zz/late.bin"},
      {"two damaged entries", damaged(damaged(sound.zipData(), late), early), "word/media/a.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = root_.input("damaged.docx");
    packagetest::writeFile(path, c.zip);
    try {
      DocxReader::read(path.string());
      ADD_FAILURE() << "read";
    } catch (const WordError& e) {
      // The kind is checked too: a failed parse of the main part would carry another one.
      EXPECT_EQ(e.errorCase(), WordError::Case::zipError) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.namedEntry), std::string::npos) << e.what();
    }
  }
}

// A paragraph whose mark was deleted under tracking runs on into the next
// paragraph in the text as it stands: read in stretches a block at a time,
// the text joins it as the whole read does, within a stretch and across
// the cut between two, past a bookmark, never into a table.
TEST_F(DocxReaderTest, TheTextReadInStretchesRunsADeletedMarkOnAsTheWholeReadDoes) {
  // Begins with a space because it is put straight after the closing quote of the id.
  const std::string by = R"( w:author="A" w:date="2024-01-01T00:00:00Z")";
  // The change stands in the run properties of the paragraph's own properties, which marks the
  // paragraph mark as deleted or moved; the run with the text is untouched and stays in what is
  // read.
  const auto marked = [&](const char* mark, int id, const std::string& text) {
    return "<w:p><w:pPr><w:rPr><w:" + std::string(mark) + " w:id=\"" + std::to_string(id) + "\"" + by +
           "/></w:rPr></w:pPr><w:r><w:t>" + text + "</w:t></w:r></w:p>";
  };
  const std::string table = "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>" +
                            paragraph("cell") + "</w:tc></w:tr></w:tbl>";
  std::string body;
  int id = 1;
  // About 2 MB of body: read in several stretches side by side.
  for (int i = 0; i < 4000; ++i) {
    const std::string n = std::to_string(i);
    body += marked("del", id++, "del" + n) + paragraph("next" + n);
    body += marked("del", id++, "mark" + n) + "<w:bookmarkStart w:id=\"" + n + "\" w:name=\"b" + n +
            "\"/><w:bookmarkEnd w:id=\"" + n + "\"/>" + paragraph("past" + n);
    body += marked("moveFrom", id++, "moved" + n) + table;
    body += paragraph(std::string(120, 'x'));
  }
  // A deleted mark with no paragraph after it, so there is nothing to run on into.
  body += marked("del", id++, "last");
  const fs::path path = root_.input("joined.docx");
  Package::minimal(body).writeTo(path);
  const std::string whole = DocxReader::read(path.string()).getText();
  // The two reads could agree and both be wrong, so the lines below also pin fixed pieces of the
  // text.
  EXPECT_EQ(DocxReader::readText(path.string()), whole);
  // The text of both paragraphs stands on one line with nothing between them; the line ends only
  // after the second.
  EXPECT_NE(whole.find("del0next0\n"), std::string::npos);
  EXPECT_NE(whole.find("mark3999past3999\n"), std::string::npos);
  // The table keeps the moved paragraph's line break, so the cell starts a line of its own.
  EXPECT_NE(whole.find("moved7\ncell"), std::string::npos);
  EXPECT_TRUE(whole.ends_with("last"));
}

// The text of a file is read from the body beside the parts after the
// styles, yet what it fails with is what the whole read fails with, and a
// damaged entry still wins over a body that fails.
TEST_F(DocxReaderTest, TheTextReadBesideTheRestFailsAsTheWholeReadDoes) {
  // 300 rounds of two elements nest 600 deep, with a real paragraph at the bottom; the XML itself
  // is well-formed.
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<w:sdt><w:sdtContent>";
  deep += paragraph("deep");
  for (int i = 0; i < 300; ++i) deep += "</w:sdtContent></w:sdt>";
  std::string body;
  for (int i = 0; i < 400; ++i) body += paragraph("Paragraph " + std::to_string(i));
  const std::string late = incompressible('b');
  // The filler does not shrink when packed, so its 300 * 1024 = 307200 bytes count towards the
  // size of the file and make it large.
  const auto large = [&](const std::string& content) {
    return Package::minimal(content)
        .set("word/media/filler.bin", incompressible('f', 300 * 1024))
        .set("zz/late.bin", late);
  };
  // The two failing blocks stand between sound copies of the body, so the error is met with
  // readable text both before and after it. An element name may not begin with a digit, which
  // makes "1w:t" ill-formed.
  const struct {
    const char* name;
    std::string zip;
    const char* errorPart;  // none for a package that reads
  } cases[] = {
      {"a sound body", large(body).zipData(), nullptr},
      {"a block nested too deep", large(body + deep + body).zipData(), "nest"},
      {"a block that is not well-formed", large(body + "<w:p><w:r><1w:t/></w:r></w:p>" + body).zipData(),
       "word/document.xml"},
      {"a damaged entry and a block nested too deep", damaged(large(body + deep).zipData(), late), "zz/late.bin"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = root_.input("text.docx");
    packagetest::writeFile(path, c.zip);
    std::string text;
    std::string error;
    std::string wholeText;
    std::string wholeError;
    // The two reads are caught apart, so that an error in one does not keep the other from
    // running. When a read throws, its text is never assigned and stays empty.
    try {
      text = DocxReader::readText(path.string());
    } catch (const std::exception& e) {
      error = e.what();
    }
    try {
      wholeText = DocxReader::read(path.string()).getText();
    } catch (const std::exception& e) {
      wholeError = e.what();
    }
    // Messages are compared rather than types, and in full; the part expected of them is looked
    // for only afterwards.
    EXPECT_EQ(error, wholeError);
    EXPECT_EQ(text, wholeText);
    if (c.errorPart == nullptr) {
      EXPECT_EQ(error, "");
      EXPECT_NE(text.find("Paragraph 399"), std::string::npos);
    } else {
      EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
  }
}

// The verdict on a package read in order (a small one) and on the same
// package made large enough (a long main part, a stored filler) that its
// styles, numbering, settings and notes parts are read ahead and the main
// part's ids scanned beside the rest of the read.
struct ReadVerdict {
  // The read is the first thing readVerdict does, so after a refusal the other fields keep their
  // defaults and two refusals can differ in this one alone.
  std::string error;  // empty when the package was read
  std::string footnotes;
  std::string endnotes;
  std::int64_t largestMarkId = 0;
  std::int64_t nextBookmarkId = 0;
  std::string styles;
  std::size_t numberingInstances = 0;
  bool trackRevisions = false;
  std::string images;
};

// Turns either outcome into plain values that can be compared. Errors other than the two kinds
// caught here are let through and fail the test.
ReadVerdict readVerdict(const fs::path& path) {
  ReadVerdict verdict;
  try {
    const WordDocument document = DocxReader::read(path.string());
    // The bar after each note marks where it ends: without it the notes "a" and "b" would look
    // like a single "ab".
    for (const auto& note : document.footnotes.notes) verdict.footnotes += note.text + "|";
    for (const auto& note : document.endnotes.notes) verdict.endnotes += note.text + "|";
    verdict.largestMarkId = document.revisions.largestMarkIdAsRead;
    verdict.nextBookmarkId = document.nextBookmarkId;
    for (const auto& style : document.styles) verdict.styles += style->id + "|";
    verdict.numberingInstances = document.numbering.nums.size();
    verdict.trackRevisions = document.revisions.settings.enabled;
    for (const auto& image : document.images) {
      verdict.images += image.id + "=" + image.fileName + ":" + std::string(image.data.begin(), image.data.end()) + "|";
    }
  } catch (const WordError& e) {
    // The error's case goes in front of its message, so two kinds of error with the same wording
    // still differ.
    verdict.error = std::to_string(static_cast<int>(e.errorCase())) + ": " + e.what();
  } catch (const XMLHardeningError& e) {
    verdict.error = std::string("hardening: ") + e.what();
  }
  return verdict;
}

// A large package reads its pictures, styles, numbering, settings and notes
// parts ahead of their turn: what they give, a model or a refusal, is the one the
// read in order gives, and a part before them in the read that fails is
// still the one refused.
TEST_F(DocxReaderTest, PartsReadAheadGiveWhatTheReadInOrderGives) {
  const std::string footnotes = std::string("<w:footnotes") + packagetest::kWordNamespaces + ">" +
                                "<w:footnote w:id=\"1\">" + paragraph("Foot") + "</w:footnote></w:footnotes>";
  const std::string endnotes = std::string("<w:endnotes") + packagetest::kWordNamespaces + ">" +
                               "<w:endnote w:id=\"1\">" + paragraph("End") + "</w:endnote></w:endnotes>";
  // Ids only the scans of the main part see: a change mark's in kept XML
  // and a bookmark's in a fallback copy.
  const std::string body = "<w:p><w:bookmarkStart w:id=\"4\" w:name=\"a\"/><w:bookmarkEnd w:id=\"4\"/>"
                           "<w:ins w:id=\"77\" w:author=\"A\"><w:r><w:t>x</w:t></w:r></w:ins></w:p>"
                           "<w:p><w:r><mc:AlternateContent xmlns:mc=\"http://schemas.openxmlformats.org/"
                           "markup-compatibility/2006\"><mc:Fallback><w:bookmarkStart w:id=\"40\" w:name=\"b\"/>"
                           "</mc:Fallback></mc:AlternateContent><w:t>y</w:t></w:r></w:p>";
  // 40000 paragraphs of 39 characters make 1560000. They hold no ids, so the larger body must give
  // the same ids as the small one.
  std::string longBody;
  for (int i = 0; i < 40000; ++i) longBody += paragraph("filler");
  const std::string unclosed = std::string("<w:footnotes") + packagetest::kWordNamespaces + "><w:footnote w:id=\"1\">";
  const std::string withDoctype = "<?xml version=\"1.0\"?><!DOCTYPE w:footnotes [<!ENTITY e \"x\">]>" + footnotes;
  const std::string styles = std::string("<w:styles") + packagetest::kWordNamespaces + ">" +
                             "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/>"
                             "</w:style><w:style w:type=\"character\" w:styleId=\"Strong\"/></w:styles>";
  const std::string numbering = std::string("<w:numbering") + packagetest::kWordNamespaces + ">" +
                                "<w:abstractNum w:abstractNumId=\"0\"><w:lvl w:ilvl=\"0\"><w:numFmt w:val=\"bullet\"/>"
                                "</w:lvl></w:abstractNum><w:num w:numId=\"1\"><w:abstractNumId w:val=\"0\"/></w:num>"
                                "<w:num w:numId=\"2\"><w:abstractNumId w:val=\"0\"/></w:num></w:numbering>";
  const std::string picture = relationshipsPart(relationship("rId5", "image", "media/a.png"));
  const std::string settings = std::string("<w:settings") + packagetest::kWordNamespaces + "><w:trackRevisions/></w:settings>";
  // Where two parts are bad, the small package shows which is refused first, and the large one
  // must name the same, even if a part read ahead failed sooner.
  const struct {
    const char* name;
    std::map<std::string, std::string> parts;
  } cases[] = {
      {"sound notes", {{"word/footnotes.xml", footnotes}, {"word/endnotes.xml", endnotes}}},
      {"sound styles, numbering and settings",
       {{"word/styles.xml", styles}, {"word/numbering.xml", numbering}, {"word/settings.xml", settings}}},
      {"numbering that does not parse", {{"word/styles.xml", styles}, {"word/numbering.xml", "<w:numbering"}}},
      {"styles and numbering that do not parse", {{"word/styles.xml", "<w:styles"}, {"word/numbering.xml", "<w:x"}}},
      {"settings with a document type",
       {{"word/settings.xml", "<?xml version=\"1.0\"?><!DOCTYPE w:settings [<!ENTITY e \"x\">]>" + settings}}},
      {"a picture", {{"word/_rels/document.xml.rels", picture}, {"word/media/a.png", "picture bytes"}}},
      {"a picture and a main part of another kind",
       {{"word/_rels/document.xml.rels", picture},
        {"word/media/a.png", "picture bytes"},
        {"word/document.xml", "<a:theme xmlns:a=\"urn:x\"/>"}}},
      {"a main part of another kind and styles that do not parse",
       {{"word/document.xml", "<a:theme xmlns:a=\"urn:x\"/>"}, {"word/styles.xml", "<w:styles"}}},
      {"footnotes that do not parse", {{"word/footnotes.xml", unclosed}, {"word/endnotes.xml", endnotes}}},
      {"footnotes with a document type", {{"word/footnotes.xml", withDoctype}}},
      {"endnotes that do not parse", {{"word/footnotes.xml", footnotes}, {"word/endnotes.xml", "<w:endnotes"}}},
      {"styles and footnotes that do not parse", {{"word/styles.xml", "<w:styles"}, {"word/footnotes.xml", unclosed}}},
      {"a header and footnotes that do not parse",
       {{"word/_rels/document.xml.rels", relationshipsPart(relationship("rId1", "header", "header1.xml"))},
        {"word/header1.xml", "<w:hdr"},
        {"word/footnotes.xml", unclosed}}},
      {"a main part of another kind", {{"word/document.xml", "<a:theme xmlns:a=\"urn:x\"/>"},
                                       {"word/footnotes.xml", unclosed}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Package small = Package::minimal(body);
    Package large = Package::minimal(body + longBody).set("word/media/filler.bin", incompressible('f', 300 * 1024));
    // Set last, so a case that brings its own word/document.xml replaces the main part of both
    // packages; the large one is then large by its filler only.
    for (const auto& [name, bytes] : c.parts) {
      small.set(name, bytes);
      large.set(name, bytes);
    }
    // The two files have names of their own, but the error texts must still be equal, so a message
    // may not depend on the file's name here.
    const ReadVerdict inOrder = readVerdict(small.writeTo(root_.input("small.docx")));
    const ReadVerdict ahead = readVerdict(large.writeTo(root_.input("large.docx")));
    EXPECT_EQ(ahead.error, inOrder.error);
    EXPECT_EQ(ahead.footnotes, inOrder.footnotes);
    EXPECT_EQ(ahead.endnotes, inOrder.endnotes);
    EXPECT_EQ(ahead.largestMarkId, inOrder.largestMarkId);
    EXPECT_EQ(ahead.nextBookmarkId, inOrder.nextBookmarkId);
    EXPECT_EQ(ahead.styles, inOrder.styles);
    EXPECT_EQ(ahead.numberingInstances, inOrder.numberingInstances);
    EXPECT_EQ(ahead.trackRevisions, inOrder.trackRevisions);
    EXPECT_EQ(ahead.images, inOrder.images);
    // Compared as a string_view because == on two char pointers would compare addresses. Agreement
    // alone could hide the same mistake in both reads, so the three sound cases are also held to
    // fixed values.
    if (std::string_view(c.name) == "sound styles, numbering and settings") {
      EXPECT_EQ(ahead.error, "");
      EXPECT_EQ(ahead.styles, "Heading1|Strong|");
      EXPECT_EQ(ahead.numberingInstances, 2u);
      EXPECT_TRUE(ahead.trackRevisions);
    } else if (std::string_view(c.name) == "a picture") {
      EXPECT_EQ(ahead.error, "");
      EXPECT_EQ(ahead.images, "rId5=a.png:picture bytes|");
    } else if (std::string_view(c.name) == "sound notes") {
      EXPECT_EQ(ahead.error, "");
      EXPECT_EQ(ahead.footnotes, "Foot|");
      EXPECT_EQ(ahead.endnotes, "End|");
      // The largest of 4, 77 and 40: the id of the insertion counts here as well as those of the
      // bookmarks.
      EXPECT_EQ(ahead.largestMarkId, 77);
      // Only bookmarks count for this one, so it follows 40, the one inside the fallback, and not
      // the insertion's 77.
      EXPECT_EQ(ahead.nextBookmarkId, 41);
    } else {
      // The remaining cases each hold a part that must be refused, so a read that succeeds on both
      // sides is caught here.
      EXPECT_NE(ahead.error, "");
    }
  }
  EXPECT_TRUE(root_.packageFolders().empty());
}

// A package is Strict as its main part says (its root binds w to the
// Strict namespace), one decision the reader spells its values by and the
// writer spells what it writes by; a w bound elsewhere, or another prefix
// bound to Strict beside a Transitional w, says nothing of it.
TEST(DocxReaderStrictTest, ADocumentIsStrictAsItsMainPartSays) {
  const std::string strictW = "http://purl.oclc.org/ooxml/wordprocessingml/main";
  // Uses the prefix w without binding it: each root decides which namespace the same body belongs
  // to. The alignment "start" is what makes the decision visible in the model.
  const std::string body = "<w:body><w:p><w:pPr><w:jc w:val=\"start\"/></w:pPr></w:p></w:body>";
  // The second case binds Strict to the main prefix under another name and counts as Strict. The
  // fourth binds it to a prefix the root does not use, and the last rebinds w only on a paragraph,
  // so both follow their Transitional root.
  const struct {
    const char* name;
    std::string main;
    bool strict;
  } cases[] = {
      {"Strict root", "<w:document xmlns:w=\"" + strictW + "\">" + body + "</w:document>", true},
      {"Strict under another prefix",
       "<s:document xmlns:s=\"" + strictW + "\"><s:body><s:p><s:pPr><s:jc s:val=\"start\"/></s:pPr></s:p></s:body>"
       "</s:document>",
       true},
      {"Transitional root", std::string("<w:document xmlns:w=\"") + kWordNamespace + "\">" + body + "</w:document>",
       false},
      {"Strict bound to another prefix beside a Transitional w",
       std::string("<w:document xmlns:w=\"") + kWordNamespace + "\" xmlns:x=\"" + strictW + "\">" + body +
           "</w:document>",
       false},
      {"Strict only further in",
       std::string("<w:document xmlns:w=\"") + kWordNamespace + "\"><w:body><w:p xmlns:w=\"" + strictW +
           "\"/></w:body></w:document>",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Made anew for each case because this test has no fixture to hold one.
    TemporaryRoot root;
    const WordDocument document =
        DocxReader::read(Package::minimal().set("word/document.xml", c.main).writeTo(root.input("in.docx")));
    EXPECT_EQ(document.strict, c.strict);
    // A Strict "start" reads as "left"; a Transitional one is not read so.
    const auto* first = document.body.children.get().front().asParagraph();
    ASSERT_NE(first, nullptr);
    // Compares two truth values: the alignment must be left when the document is Strict and must
    // not be when it is not. The last case sets no alignment, so it passes as not left.
    EXPECT_EQ(first->properties.alignment == Alignment::left, c.strict);
  }
  // A document that was never read starts as Transitional.
  EXPECT_FALSE(WordDocument{}.strict);
}

}  // namespace docx_reader_test
}  // namespace tessaro
