/*
 * Checks what each kind of body block writes through xmlForBodyChild, and when a write is refused.
 * A block holding a paragraph read from a file can give back its source text, which
 * keptXMLOfBodyChild exposes; an edit of the fallback runs in an AlternateContent must drop that
 * source and make the write throw RoundtripError. The tests follow that edit through content
 * controls, table cells, shared nodes and copied paragraphs. Equality of blocks and of
 * AlternateContent is covered as well.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/errors/RoundtripError.h"
#include "tessaro/models/BodyChild.h"

namespace tessaro {
namespace body_child_test {

// The raw block is written exactly as given, even when it breaks off inside an attribute: the
// writer neither parses nor repairs it.
TEST(BodyChildTest, EachCaseWritesItsOwnForm) {
  struct Case {
    const char* what;
    BodyChild child;
    std::string xml;
  };
  // With no name the w:name attribute is left out, not written empty.
  BookmarkRangeMarker unnamed{RangeMarkerKind::start, 3, std::nullopt, {}};
  BookmarkRangeMarker named = BookmarkRangeMarker::start(4, "a&b");
  // An end marker writes its id alone, so a name set on it has no effect on the output.
  BookmarkRangeMarker end{RangeMarkerKind::end, 5, "ignored", {}};
  const std::vector<Case> cases = {
      {"paragraph", BodyChild::paragraph(Paragraph("p")), "<w:p><w:r><w:t>p</w:t></w:r></w:p>"},
      {"table", BodyChild::table(Table(1, 1, {})), Table(1, 1, {}).toXML()},
      {"bookmark start without a name", BodyChild::bookmarkMarker(unnamed), R"(<w:bookmarkStart w:id="3"/>)"},
      {"bookmark start with a name", BodyChild::bookmarkMarker(named), R"(<w:bookmarkStart w:id="4" w:name="a&amp;b"/>)"},
      {"bookmark end", BodyChild::bookmarkMarker(end), R"(<w:bookmarkEnd w:id="5"/>)"},
      {"raw block, even when not well-formed", BodyChild::rawBlockElement({"altChunk", "<w:altChunk r:id="}),
       "<w:altChunk r:id="},
  };
  for (const auto& c : cases) EXPECT_EQ(xmlForBodyChild(c.child), c.xml) << c.what;

  EXPECT_EQ(BodyChild::table(Table()).kind(), BodyChild::Kind::table);
  // Equality goes by content: two blocks built separately from the same text are equal.
  EXPECT_NE(BodyChild::paragraph(Paragraph("a")), BodyChild::paragraph(Paragraph("b")));
  EXPECT_EQ(BodyChild::paragraph(Paragraph("a")), BodyChild::paragraph(Paragraph("a")));
}

TEST(BodyChildTest, BlockContentControlWritesItsChildrenNotItsContent) {
  // The control has both inline content and an inline child, so either one leaking into the block
  // form would break the exact comparison below.
  ContentControl control = ContentControl::richText("t", std::nullopt, "inline content is not written");
  control.sdt.id = 9;
  control.children = {ContentControl::plainText(std::nullopt, std::nullopt, "nor are inline children")};
  const BodyChild block = BodyChild::contentControl(
      control, {BodyChild::table(Table(1, 1, {})), BodyChild::paragraph(Paragraph("after"))});
  EXPECT_EQ(xmlForBodyChild(block), "<w:sdt>" + control.sdt.toSdtPrXML() + "<w:sdtContent>" + Table(1, 1, {}).toXML() +
                                        "<w:p><w:r><w:t>after</w:t></w:r></w:p></w:sdtContent></w:sdt>");
}

// The refusal has to come from a paragraph in the body, inside a content control and inside a
// table cell, so the check must follow each of these containers.
TEST(BodyChildTest, EditedFallbackFailsTheWriteAtAnyDepth) {
  Paragraph p;
  p.children = {AlternateContent("<mc:AlternateContent/>", {})};
  // Asking for mutable access already counts as an edit; the returned runs are not touched here.
  p.children[0].edit<AlternateContent>()->mutableFallbackRuns();
  EXPECT_THROW((void)xmlForBodyChild(BodyChild::paragraph(p)), RoundtripError);
  EXPECT_THROW((void)xmlForBodyChild(BodyChild::contentControl({}, {BodyChild::paragraph(p)})), RoundtripError);
  Table t(1, 1, {});
  // Rows and cells are reached for writing through edit(), one call at each level.
  t.rows[0].edit().cells[0].edit().children = {BodyChild::paragraph(p)};
  EXPECT_THROW((void)xmlForBodyChild(BodyChild::table(t)), RoundtripError);
}

// The write takes a paragraph that holds its source as read without looking
// at its runs: that holds only while every way to edit a fallback also drops
// the source, through the node's edit or a copy of the paragraph.
TEST(BodyChildTest, AFallbackEditDropsTheSourceTheWriteWouldKeep) {
  const std::string asRead = "<w:p><mc:AlternateContent/></w:p>";
  // Builds a paragraph as a reader would leave it, with its children and the source text side by
  // side.
  auto readParagraph = [&] {
    Paragraph p;
    p.children = {AlternateContent("<mc:AlternateContent/>", {tessaro::Run("f", {})})};
    p.source = SourceText::copyOf(asRead);
    return BodyChild::paragraph(std::move(p));
  };
  const BodyChild read = readParagraph();
  // Baseline: before an edit the source is handed back as read. Without this check the nullopt
  // results below could pass for a paragraph that had no source to lose.
  ASSERT_EQ(keptXMLOfBodyChild(read), std::optional<std::string_view>(asRead));

  BodyChild edited = read;
  // The edit goes through editParagraph on the copied block, so read keeps its own state, as
  // checked after the write.
  edited.editParagraph()->children[0].edit<AlternateContent>()->mutableFallbackRuns();
  EXPECT_EQ(keptXMLOfBodyChild(edited), std::nullopt);
  // With the source gone the writer has to look at the runs, finds the edited fallback and throws.
  EXPECT_THROW((void)xmlForBodyChild(edited), RoundtripError);
  EXPECT_EQ(keptXMLOfBodyChild(read), std::optional<std::string_view>(asRead)) << "the shared node stays as read";

  // The second route edits a Paragraph taken out of its block and puts it into a new one; the
  // source must not travel along.
  Paragraph copy = *read.asParagraph();
  copy.children[0].edit<AlternateContent>()->setFallbackRuns({});
  const BodyChild putBack = BodyChild::paragraph(std::move(copy));
  EXPECT_EQ(keptXMLOfBodyChild(putBack), std::nullopt);
  EXPECT_THROW((void)xmlForBodyChild(putBack), RoundtripError);
}

TEST(BodyChildTest, AlternateContentEqualityAndFlag) {
  const AlternateContent a("<x/>", {tessaro::Run("f", {})});
  EXPECT_FALSE(a.fallbackRunsModified());
  AlternateContent b = a;
  EXPECT_EQ(a, b);
  // The runs and the raw XML still match those of a, so the modified flag alone makes the two
  // unequal.
  b.setFallbackRuns(a.fallbackRuns());  // same runs, still an edit
  EXPECT_TRUE(b.fallbackRunsModified());
  EXPECT_NE(a, b);
}

}  // namespace body_child_test
}  // namespace tessaro
