/*
 * Checks that a document part can be split into the text around its body blocks and put together
 * again with other blocks. readFrame parses the body first and then takes the frame from the same
 * part; compose joins the frame with new block and section strings. With an unchanged number of
 * blocks the output must match the source byte for byte outside the replaced blocks. With another
 * number the separators have to be chosen anew.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tessaro/reader/BodyReader.h"
#include "tessaro/reader/DocumentFrameReader.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {
namespace document_frame_reader_test {

const RelationshipsCollection kNoRelationships;
const std::vector<StyleInfo> kNoStyles;
const Numbering kNoNumbering;
// Objects in one file are initialised in order of definition, so the empty collections have to
// stand above the context built from them.
const BlockReadContext kContext{kNoRelationships, kNoStyles, kNoNumbering, Revision::Date{}};

// The byte order mark, the CRLF and the indentation are there to show that the frame keeps the
// original bytes.
const std::string kHead =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">\n  "
    "<w:background w:color=\"FFFFFF\"/>\n  ";

struct Read {
  // The pointer keeps the part at a fixed address when a Read is returned or moved.
  std::unique_ptr<XMLPart> part;
  ParsedBody body;
  DocumentPartFrame frame;
};

Read readFrame(const std::string& bytes) {
  Read read;
  read.part = std::make_unique<XMLPart>(bytes, "word/document.xml");
  const pugi::xml_node body = read.part->root().child("w:body");
  read.body = parseBody(*read.part, body, kContext);
  // The frame needs the block count and the section flag from the parsed body, so parseBody has to
  // run first.
  read.frame = readDocumentPartFrame(*read.part, body, read.body.children.size(), read.body.section.has_value());
  return read;
}

const std::string kP1 = "<w:p><w:r><w:t>One</w:t></w:r></w:p>";
const std::string kP2 = "<w:p><w:r><w:t>Two</w:t></w:r></w:p>";
const std::string kSection = "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>";
const std::string kNew = "<w:p><w:r><w:t>New</w:t></w:r></w:p>";

TEST(DocumentFrameReaderTest, SplitsThePartAroundBlocksAndSection) {
  // The > inside the attribute value means the start tag does not end at the first >, and the end
  // tag has a space before its own.
  const std::string bytes = kHead + "<w:body w:x=\"a>b\">\n    " + kP1 + "\n    <!-- note -->\n    " + kP2 + "\n    " +
                            kSection + "\n  </w:body >\n</w:document>\n";
  const Read read = readFrame(bytes);
  const DocumentPartFrame& f = read.frame;
  ASSERT_TRUE(f.kept);
  EXPECT_EQ(f.beforeBody, kHead);
  EXPECT_EQ(f.bodyStartTag, "<w:body w:x=\"a>b\">");
  // There is one separator more than there are blocks: one before each block and one after the
  // last, here leading up to the section.
  EXPECT_EQ(f.separators, (std::vector<std::string>{"\n    ", "\n    <!-- note -->\n    ", "\n    "}));
  EXPECT_TRUE(f.hasFinalSection);
  EXPECT_EQ(f.afterSection, "\n  ");
  EXPECT_EQ(f.bodyEndTag, "</w:body >");
  EXPECT_EQ(f.afterBody, "\n</w:document>\n");
  // The same number of blocks: every separator stays where it was.
  EXPECT_EQ(f.compose({kP1, kP2}, kSection), bytes);
  EXPECT_EQ(f.compose({kNew, kP2}, kSection),
            kHead + "<w:body w:x=\"a>b\">\n    " + kNew + "\n    <!-- note -->\n    " + kP2 + "\n    " + kSection +
                "\n  </w:body >\n</w:document>\n");
}

TEST(DocumentFrameReaderTest, ComposesAnotherNumberOfBlocks) {
  const std::string bytes = kHead + "<w:body>\n    " + kP1 + "\n    <!-- note -->\n    " + kP2 + "\n    " + kP1 +
                            "\n  </w:body></w:document>";
  const Read read = readFrame(bytes);
  ASSERT_TRUE(read.frame.kept);
  EXPECT_FALSE(read.frame.hasFinalSection);
  struct Case {
    std::vector<std::string> children;
    std::optional<std::string> section;
    std::string body;
  };
  // The last separator always goes before the end of the body, so with no blocks only it remains.
  // A section added to a frame that had none follows that separator and touches the end tag.
  const std::vector<Case> cases = {
      // Joined by the white-space separator: with blocks added or removed the
      // comment between two blocks has no place any more and is left out.
      {{kP1, kNew, kP2, kP1}, std::nullopt, "\n    " + kP1 + "\n    " + kNew + "\n    " + kP2 + "\n    " + kP1 + "\n  "},
      {{kP1}, std::nullopt, "\n    " + kP1 + "\n  "},
      {{}, std::nullopt, "\n  "},
      {{kP1, kP2}, kSection, "\n    " + kP1 + "\n    " + kP2 + "\n  " + kSection},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(read.frame.compose(c.children, c.section), kHead + "<w:body>" + c.body + "</w:body></w:document>");
  }
}

TEST(DocumentFrameReaderTest, SectionDroppedOrEmptyBodyFilled) {
  const Read withSection = readFrame(kHead + "<w:body>" + kP1 + "\n" + kSection + "\t</w:body></w:document>");
  // The newline led up to the section and goes with it, while the tab after the section stays.
  EXPECT_EQ(withSection.frame.compose({kP1}, std::nullopt), kHead + "<w:body>" + kP1 + "\t</w:body></w:document>");

  const Read empty = readFrame(kHead + "<w:body />\n</w:document>");
  ASSERT_TRUE(empty.frame.kept);
  EXPECT_EQ(empty.frame.bodyStartTag, "<w:body />");
  // A self-closing body is all start tag, so the end tag is empty.
  EXPECT_EQ(empty.frame.bodyEndTag, "");
  EXPECT_EQ(empty.frame.separators, (std::vector<std::string>{""}));
  EXPECT_EQ(empty.frame.compose({}, std::nullopt), kHead + "<w:body />\n</w:document>");
  // Filling it turns the self-closing tag into a start and end pair.
  EXPECT_EQ(empty.frame.compose({kNew}, kSection), kHead + "<w:body>" + kNew + kSection + "</w:body>\n</w:document>");
}

TEST(DocumentFrameReaderTest, AConvertedPartKeepsOnlyItsPath) {
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-16\"?><w:document "
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>" +
      kP1 + "</w:body></w:document>";
  // The text is widened to little-endian UTF-16 by adding a zero byte after each character, which
  // works because it is all ASCII.
  std::string bytes = "\xFF\xFE";
  for (char c : text) {
    bytes += c;
    bytes += '\0';
  }
  const Read read = readFrame(bytes);
  EXPECT_EQ(read.body.children.size(), 1u);
  // The body still parses, but the frame is not kept for a part that had to be converted from
  // another encoding.
  EXPECT_FALSE(read.frame.kept);
  EXPECT_EQ(read.frame.partPath, "word/document.xml");
  // The relationships path needs only the part path: a _rels folder beside the part and .rels
  // after its file name.
  EXPECT_EQ(read.frame.relationshipsPath(), "word/_rels/document.xml.rels");
}

}  // namespace document_frame_reader_test
}  // namespace tessaro::reader
