/*
 * Checks the packages DocxWriter produces, down to exact part texts and entry order, for documents
 * built in memory and for packages read by DocxReader, and checks that a save that fails leaves
 * the target alone. The usual path is to pack a small Package under a TemporaryRoot, read it, edit
 * the WordDocument, write it and compare the ZIP entries with those read. Fields changed directly
 * are followed by markPartDirty where the file must show them. write leaves the document as it is,
 * while save also hands it the written package and clears the marks. Settings edits are tested on
 * FixedParts directly.
 */
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "support/Corpus.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/errors/XMLHardeningError.h"
#include "tessaro/files/FileBytes.h"
#include "tessaro/models/WordDocument.h"
#include "tessaro/operations/ContentControlInsertion.h"
#include "tessaro/operations/HeaderFooterOperations.h"
#include "tessaro/operations/NoteOperations.h"
#include "tessaro/package/PackageContentsOf.h"
#include "tessaro/package/RelationshipIdAllocator.h"
#include "tessaro/package/RelationshipsOverlay.h"
#include "tessaro/package/StoryPartNames.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/LibreOffice.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/ZipEntries.h"
#include "tessaro/writer/DocxWriter.h"
#include "tessaro/writer/FixedParts.h"
#include "tessaro/zip/PackageArchive.h"
#include "tessaro/zip/ZipHelper.h"

namespace tessaro {
namespace docx_writer_test {

namespace fs = std::filesystem;
using packagetest::Package;
using packagetest::TemporaryRoot;
using ziptest::entriesOfData;
using ziptest::entriesOfFile;
using ziptest::entry;
using ziptest::namesOf;

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kComment042 = "openxmlsdk__Comment042.docx";

std::string readText(const fs::path& path) { return packagetest::readFile(path); }

// Files of a folder that are not `package`'s own entries: leftovers.
std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  // directory_iterator gives entries in no fixed order; sorting lets the tests compare with a
  // literal list. Subfolders and links are listed by name as well, so any leftover next to a
  // target shows.
  std::sort(out.begin(), out.end());
  return out;
}

// Has no package behind it, so a write has to generate each part from the model and the fixed
// texts instead of copying anything.
WordDocument oneParagraphDocument(const std::string& text = "Hello") {
  WordDocument document;
  document.appendParagraph(Paragraph(text));
  return document;
}

std::vector<std::uint8_t> bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// The names of every entry of the ZIP bytes, folders included.
std::vector<std::string> namesOfAllEntries(const std::string& zip) {
  zip_error_t error;
  zip_error_init(&error);
  // The source borrows the bytes of zip (the 0 says libzip must not free them), so zip has to
  // outlive the archive. If the bytes do not open as a ZIP, archive is null, the loop is skipped
  // and the list comes back empty.
  zip_t* archive = zip_open_from_source(zip_source_buffer_create(zip.data(), zip.size(), 0, &error), ZIP_RDONLY,
                                        &error);
  std::vector<std::string> names;
  for (zip_int64_t i = 0; archive && i < zip_get_num_entries(archive, 0); ++i) {
    // The name belongs to the archive and is copied before zip_discard, which closes the archive
    // without writing anything.
    names.emplace_back(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
  }
  if (archive) zip_discard(archive);
  zip_error_fini(&error);
  return names;
}

// ---------------------------------------------------------------------------
// A document made in memory.

TEST(DocxWriterTest, NewDocumentHasExactlyTheFixedPartsWithTheirTexts) {
  TemporaryRoot root;
  const WordDocument document = oneParagraphDocument();
  const auto entries = entriesOfData(DocxWriter::writeData(document));

  // Order counts as well as the set of names: the content types come first, then the package
  // relationships, then the parts of the document.
  EXPECT_EQ(namesOf(entries),
            (std::vector<std::string>{"[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels",
                                      "word/document.xml", "word/styles.xml", "word/settings.xml",
                                      "word/fontTable.xml", "docProps/core.xml", "docProps/app.xml"}));

  const std::string wml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
  // The text is compared whole, so a change of a space, a line break or the order of declarations
  // in the writer fails here. The nine Default entries are written even though this package holds
  // no image.
  EXPECT_EQ(*entry(entries, "[Content_Types].xml"),
            std::string(kDeclaration) +
                "\n<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                "\n    <Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                "\n    <Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                "\n    <Default Extension=\"png\" ContentType=\"image/png\"/>"
                "\n    <Default Extension=\"jpeg\" ContentType=\"image/jpeg\"/>"
                "\n    <Default Extension=\"jpg\" ContentType=\"image/jpeg\"/>"
                "\n    <Default Extension=\"gif\" ContentType=\"image/gif\"/>"
                "\n    <Default Extension=\"bmp\" ContentType=\"image/bmp\"/>"
                "\n    <Default Extension=\"tiff\" ContentType=\"image/tiff\"/>"
                "\n    <Default Extension=\"webp\" ContentType=\"image/webp\"/>"
                "\n    <Override PartName=\"/word/document.xml\" ContentType=\"" + wml + "document.main+xml\"/>"
                "\n    <Override PartName=\"/word/styles.xml\" ContentType=\"" + wml + "styles+xml\"/>"
                "\n    <Override PartName=\"/word/settings.xml\" ContentType=\"" + wml + "settings+xml\"/>"
                "\n    <Override PartName=\"/word/fontTable.xml\" ContentType=\"" + wml + "fontTable+xml\"/>"
                "\n    <Override PartName=\"/docProps/core.xml\" "
                "ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
                "\n    <Override PartName=\"/docProps/app.xml\" "
                "ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/></Types>");
  EXPECT_EQ(*entry(entries, "_rels/.rels"),
            std::string(kDeclaration) +
                "\n<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "\n    <Relationship Id=\"rId1\" Type=\"" + kR + "/officeDocument\" Target=\"word/document.xml\"/>"
                "\n    <Relationship Id=\"rId2\" "
                "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
                "Target=\"docProps/core.xml\"/>"
                "\n    <Relationship Id=\"rId3\" Type=\"" + kR + "/extended-properties\" Target=\"docProps/app.xml\"/>"
                "\n</Relationships>");
  EXPECT_EQ(*entry(entries, "word/_rels/document.xml.rels"),
            std::string(kDeclaration) +
                "\n<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                "\n    <Relationship Id=\"rId1\" Type=\"" + kR + "/styles\" Target=\"styles.xml\"/>"
                "\n    <Relationship Id=\"rId2\" Type=\"" + kR + "/settings\" Target=\"settings.xml\"/>"
                "\n    <Relationship Id=\"rId3\" Type=\"" + kR + "/fontTable\" Target=\"fontTable.xml\"/>"
                "\n</Relationships>");
  // The model's own output is used for the paragraph and the section, so this pins how the writer
  // frames them, with a line break after the declaration and after the root tag and none inside
  // the body, not how they are themselves rendered.
  EXPECT_EQ(*entry(entries, "word/document.xml"),
            std::string(kDeclaration) + "\n<w:document xmlns:w=\"" + kW + "\" xmlns:r=\"" + kR + "\">\n<w:body>" +
                Paragraph("Hello").toXMLThrowing() + SectionProperties{}.toXML() + "</w:body></w:document>");
  EXPECT_EQ(*entry(entries, "word/settings.xml"), FixedParts::settingsXML(false, {}, {}));
  EXPECT_EQ(*entry(entries, "word/fontTable.xml"), FixedParts::fontTableXML());
  EXPECT_EQ(*entry(entries, "docProps/app.xml"), FixedParts::appPropertiesXML());
  // The scratch folder is gone again.
  EXPECT_TRUE(root.packageFolders().empty());
}

// Ids given by the caller (rId10 to rId14) are kept, and the writer fills in the rest around them:
// rId1 to rId3 for the fixed parts, rId4 for numbering, then rId15 and rId16, above the largest in
// use, for comments and footnotes.
TEST(DocxWriterTest, NewDocumentWithOptionalPartsNamesEachOnce) {
  TemporaryRoot root;
  WordDocument document = oneParagraphDocument();
  document.numbering.createBulletList();
  document.headers.push_back(Header::withText("Head", "rId10", HeaderFooterType::default_));
  // A second default header would take the same part: it gets a name of its own.
  document.headers.push_back(Header::withText("Other head", "rId11", HeaderFooterType::default_));
  document.footers.push_back(Footer::withText("Foot", "rId12", HeaderFooterType::first));
  // The nine Default extensions cover neither image: tif is not tiff, and blob has no extension at
  // all, so each needs a content type entry of its own.
  document.images.push_back({"rId13", "picture.tif", "image/tiff", bytesOf("TIFFDATA")});
  document.images.push_back({"rId14", "blob", "image/png", bytesOf("PNGDATA")});
  ParagraphIdAllocator ids;
  document.comments.edit().addComment(Comment::topLevel(1, "Ann", "A remark", 0, {}, std::nullopt, ids));
  document.footnotes.notes.push_back(Note(NoteKind::footnote, 1, "A note", 0));

  const auto entries = entriesOfData(DocxWriter::writeData(document));
  const auto names = namesOf(entries);
  // The media entries come sorted by name, blob before picture.tif, although the images were added
  // the other way round; the relationships further down keep the order of adding.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "[Content_Types].xml", "_rels/.rels", "word/_rels/document.xml.rels", "word/document.xml",
                       "word/styles.xml", "word/settings.xml", "word/fontTable.xml", "docProps/core.xml",
                       "docProps/app.xml", "word/numbering.xml", "word/header1.xml", "word/header2.xml",
                       "word/footerFirst.xml", "word/media/blob", "word/media/picture.tif", "word/comments.xml",
                       "word/footnotes.xml"}));
  EXPECT_EQ(*entry(entries, "word/media/picture.tif"), "TIFFDATA");
  EXPECT_EQ(*entry(entries, "word/header2.xml"), document.headers[1].toXML());

  const std::string types = *entry(entries, "[Content_Types].xml");
  // Every image part has a content type: a Default for an extension the
  // nine do not cover, an Override for a name without one.
  EXPECT_NE(types.find("<Default Extension=\"tif\" ContentType=\"image/tiff\"/>"), std::string::npos);
  EXPECT_NE(types.find("<Override PartName=\"/word/media/blob\" ContentType=\"image/png\"/>"), std::string::npos);
  for (const char* part : {"/word/numbering.xml", "/word/header1.xml", "/word/header2.xml", "/word/footerFirst.xml",
                           "/word/comments.xml", "/word/footnotes.xml"}) {
    EXPECT_NE(types.find(std::string("PartName=\"") + part + "\""), std::string::npos) << part;
  }
  const auto rels = RelationshipsOverlay::parseRels(*entry(entries, "word/_rels/document.xml.rels"));
  std::vector<std::string> targets;
  for (const auto& r : rels) targets.push_back(r.id + " " + r.target);
  EXPECT_EQ(targets, (std::vector<std::string>{"rId1 styles.xml", "rId2 settings.xml", "rId3 fontTable.xml",
                                               "rId4 numbering.xml", "rId10 header1.xml", "rId11 header2.xml",
                                               "rId12 footerFirst.xml", "rId13 media/picture.tif",
                                               "rId14 media/blob", "rId15 comments.xml", "rId16 footnotes.xml"}));
}

TEST(DocxWriterTest, RootTagFollowsTheRootAttributes) {
  const std::string w = std::string("xmlns:w=\"") + kW + "\"";
  const std::string r = std::string("xmlns:r=\"") + kR + "\"";
  struct Case {
    RootAttributes attributes;
    std::string tag;
  };
  // The main and relationships namespaces come first and are supplied when absent, then the other
  // declarations, then plain attributes; the order of the input does not carry over. A default
  // xmlns is placed among the plain attributes, after a in the last case. Double quotes,
  // ampersands and less-than signs are escaped in values, while an apostrophe can stay because
  // values stand in double quotes.
  const std::vector<Case> cases = {
      {{}, "<w:document " + w + " " + r + ">"},
      {{{"mc:Ignorable", "w14 wp14"}, {"xmlns:wp", "WP"}, {"xmlns:w14", "W14"}, {"xmlns:r", "R"}, {"xmlns:mc", "MC"},
        {"xmlns:w", "W"}},
       "<w:document xmlns:w=\"W\" xmlns:r=\"R\" xmlns:mc=\"MC\" xmlns:w14=\"W14\" xmlns:wp=\"WP\" "
       "mc:Ignorable=\"w14 wp14\">"},
      {{{"xmlns:w14", "W14"}}, "<w:document " + w + " " + r + " xmlns:w14=\"W14\">"},
      {{{"xmlns", "D"}, {"a", "say \"it's\" & <so>"}},
       "<w:document " + w + " " + r + " a=\"say &quot;it's&quot; &amp; &lt;so&gt;\" xmlns=\"D\">"},
  };
  for (const auto& c : cases) EXPECT_EQ(DocxWriter::renderDocumentRootOpenTag(c.attributes), c.tag);

  try {
    // A bad name has no escaped form, unlike a bad value, so it has to be refused; the message
    // quotes the name.
    DocxWriter::renderDocumentRootOpenTag({{"xmlns:w", kW}, {"9bad", "x"}});
    FAIL() << "a name starting with a digit was written";
  } catch (const XMLHardeningError& e) {
    EXPECT_STREQ(e.what(),
                 "Invalid XML attribute name '9bad' in document root; names must match XML 1.0 NameChar production.");
  }
}

// A root read without the relationships prefix (from a part that needed
// none) declares it once the part written uses it (an r:id reference);
// until then it stays as read.
TEST(DocxWriterTest, RootDeclaresTheRelationshipsPrefixOnceTheBodyUsesIt) {
  TemporaryRoot root;
  // The double space and the single quotes show whether the tag was copied or written again:
  // rendering gives one space and double quotes, as the second expectation has it.
  const std::string asRead = "<w:document xmlns:w=\"" + std::string(kW) + "\"  xmlns:x='X'>";
  // The paragraph holds r:id as plain text, which must not count as a use of the prefix.
  Package package = Package::minimal();
  package.set("word/document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n" + asRead +
                                        "<w:body><w:p><w:r><w:t>see r:id</w:t></w:r></w:p></w:body></w:document>");
  WordDocument document = DocxReader::read(package.writeTo(root.input("no-r.docx")));
  const auto rootTag = [](const std::string& xml) {
    const std::size_t start = xml.find("<w:document");
    return xml.substr(start, xml.find('>', start) + 1 - start);
  };
  EXPECT_EQ(rootTag(DocxWriter::documentXML(document)), asRead);

  // Added straight to the children without marking the part: documentXML is expected to notice the
  // new use of r:id from the body itself.
  document.body.children.push_back(
      BodyChild::rawBlockElement({"p", "<w:p><w:hyperlink r:id=\"rId9\"><w:r><w:t>x</w:t></w:r></w:hyperlink></w:p>"}));
  EXPECT_EQ(rootTag(DocxWriter::documentXML(document)),
            "<w:document xmlns:w=\"" + std::string(kW) + "\" xmlns:r=\"" + std::string(kR) + "\" xmlns:x=\"X\">");
}

// Every element and attribute prefix of `xml` is declared on the element or
// an ancestor, and the part parses: what a namespace-aware reader needs.
::testing::AssertionResult namespaceWellFormed(const std::string& xml) {
  // pugixml does not know namespaces and loads a part with undeclared prefixes without complaint,
  // so after parsing the tree is walked to compare each prefix with the declarations in scope.
  pugi::xml_document parsed;
  if (!parsed.load_string(xml.c_str())) return ::testing::AssertionFailure() << "does not parse: " << xml;
  std::vector<std::pair<pugi::xml_node, int>> pending{{parsed.document_element(), 0}};
  std::vector<std::vector<std::string>> declared;
  std::string undeclared;
  // Names without a prefix are let through, xmlns attributes are the declarations themselves, and
  // xml is bound by the XML standard. Faulty names are gathered, not returned at once, so one
  // failure message lists them all.
  const auto check = [&](std::string_view name, const std::vector<std::string>& scope) {
    const std::size_t colon = name.find(':');
    if (colon == std::string_view::npos || name.starts_with("xmlns") || name.starts_with("xml:")) return;
    const std::string prefix(name.substr(0, colon));
    if (std::find(scope.begin(), scope.end(), prefix) == scope.end()) undeclared += std::string(name) + " ";
  };
  // scope is passed by value: each element adds its declarations to its own copy, so they reach
  // its descendants but not its siblings. std::function is used because the lambda has to call
  // itself.
  const std::function<void(pugi::xml_node, std::vector<std::string>)> walk = [&](pugi::xml_node node,
                                                                                std::vector<std::string> scope) {
    // All declarations of the element are collected before any name is checked, as XML lets an
    // element use a prefix it declares itself, in any attribute order. The 6 is the length of
    // "xmlns:".
    for (pugi::xml_attribute a : node.attributes()) {
      const std::string_view name = a.name();
      if (name.starts_with("xmlns:")) scope.emplace_back(name.substr(6));
    }
    check(node.name(), scope);
    for (pugi::xml_attribute a : node.attributes()) check(a.name(), scope);
    for (pugi::xml_node child : node.children()) {
      if (child.type() == pugi::node_element) walk(child, scope);
    }
  };
  walk(parsed.document_element(), {});
  if (!undeclared.empty()) return ::testing::AssertionFailure() << "undeclared: " << undeclared << "in " << xml;
  return ::testing::AssertionSuccess();
}

// A package whose parts bind the main namespace to another prefix (as some
// converters write them) is the same XML: it is read like any other, and
// whatever is written of it, after any edit, is XML a reader accepts.
TEST(DocxWriterTest, PartsUnderAnotherPrefixAreReadAndWrittenUnderW) {
  const std::string main = "xmlns:ns0=\"" + std::string(kW) + "\"";
  // Both namespaces have other prefixes than usual: ns0 stands for the main one and ns1 for
  // relationships, so the header reference has ns1:id where r:id would normally stand. A reader
  // going by literal prefixes would find no paragraphs, notes or header here.
  const std::string documentXML =
      std::string(kDeclaration) + "\n<ns0:document " + main + " xmlns:ns1=\"" + kR +
      "\"><ns0:body><ns0:p><ns0:r><ns0:t>ref</ns0:t></ns0:r><ns0:r><ns0:footnoteReference ns0:id=\"1\"/></ns0:r>"
      "</ns0:p><ns0:sectPr><ns0:headerReference ns0:type=\"default\" ns1:id=\"rId10\"/></ns0:sectPr></ns0:body>"
      "</ns0:document>";
  const std::string headerXML = std::string(kDeclaration) + "<ns0:hdr " + main +
                                "><ns0:p><ns0:r><ns0:t>Head</ns0:t></ns0:r></ns0:p></ns0:hdr>";
  // Of the two notes, only the one with id 1 counts as content; the separator with id -1 is left
  // out of the model's list, hence the size of 1 expected after reading.
  const std::string footnotesXML =
      std::string(kDeclaration) + "<ns0:footnotes " + main +
      "><ns0:footnote ns0:type=\"separator\" ns0:id=\"-1\"><ns0:p><ns0:r><ns0:separator/></ns0:r></ns0:p>"
      "</ns0:footnote><ns0:footnote ns0:id=\"1\"><ns0:p><ns0:r><ns0:t>Note one</ns0:t></ns0:r></ns0:p>"
      "</ns0:footnote></ns0:footnotes>";
  Package package = Package::minimal();
  package.set("word/document.xml", documentXML)
      .set("word/header1.xml", headerXML)
      .set("word/footnotes.xml", footnotesXML)
      .set("word/_rels/document.xml.rels",
           packagetest::relationshipsPart(packagetest::relationship("rId10", "header", "header1.xml") +
                                          packagetest::relationship("rId11", "footnotes", "footnotes.xml")));

  struct Case {
    const char* name;
    std::function<void(WordDocument&)> edit;
  };
  // The edits touch different parts: none, the body, the root tag, the notes with their reference
  // in the body, and one header. Whatever mix of regenerated and copied parts results, all three
  // parts must still declare the prefixes they use.
  const std::vector<Case> cases = {
      {"nothing", [](WordDocument&) {}},
      {"a paragraph inserted", [](WordDocument& d) { d.insertParagraph(Paragraph("New"), 0); }},
      {"an extension declared on the root", [](WordDocument& d) { declareBodyExtensions(d, "<w14:checkbox/>"); }},
      {"a footnote inserted", [](WordDocument& d) { insertFootnote(d, "Second note", 0); }},
      {"the header rewritten", [](WordDocument& d) { updateHeader(d, "rId10", "New head"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TemporaryRoot root;
    WordDocument document = DocxReader::read(package.writeTo(root.input("ns0.docx")));
    EXPECT_EQ(document.getText().substr(0, 3), "ref");
    ASSERT_EQ(document.footnotes.notes.size(), 1u);
    EXPECT_EQ(document.footnotes.notes[0].text, "Note one");
    c.edit(document);
    const fs::path out = root.input("saved.docx");
    DocxWriter::write(document, out.string());
    const auto entries = entriesOfFile(out.string());
    for (const std::string part : {"word/document.xml", "word/header1.xml", "word/footnotes.xml"}) {
      SCOPED_TRACE(part);
      const std::optional<std::string> written = entry(entries, part);
      ASSERT_TRUE(written.has_value());
      EXPECT_TRUE(namespaceWellFormed(*written));
    }
    // Nothing read is lost by an edit of the notes.
    WordDocument reread = DocxReader::read(out.string());
    // Only the first note is looked at, since the case that inserts a footnote leaves more than
    // one.
    ASSERT_FALSE(reread.footnotes.notes.empty());
    EXPECT_EQ(reread.footnotes.notes[0].text, "Note one");
    reread.close();
    document.close();
  }
}

TEST(DocxWriterTest, BodyChildrenAreWrittenInOrderWithNothingBetween) {
  WordDocument document;
  // A marker whose name was not set is written without w:name, while a set name is escaped. The
  // kind of the first two is left at its default, which gives start markers.
  BookmarkRangeMarker unnamed;
  unnamed.id = 5;
  BookmarkRangeMarker named;
  named.id = 6;
  named.name = "a&b";
  BookmarkRangeMarker end;
  end.kind = RangeMarkerKind::end;
  end.id = 5;
  ContentControl control;
  control.sdt.id = 7;
  Table table;
  table.rows.push_back(TableRow{});
  table.rows.back().edit().cells.push_back(TableCell{});
  // The raw element has no end tag: it must come out character for character, which shows that raw
  // XML is neither parsed nor repaired on the way. The control's children are written inside its
  // content in list order.
  document.body.children = {
      BodyChild::bookmarkMarker(unnamed),
      BodyChild::bookmarkMarker(named),
      BodyChild::contentControl(control, {BodyChild::table(table), BodyChild::paragraph(Paragraph("in"))}),
      BodyChild::rawBlockElement({"customXml", "<w:customXml>not closed"}),
      BodyChild::bookmarkMarker(end),
  };
  const std::string xml = DocxWriter::documentXML(document);
  // Skips the 8 characters of the body start tag, so that the comparison covers all that follows,
  // down to the end of the document.
  const std::string body = xml.substr(xml.find("<w:body>") + 8);
  EXPECT_EQ(body, "<w:bookmarkStart w:id=\"5\"/><w:bookmarkStart w:id=\"6\" w:name=\"a&amp;b\"/>"
                  "<w:sdt>" + control.sdt.toSdtPrXML() + "<w:sdtContent>" + table.toXML() +
                      Paragraph("in").toXMLThrowing() +
                      "</w:sdtContent></w:sdt><w:customXml>not closed<w:bookmarkEnd w:id=\"5\"/>" +
                      SectionProperties{}.toXML() + "</w:body></w:document>");

  // An empty body: the section directly after the body start tag.
  const WordDocument emptyDocument;
  // The body still gets its section properties, as the writer adds the default section even when
  // there are no blocks.
  const std::string empty = DocxWriter::documentXML(emptyDocument);
  EXPECT_NE(empty.find("\n<w:body>" + SectionProperties{}.toXML() + "</w:body></w:document>"), std::string::npos);
}

// An edit deep in a read package (a run in a paragraph in a cell of a table)
// reaches the saved file even when it changes one byte; the blocks it did
// not touch go back as they were read.
TEST(DocxWriterTest, AOneByteEditDeepInAReadPackageReachesTheFile) {
  TemporaryRoot root;
  // The revision-id attributes tell whether the block was copied as read, since the whole element,
  // attributes included, has to be found in the output.
  const std::string untouched = "<w:p w:rsidR=\"00A1\"><w:r w:rsidRPr=\"7\"><w:t>keep</w:t></w:r></w:p>";
  const std::string table =
      "<w:tbl><w:tblPr/><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid><w:tr w:rsidR=\"1\"><w:tc>"
      "<w:p w:rsidR=\"2\"><w:r w:rsidRPr=\"3\"><w:t>x</w:t></w:r></w:p></w:tc></w:tr></w:tbl>";
  const std::string input = Package::minimal(untouched + table).writeTo(root.input("in.docx"));
  WordDocument document = DocxReader::read(input);
  WordDocument copy = document;  // a handler's copy: edits leave the original as read

  // Each level is opened for editing in turn: table, row, cell, paragraph, run. The nodes are
  // shared with document, so the path down to the run has to become the copy's own; the check at
  // the end confirms that document still gives the table as read.
  Table& t = *copy.body.children[1].editTable();
  Paragraph& p = *t.rows[0].edit().cells[0].edit().children[0].editParagraph();
  // x and y have the same length, so a writer that judged change by size would keep the old text.
  p.editRun(0)->text = "y";
  // Editing through the nodes does not go through a method of the document, so the part has to be
  // named as changed by hand.
  copy.markPartDirty("word/document.xml");
  const fs::path out = root.input("out.docx");
  DocxWriter::write(copy, out.string());

  const std::string part = *entry(entriesOfFile(out.string()), "word/document.xml");
  EXPECT_NE(part.find("<w:t>y</w:t>"), std::string::npos) << part;
  EXPECT_EQ(part.find("<w:t>x</w:t>"), std::string::npos) << part;
  EXPECT_NE(part.find(untouched), std::string::npos) << part;
  WordDocument again = DocxReader::read(out.string());
  EXPECT_EQ(again.body.children[1].asTable()->getText(), "y");
  again.close();
  EXPECT_EQ(xmlForBodyChild(document.body.children[1]), table);  // the original is untouched
  copy.close();
}

TEST(DocxWriterTest, UnsafeImageNameAndBadRootAttributeStopTheSaveBeforeTheTarget) {
  TemporaryRoot root;
  const fs::path target = root.input("out.docx");
  // Gives the target known contents, so that a failed save that had already truncated or replaced
  // it would show.
  packagetest::writeFile(target, "original");

  WordDocument badImage = oneParagraphDocument();
  // Under word/media this name would resolve to word/escape.png, outside the media folder, so it
  // is refused with ImageError instead of being written.
  badImage.images.push_back({"rId9", "../escape.png", "image/png", bytesOf("x")});
  EXPECT_THROW(DocxWriter::write(badImage, target.string()), ImageError);

  WordDocument badRoot = oneParagraphDocument();
  badRoot.documentRootAttributes = {{"bad name", "x"}};
  EXPECT_THROW(DocxWriter::write(badRoot, target.string()), XMLHardeningError);

  EXPECT_EQ(readText(target), "original");
  // Besides keeping the old contents, the failure may leave no temporary file next to the target
  // and no scratch folder behind.
  EXPECT_EQ(filesIn(target.parent_path()), std::vector<std::string>{"out.docx"});
  EXPECT_TRUE(root.packageFolders().empty());
}

// ---------------------------------------------------------------------------
// Saving atomically.

TEST(DocxWriterTest, SaveReplacesTheTargetKeepingItsPermissions) {
  TemporaryRoot root;
  const fs::path target = root.input("report.docx");
  packagetest::writeFile(target, "old");
  // 0640 is neither the 0644 of a new file under the usual umask nor the 0600 of a private
  // temporary file, so finding it afterwards means it was taken over from the replaced target.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

  DocxWriter::write(oneParagraphDocument(), target.string());

  struct stat info;
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(entry(entriesOfFile(target.string()), "word/document.xml").has_value(), true);
  // Nothing but the target beside it.
  EXPECT_EQ(filesIn(target.parent_path()), std::vector<std::string>{"report.docx"});
}

TEST(DocxWriterTest, RefusedTargetsLeaveEverythingAsItWas) {
  TemporaryRoot root;
  const fs::path folder = root.input("targets");
  fs::create_directories(folder);
  packagetest::writeFile(folder / "real.docx", "real");
  fs::create_directory(folder / "folder.docx");
  fs::create_symlink(folder / "real.docx", folder / "link.docx");

  const WordDocument document = oneParagraphDocument();
  // One name has no parent folder, one is a directory and one a symbolic link. The link is refused
  // rather than followed or replaced, so both it and real.docx stay as they are, and the missing
  // folder is not created on the way.
  for (const char* name : {"missing/out.docx", "folder.docx", "link.docx"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(DocxWriter::write(document, (folder / name).string()), fs::filesystem_error);
  }
  EXPECT_EQ(filesIn(folder), (std::vector<std::string>{"folder.docx", "link.docx", "real.docx"}));
  EXPECT_TRUE(fs::is_directory(folder / "folder.docx"));
  EXPECT_TRUE(fs::is_symlink(folder / "link.docx"));
  EXPECT_EQ(readText(folder / "real.docx"), "real");
  EXPECT_FALSE(fs::exists(folder / "missing"));
}

// A small tmpfs at `path`, when this process may mount one (root in a
// namespace that allows it); unmounted again at the end.
class SmallFileSystem {
 public:
  // Creates the folder in any case, then tries to mount over it. Without root the mount call is
  // not even made, and a refused mount only leaves mounted() false, so callers get a folder either
  // way and must ask which kind it is.
  explicit SmallFileSystem(const fs::path& path, const char* size) : path_(path) {
    fs::create_directories(path);
    mounted_ = ::geteuid() == 0 && ::mount("tmpfs", path.c_str(), "tmpfs", 0, size) == 0;
  }
  ~SmallFileSystem() {
    // MNT_DETACH takes the mount out of the tree even while something still has it open, so the
    // folder beneath can be removed afterwards.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  // Remounts in place, keeping the files already there, so the original has to be written first.
  // Meant to be called when mounted() is true.
  bool makeReadOnly() {
    return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  fs::path path_;
  bool mounted_ = false;
};

TEST(DocxWriterTest, ReadOnlyFolderLeavesTheOriginal) {
  TemporaryRoot root;
  const fs::path folder = root.input("readonly");
  // Declared after root and so destroyed before it: the mount is gone by the time root's
  // destructor runs.
  SmallFileSystem mount(folder, "size=1m");
  // Written after the mount, because files put in the folder earlier would be hidden beneath it.
  packagetest::writeFile(folder / "doc.docx", "original");
  // There are two ways to a folder that cannot be written. Root ignores permission bits, so with
  // root rights only the read-only mount works, and without it the test is skipped; an ordinary
  // user takes away the write permission instead.
  if (mount.mounted()) {
    ASSERT_TRUE(mount.makeReadOnly());
  } else if (::geteuid() != 0) {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  } else {
    GTEST_SKIP() << "running as root without the right to mount a read-only file system";
  }
  EXPECT_THROW(DocxWriter::write(oneParagraphDocument(), (folder / "doc.docx").string()), fs::filesystem_error);
  EXPECT_EQ(readText(folder / "doc.docx"), "original");
  EXPECT_EQ(filesIn(folder), std::vector<std::string>{"doc.docx"});
  // Gives the owner write access again, without which an ordinary user could not delete the file
  // in the folder.
  if (!mount.mounted()) fs::permissions(folder, fs::perms::owner_all);
}

TEST(DocxWriterTest, FullDiskLeavesTheOriginalAndNoTemporaryFile) {
  TemporaryRoot root;
  const fs::path folder = root.input("full");
  // 64k holds the small original but not the 512 KiB of noise added below.
  SmallFileSystem mount(folder, "size=64k");
  packagetest::writeFile(folder / "doc.docx", "original");

  // Random bytes do not compress: the package is far larger than the space.
  WordDocument document = oneParagraphDocument();
  // A fixed seed makes the noise, and with it the outcome, the same on each run.
  std::mt19937 random(7);
  std::vector<std::uint8_t> noise(512 * 1024);
  for (auto& b : noise) b = static_cast<std::uint8_t>(random());
  document.images.push_back({"rId9", "noise.png", "image/png", noise});

  if (mount.mounted()) {
    EXPECT_THROW(DocxWriter::write(document, (folder / "doc.docx").string()), fs::filesystem_error);
  } else {
    // Without a small file system, a file size limit fails the write the same way.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous;
    ::getrlimit(RLIMIT_FSIZE, &previous);
    // SIGXFSZ ends the process by default; with the signal ignored, a write past the limit fails
    // with EFBIG, which the writer can report as an exception. Limit and handler apply to the
    // whole process, so both are put back right after the one call.
    rlimit limited = previous;
    // Only the soft limit is lowered, since an ordinary process cannot raise a lowered hard limit
    // again.
    limited.rlim_cur = 64 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &limited);
    EXPECT_THROW(DocxWriter::write(document, (folder / "doc.docx").string()), fs::filesystem_error);
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
  }
  EXPECT_EQ(readText(folder / "doc.docx"), "original");
  EXPECT_EQ(filesIn(folder), std::vector<std::string>{"doc.docx"});
}

// ---------------------------------------------------------------------------
// Over a package as read.

// A write packs the changes from memory: the package the document (and
// every copy of it) was read from stays exactly as it was.
void expectPackageUnchanged(const WordDocument& document, const std::string& asRead) {
  ASSERT_TRUE(document.packageArchive);
  EXPECT_EQ(document.packageArchive->bytes(), asRead);
}

TEST(DocxWriterTest, PackageAsReadKeepsItsEntryOrderAndNewEntriesFollow) {
  TemporaryRoot root;
  Package package = Package::minimal("<w:p><w:r><w:t>One</w:t></w:r></w:p>");
  package.set("zzz/custom.xml", "<x/>").set("aaa/first.bin", "1");
  // The library's packer sorts; reverse the order as another writer might.
  const std::string input = package.writeTo(root.input("in.docx"));
  const std::vector<std::string> order = namesOf(entriesOfFile(input));

  WordDocument document = DocxReader::read(input);
  ASSERT_EQ(document.packageArchive->fileNames(), order);
  document.images.push_back({"rId50", "new.png", "image/png", bytesOf("PNG")});
  // Only the image is named as changed. The relationship that points to it is a consequence the
  // writer has to work out, and since the input has no document relationships part, that part is
  // itself a new entry in the expected list.
  document.markPartDirty("word/media/new.png");
  const fs::path out = root.input("out.docx");
  DocxWriter::write(document, out.string());

  const auto written = entriesOfFile(out.string());
  auto names = namesOf(written);
  // Guards the iterator arithmetic below, which would run past the end if entries had been lost.
  ASSERT_GE(names.size(), order.size());
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(order.size())), order);
  EXPECT_EQ(std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(order.size()), names.end()),
            (std::vector<std::string>{"word/_rels/document.xml.rels", "word/media/new.png"}));
  EXPECT_EQ(*entry(written, "word/media/new.png"), "PNG");
  expectPackageUnchanged(document, packagetest::readFile(input));
  document.close();
}

TEST(DocxWriterTest, ParagraphEditKeepsTheFinalSectionAndTheLayoutAsRead) {
  TemporaryRoot root;
  // Carries w:rsidR, w:code and w:docGrid besides the usual page settings. Writing the section
  // again from the model could lose or reorder such details, so it has to be copied.
  const std::string section =
      "<w:sectPr w:rsidR=\"00AB\"><w:headerReference w:type=\"default\" r:id=\"rId7\"/>"
      "<w:pgSz w:w=\"11906\" w:h=\"16838\" w:code=\"9\"/><w:pgMar w:top=\"1134\" w:right=\"850\" w:bottom=\"1134\" "
      "w:left=\"1701\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/><w:cols w:space=\"708\"/>"
      "<w:docGrid w:linePitch=\"360\"/></w:sectPr>";
  // Indentation and a comment between blocks belong to the layout that the edit has to leave
  // alone.
  const std::string body = "\n  <!-- kept -->\n  <w:p><w:r><w:t>First</w:t></w:r></w:p>\n  <w:p><w:r><w:t>Second</w:t>"
                           "</w:r></w:p>\n  " + section + "\n";
  Package package = Package::minimal(body);
  const std::string input = package.writeTo(root.input("in.docx"));
  const std::string asRead = *entry(entriesOfFile(input), "word/document.xml");

  WordDocument document = DocxReader::read(input);
  document.updateParagraph(1, "Changed");
  const fs::path out = root.input("out.docx");
  DocxWriter::write(document, out.string());
  const std::string written = *entry(entriesOfFile(out.string()), "word/document.xml");

  const std::string oldSecond = "<w:p><w:r><w:t>Second</w:t></w:r></w:p>";
  std::string expected = asRead;
  // The expected part is the part as read with just the second paragraph exchanged for the model's
  // rendering of it, so any other byte that changes fails the comparison.
  expected.replace(expected.find(oldSecond), oldSecond.size(),
                   xmlForBodyChild(document.body.children[1]));
  EXPECT_EQ(written, expected);
  EXPECT_NE(written.find(section), std::string::npos);
  document.close();
}

// A w:sectPr standing between paragraphs is kept where it stands, and a body
// read without a final one shows the default page. Once an edit leaves the
// stray one last, the save must not make it the final section: the file read
// again shows the page the session showed.
TEST(DocxWriterTest, AStraySectionLeftLastByAnEditDoesNotBecomeTheFinalSection) {
  TemporaryRoot root;
  const std::string stray = "<w:sectPr><w:pgSz w:w=\"14173\" w:h=\"5669\" w:orient=\"landscape\"/></w:sectPr>";
  // No section ends this body, so the reader supplies the default page, and the page of the stray
  // one (14173 by 5669) is not taken up.
  Package package = Package::minimal("<w:p><w:r><w:t>One</w:t></w:r></w:p>" + stray +
                                     "<w:p><w:r><w:t>Two</w:t></w:r></w:p>");
  const std::string input = package.writeTo(root.input("in.docx"));
  WordDocument document = DocxReader::read(input);
  const PageSize shown = document.sectionProperties->pageSize;
  ASSERT_EQ(shown.width, PageSize::letter.width);

  // Paragraphs are counted from 0, so this removes Two and leaves the stray w:sectPr as the last
  // child. Written as it then stands, it would sit where the format puts the section of the whole
  // document, and the file would open with the landscape page.
  document.deleteParagraph(1);
  const fs::path out = root.input("out.docx");
  DocxWriter::write(document, out.string());
  WordDocument again = DocxReader::read(out.string());
  EXPECT_EQ(again.sectionProperties->pageSize.width, shown.width);
  EXPECT_EQ(again.sectionProperties->pageSize.height, shown.height);
  const std::string written = *entry(entriesOfFile(out.string()), "word/document.xml");
  // The stray element must not be dropped to get there; it is still expected word for word.
  EXPECT_NE(written.find(stray), std::string::npos) << written;
  document.close();
  again.close();
}

// Bookmark markers between blocks carry what the model does not hold (the
// columns of a table bookmark, the custom-XML displacement): an edit
// elsewhere in the body copies the block list around them, and must write
// them as read.
TEST(DocxWriterTest, BlockLevelBookmarkMarkersKeepTheirAttributesThroughAnEditElsewhere) {
  const std::string start =
      "<w:bookmarkStart w:id=\"9\" w:name=\"cells\" w:colFirst=\"0\" w:colLast=\"1\" "
      "w:displacedByCustomXml=\"next\"/>";
  const std::string end = "<w:bookmarkEnd w:id=\"9\" w:displacedByCustomXml=\"prev\"/>";
  const std::string body = "<w:p><w:r><w:t>Before</w:t></w:r></w:p>" + start +
                           "<w:tbl><w:tblGrid><w:gridCol w:w=\"100\"/></w:tblGrid><w:tr><w:tc><w:p><w:r><w:t>Cell</w:t>"
                           "</w:r></w:p></w:tc></w:tr></w:tbl>" + end + "<w:p><w:r><w:t>After</w:t></w:r></w:p>";
  const struct {
    const char* edit;
    void (*apply)(WordDocument&);
  } cases[] = {
      {"a paragraph changed", [](WordDocument& d) { d.updateParagraph(1, "Changed"); }},
      {"a paragraph inserted", [](WordDocument& d) { d.insertParagraph(Paragraph("New"), 0); }},
      {"a paragraph deleted", [](WordDocument& d) { d.deleteParagraph(0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit);
    TemporaryRoot root;
    const std::string input = Package::minimal(body).writeTo(root.input("in.docx"));
    WordDocument document = DocxReader::read(input);
    WordDocument edited = document;  // as a session's edit: a copy sharing every node
    c.apply(edited);
    const fs::path out = root.input("out.docx");
    DocxWriter::write(edited, out.string());
    const std::string written = *entry(entriesOfFile(out.string()), "word/document.xml");
    // Both markers are searched for as whole strings, so a lost w:colFirst or
    // w:displacedByCustomXml, or attributes in another order, is a failure.
    EXPECT_NE(written.find(start), std::string::npos) << written;
    EXPECT_NE(written.find(end), std::string::npos) << written;
    edited.close();
    document.close();
  }
}

TEST(DocxWriterTest, ChangedRootAttributesRewriteOnlyTheRootTag) {
  TemporaryRoot root;
  const std::string input = Package::minimal().writeTo(root.input("in.docx"));
  const std::string asRead = *entry(entriesOfFile(input), "word/document.xml");
  WordDocument document = DocxReader::read(input);
  // The attribute list is changed directly, so the part has to be marked. Nothing else in the body
  // changed, and the text before and after the root tag is expected byte for byte as read.
  document.documentRootAttributes.emplace_back("xmlns:w16", "W16");
  document.markPartDirty("word/document.xml");
  const std::string written = DocxWriter::documentXML(document);
  const std::size_t start = asRead.find("<w:document");
  const std::size_t end = asRead.find('>', start) + 1;
  EXPECT_EQ(written, asRead.substr(0, start) + DocxWriter::renderDocumentRootOpenTag(document.documentRootAttributes) +
                         asRead.substr(end));
  document.close();
}

TEST(DocxWriterTest, HeaderIsRegeneratedOnlyWhenItsOwnPartIsModified) {
  TemporaryRoot root;
  Package package = Package::minimal();
  // The part is called header3.xml, while a default header made in memory is called header1.xml. A
  // writer that derived the part name from the header's type would react to the wrong mark below.
  const std::string headerXML = std::string(kDeclaration) + "<w:hdr" + packagetest::kWordNamespaces +
                                "><w:p><w:r><w:t>Head</w:t></w:r></w:p></w:hdr>";
  package.set("word/header3.xml", headerXML)
      .set("word/_rels/document.xml.rels", packagetest::relationshipsPart(packagetest::relationship("rId3", "header",
                                                                                                    "header3.xml")));
  const std::string input = package.writeTo(root.input("in.docx"));
  WordDocument document = DocxReader::read(input);
  ASSERT_EQ(document.headers.size(), 1u);
  // Changes the model alone; without a mark on its own part the header goes out as read, as the
  // first write shows.
  document.headers[0].setParagraphs({Paragraph("New head")});

  const fs::path out = root.input("out.docx");
  document.markPartDirty("word/header1.xml");  // not its part
  DocxWriter::write(document, out.string());
  EXPECT_EQ(*entry(entriesOfFile(out.string()), "word/header3.xml"), headerXML);

  document.markPartDirty("word/header3.xml");
  // write takes the document as it is and does not clear the marks, so the further write below
  // gives the regenerated header again.
  DocxWriter::write(document, out.string());
  EXPECT_EQ(*entry(entriesOfFile(out.string()), "word/header3.xml"), document.headers[0].toXML());
  // Saved again without a further edit: the same part again.
  DocxWriter::write(document, out.string());
  EXPECT_EQ(*entry(entriesOfFile(out.string()), "word/header3.xml"), document.headers[0].toXML());
  document.close();
}

// A story part read with an empty relationships part (some writers always
// add one) keeps it when the story is rewritten: nothing about it changed.
TEST(DocxWriterTest, AnEmptyRelationshipsPartOfARewrittenStoryStaysAsRead) {
  TemporaryRoot root;
  Package package = Package::minimal();
  // The space before the closing slash makes the text recognisable: a part written anew could
  // easily differ there, while a copied one cannot.
  const std::string emptyRels = std::string(kDeclaration) +
                                "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\" />";
  package
      .set("word/header3.xml", std::string(kDeclaration) + "<w:hdr" + packagetest::kWordNamespaces +
                                   "><w:p><w:r><w:t>Head</w:t></w:r></w:p></w:hdr>")
      .set("word/_rels/header3.xml.rels", emptyRels)
      .set("word/_rels/document.xml.rels",
           packagetest::relationshipsPart(packagetest::relationship("rId3", "header", "header3.xml")));
  const std::string input = package.writeTo(root.input("in.docx"));
  WordDocument document = DocxReader::read(input);
  ASSERT_EQ(document.headers.size(), 1u);
  document.headers[0].setParagraphs({Paragraph("New head")});
  document.markPartDirty("word/header3.xml");

  const fs::path out = root.input("out.docx");
  DocxWriter::write(document, out.string());
  const auto entries = entriesOfFile(out.string());
  EXPECT_EQ(*entry(entries, "word/header3.xml"), document.headers[0].toXML());
  ASSERT_TRUE(entry(entries, "word/_rels/header3.xml.rels"));
  EXPECT_EQ(*entry(entries, "word/_rels/header3.xml.rels"), emptyRels);
  document.close();
}

TEST(DocxWriterTest, AllocatedRelationshipIdsReuseNoNumberAsRead) {
  TemporaryRoot root;
  Package package = Package::minimal();
  package.set("word/styles.xml", "<w:styles xmlns:w=\"" + std::string(kW) + "\"/>")
      .set("word/_rels/document.xml.rels",
           packagetest::relationshipsPart(packagetest::relationship("rId5", "styles", "styles.xml") +
                                          packagetest::relationship("rId9", "theme", "theme/theme1.xml")));
  const std::string input = package.writeTo(root.input("in.docx"));
  WordDocument document = DocxReader::read(input);
  ParagraphIdAllocator ids;
  document.comments.edit().addComment(Comment::topLevel(1, "Ann", "Remark", 0, {}, std::nullopt, ids));
  document.footnotes.notes.push_back(Note(NoteKind::footnote, 1, "Note", 0));
  // Both parts are new to the package, so besides their entries they need relationships. The
  // largest number read is 9, and they take 10 and 11 in turn, comments first.
  document.markPartDirty("word/comments.xml");
  document.markPartDirty("word/footnotes.xml");
  const fs::path out = root.input("out.docx");
  DocxWriter::write(document, out.string());
  std::vector<std::string> rels;
  for (const auto& r : RelationshipsOverlay::parseRels(*entry(entriesOfFile(out.string()), "word/_rels/document.xml.rels"))) {
    rels.push_back(r.id + " " + r.target);
  }
  // rId1 to rId4 are free but never handed out again below the largest.
  EXPECT_EQ(rels, (std::vector<std::string>{"rId5 styles.xml", "rId9 theme/theme1.xml", "rId10 comments.xml",
                                           "rId11 footnotes.xml"}));
  document.close();
}

// Packages whose parts the writer would not write the way they stand: saved
// untouched they come back entry for entry, and a part an edit did not touch
// keeps its bytes when another part is regenerated.
TEST(DocxWriterTest, PartsNoEditTouchedAreWrittenAsRead) {
  TemporaryRoot root;
  // CR LF after the declaration and between elements survives only if the part is copied, as an
  // XML parser turns it into a plain line feed.
  const std::string crlfRelationships =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">\r\n" +
      packagetest::relationship("rId1", "styles", "styles.xml") + "\r\n</Relationships>";
  const std::string styles = "<w:styles xmlns:w=\"" + std::string(kW) + "\"/>";
  struct Case {
    const char* label;
    Package package;
  };
  std::vector<Case> cases = {
      {"hyperlink to a bookmark, no target mode",
       Package::minimal("<w:p><w:hyperlink r:id=\"rId7\"><w:r><w:t>Go</w:t></w:r></w:hyperlink></w:p>")
           .set("word/_rels/document.xml.rels",
                packagetest::relationshipsPart(packagetest::relationship("rId7", "hyperlink", "#target")))},
      {"line breaks after the declaration",
       Package::minimal().set("word/_rels/document.xml.rels", crlfRelationships).set("word/styles.xml", styles)},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string input = c.package.writeTo(root.input("in.docx"));
    const fs::path out = root.input("out.docx");
    WordDocument document = DocxReader::read(input);
    DocxWriter::write(document, out.string());
    // With nothing marked, the files are equal as a whole, ZIP structure included, not just entry
    // by entry.
    EXPECT_EQ(packagetest::readFile(out), packagetest::readFile(input));

    // The same document is edited after being written, which works because write does not change
    // it. From here on only word/document.xml may differ; content types and relationships are part
    // of the comparison.
    document.updateParagraph(0, "Edited");
    DocxWriter::write(document, out.string());
    const auto before = entriesOfFile(input);
    const auto after = entriesOfFile(out.string());
    EXPECT_EQ(namesOf(after), namesOf(before));
    for (const auto& [name, bytes] : before) {
      if (name != "word/document.xml") {
        EXPECT_EQ(entry(after, name), bytes) << name;
      }
    }
  }

  // Folder entries are entries too.
  const std::string withFolders = ZipHelper::pack(
      nullptr, {{"[Content_Types].xml", packagetest::kContentTypes},
                {"_rels/", ""},
                {"_rels/.rels", packagetest::packageRelationships()},
                {"word/", ""},
                {"word/document.xml", packagetest::documentPart("<w:p><w:r><w:t>x</w:t></w:r></w:p>")}});
  const fs::path input = root.input("folders.docx");
  packagetest::writeFile(input, withFolders);
  WordDocument document = DocxReader::read(input.string());
  document.updateParagraph(0, "y");
  const fs::path out = root.input("out.docx");
  DocxWriter::write(document, out.string());
  // Compared with the names of the archive as packed, order included. The folder entries are then
  // counted through libzip itself: _rels/ and word/ make 2.
  EXPECT_EQ(PackageArchive::readFile(out.string()).fileNames(), PackageArchive::fromBytes(withFolders).fileNames());
  int folders = 0;
  for (const auto& name : namesOfAllEntries(packagetest::readFile(out))) folders += name.ends_with("/") ? 1 : 0;
  EXPECT_EQ(folders, 2);
}

// Part names compare without regard to case: parts stored as "Word/..."
// are read, and a save replaces them under the names they have.
TEST(DocxWriterTest, PartsStoredInAnotherCaseAreReadAndReplacedInPlace) {
  TemporaryRoot root;
  const std::string settings = std::string(kDeclaration) + "<w:settings xmlns:w=\"" + kW +
                               "\"><w:trackRevisions/><w:defaultTabStop w:val=\"720\"/></w:settings>";
  const std::string styles = std::string(kDeclaration) + "<w:styles xmlns:w=\"" + kW +
                             "\"><w:style w:type=\"paragraph\" w:styleId=\"Mine\"><w:name w:val=\"Mine\"/></w:style>"
                             "</w:styles>";
  const std::string header = std::string(kDeclaration) + "<w:hdr" + packagetest::kWordNamespaces +
                             "><w:p><w:r><w:t>Head</w:t></w:r></w:p></w:hdr>";
  Package package = Package::minimal();
  package.set("Word/settings.xml", settings)
      .set("woRd/styles.xml", styles)
      .set("Word/header1.xml", header)
      .set("word/_rels/document.xml.Rels",
           packagetest::relationshipsPart(packagetest::relationship("rId1", "styles", "styles.xml") +
                                          packagetest::relationship("rId2", "settings", "settings.xml")));
  const std::string input = package.writeTo(root.input("in.docx"));
  WordDocument document = DocxReader::read(input);
  // Settings and styles arrive only if the reader found their parts, and the relationships in a
  // part ending in .Rels, despite the different case.
  EXPECT_TRUE(document.revisions.settings.enabled);
  EXPECT_TRUE(std::any_of(document.styles.begin(), document.styles.end(),
                          [](const Shared<Style>& style) { return style->id == "Mine"; }));
  EXPECT_TRUE(document.headers.empty());  // no relationship names the header part

  document.evenAndOddHeaders = true;
  // The marks use lower-case names. They must match the stored Word/settings.xml and
  // woRd/styles.xml, or the save would add second parts whose names clash with the first.
  document.markPartDirty("word/settings.xml");
  document.markPartDirty("word/styles.xml");
  document.markPartDirty("word/_rels/document.xml.rels");
  // A new header named like the part stored as "Word/header1.xml" takes another name.
  document.headers.push_back(Header::withText("Added", "rId9", HeaderFooterType::default_));
  // The mark names the part the header would take by default. The save gives it header2.xml
  // instead, as header1.xml is taken by the stored part even though no relationship uses that one.
  document.markPartDirty("word/header1.xml");
  const fs::path out = root.input("out.docx");
  DocxWriter::save(document, out.string());
  const PackageArchive written = PackageArchive::readFile(out.string());  // no clashing names
  // The input's own names, in its order and case, plus the one new header at the end: each
  // replaced part has kept its place.
  auto names = PackageArchive::readFile(input).fileNames();
  names.push_back("word/header2.xml");
  EXPECT_EQ(written.fileNames(), names);
  EXPECT_EQ(written.read("word/header1.xml"), header);
  EXPECT_NE(written.read("word/settings.xml")->find("<w:evenAndOddHeaders/>"), std::string::npos);
  const WordDocument again = DocxReader::read(out.string());
  EXPECT_TRUE(again.evenAndOddHeaders);
  // One header, not two: the old part is in the package, but no relationship leads to it.
  ASSERT_EQ(again.headers.size(), 1u);
  EXPECT_EQ(again.headers[0].fileName(), "header2.xml");
}

// Content types written anew name no part the package does not hold: not a
// header an edit deleted (under a name of its own), nor a part the package
// as read already lacked. Content types no edit touched stay as read.
TEST(DocxWriterTest, ContentTypesWrittenAnewNameOnlyPartsThePackageHolds) {
  TemporaryRoot root;
  const std::string wml = "application/vnd.openxmlformats-officedocument.wordprocessingml.";
  // gone.xml is named here but not put into the package. The two halves of the test show when such
  // an entry is kept and when it is dropped.
  const std::string types =
      std::string(kDeclaration) + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/word/document.xml\" ContentType=\"" + wml + "document.main+xml\"/>"
      "<Override PartName=\"/word/top.xml\" ContentType=\"" + wml + "header+xml\"/>"
      "<Override PartName=\"/word/gone.xml\" ContentType=\"" + wml + "footer+xml\"/></Types>";
  const std::string header = std::string(kDeclaration) + "<w:hdr" + packagetest::kWordNamespaces +
                             "><w:p><w:r><w:t>Head</w:t></w:r></w:p></w:hdr>";
  const std::string input =
      Package::minimal("<w:p><w:r><w:t>Body</w:t></w:r></w:p><w:sectPr><w:headerReference w:type=\"default\" "
                       "r:id=\"rId7\"/></w:sectPr>")
          .set("[Content_Types].xml", types)
          .set("word/top.xml", header)
          .set("word/_rels/document.xml.rels",
               packagetest::relationshipsPart(packagetest::relationship("rId7", "header", "top.xml")))
          .writeTo(root.input("in.docx"));

  WordDocument edited = DocxReader::read(input);
  edited.updateParagraph(0, "Changed");
  // A paragraph edit adds and removes no part, so the content types are copied, the entry for
  // gone.xml included.
  EXPECT_EQ(entry(entriesOfData(DocxWriter::packageData(edited)), "[Content_Types].xml"), types);

  WordDocument withoutHeader = DocxReader::read(input);
  // Gives the name of the removed part relative to word/. The removal makes the writer produce new
  // content types, which leave out both top.xml and gone.xml.
  ASSERT_EQ(deleteHeader(withoutHeader, "rId7"), "top.xml");
  const auto written = entriesOfData(DocxWriter::packageData(withoutHeader));
  EXPECT_FALSE(entry(written, "word/top.xml").has_value());
  const std::string rewritten = entry(written, "[Content_Types].xml").value_or("");
  EXPECT_EQ(rewritten.find("/word/top.xml"), std::string::npos) << rewritten;
  EXPECT_EQ(rewritten.find("/word/gone.xml"), std::string::npos) << rewritten;
  EXPECT_NE(rewritten.find("<Override PartName=\"/word/document.xml\""), std::string::npos) << rewritten;
}

// save() makes the written package the document's own: what it wrote is
// copied by the next save, and nothing is regenerated again.
TEST(DocxWriterTest, SaveAdoptsTheWrittenPackageAndForgetsTheChangedParts) {
  TemporaryRoot root;
  const std::string input = Package::minimal().writeTo(root.input("in.docx"));
  WordDocument document = DocxReader::read(input);
  // Holds on to the package as read; save gives document another one and must not alter the old
  // one in doing so.
  const WordDocument copy = document;
  document.updateParagraph(0, "Changed");
  // Makes sure the edit left marks, as the check for an empty set after the save would prove
  // nothing otherwise.
  ASSERT_FALSE(document.modifiedParts.empty());
  const fs::path first = root.input("first.docx");
  DocxWriter::save(document, first.string());
  EXPECT_TRUE(document.modifiedParts.empty());
  EXPECT_EQ(document.packageArchive->bytes(), packagetest::readFile(first));
  EXPECT_EQ(copy.packageArchive->bytes(), packagetest::readFile(input));  // copies keep the package as read

  const fs::path second = root.input("second.docx");
  DocxWriter::save(document, second.string());
  // No part was marked in between, so the second save repeats the first byte for byte, and the
  // edit is now found in the adopted package.
  EXPECT_EQ(packagetest::readFile(second), packagetest::readFile(first));
  EXPECT_NE(document.packageEntry("word/document.xml")->find("Changed"), std::string::npos);

  // A document made in memory takes its first package the same way.
  WordDocument fresh = oneParagraphDocument();
  // Afterwards the document has a package like one that was read, so the next edit is saved over
  // that package instead of building a first one.
  DocxWriter::save(fresh, first.string());
  ASSERT_TRUE(fresh.packageArchive);
  fresh.updateParagraph(0, "Again");
  DocxWriter::save(fresh, second.string());
  EXPECT_EQ(DocxReader::read(second.string()).getText(), "Again");
}

// A save that fails leaves the target and the document as they were.
TEST(DocxWriterTest, AFailedSaveChangesNeitherTheTargetNorTheDocument) {
  TemporaryRoot root;
  const std::string input = Package::minimal().writeTo(root.input("in.docx"));
  const fs::path target = root.input("out.docx");
  packagetest::writeFile(target, "original");
  WordDocument document = DocxReader::read(input);
  document.updateParagraph(0, "Changed");
  document.images.push_back({"rId9", "../escape.png", "image/png", bytesOf("x")});
  // Marked like any new image, so that the writer comes to it; the name leads out of the media
  // folder, and the save has to fail.
  document.markPartDirty("word/media/../escape.png");
  // A copy taken before the attempt: if a failed save cleared the marks, a later one would leave
  // out the changes.
  const auto modified = document.modifiedParts;
  EXPECT_ANY_THROW(DocxWriter::save(document, target.string()));
  EXPECT_EQ(readText(target), "original");
  EXPECT_EQ(document.modifiedParts, modified);
  EXPECT_EQ(document.packageArchive->bytes(), packagetest::readFile(input));
  EXPECT_EQ(filesIn(target.parent_path()), (std::vector<std::string>{"in.docx", "out.docx"}));
}

TEST(DocxWriterTest, ACopySavesAfterTheOriginalIsClosed) {
  TemporaryRoot root;
  const std::string input = Package::minimal().writeTo(root.input("in.docx"));
  WordDocument document = DocxReader::read(input);
  const WordDocument copy = document;
  // close may release only what document itself holds. The copy still needs the package to take
  // the entries from, and being unedited it gives the input byte for byte.
  document.close();
  DocxWriter::write(copy, root.input("out.docx").string());
  EXPECT_EQ(packagetest::readFile(root.input("out.docx")), packagetest::readFile(input));
}

// ---------------------------------------------------------------------------
// Faults over a package Word wrote (comments, header, footer, notes, custom
// XML at rId1, styles at rId2).

class WordPackageTest : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, but TearDown still runs, so close is then
  // called on a document nothing was read into.
  void SetUp() override {
    if (!fs::exists(velnor::testing::corpusFolder("public") / kComment042)) {
      GTEST_SKIP() << "no corpus file " << kComment042;
    }
    input_ = (velnor::testing::corpusFolder("public") / kComment042).string();
    original_ = entriesOfFile(input_);
    document_ = DocxReader::read(input_);
  }
  void TearDown() override { document_.close(); }

  // Uses write, not save, so document_ stays bound to the package as read and packageEntry still
  // answers for it afterwards; each call also checks that those bytes did not change. Output goes
  // to the temporary folder, and the corpus file is only read.
  ziptest::Entries save() {
    const fs::path out = root_.input("out.docx");
    DocxWriter::write(document_, out.string());
    expectPackageUnchanged(document_, packagetest::readFile(input_));
    return entriesOfFile(out.string());
  }

  // Keyed by id, so the order is lost and a repeated id would leave only its last relationship.
  // The entries must hold the document's relationships part.
  static std::map<std::string, RelationshipDescriptor> relationshipsById(const ziptest::Entries& entries) {
    std::map<std::string, RelationshipDescriptor> out;
    for (auto& r : RelationshipsOverlay::parseRels(*entry(entries, "word/_rels/document.xml.rels"))) out[r.id] = r;
    return out;
  }

  TemporaryRoot root_;
  std::string input_;
  ziptest::Entries original_;
  WordDocument document_;
};

TEST_F(WordPackageTest, NewRelationshipsKeepEveryIdAsReadAndTakeFreshNumbers) {
  ParagraphIdAllocator ids;
  document_.comments.edit().addComment(Comment::topLevel(99, "Ann", "Another remark", 0, {}, std::nullopt, ids));
  document_.markPartDirty("word/comments.xml");
  // Named as changed though nothing in it needs to be: the comments part already has its
  // relationship, so the count stays the same at the end and each one read comes back unchanged.
  document_.markPartDirty("word/_rels/document.xml.rels");
  const auto before = relationshipsById(original_);
  const auto after = relationshipsById(save());
  // Every relationship as read is there with its id, type and target:
  // styles at rId2, settings at rId4, font table at rId12, custom XML at rId1.
  for (const auto& [id, r] : before) {
    ASSERT_TRUE(after.contains(id)) << id;
    EXPECT_EQ(after.at(id), r) << id;
  }
  EXPECT_EQ(after.size(), before.size());
}

TEST_F(WordPackageTest, SettingsAreEditedInPlace) {
  const std::string asRead = *entry(original_, "word/settings.xml");
  ASSERT_TRUE(document_.revisions.settings.enabled);
  document_.revisions.settings.enabled = false;
  document_.evenAndOddHeaders = true;
  document_.markPartDirty("word/settings.xml");
  const std::string written = *entry(save(), "word/settings.xml");

  std::string expected = asRead;
  // The expected text is made from the part as read by one deletion and one insertion, so the rest
  // of the settings must match to the byte.
  expected.erase(expected.find("<w:trackRevisions/>"), std::string("<w:trackRevisions/>").size());
  // After w:defaultTabStop and w:characterSpacingControl's predecessors, before w:characterSpacingControl.
  expected.insert(expected.find("<w:characterSpacingControl"), "<w:evenAndOddHeaders/>");
  EXPECT_EQ(written, expected);
}

TEST_F(WordPackageTest, DeletingTheLastCommentsAndNotesRemovesTheirParts) {
  const std::string commentText = "annotationRef";  // inside every comment of the part
  ASSERT_NE(entry(original_, "word/comments.xml")->find(commentText), std::string::npos);
  // Emptied in the model and marked below. commentsExtended.xml is not marked, yet has to go along
  // with the comments, together with its content type and relationship.
  document_.comments.edit().comments.clear();
  document_.footnotes.notes.edit().clear();
  document_.markPartDirty("word/comments.xml");
  document_.markPartDirty("word/footnotes.xml");
  document_.markPartDirty("word/document.xml");
  const auto written = save();

  for (const char* gone : {"word/comments.xml", "word/commentsExtended.xml"}) {
    EXPECT_FALSE(entry(written, gone).has_value()) << gone;
    EXPECT_TRUE(document_.packageEntry(gone)) << gone;  // the package as read keeps it
    EXPECT_EQ(entry(written, "[Content_Types].xml")->find(std::string("\"/") + gone + "\""), std::string::npos);
  }
  for (const auto& [id, r] : relationshipsById(written)) {
    EXPECT_TRUE(r.target != "comments.xml" && r.target != "commentsExtended.xml") << r.target;
  }
  // The settings name the footnote separators: the part stays, holding them
  // alone, with its relationship and content type.
  const std::string footnotes = *entry(written, "word/footnotes.xml");
  EXPECT_NE(footnotes.find("w:type=\"separator\""), std::string::npos) << footnotes;
  // Ordinary notes are looked for by a w:id directly after the element name, while separators
  // carry w:type first, so this search passes over the separators.
  EXPECT_EQ(footnotes.find("<w:footnote w:id="), std::string::npos) << footnotes;
  EXPECT_NE(entry(written, "[Content_Types].xml")->find("\"/word/footnotes.xml\""), std::string::npos);
  const auto relationships = relationshipsById(written);
  EXPECT_TRUE(std::any_of(relationships.begin(), relationships.end(),
                          [](const auto& each) { return each.second.target == "footnotes.xml"; }));
  // Comment contents must not survive in another part; the body and the two styles parts are left
  // out of the search.
  for (const auto& [name, bytes] : written) {
    if (name != "word/document.xml" && name != "word/styles.xml" && name != "word/stylesWithEffects.xml") {
      EXPECT_EQ(bytes.find("w:annotationRef"), std::string::npos) << name;
    }
  }
  // Endnotes were not touched: they stay as read.
  EXPECT_EQ(entry(written, "word/endnotes.xml"), entry(original_, "word/endnotes.xml"));
}

TEST_F(WordPackageTest, NewHeaderNeverOverwritesAPartOfThePackage) {
  const std::string relsAsRead = *entry(original_, "word/_rels/document.xml.rels");
  // The id is worked out from the package and its relationships before the header exists, because
  // the header is made with it.
  const std::string id = nextRelationshipId(packageContentsOf(document_), relsAsRead);
  EXPECT_EQ(id, "rId14");  // above every number as read (rId1 to rId13)
  Header added = Header::withText("Added", id, HeaderFooterType::default_);
  ASSERT_EQ(added.fileName(), "header1.xml");  // the name Word's own header has
  document_.headers.push_back(added);
  document_.markPartDirty("word/header1.xml");
  document_.markPartDirty("word/document.xml");
  // The clash of names is settled while writing: the new header goes to header2.xml, and its
  // relationship and content type have to follow the new name.
  const auto written = save();

  EXPECT_EQ(entry(written, "word/header1.xml"), entry(original_, "word/header1.xml"));
  // added still has its old file name, so a copy is given the new one before rendering, to stand
  // for the header as the writer names it.
  EXPECT_EQ(*entry(written, "word/header2.xml"), [&] {
    Header renamed = added;
    renamed.setOriginalFileName("header2.xml");
    return renamed.toXML();
  }());
  const auto rels = relationshipsById(written);
  EXPECT_EQ(rels.at("rId10").target, "header1.xml");
  EXPECT_EQ(rels.at("rId14").target, "header2.xml");
  EXPECT_NE(entry(written, "[Content_Types].xml")->find("PartName=\"/word/header2.xml\""), std::string::npos);
}

// ---------------------------------------------------------------------------

TEST(SettingsEditTest, SwitchesGoToTheirSchemaPlacesAndNothingElseMoves) {
  const std::string head = std::string(kDeclaration) + "\n<w:settings xmlns:w=\"" + kW + "\">";
  // The root tag stays open here so that each case can close it its own way: as an empty element,
  // with or without a space, or as a start tag.
  const std::string mcRoot =
      "<w:settings xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" xmlns:w=\"" +
      std::string(kW) + "\" xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" mc:Ignorable=\"w14\"";
  // Indented children that must stay put: the protection, which follows w:trackRevisions in the
  // schema, then the default tab stop, after which w:evenAndOddHeaders has its place, and w:compat
  // and others behind both.
  const std::string keep =
      "\n  <w:documentProtection w:edit=\"readOnly\"/>\n  <w:defaultTabStop w:val=\"720\"/>"
      "\n  <w:compat><w:compatSetting w:name=\"compatibilityMode\" w:val=\"15\"/></w:compat>"
      "\n  <w:docVars><w:docVar w:name=\"a\" w:val=\"b\"/></w:docVars>\n  <w:rsids><w:rsidRoot w:val=\"1\"/></w:rsids>";
  struct Case {
    std::string name, asRead, expected;
    bool evenAndOdd, track;
  };
  // With both on, each new element gets the line break and indentation its neighbours have, and
  // with both off it goes together with them. A w:val of false or 0 counts as off: turning it on
  // replaces the element with a plain one, and wanting it off leaves the written form alone. In
  // "nothing after", evenAndOdd is false and track true, so only w:trackRevisions is added, behind
  // w:zoom.
  const std::vector<Case> cases = {
      {"both on", head + keep + "\n</w:settings>",
       head + "\n  <w:trackRevisions/>\n  <w:documentProtection w:edit=\"readOnly\"/>\n  <w:defaultTabStop "
              "w:val=\"720\"/>\n  <w:evenAndOddHeaders/>\n  <w:compat><w:compatSetting w:name=\"compatibilityMode\" "
              "w:val=\"15\"/></w:compat>\n  <w:docVars><w:docVar w:name=\"a\" w:val=\"b\"/></w:docVars>\n  "
              "<w:rsids><w:rsidRoot w:val=\"1\"/></w:rsids>\n</w:settings>",
       true, true},
      {"both off", head + "\n  <w:trackRevisions/>" + keep.substr(0, keep.find("\n  <w:compat")) +
                       "\n  <w:evenAndOddHeaders/>" + keep.substr(keep.find("\n  <w:compat")) + "\n</w:settings>",
       head + keep + "\n</w:settings>", false, false},
      {"explicit off turned on", head + "<w:trackRevisions w:val=\"false\"/></w:settings>",
       head + "<w:trackRevisions/></w:settings>", false, true},
      {"already as wanted", head + "<w:trackRevisions w:val=\"0\"/></w:settings>",
       head + "<w:trackRevisions w:val=\"0\"/></w:settings>", false, false},
      {"only later elements", head + "<w:compat/></w:settings>",
       head + "<w:trackRevisions/><w:evenAndOddHeaders/><w:compat/></w:settings>", true, true},
      {"nothing after", head + "<w:zoom/></w:settings>", head + "<w:zoom/><w:trackRevisions/></w:settings>", false,
       true},
      {"empty", head + "</w:settings>", head + "<w:evenAndOddHeaders/></w:settings>", true, false},
      // A part as read with a child out of its place: new ones go where the
      // others, in order among themselves, put them, and never ahead of the
      // one out of place.
      {"a neighbour out of place", head + "<w:zoom/><w:footnotePr/><w:doNotTrackMoves/><w:defaultTabStop/></w:settings>",
       head +
           "<w:zoom/><w:trackRevisions/><w:footnotePr/><w:doNotTrackMoves/><w:defaultTabStop/><w:evenAndOddHeaders/>"
           "</w:settings>",
       true, true},
      {"the first child out of place", head + "<w:defaultTabStop/><w:zoom/><w:compat/></w:settings>",
       head + "<w:defaultTabStop/><w:zoom/><w:trackRevisions/><w:compat/></w:settings>", false, true},
      {"every child in order after it",
       head + "<w:autoHyphenation/><w:defaultTabStop/><w:evenAndOddHeaders/><w:displayBackgroundShape/></w:settings>",
       head +
           "<w:trackRevisions/><w:autoHyphenation/><w:defaultTabStop/><w:evenAndOddHeaders/>"
           "<w:displayBackgroundShape/></w:settings>",
       true, true},
      // An empty element has a place for each child: it is opened only when
      // something goes in.
      {"empty element", std::string(kDeclaration) + "\n<w:settings xmlns:w=\"" + kW + "\"/>",
       std::string(kDeclaration) + "\n<w:settings xmlns:w=\"" + kW +
           "\"><w:trackRevisions/><w:evenAndOddHeaders/></w:settings>",
       true, true},
      {"empty element with declarations", std::string(kDeclaration) + mcRoot + " />",
       std::string(kDeclaration) + mcRoot + " ><w:evenAndOddHeaders/></w:settings>", true, false},
      {"empty element as wanted", std::string(kDeclaration) + mcRoot + "/>", std::string(kDeclaration) + mcRoot + "/>",
       false, false},
  };
  // No protection is passed here, and the w:documentProtection in the first cases stays as it is:
  // leaving the argument out means not touching it.
  for (const auto& c : cases) {
    EXPECT_EQ(FixedParts::settingsXMLEdited(c.asRead, c.evenAndOdd, c.track), c.expected) << c.name;
  }
  // The protection and both switches going in at one place.
  DocumentProtection readOnly;
  readOnly.attributes = {{"w:edit", "readOnly"}, {"w:enforcement", "1"}};
  const std::optional<DocumentProtection> protection = readOnly;
  const std::string all =
      "<w:trackRevisions/><w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\"/><w:evenAndOddHeaders/>";
  EXPECT_EQ(FixedParts::settingsXMLEdited(std::string(kDeclaration) + mcRoot + "/>", true, true, &protection),
            std::string(kDeclaration) + mcRoot + ">" + all + "</w:settings>");
  EXPECT_EQ(FixedParts::settingsXMLEdited(head + "<w:zoom/></w:settings>", true, true, &protection),
            head + "<w:zoom/>" + all + "</w:settings>");
  // Both switches are off and absent, so only the protection goes in: after w:doNotTrackMoves,
  // which it follows in the schema, and before w:defaultTabStop, although w:footnotePr stands too
  // early.
  EXPECT_EQ(FixedParts::settingsXMLEdited(
                head + "<w:zoom/><w:footnotePr/><w:doNotTrackMoves/><w:defaultTabStop/></w:settings>", false, false,
                &protection),
            head +
                "<w:zoom/><w:footnotePr/><w:doNotTrackMoves/><w:documentProtection w:edit=\"readOnly\" "
                "w:enforcement=\"1\"/><w:defaultTabStop/></w:settings>");
}

TEST(SettingsEditTest, RegeneratedSettingsKeepWhatWasRead) {
  // The path for a read document written whole: the kept children go back.
  KeptSettings kept;
  // Each kept child is a local name and its full text. The text must come back unchanged in the
  // part built anew.
  kept.children = {{"documentProtection", "<w:documentProtection w:edit=\"readOnly\"/>"},
                   {"compat", "<w:compat><w:compatSetting w:name=\"x\"/></w:compat>"},
                   {"docVars", "<w:docVars><w:docVar w:name=\"a\" w:val=\"b\"/></w:docVars>"},
                   {"rsids", "<w:rsids><w:rsidRoot w:val=\"1\"/></w:rsids>"}};
  const std::string xml = FixedParts::settingsXML(true, {}, kept);
  for (const auto& child : kept.children) EXPECT_NE(xml.find(child.xml), std::string::npos) << child.name;
  EXPECT_NE(xml.find("<w:evenAndOddHeaders/>"), std::string::npos);
  EXPECT_EQ(xml.find("<w:compat>\n"), std::string::npos);  // no second compat

  // Children of other namespaces keep their schema slot too.
  KeptSettings mixed;
  // Given out of order, to be written as rsids, mathPr, themeFontLang, schemaLibrary. The names
  // are local ones without a prefix, so m:mathPr and sl:schemaLibrary take their places among the
  // w: children like any other.
  mixed.children = {{"themeFontLang", "<w:themeFontLang w:val=\"en-US\"/>"},
                    {"schemaLibrary", "<sl:schemaLibrary/>"},
                    {"mathPr", "<m:mathPr><m:mathFont m:val=\"Cambria Math\"/></m:mathPr>"},
                    {"rsids", "<w:rsids/>"}};
  const std::string ordered = FixedParts::settingsXML(false, {}, mixed);
  const std::size_t rsids = ordered.find("<w:rsids/>");
  const std::size_t math = ordered.find("<m:mathPr>");
  const std::size_t lang = ordered.find("<w:themeFontLang");
  const std::size_t library = ordered.find("<sl:schemaLibrary/>");
  EXPECT_TRUE(rsids < math && math < lang && lang < library) << ordered;
}

// ---------------------------------------------------------------------------
// Written packages open in LibreOffice.

TEST(DocxWriterLibreOfficeTest, WrittenPackagesConvertToPDF) {
  const auto soffice = officetest::office();
  if (!soffice) GTEST_SKIP() << "LibreOffice (soffice) is not installed; the conversion check is skipped";
  TemporaryRoot root;
  std::vector<fs::path> written;

  WordDocument fresh = oneParagraphDocument("A new document");
  fresh.numbering.createBulletList();
  fresh.headers.push_back(Header::withText("Head", "rId10", HeaderFooterType::default_));
  // The header's id is put on the section as well; without the reference the part would be in the
  // package but on no page.
  fresh.sectionProperties.edit().headerReference = "rId10";
  written.push_back(root.input("new.docx"));
  DocxWriter::write(fresh, written.back().string());

  const std::vector<std::string> corpus = {kComment042, "docx4j__images-png2_then_jpg.docx",
                                           "python-docx__having-images.docx"};
  for (const auto& name : corpus) {
    const fs::path source = velnor::testing::corpusFolder("public") / name;
    // A missing corpus file is passed over, and the conversion still runs for the files that were
    // written, the new document at least.
    if (!fs::exists(source)) continue;
    WordDocument document = DocxReader::read(source.string());
    // Changes the first paragraph that has text and stops, so the file converted holds one edited
    // paragraph among content that came from the package as read.
    for (std::int64_t i = 0; i < static_cast<std::int64_t>(document.getParagraphs().size()); ++i) {
      if (!document.getParagraphs()[static_cast<std::size_t>(i)]->getText().empty()) {
        document.updateParagraph(i, "Edited before conversion");
        break;
      }
    }
    written.push_back(root.input("edited-" + name));
    DocxWriter::write(document, written.back().string());
    // The saved file stands on its own, so the document can be closed before the conversion.
    document.close();
  }

  officetest::expectConvertToPDF(*soffice, written, root.input("office"));
}

}  // namespace docx_writer_test
}  // namespace tessaro
