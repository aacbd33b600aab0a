/*
 * Reads header, footer, footnote and endnote parts and compares what they write with the text they
 * came from. An unchanged part has to return its own text byte for byte. After a change the part
 * is rendered from the model, which reuses the root tag as read and the source of untouched
 * blocks. The tests supply a small block reader of their own, and the part it is bound to has to
 * outlive it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/reader/StoryPartReader.h"
#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/writer/StoryParts.h"

namespace tessaro::reader {
namespace story_part_reader_test {

// The strings in this file are built from one another at run time. Globals of one source file are
// initialised from top to bottom, so a string has to stay below those it uses, as kHeaderRootTag
// stays below kMain.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
const std::string kMain = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
const std::string kRels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// Stands in for the body parser: a w:p becomes a paragraph of its text kept
// with its source, as the paragraph reader keeps it; anything else a raw
// block.
std::vector<BodyChild> readBlocks(const XMLPart& part, pugi::xml_node story) {
  std::vector<BodyChild> children;
  for (pugi::xml_node node : story.children()) {
    // Comments and text between blocks are not blocks, so they add no child.
    if (node.type() != pugi::node_element) continue;
    if (localName(node) != "p") {
      // A table takes this path: it is held under its local name with its source, and is written
      // back from that source.
      children.push_back(BodyChild::rawBlockElement({std::string(localName(node)), part.sourceOf(node)}));
      continue;
    }
    std::string text;
    // Matching on local-name() ignores the prefix, so the unprefixed t elements of
    // RootSpeltOtherwiseIsRenderedWhenChanged are found as well as w:t.
    for (const pugi::xpath_node& t : node.select_nodes(".//*[local-name()='t']")) text += t.node().text().get();
    Paragraph paragraph(text);
    // The source lets an untouched paragraph come back with markup the model does not hold, such
    // as w14:paraId in kTop. It is set after construction, since the constructor takes just the
    // text.
    paragraph.source = part.sourceText(node);
    children.push_back(BodyChild::paragraph(std::move(paragraph)));
  }
  return children;
}

// The returned reader holds a reference to the part, not a copy, so the part must live as long as
// the reader. It must also be the part the nodes belong to, because their source is looked up in
// it.
BlockContentReader blocksOf(const XMLPart& part) {
  return [&part](pugi::xml_node story) { return readBlocks(part, story); };
}

RelationshipsCollection oneImage() {
  RelationshipsCollection relationships;
  relationships.relationships = {Relationship::make("rId1", RelationshipType::image, "media/image1.png")};
  return relationships;
}

// Attributes out of name order, a compatibility attribute, a CRLF after the
// declaration and indentation between children: all of it must come back.
const std::string kHeaderRootTag = "<w:hdr xmlns:wpc=\"WPC\" xmlns:mc=\"http://schemas.openxmlformats.org/"
                                   "markup-compatibility/2006\" xmlns:w=\"" + kMain +
                                   "\" xmlns:w14='W14' mc:Ignorable=\"w14 wp14\">";
const std::string kTop = "<w:p w14:paraId=\"1A2B3C4D\"><w:r><w:t>Top</w:t></w:r></w:p>";
const std::string kTable = "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>";
const std::string kBottom = "<w:p><w:r><w:t>Bottom</w:t></w:r></w:p>";
const std::string kHeaderPart = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n" +
                                kHeaderRootTag + "\n  " + kTop + "\n  " + kTable + "\n  " + kBottom + "\n</w:hdr>";

TEST(StoryPartReaderTest, HeaderReadAndUnchangedComesBackByteForByte) {
  XMLPart part(kHeaderPart, "word/header2.xml");
  const Header header = readHeaderPart(part, "rId8", "header2.xml", oneImage(), blocksOf(part));
  EXPECT_EQ(header.id, "rId8");
  EXPECT_EQ(header.type, HeaderFooterType::default_);
  EXPECT_EQ(header.originalFileName(), "header2.xml");
  EXPECT_EQ(header.relationships, oneImage());
  EXPECT_EQ(header.rootAttributes.at("mc:Ignorable"), "w14 wp14");
  // The line breaks and indentation between the blocks give no children: paragraph, table and
  // paragraph make three.
  ASSERT_EQ(header.bodyChildren.size(), 3u);
  EXPECT_EQ(header.toXML(), kHeaderPart);
  EXPECT_EQ(StoryParts::headerPart(header).part.text, kHeaderPart);
  EXPECT_EQ(StoryParts::headerPart(header).part.path, "word/header2.xml");
}

TEST(StoryPartReaderTest, UnsafeTargetIsDroppedWithOneWarningLine) {
  struct Case {
    std::string target;
    std::string shown;  // as the warning line shows it
  };
  // Rejected forms of target: an absolute path, a climb out of the folder, the same with
  // backslashes, percent escapes, a control character and an empty name. The newline is shown as
  // \x0A, which keeps the message on one line, so the text after it cannot pass for a second
  // warning.
  const std::vector<Case> cases = {
      {"/word/header1.xml", "/word/header1.xml"},
      {"../header1.xml", "../header1.xml"},
      {"sub\\..\\..\\x.xml", "sub\\..\\..\\x.xml"},
      {"header%2e%2e.xml", "header%2e%2e.xml"},
      {"a\nWarning: forged.xml", "a\\x0AWarning: forged.xml"},
      {"", ""},
  };
  XMLPart part(kHeaderPart, "word/header2.xml");
  for (const auto& c : cases) {
    // GoogleTest allows one stderr capture at a time, so each capture is closed by
    // GetCapturedStderr before the next one starts.
    testing::internal::CaptureStderr();
    const Header header = readHeaderPart(part, "rId8", c.target, {}, blocksOf(part));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning: Header.originalFileName rejected unsafe path '" + c.shown +
                  "' (#55 security baseline); falling back to type-based default\n");
    // Rejection leaves originalFileName empty, and fileName() then gives the name for the default
    // type. The header itself is still read.
    EXPECT_FALSE(header.originalFileName()) << c.target;
    EXPECT_EQ(header.fileName(), "header1.xml");
  }

  testing::internal::CaptureStderr();
  const Footer footer = readFooterPart(part, "rId9", "../../etc/passwd", {}, blocksOf(part));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning: Footer.originalFileName rejected unsafe path '../../etc/passwd' (#55 security baseline); "
            "falling back to type-based default\n");
  EXPECT_EQ(footer.fileName(), "footer1.xml");

  // A safe target passes silently.
  testing::internal::CaptureStderr();
  // A subfolder is allowed, and the target is kept whole rather than cut down to its last segment.
  EXPECT_EQ(readHeaderPart(part, "rId8", "sub/header8.xml", {}, blocksOf(part)).fileName(), "sub/header8.xml");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(StoryPartReaderTest, ChangedHeaderKeepsItsRootTagAndUnchangedChildren) {
  XMLPart part(kHeaderPart, "word/header2.xml");
  Header header = readHeaderPart(part, "rId8", "header2.xml", {}, blocksOf(part));
  // Child 2 is kBottom, as the raw table counts as child 1.
  header.bodyChildren[2].editParagraph()->editRun(0)->text = "Changed";
  // The rendered part has a plain newline after the declaration and no white space between blocks,
  // unlike kHeaderPart. kTop still has its w14:paraId because it is written from its source.
  EXPECT_EQ(header.toXML(),
            kDecl + kHeaderRootTag + kTop + kTable + "<w:p><w:r><w:t>Changed</w:t></w:r></w:p></w:hdr>");

  // Once the root attributes change, the tag is written from them.
  header.rootAttributes.erase("xmlns:wpc");
  // A tag written from the attributes starts with the w and r namespaces, even though r was not
  // declared in the part. The single quotes around W14 become double quotes.
  EXPECT_EQ(header.toXML(), kDecl + "<w:hdr xmlns:w=\"" + kMain + "\" xmlns:r=\"" + kRels +
                                "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
                                " xmlns:w14=\"W14\" mc:Ignorable=\"w14 wp14\">" +
                                kTop + kTable + "<w:p><w:r><w:t>Changed</w:t></w:r></w:p></w:hdr>");
}

TEST(StoryPartReaderTest, RootTagAsReadSurvivesCopiesUntilAnAttributeChanges) {
  XMLPart part(kHeaderPart, "word/header2.xml");
  const Header read = readHeaderPart(part, "rId8", "header2.xml", {}, blocksOf(part));
  struct Case {
    const char* name;
    void (*change)(Header&);
    bool keepsTag;
  };
  const Case cases[] = {
      {"children only", [](Header&) {}, true},
      {"an attribute value, one byte", [](Header& h) { h.rootAttributes["xmlns:w14"] = "W15"; }, false},
      {"an attribute added", [](Header& h) { h.rootAttributes["xmlns:x"] = "X"; }, false},
  };
  for (const auto& k : cases) {
    Header copy = read;  // as a document copy does
    // The added child forces a render. Without it the first case would return kHeaderPart, whose
    // CRLF after the declaration does not match kDecl, and the check for the kept tag would fail.
    copy.bodyChildren.push_back(BodyChild::paragraph(Paragraph("b")));
    k.change(copy);
    const std::string xml = copy.toXML();
    // The tag as read is used just while the attributes equal those it was read with. Changing W14
    // to W15 is enough to have it built from the attributes instead, since the old tag would lose
    // the new value.
    EXPECT_EQ(xml.starts_with(kDecl + kHeaderRootTag), k.keepsTag) << k.name << ": " << xml;
    EXPECT_TRUE(xml.starts_with(kDecl + "<w:hdr ")) << k.name;
  }
}

TEST(StoryPartReaderTest, HeaderAndFooterPartsAreWrittenAsReadUntilChanged) {
  // CRLF after the declaration and whitespace between blocks: the model
  // would write neither.
  const std::string footerPart = kDecl.substr(0, kDecl.size() - 1) + "\r\n<w:ftr xmlns:w=\"" + kMain + "\">\n  " +
                                 kTop + "\n  " + kBottom + "\n</w:ftr>";
  XMLPart headerXML(kHeaderPart, "word/header2.xml");
  XMLPart footerXML(footerPart, "word/footer2.xml");
  const Header header = readHeaderPart(headerXML, "rId8", "header2.xml", {}, blocksOf(headerXML));
  const Footer footer = readFooterPart(footerXML, "rId9", "footer2.xml", {}, blocksOf(footerXML));
  struct Case {
    const char* name;
    void (*change)(std::vector<BodyChild>&);
  };
  // Child 0 is the kTop paragraph in both parts, so one change serves the header with three blocks
  // and the footer with two. Calling editParagraph() counts as a change even if nothing is
  // assigned through it.
  const Case changes[] = {
      {"a child's text, one byte", [](std::vector<BodyChild>& c) { c[0].editParagraph()->editRun(0)->text = "Tap"; }},
      {"a child edited without a change", [](std::vector<BodyChild>& c) { c[0].editParagraph(); }},
      {"a child added", [](std::vector<BodyChild>& c) { c.push_back(BodyChild::paragraph(Paragraph("x"))); }},
      {"a child removed", [](std::vector<BodyChild>& c) { c.pop_back(); }},
  };
  // Copies, as a document copy makes, keep the part as read.
  Header sameHeader = header;
  Footer sameFooter = footer;
  EXPECT_EQ(sameHeader.toXML(), kHeaderPart);
  EXPECT_EQ(sameFooter.partXML(), footerPart);
  for (const auto& k : changes) {
    Header h = header;
    Footer f = footer;
    k.change(h.bodyChildren);
    k.change(f.bodyChildren);
    EXPECT_TRUE(h.toXML().starts_with(kDecl + kHeaderRootTag)) << k.name;
    EXPECT_TRUE(f.partXML().starts_with(kDecl + "<w:ftr ")) << k.name;
    // Equality with the model's text shows that the text as read is no longer used after the
    // change. The footer and header spellings read above differ from it in white space.
    EXPECT_EQ(h.toXML(), h.modelXML()) << k.name;
    EXPECT_EQ(f.partXML(), f.modelPartXML()) << k.name;
  }
  // The originals are still as read.
  EXPECT_EQ(header.toXML(), kHeaderPart);
  EXPECT_EQ(footer.partXML(), footerPart);
  // A page-number format replaces the footer's content.
  Footer numbered = footer;
  // The children stay untouched here, so the format alone must be enough to stop the part being
  // written as read.
  numbered.pageNumberFormat = PageNumberFormat::simple();
  EXPECT_EQ(numbered.partXML(), numbered.modelPartXML());
}

TEST(StoryPartReaderTest, NotesAreWrittenAsReadUntilChanged) {
  // The single quotes around the first id and the line breaks are there because the model writes
  // neither in that form. That lets the test tell text as read from text rendered, even when the
  // content is the same.
  const std::string text = kDecl + "<w:footnotes xmlns:w=\"" + kMain + "\">\n" +
                           "<w:footnote w:id='1'>\n " + kTop + "</w:footnote>\n" +
                           "<w:footnote w:id=\"2\">" + kBottom + "</w:footnote>\n</w:footnotes>";
  XMLPart part(text, "word/footnotes.xml");
  const FootnotesCollection read = readFootnotesPart(part, {}, blocksOf(part));
  ASSERT_EQ(read.notes.size(), 2u);
  const FootnotesCollection copy = read;  // as a document copy makes
  EXPECT_EQ(copy.toXML(), text);
  struct Case {
    const char* name;
    void (*change)(FootnotesCollection&);
  };
  // The cases reach each level that can make the text stale: a block, a note's own fields, and the
  // number and order of the notes. The swap changes no note in itself, so order has to be noticed
  // too.
  const Case cases[] = {
      {"a note's child, one byte", [](FootnotesCollection& n) { n.notes[0].bodyChildren[0].editParagraph()->editRun(0)->text = "Tap"; }},
      {"a note's child edited without a change", [](FootnotesCollection& n) { n.notes[0].bodyChildren[0].editParagraph(); }},
      {"a note's id", [](FootnotesCollection& n) { n.notes[1].id = 3; }},
      {"a note's attribute", [](FootnotesCollection& n) { n.notes[1].rawAttributes["w:type"] = "normal"; }},
      {"a note added", [](FootnotesCollection& n) { n.notes.push_back(Note(NoteKind::footnote, 3, "x", 0)); }},
      {"a note removed", [](FootnotesCollection& n) { n.notes.edit().pop_back(); }},
      {"notes swapped", [](FootnotesCollection& n) { std::swap(n.notes[0], n.notes[1]); }},
  };
  for (const auto& k : cases) {
    FootnotesCollection notes = read;
    k.change(notes);
    EXPECT_EQ(notes.toXML(), notes.modelXML()) << k.name;
    // Guards the line above, which would also pass if the model happened to render exactly the
    // text as read.
    EXPECT_NE(notes.toXML(), text) << k.name;
  }
  // The changes were made to copies and must not show through in the collection they were copied
  // from.
  EXPECT_EQ(read.toXML(), text);
}

TEST(StoryPartReaderTest, FooterRoundTrips) {
  const std::string text = kDecl + "<w:ftr xmlns:w=\"" + kMain + "\">" + kBottom + "</w:ftr>";
  XMLPart part(text, "word/footer1.xml");
  Footer footer = readFooterPart(part, "rId9", "footer1.xml", {}, blocksOf(part));
  // Reading leaves the format unset, because a set format would replace the blocks just read.
  EXPECT_FALSE(footer.pageNumberFormat);
  EXPECT_EQ(footer.pageNumberAlignment, Alignment::center);
  EXPECT_EQ(StoryParts::footerPart(footer).part.text, text);

  // An empty root: nothing to keep as a start tag; the part still comes back.
  const std::string empty = kDecl + "<w:ftr xmlns:w=\"" + kMain + "\"/>";
  XMLPart emptyPart(empty, "word/footer2.xml");
  // A self-closing root has no start tag that children could follow, so there is none to reuse.
  EXPECT_FALSE(rootStartTag(emptyPart));
  Footer emptyFooter = readFooterPart(emptyPart, "rId10", "footer2.xml", {}, blocksOf(emptyPart));
  EXPECT_TRUE(emptyFooter.bodyChildren.empty());
  EXPECT_EQ(emptyFooter.partXML(), empty);

  // A changed footer is written with the tag as read.
  footer.setParagraphs({Paragraph("new")});
  EXPECT_EQ(footer.partXML(),
            kDecl + "<w:ftr xmlns:w=\"" + kMain + "\"><w:p><w:r><w:t>new</w:t></w:r></w:p></w:ftr>");
}

TEST(StoryPartReaderTest, RootSpeltOtherwiseIsRenderedWhenChanged) {
  const std::string text = kDecl + "<hdr xmlns=\"" + kMain + "\"><p><r><t>a</t></r></p></hdr>";
  XMLPart part(text, "word/header1.xml");
  Header header = readHeaderPart(part, "rId1", "header1.xml", {}, blocksOf(part));
  // The root is spelt hdr, not w:hdr, so its tag is not kept. Blocks added later are written with
  // the w prefix, which this root does not declare.
  EXPECT_FALSE(header.rootTag->tag);
  EXPECT_EQ(header.toXML(), text);
  header.bodyChildren.push_back(BodyChild::paragraph(Paragraph("b")));
  // The new root declares w for the added paragraph and keeps the default namespace, without which
  // the old, unprefixed p would no longer belong to the WordprocessingML namespace.
  EXPECT_EQ(header.toXML(), kDecl + "<w:hdr xmlns:w=\"" + kMain + "\" xmlns:r=\"" + kRels + "\" xmlns=\"" + kMain +
                                "\"><p><r><t>a</t></r></p><w:p><w:r><w:t>b</w:t></w:r></w:p></w:hdr>");
}

TEST(StoryPartReaderTest, RootStartTagHonoursQuotes) {
  // A search for the first closing bracket would stop inside the value of a, and the slash and
  // bracket in the value of b look like a self-closing root. Both have to be skipped as quoted
  // text.
  XMLPart part("<w:hdr xmlns:w=\"" + kMain + "\" a='x>y' b=\"/>\"><w:p/></w:hdr>", "word/header1.xml");
  EXPECT_EQ(rootStartTag(part), "<w:hdr xmlns:w=\"" + kMain + "\" a='x>y' b=\"/>\">");
}

const std::string kNotesRootTag =
    "<w:footnotes xmlns:mc=\"MC\" xmlns:w=\"" + kMain + "\" mc:Ignorable=\"w14\">";
const std::string kSeparator =
    "<w:footnote w:id=\"0\" w:type=\"separator\"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>";
// The type comes before the id here and after it in kSeparator, so reading must not depend on
// attribute order.
const std::string kContinuation = "<w:footnote w:type=\"continuationSeparator\" w:id=\"1\"><w:p><w:r>"
                                  "<w:continuationSeparator/></w:r></w:p></w:footnote>";
// Two paragraphs, to show how the note's text is joined.
const std::string kNote2 =
    "<w:footnote w:id=\"2\"><w:p><w:r><w:t>First</w:t></w:r></w:p><w:p><w:r><w:t>second</w:t></w:r></w:p>"
    "</w:footnote>";
const std::string kNotice =
    "<w:footnote w:id=\"3\" w:type=\"continuationNotice\"><w:p><w:r><w:t>Notice</w:t></w:r></w:p></w:footnote>";
const std::string kNegative = "<w:footnote w:id=\"-5\"><w:p><w:r><w:t>neg</w:t></w:r></w:p></w:footnote>";
// Three entries have no usable id: one is not a number, one has twenty digits and overflows a
// 64-bit integer, and one has no id at all.
const std::string kNotesPart = kDecl + kNotesRootTag + "\n" + kSeparator + "\n" + kContinuation + "\n" + kNote2 +
                               "\n<w:footnote w:id=\"x\"><w:p/></w:footnote>" +
                               "\n<w:footnote w:id=\"99999999999999999999\"><w:p/></w:footnote>\n" + kNotice +
                               "\n<w:footnote><w:p/></w:footnote>\n" + kNegative + "\n</w:footnotes>";

TEST(StoryPartReaderTest, NotesReadKeepSeparatorsApart) {
  XMLPart part(kNotesPart, "word/footnotes.xml");
  const FootnotesCollection notes = readFootnotesPart(part, oneImage(), blocksOf(part));
  ASSERT_EQ(notes.notes.size(), 2u);
  EXPECT_EQ(notes.notes[0].id, 2);
  // The paragraphs of one note are joined with a space.
  EXPECT_EQ(notes.notes[0].text, "First second");
  EXPECT_EQ(notes.notes[0].paragraphIndex, 0);
  // A negative id is still an integer, so this entry is a note.
  EXPECT_EQ(notes.notes[1].id, -5);
  // The continuation notice is the part's own, as the separators are: the
  // settings name it and no reference of the text does.
  EXPECT_EQ(notes.separators, (std::vector<SeparatorNote>{{0, kSeparator}, {1, kContinuation}, {3, kNotice}}));
  EXPECT_EQ(notes.relationships, oneImage());
  // The separators' ids are taken too.
  EXPECT_EQ(notes.nextNoteId(), 4);
  // The three entries without a usable id are in neither list, yet they come back here because an
  // unchanged part is written from its text.
  EXPECT_EQ(notes.toXML(), kNotesPart);
  EXPECT_EQ(StoryParts::footnotesPart(notes).part.text, kNotesPart);
}

TEST(StoryPartReaderTest, ChangedNotesPartKeepsWhatDidNotChange) {
  XMLPart part(kNotesPart, "word/footnotes.xml");
  FootnotesCollection notes = readFootnotesPart(part, {}, blocksOf(part));
  // Note 1 is the one with id -5. It is rendered with line breaks and indentation, while note 0
  // keeps its source.
  notes.notes[1].setParagraphs({Paragraph("edited")});
  // The new id is 4: the highest note id is 2, but the continuation notice holds 3, and a repeated
  // id would make references ambiguous.
  notes.notes.emplace_back(NoteKind::footnote, notes.nextNoteId(), "new", 1);
  // Entries without an integer id are not notes: they are not written. The
  // part's own notes come first, as read.
  EXPECT_EQ(notes.toXML(), kDecl + kNotesRootTag + kSeparator + kContinuation + kNotice + kNote2 +
                               "<w:footnote w:id=\"-5\">\n    <w:p><w:r><w:t>edited</w:t></w:r></w:p>\n"
                               "</w:footnote>" +
                               Note(NoteKind::footnote, 4, "new", 1).toXML() + "</w:footnotes>");

  // A note typed "normal" is a note, and keeps its type when it is written
  // from the model.
  const std::string typed = kDecl + kNotesRootTag +
                            "<w:footnote w:id=\"7\" w:type=\"normal\"><w:p><w:r><w:t>t</w:t></w:r></w:p></w:footnote>"
                            "</w:footnotes>";
  XMLPart typedPart(typed, "word/footnotes.xml");
  FootnotesCollection normal = readFootnotesPart(typedPart, {}, blocksOf(typedPart));
  ASSERT_EQ(normal.notes.size(), 1u);
  // Replacing the paragraphs forces the note to be rendered, so its type has to come from the
  // attributes kept at reading.
  normal.notes[0].setParagraphs({Paragraph("n")});
  EXPECT_EQ(normal.notes[0].toXML(),
            "<w:footnote w:id=\"7\" w:type=\"normal\">\n    <w:p><w:r><w:t>n</w:t></w:r></w:p>\n"
            "</w:footnote>");
}

TEST(StoryPartReaderTest, EndnotesRoundTrip) {
  const std::string text = kDecl + "<w:endnotes xmlns:w=\"" + kMain +
                           "\">\n  <w:endnote w:type=\"separator\" w:id=\"-1\"><w:p/></w:endnote>\n"
                           "  <w:endnote w:id=\"1\"><w:p><w:r><w:t>e</w:t></w:r></w:p></w:endnote>\n</w:endnotes>";
  XMLPart part(text, "word/endnotes.xml");
  // The separator has id -1 and comes first. Its type sets it apart from the notes, not its id, so
  // one note is left.
  EndnotesCollection notes = readEndnotesPart(part, {}, blocksOf(part));
  ASSERT_EQ(notes.notes.size(), 1u);
  EXPECT_EQ(notes.notes[0].text, "e");
  EXPECT_EQ(notes.toXML(), text);
  EXPECT_EQ(StoryParts::endnotesPart(notes).part.text, text);
  // With no notes left the part is still written, with its root tag and separator.
  notes.notes.edit().clear();
  EXPECT_EQ(notes.toXML(), kDecl + "<w:endnotes xmlns:w=\"" + kMain +
                               "\"><w:endnote w:type=\"separator\" w:id=\"-1\"><w:p/></w:endnote></w:endnotes>");
}

// What XML forbids never reaches the model from a note's attributes.
TEST(StoryPartReaderTest, KeptNoteAttributesDropForbiddenCharacters) {
  // The character reference stands for U+0001, which XML 1.0 does not allow even as a reference.
  // Once decoded it is dropped and its neighbours close up, giving ab; kept, it would make the
  // rendered note invalid XML.
  const std::string text =
      kDecl + "<w:footnotes xmlns:w=\"" + kMain + "\"><w:footnote w:id=\"1\" w:x=\"a&#1;b\"><w:p/></w:footnote>"
      "</w:footnotes>";
  XMLPart part(text, "word/footnotes.xml");
  const FootnotesCollection notes = readFootnotesPart(part, {}, blocksOf(part));
  ASSERT_EQ(notes.notes.size(), 1u);
  EXPECT_EQ(notes.notes[0].rawAttributes.at("w:x"), "ab");
}

}  // namespace story_part_reader_test
}  // namespace tessaro::reader
