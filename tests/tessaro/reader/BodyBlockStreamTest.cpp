/*
 * Checks a reader that cuts the body of a word/document.xml part into blocks and parses them piece
 * by piece. BodyBlockStream::locate scans the bytes and returns a layout of offsets, or nothing if
 * the part has to be read whole; a stream built from that layout then hands parsed blocks to a
 * callback through forEach. For blocks, the final section and error messages, the parser of the
 * whole part is the reference. Long bodies are scanned in several stretches at once, so their
 * layout is also compared with that of a scan in order.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/errors/XMLHardeningError.h"
#include "tessaro/reader/BodyBlockStream.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/threads/SideBySide.h"

namespace tessaro::reader {
namespace body_block_stream_test {

// The prefixes are declared on the root alone, so a block cut out of the body can be resolved only
// if the stream brings these declarations along.
constexpr const char* kRoot =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" "
    "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" mc:Ignorable=\"w14\">";

std::string documentWithBody(const std::string& content) {
  return std::string(kRoot) + "<w:body>" + content + "</w:body></w:document>";
}

// What the body reader makes of the whole part, each child written back,
// the final section last.
std::vector<std::string> wholeRead(const std::string& bytes) {
  const XMLPart part(bytes, "word/document.xml");
  const std::vector<StyleInfo> styles;
  const Numbering numbering;
  const RelationshipsCollection relationships;
  const BlockReadContext context{relationships, styles, numbering, Revision::Date{}};
  ParsedBody parsed = parseBody(part, findFirstDescendant(part.root(), {"body"}), context);
  std::vector<std::string> xml;
  for (const auto& child : parsed.children) xml.push_back(xmlForBodyChild(child));
  // The prefix marks the final section, so a section element kept as an ordinary block cannot pass
  // for it in the comparison.
  if (parsed.section) xml.push_back("section:" + parsed.section->toXML());
  return xml;
}

// Throws when locate declines, so a case that is meant to be streamed cannot pass without being
// streamed.
BodyBlockStream streamOf(const std::string& bytes) {
  const auto layout = BodyBlockStream::locate(bytes);
  if (!layout) throw std::logic_error("not streamable");
  return BodyBlockStream(bytes, "word/document.xml", *layout, {}, {}, {});
}

// Strings are gathered across calls of the callback into one flat list, so the result does not
// depend on how many children each call brings or where pieces are cut.
std::vector<std::string> streamedRead(const std::string& bytes) {
  std::vector<std::string> xml;
  streamOf(bytes).forEach([&](ParsedBody& block) {
    for (const auto& child : block.children) xml.push_back(xmlForBodyChild(child));
    if (block.section) xml.push_back("section:" + block.section->toXML());
  });
  return xml;
}

// Numbering the text makes a lost, repeated or swapped paragraph show up as a difference.
std::string manyParagraphs(int count) {
  std::string xml;
  for (int i = 0; i < count; ++i) xml += "<w:p><w:r><w:t>paragraph " + std::to_string(i) + "</w:t></w:r></w:p>\n";
  return xml;
}

// `pairs` content controls, each inside the last, two elements deep each.
std::string nested(int pairs) {
  // Wraps from the inside out; 3 pairs give 6 nested elements.
  std::string deep;
  for (int i = 0; i < pairs; ++i) deep = "<w:sdt><w:sdtContent>" + deep + "</w:sdtContent></w:sdt>";
  return deep;
}

// Blocks that a naive cut at "<" or ">" would split wrongly: each body reads
// block by block exactly as the whole part reads.
TEST(BodyBlockStreamTest, TrickyBodiesReadAsTheWholePart) {
  // Two cases turn on sizes. A text of 3 * kPieceBytes makes a single block larger than a piece,
  // which must still arrive undivided. nested(kMaxDepth / 2 - 1) is kMaxDepth - 2 elements deep
  // when kMaxDepth is even, and the document and body elements around it bring the depth exactly
  // to the limit.
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"plain paragraphs", "<w:p><w:r><w:t>one</w:t></w:r></w:p><w:p><w:r><w:t>two</w:t></w:r></w:p>"},
      {"self-closing blocks", "<w:p/><w:p w14:paraId=\"1A2B3C4D\"/><w:bookmarkStart w:id=\"3\" w:name=\"b\"/>"},
      {"attribute values holding > and />",
       "<w:p w14:textId=\"a>b\"><w:r><w:t xml:space='pre'>x/></w:t></w:r></w:p><w:p w:rsidR=\"/>\"/>"},
      {"comments, instructions and text between blocks",
       "\n  <!-- <w:p>not a block</w:p> --><w:p/><?pi <w:p>?>\n<w:p><!-- </w:p> --></w:p>"},
      {"CDATA inside and between blocks",
       "<w:p><w:r><w:t><![CDATA[</w:p><w:p>]]></w:t></w:r></w:p><![CDATA[<w:p/>]]><w:p/>"},
      {"text holding >", "<w:p><w:r><w:t>a > b</w:t></w:r></w:p>"},
      {"tables, nested, and content controls",
       "<w:tbl><w:tr><w:tc><w:p/><w:tbl><w:tr><w:tc><w:p><w:r><w:t>in</w:t></w:r></w:p></w:tc></w:tr></w:tbl>"
       "</w:tc></w:tr></w:tbl><w:sdt><w:sdtPr/><w:sdtContent><w:p><w:r><w:t>c</w:t></w:r></w:p>"
       "</w:sdtContent></w:sdt>"},
      {"namespaces of the root in a block",
       "<mc:AlternateContent><mc:Choice Requires=\"w14\"><w:p/></mc:Choice></mc:AlternateContent><w:p/>"},
      {"final section", "<w:p/><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>"},
      {"section not last stays a raw block", "<w:sectPr><w:pgSz w:w=\"1\"/></w:sectPr><w:p/>"},
      {"a single block", "<w:p><w:r><w:t>alone</w:t></w:r></w:p>"},
      {"many pieces, the final section in the last", manyParagraphs(4000) + "<w:sectPr/>"},
      {"a block larger than a piece, between small ones",
       "<w:p/><w:p><w:r><w:t>" + std::string(3 * BodyBlockStream::kPieceBytes, 'x') + "</w:t></w:r></w:p><w:p/>"},
      {"nesting at the limit", "<w:p/>" + nested(XMLPart::kMaxDepth / 2 - 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = documentWithBody(c.content);
    EXPECT_EQ(streamedRead(bytes), wholeRead(bytes));
  }
}

// The scan never vouches for what only the whole parser can judge: such a
// part is read whole.
TEST(BodyBlockStreamTest, PartsTheScanLeavesToTheWholeRead) {
  // Declining is not an error: the first case is well-formed and has two paragraphs, yet it is
  // left to the other path. An empty body is declined too, having no block to stream. The NUL case
  // passes 13 as its length, 6 + 1 + 6 bytes, since the literal would otherwise end at the NUL.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      // The whole read takes the names under w, which every reader uses.
      {"a root under another prefix",
       "<x:document xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><x:body>"
       "<x:p><x:r><x:t>other</x:t></x:r></x:p><x:p/></x:body></x:document>"},
      {"another encoding", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><w:document><w:body><w:p/></w:body></w:document>"},
      {"a document type", "<!DOCTYPE x><w:document><w:body><w:p/></w:body></w:document>"},
      {"a document type inside", documentWithBody("<w:p/><!DOCTYPE x>")},
      {"a body below another element", std::string(kRoot) + "<w:background><w:body/></w:background><w:body><w:p/>"
                                                            "</w:body></w:document>"},
      {"no body", std::string(kRoot) + "<w:p/></w:document>"},
      {"an empty body", documentWithBody("")},
      {"a self-closing body", std::string(kRoot) + "<w:body/></w:document>"},
      {"a NUL", documentWithBody(std::string("<w:p/>\0<w:p/>", 13))},
      {"an unterminated comment", documentWithBody("<w:p/><!-- ")},
      {"an unterminated start tag", documentWithBody("<w:p a=\"1/>")},
      {"a body end tag of another name", std::string(kRoot) + "<w:body><w:p/></w:bod></w:document>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(BodyBlockStream::locate(c.bytes));
  }
}

// `unit` repeated until it fills more than 1.5 MB.
std::string repeated(const std::string& unit) {
  // Appends whole units, so no markup is cut; the size may pass 3 * 512 * 1024 = 1572864 bytes by
  // up to one unit.
  std::string out;
  while (out.size() < 3 * 512 * 1024) out += unit;
  return out;
}

bool sameLayout(const std::optional<BodyLayout>& a, const std::optional<BodyLayout>& b) {
  // Two declined scans count as equal, so the cases without a layout check that both ways of
  // scanning agree to decline.
  if (!a || !b) return !a && !b;
  // Turned into pairs so that the vectors can be compared with ==, which covers the number of
  // spans as well as their ends.
  const auto spans = [](const BodyLayout& layout) {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    for (const auto& span : layout.spans) out.emplace_back(span.begin, span.end);
    return out;
  };
  return a->rootBegin == b->rootBegin && a->rootStartTagEnd == b->rootStartTagEnd && a->bodyBegin == b->bodyBegin &&
         a->contentBegin == b->contentBegin && a->contentEnd == b->contentEnd && a->rootName == b->rootName &&
         a->bodyName == b->bodyName && spans(*a) == spans(*b);
}

// A long body is scanned in stretches side by side, each starting at the
// first "<" past its start as if no markup spanned it: whatever spans a
// stretch's start, the layout is the one a scan in order finds.
TEST(BodyBlockStreamTest, LongBodiesScannedSideBySideLocateAsInOrder) {
  // About 95 KB, as the 2000 paragraphs take 45 to 48 bytes each; the case below repeats it 17
  // times to fill its body.
  const std::string table = "<w:tbl><w:tr><w:tc>" + manyParagraphs(2000) +
                            "<w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl></w:tc></w:tr></w:tbl>";
  // One element of more than 1.5 MB, so a stretch that starts inside it meets paragraphs that are
  // not blocks of the body.
  const std::string deep = "<w:tbl><w:tr><w:tc>" + repeated(manyParagraphs(10)) + "</w:tc></w:tr></w:tbl>";
  // Repeating a short unit puts the misleading text at many offsets, so a case does not hang on
  // exactly where a stretch starts. The units padded with 200000 spaces work the other way: 8 of
  // them fill the body, and a stretch start is likely to fall inside the padding, where the next
  // bracket belongs to an end tag or an attribute value.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"paragraphs", documentWithBody(repeated(manyParagraphs(100)))},
      {"tables larger than a stretch, nested", documentWithBody(repeated("<w:p/>" + table))},
      {"one table holding the whole body", documentWithBody("<w:p/>" + deep + "<w:p/>")},
      {"self-closing blocks and attribute values holding > and />",
       documentWithBody(repeated("<w:p/><w:p w14:textId=\"a>b\"><w:r><w:t>x/></w:t></w:r></w:p><w:p w:rsidR=\"/>\"/>"))},
      {"a comment holding tags across most of the body",
       documentWithBody("<w:p/><!--" + repeated(manyParagraphs(10)) + "--><w:p/>")},
      {"CDATA holding tags", documentWithBody(repeated("<w:p><w:r><w:t><![CDATA[</w:p><w:p>]]></w:t></w:r></w:p>"))},
      {"processing instructions holding tags", documentWithBody(repeated("<w:p/><?pi <w:p>?>"))},
      {"attribute values holding <", documentWithBody(repeated("<w:p w:x=\"a<w:p>b\"><w:r><w:t>x</w:t></w:r></w:p>"))},
      {"end tags holding more than a name", documentWithBody(repeated("<w:p><w:r></w:r <w:t>></w:p>"))},
      {"comments that read as self-closing tags", documentWithBody(repeated("<w:p/><!--/>-->"))},
      // Stretches start inside the long end tags, at a "<" the scan in
      // order never reaches.
      {"long end tags holding a tag",
       documentWithBody(repeated("<w:p></w:p" + std::string(200000, ' ') + "<w:x/>><w:p/>"))},
      {"long attribute values holding a tag",
       documentWithBody(repeated("<w:p w:x=\"" + std::string(200000, ' ') + "<w:y/>\"></w:p>"))},
      {"a short body before a long element",
       std::string(kRoot) + "<w:body><w:p/><w:p/></w:body><w:after>" + repeated(manyParagraphs(10)) +
           "</w:after></w:document>"},
      {"a body end tag of another name", std::string(kRoot) + "<w:body>" + repeated("<w:p/>") + "</w:bod></w:document>"},
      {"an unterminated start tag at the end", documentWithBody(repeated("<w:p/>") + "<w:p a=\"1/>")},
      {"an empty name", documentWithBody(repeated("<w:p/>") + "< w:p/>")},
      {"no end", std::string(kRoot) + "<w:body>" + repeated("<w:p></w:p>")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before the limit below is set, while the scan is still free to split the body.
    const auto sideBySide = BodyBlockStream::locate(c.bytes);
    std::optional<BodyLayout> inOrder;
    {
      // While this object lives, the scan is held to one stretch. Leaving the braces lifts the
      // limit, so the next case is again scanned side by side; inOrder is declared outside them to
      // outlive it.
      const StretchLimit one(1);
      inOrder = BodyBlockStream::locate(c.bytes);
    }
    EXPECT_TRUE(sameLayout(sideBySide, inOrder));
  }
}

// A block the parser refuses fails as the whole part fails: same error, same
// message (with the offset in the whole part).
TEST(BodyBlockStreamTest, MalformedOrHostileBlocksFailAsTheWholePart) {
  // One pair more than the case at the limit. For an even kMaxDepth these elements alone just
  // reach the limit, and document and body take them two past it, so a stream that parsed the
  // block without counting those two would accept what the whole read refuses.
  const std::string deep = nested(XMLPart::kMaxDepth / 2);
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"mismatched end tag", "<w:p/><w:p><w:r></w:p></w:r>"},
      {"unclosed attribute quote in a child", "<w:p><w:r w:x=\"1><w:t/></w:r></w:p>"},
      {"nesting beyond the limit", "<w:p/>" + deep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = documentWithBody(c.content);
    std::string expected;
    try {
      XMLPart whole(bytes, "word/document.xml");
    } catch (const std::exception& e) {
      expected = e.what();
    }
    // Guards the reference: had the whole parse accepted the part, there would be no message to
    // compare.
    ASSERT_FALSE(expected.empty());
    const auto layout = BodyBlockStream::locate(bytes);
    if (!layout) continue;  // left to the whole read, which fails with it
    const BodyBlockStream stream(bytes, "word/document.xml", *layout, {}, {}, {});
    try {
      // The callback does nothing, as the error has to come out of forEach itself while it parses.
      stream.forEach([](ParsedBody&) {});
      ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()), expected);
    }
  }
}

// The package read that leaves the body out: everything else as read whole,
// the body from the stream (final section included); a main part the scan
// cannot vouch for is read whole instead.
TEST(BodyBlockStreamTest, PackageReadLeavingTheBodyOut) {
  packagetest::TemporaryRoot root;
  const std::string body =
      "<w:p><w:r><w:t>one</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl>"
      "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr>";
  const std::string path = packagetest::Package::minimal(body).writeTo(root.input("in.docx"));
  const WordDocument whole = DocxReader::read(path);
  std::optional<BodyBlockStream> stream;
  // The stream comes back through the second argument, while the returned document holds the rest
  // of the package.
  const WordDocument frame = DocxReader::readLeavingBody(path, stream);
  // Has to end the test on failure, because the stream is dereferenced below.
  ASSERT_TRUE(stream);
  EXPECT_TRUE(frame.body.children.empty());
  EXPECT_EQ(frame.documentRootAttributes, whole.documentRootAttributes);
  std::vector<std::string> streamed;
  // The section gets no prefix here, because the expected list is filled without one as well.
  stream->forEach([&](ParsedBody& block) {
    for (const auto& child : block.children) streamed.push_back(xmlForBodyChild(child));
    if (block.section) streamed.push_back(block.section->toXML());
  });
  std::vector<std::string> expected;
  for (const auto& child : whole.body.children) expected.push_back(xmlForBodyChild(child));
  // The whole read keeps the final section in sectionProperties, apart from the children, so it is
  // added last, where the stream delivers it.
  expected.push_back(whole.sectionProperties->toXML());
  EXPECT_EQ(streamed, expected);

  // Puts a declaration naming ISO-8859-1 in front of the part's text from character 56 on. The
  // scan declines this encoding, so the body must come back inside the document.
  const std::string wide = packagetest::Package::minimal(body)
                               .set("word/document.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" +
                                                             packagetest::documentPart(body).substr(56))
                               .writeTo(root.input("latin.docx"));
  const WordDocument read = DocxReader::readLeavingBody(wide, stream);
  // The variable still held the first package's stream before this call, so the read has to clear
  // it; otherwise a caller would go on with the blocks of another file.
  EXPECT_FALSE(stream);
  // The paragraph and the table; the final section is not counted among the children.
  EXPECT_EQ(read.body.children.size(), 2u);
}

}  // namespace body_block_stream_test
}  // namespace tessaro::reader
