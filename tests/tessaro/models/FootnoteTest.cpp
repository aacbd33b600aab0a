/*
 * Pins the footnotes and endnotes parts: the XML of single notes, the two separator notes that
 * precede them, and the choice of the next free id. A Note is written either from its plain text,
 * in a fixed layout with a style and a reference mark, or from body children when it has them. The
 * collections put the declaration, root element, separators and notes together in that order.
 * Footnotes and endnotes follow the same rules with different element and style names, so the
 * tests often run both side by side.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tessaro/errors/RoundtripError.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/models/Footnote.h"

namespace tessaro {
namespace footnote_test {

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
// Ends with the bracket that closes the root's start tag, so content can be appended straight
// after it.
const std::string kNamespaces =
    R"( xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")"
    R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)";

// The standard pair takes ids -1 and 0, leaving 1 as the first id for a real note. No line break
// follows the closing tag, so the first note begins on the same line.
std::string separators(const std::string& element) {
  return "    <w:" + element + " w:type=\"separator\" w:id=\"-1\">\n        <w:p>\n            <w:r>\n"
         "                <w:separator/>\n            </w:r>\n        </w:p>\n    </w:" + element + ">\n"
         "    <w:" + element + " w:type=\"continuationSeparator\" w:id=\"0\">\n        <w:p>\n            <w:r>\n"
         "                <w:continuationSeparator/>\n            </w:r>\n        </w:p>\n    </w:" + element + ">";
}

// The kind is the capitalised form used in the style names, such as FootnoteText, while element is
// the lower-case tag. A space separates the reference mark from the text, and xml:space preserves
// it.
std::string fixedNote(const std::string& element, const std::string& kind, std::int64_t id,
                      const std::string& escapedText) {
  return "<w:" + element + " w:id=\"" + std::to_string(id) + "\">\n    <w:p>\n    <w:pPr>\n        <w:pStyle w:val=\"" +
         kind + "Text\"/>\n    </w:pPr>\n    <w:r>\n        <w:rPr>\n            <w:rStyle w:val=\"" + kind +
         "Reference\"/>\n        </w:rPr>\n        <w:" + element +
         "Ref/>\n    </w:r>\n    <w:r>\n        <w:t xml:space=\"preserve\"> " + escapedText +
         "</w:t>\n    </w:r>\n</w:p>\n</w:" + element + ">";
}

TEST(FootnoteTest, EmptyCollectionsWriteTheSeparatorsOnly) {
  EXPECT_EQ(FootnotesCollection().toXML(),
            kDecl + "<w:footnotes" + kNamespaces + separators("footnote") + "</w:footnotes>");
  EXPECT_EQ(EndnotesCollection().toXML(),
            kDecl + "<w:endnotes" + kNamespaces + separators("endnote") + "</w:endnotes>");
}

TEST(FootnoteTest, NoteMadeInMemoryWritesItsTextAfterTheMark) {
  EXPECT_EQ(Note(NoteKind::footnote, 3, "a<b", 0).toXML(), fixedNote("footnote", "Footnote", 3, "a&lt;b"));
  // Characters XML forbids are dropped; the apostrophe and quote escaped.
  EXPECT_EQ(Note(NoteKind::endnote, -2, "x\x01'\"&", 4).toXML(), fixedNote("endnote", "Endnote", -2, "x&apos;&quot;&amp;"));

  FootnotesCollection footnotes({Note(NoteKind::footnote, 1, "one", 0), Note(NoteKind::footnote, 2, "two", 1)}, {});
  EXPECT_EQ(footnotes.toXML(), kDecl + "<w:footnotes" + kNamespaces + separators("footnote") +
                                   fixedNote("footnote", "Footnote", 1, "one") +
                                   fixedNote("footnote", "Footnote", 2, "two") + "</w:footnotes>");
  // Root attributes supplied by the caller replace the default set, but a missing relationships
  // namespace is added. The w prefix keeps the given value W and is not overwritten.
  EndnotesCollection endnotes({Note(NoteKind::endnote, 1, "e", 0)}, {{"xmlns:w", "W"}});
  EXPECT_EQ(endnotes.toXML(), kDecl +
                                  "<w:endnotes xmlns:w=\"W\" "
                                  "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" +
                                  separators("endnote") + fixedNote("endnote", "Endnote", 1, "e") + "</w:endnotes>");
}

TEST(FootnoteTest, NoteWithBodyWritesItsBodyAndNotItsText) {
  Note note(NoteKind::footnote, 4, "ignored", 0);
  note.bodyChildren = {BodyChild::paragraph(Paragraph("body"))};
  // The id field wins over a kept w:id, so 4 is written and 99 dropped, which also avoids a
  // duplicate attribute. The kept w:type has no field to clash with here and goes through.
  note.rawAttributes = {{"w:id", "99"}, {"w:type", "continuationNotice"}};
  EXPECT_EQ(note.toXML(),
            "<w:footnote w:id=\"4\" w:type=\"continuationNotice\">\n    <w:p><w:r><w:t>body</w:t></w:r></w:p>\n"
            "</w:footnote>");

  // A note needs a paragraph: one holding only a table gets an empty one.
  Note tableOnly(NoteKind::endnote, 5, "", 0);
  // The empty paragraph is added after the table, not before it, and comes from the writer;
  // bodyChildren is not given one by the test.
  tableOnly.bodyChildren = {BodyChild::table(Table(1, 1, {}))};
  EXPECT_EQ(tableOnly.toXML(), "<w:endnote w:id=\"5\">\n    " + Table(1, 1, {}).toXML() + "<w:p/>\n</w:endnote>");

  // Setting paragraphs on a note made in memory makes them its body.
  Note made(NoteKind::footnote, 6, "old", 0);
  // From here on the old text is no longer written, and the fixed layout with its reference mark
  // gives way to the given paragraph.
  made.setParagraphs({Paragraph("new")});
  EXPECT_EQ(made.toXML(), "<w:footnote w:id=\"6\">\n    <w:p><w:r><w:t>new</w:t></w:r></w:p>\n</w:footnote>");
  EXPECT_EQ(made.paragraphs().size(), 1u);
}

TEST(FootnoteTest, NoteWriterErrorStopsThePart) {
  Paragraph paragraph("a");
  paragraph.children.emplace_back(AlternateContent("<mc:AlternateContent/>", {}));
  // Changing the fallback runs of this bare AlternateContent leaves it in a state its writer
  // refuses, which gives the test an error deep inside a note's body.
  paragraph.children.back().edit<AlternateContent>()->setFallbackRuns({});
  Note bad(NoteKind::footnote, 2, "", 0);
  bad.bodyChildren = {BodyChild::paragraph(paragraph)};
  // The faulty note comes second, after one that writes well: toXML must throw and not return a
  // part that lacks a note.
  FootnotesCollection footnotes({Note(NoteKind::footnote, 1, "ok", 0), bad}, {});
  EXPECT_THROW(footnotes.toXML(), RoundtripError);
}

TEST(FootnoteTest, NextIdIsAboveEveryIdInUse) {
  struct Case {
    std::vector<std::int64_t> noteIds;
    std::vector<std::int64_t> separatorIds;
    std::int64_t next;
  };
  // The next id is one above the largest id among notes and separators together, and at least 1.
  // So {2, 7, 5} gives 8 without filling the gaps, {-5} with {-1, 0} gives 1, and separators 0 and
  // 1 push the first note to 2.
  const std::vector<Case> cases = {
      {{2, 7, 5}, {}, 8},
      {{}, {}, 1},
      {{0}, {}, 1},
      {{-5}, {-1, 0}, 1},
      // Some writers number the separators 0 and 1 and the notes from 2.
      {{}, {0, 1}, 2},
      {{2}, {0, 1}, 3},
  };
  for (const auto& c : cases) {
    FootnotesCollection footnotes;
    EndnotesCollection endnotes;
    for (auto id : c.noteIds) {
      footnotes.notes.emplace_back(NoteKind::footnote, id, "", 0);
      endnotes.notes.emplace_back(NoteKind::endnote, id, "", 0);
    }
    for (auto id : c.separatorIds) {
      footnotes.separators.push_back({id, "<w:footnote/>"});
      endnotes.separators.push_back({id, "<w:endnote/>"});
    }
    EXPECT_EQ(footnotes.nextNoteId(), c.next);
    EXPECT_EQ(endnotes.nextNoteId(), c.next);
  }

  // No successor: an error, never a wrap to a negative id.
  FootnotesCollection full({Note(NoteKind::footnote, std::numeric_limits<std::int64_t>::max(), "", 0)}, {});
  EXPECT_THROW(full.nextNoteId(), WordError);
  EndnotesCollection fullEnd;
  // A separator alone at the limit must fail as well, since its id counts like a note's.
  fullEnd.separators.push_back({std::numeric_limits<std::int64_t>::max(), ""});
  EXPECT_THROW(fullEnd.nextNoteId(), WordError);
}

TEST(FootnoteTest, SeparatorsAsReadOrTheStandardPair) {
  FootnotesCollection footnotes;
  // Separators that were read go out verbatim, without added indentation or line breaks, and the
  // standard pair is then not written.
  footnotes.separators = {{0, "<w:footnote w:type=\"separator\" w:id=\"0\"/>"},
                          {1, "<w:footnote w:type=\"continuationSeparator\" w:id=\"1\"/>"}};
  EXPECT_EQ(footnotes.toXML(), kDecl + "<w:footnotes" + kNamespaces +
                                   "<w:footnote w:type=\"separator\" w:id=\"0\"/>"
                                   "<w:footnote w:type=\"continuationSeparator\" w:id=\"1\"/></w:footnotes>");

  // Without separators as read, a standard one whose id a note holds is left
  // out: ids are unique in the part.
  EndnotesCollection endnotes({Note(NoteKind::endnote, 0, "zero", 0)}, {});
  const std::string xml = endnotes.toXML();
  EXPECT_NE(xml.find("w:type=\"separator\" w:id=\"-1\""), std::string::npos);
  EXPECT_EQ(xml.find("continuationSeparator"), std::string::npos);
}

TEST(FootnoteTest, ErrorMessages) {
  EXPECT_EQ(NoteError::footnoteNotFound(12).errorDescription(), "Footnote with id 12 not found");
  EXPECT_EQ(NoteError::invalidParagraphIndex(3).errorDescription(), "Invalid paragraph index: 3");
  EXPECT_EQ(NoteError::endnoteNotFound(5).errorDescription(), "Endnote with id 5 not found");
  EXPECT_EQ(NoteError::invalidParagraphIndex(-1).errorDescription(), "Invalid paragraph index: -1");
  // The what text must equal errorDescription, so code catching a plain std::exception sees the
  // same message.
  EXPECT_STREQ(NoteError::invalidParagraphIndex(-1).what(), "Invalid paragraph index: -1");
  // The number is also kept apart from the message, so a handler can use the id and the case
  // without parsing text.
  EXPECT_EQ(NoteError::footnoteNotFound(12).value(), 12);
  EXPECT_EQ(NoteError::endnoteNotFound(1).errorCase(), NoteError::Case::endnoteNotFound);
}

TEST(FootnoteTest, PartConstants) {
  // The relationship types are compared with the RelationshipType enumeration, which keeps the two
  // definitions from drifting apart; the content types are checked against literals.
  EXPECT_EQ(FootnotesCollection::relationshipType, rawValue(RelationshipType::footnotes));
  EXPECT_EQ(EndnotesCollection::relationshipType, rawValue(RelationshipType::endnotes));
  EXPECT_EQ(FootnotesCollection::contentType,
            "application/vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml");
  EXPECT_EQ(EndnotesCollection::contentType,
            "application/vnd.openxmlformats-officedocument.wordprocessingml.endnotes+xml");
}

}  // namespace footnote_test
}  // namespace tessaro
