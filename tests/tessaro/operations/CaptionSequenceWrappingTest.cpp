/*
 * Runs caption wrapping on small documents built in memory, and on one read from a package, and
 * compares the result record, the paragraph's children, the bookmark counter and the modified
 * parts with expected values. Call holds the arguments of a request with defaults, so a case names
 * just what differs, and its on method compiles the pattern and makes the call. documentOf and
 * paragraphOf build the input, and shapeOf turns a paragraph into a list of short strings to
 * compare. Several tests of refusals copy the document before the call and check the body against
 * that copy afterwards.
 */
#include <gtest/gtest.h>
#include <unicode/regex.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FieldDocuments.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/errors/WrapCaptionError.h"
#include "tessaro/operations/CaptionSequenceWrapping.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/ZipEntries.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace caption_sequence_wrapping_test {

using namespace fieldtest;
using Format = SequenceField::SequenceFormat;
using Case = WrapCaptionErrorCases::Case;

// UREGEX_DOTALL lets a dot match line ends too. A pattern ICU rejects throws a plain runtime_error
// from here, before the document is touched, so a mistyped test pattern is not taken for a refusal
// by the wrapping itself.
std::unique_ptr<icu::RegexPattern> compile(const std::string& pattern) {
  // ICU calls do nothing when the status passed in already holds a failure, so it has to start as
  // U_ZERO_ERROR.
  UErrorCode status = U_ZERO_ERROR;
  UParseError where{};
  std::unique_ptr<icu::RegexPattern> compiled(
      icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(pattern), UREGEX_DOTALL, where, status));
  if (U_FAILURE(status)) throw std::runtime_error("bad test pattern");
  return compiled;
}

// Member order matters: cases fill this aggregate by position, up to all seven members in the
// time-out test, or by designated names, which must follow the declaration order. A member added
// anywhere but at the end shifts the positional cases.
struct Call {
  std::string pattern = "Figure (\\d+)";
  std::string sequenceName = "Figure";
  Format format = Format::arabic;
  TextScope scope = TextScope::body;
  bool insertBookmark = false;
  std::optional<std::string> bookmarkTemplate{};
  std::int32_t timeLimit = kCaptionPatternTimeLimit;

  // The compiled pattern is a temporary that lives to the end of the full expression, so the
  // reference passed on stays valid for the whole call.
  WrapCaptionResult on(WordDocument& document) const {
    return wrapCaptionSequenceFields(document, *compile(pattern), sequenceName, format, scope, insertBookmark,
                                     bookmarkTemplate, timeLimit);
  }
};

// Assigns the children straight to the body. Tests that expect modifiedParts to be empty
// afterwards rely on this marking no part.
WordDocument documentOf(std::vector<BodyChild> children) {
  WordDocument document;
  document.body.children = std::move(children);
  return document;
}
// Gives every text a run of its own, an empty text included, so a case decides exactly where the
// run borders fall inside a caption.
BodyChild paragraphOf(std::vector<std::string> texts) {
  std::vector<tessaro::Run> runs;
  for (auto& text : texts) runs.emplace_back(std::move(text), RunProperties{});
  return BodyChild::paragraph(Paragraph(std::move(runs), {}));
}

// The children of a paragraph in short: a text run as its text, a SEQ field
// (its runs, in either stored shape) as "{SEQ name: result}", bookmark
// markers as "[id name" and "]id".
std::vector<std::string> shapeOf(const Paragraph& paragraph) {
  // Fields come with the indexes of their first and last run, counted over runs alone; shown holds
  // their results in the same order, so one index serves both lists.
  const auto fields = FieldParser::parse(paragraph);
  const auto shown = shownResults(paragraph);
  std::vector<std::string> shape;
  // Starts at -1 because it is raised on meeting a run, before it is compared. Markers and other
  // children do not raise it, which keeps it in step with the parser's run indexes.
  std::int64_t runIndex = -1;
  std::size_t field = 0;
  for (const auto& child : paragraph.children) {
    const tessaro::Run* run = child.asRun();
    if (run) ++runIndex;
    if (const auto* marker = child.as<BookmarkRangeMarker>()) {
      // The name is read for a start marker alone; an end marker is told by its id.
      shape.push_back(marker->kind == RangeMarkerKind::start ? "[" + std::to_string(marker->id) + " " + *marker->name
                                                              : "]" + std::to_string(marker->id));
    } else if (run && field < fields.size() && runIndex >= fields[field].startRunIdx) {
      // The runs of a field add nothing until its last one, which writes the field once and moves
      // on to the next. With a field over runs 1 to 5, runs 1 to 4 are passed over and run 5
      // writes it; a field held in one run is written at once.
      if (runIndex == fields[field].endRunIdx) {
        // The spaces in an expected text such as "{ SEQ Figure :12}" belong to the instruction
        // itself. at() throws if fewer results than fields were found.
        shape.push_back("{" + fields[field].instrText + ":" + shown.at(field) + "}");
        ++field;
      }
    } else if (run) {
      shape.push_back(run->text.str());
    } else {
      // Keeps a child of any further kind visible, so that one left in the paragraph by mistake
      // makes the comparison fail.
      shape.push_back("other");
    }
  }
  return shape;
}

// Several cases break more than one rule, which pins the order of the checks: the number of
// capture groups, then the bookmark template, then the scope. The first case breaks all three and
// must report the group; the third lacks a template and asks for all scopes, and must report the
// template. In the last, the template is not looked at because no bookmark is asked for.
TEST(CaptionSequenceWrappingTest, RefusesBadRequestsInOrderAndChangesNothing) {
  const struct {
    const char* name;
    Call call;
    Case error;
    std::int64_t groups;
  } cases[] = {
      {"no group beats the rest", {"Figure \\d+", "Figure", Format::arabic, TextScope::all, true}, Case::patternMissingCaptureGroup, 0},
      {"two groups", {"(Figure) (\\d+)"}, Case::patternMissingCaptureGroup, 2},
      {"bookmark without template", {.scope = TextScope::all, .insertBookmark = true}, Case::bookmarkTemplateMissing, 0},
      {"template without the number", {.insertBookmark = true, .bookmarkTemplate = "fig_{number}"},
       Case::bookmarkTemplateMissing, 0},
      {"all scope", {.scope = TextScope::all, .bookmarkTemplate = "ignored"}, Case::scopeNotImplemented, 0},
  };
  for (const auto& c : cases) {
    WordDocument document = documentOf({paragraphOf({"Figure 1"})});
    const WordDocument before = document;
    try {
      c.call.on(document);
      // Records a failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << c.name;
    } catch (const WrapCaptionError& error) {
      EXPECT_EQ(error.errorCase(), c.error) << c.name;
      // For a wrong group count the value is the number of groups found, 0 or 2 here; the other
      // refusals carry 0.
      EXPECT_EQ(error.value(), c.groups) << c.name;
      if (c.error == Case::scopeNotImplemented) {
        EXPECT_EQ(error.payload(), "all");
      }
    }
    EXPECT_TRUE(document.body.children.sameList(before.body.children)) << c.name;
  }
}

// ICU gives match positions in UTF-16 units, while run texts are UTF-8. In "😀圖 1" the emoji takes
// units 0 and 1, the next character 2 and the space 3, so the number starts at unit 4, which is
// byte 8 of the text. Counting bytes or code points instead would cut at the wrong place. The
// other cases check that no empty run is left where the number filled a run or crossed an empty
// one.
TEST(CaptionSequenceWrappingTest, CutsTheNumberOutOfItsRunsAtUtf16Positions) {
  const struct {
    const char* name;
    std::string pattern;
    std::vector<std::string> runs;
    std::vector<std::string> shape;
  } cases[] = {
      {"inside one run", "Figure (\\d+)", {"Figure 12 shows"}, {"Figure ", "{ SEQ Figure :12}", " shows"}},
      {"a whole run after the label", "Figure (\\d+)", {"Figure ", "3"}, {"Figure ", "{ SEQ Figure :3}"}},
      {"over two runs", "Figure (\\d+)", {"Figure 1", "2 cap"}, {"Figure ", "{ SEQ Figure :12}", " cap"}},
      {"over three with an empty one", "Figure (\\d+)", {"Figure 1", "", "2"}, {"Figure ", "{ SEQ Figure :12}"}},
      {"surrogate pairs before the number", "圖 (\\d+)", {"😀圖 1", "2 說明"}, {"😀圖 ", "{ SEQ Figure :12}", " 說明"}},
      {"Unicode digits", "Figure (\\d+)", {"Figure １２."}, {"Figure ", "{ SEQ Figure :１２}", "."}},
      {"the first caption only", "Figure (\\d+)", {"Figure 1 and Figure 2"},
       {"Figure ", "{ SEQ Figure :1}", " and Figure 2"}},
      {"escaped result", "Figure (\\S+)", {"Figure <1&2>"}, {"Figure ", "{ SEQ Figure :<1&2>}"}},
  };
  for (const auto& c : cases) {
    WordDocument document = documentOf({paragraphOf(c.runs)});
    const WrapCaptionResult result = Call{c.pattern}.on(document);
    // The members are the matched paragraphs, the fields inserted, the top-level index for each
    // field, and the skipped paragraphs with reasons.
    EXPECT_EQ(result, (WrapCaptionResult{1, 1, {0}, {}})) << c.name;
    EXPECT_EQ(shapeOf(*document.body.children[0].asParagraph()), c.shape) << c.name;
    EXPECT_EQ(document.modifiedParts, (std::set<std::string>{"word/document.xml"})) << c.name;
  }
}

// A group can match and still give nothing to wrap. On "Figure x" the first pattern's group
// matches the empty text at offset 7, and the second pattern's group takes no part in the match.
// The first pattern matches one of the two paragraphs and the second matches both, hence "at least
// 1" below.
TEST(CaptionSequenceWrappingTest, AGroupThatTakesNoTextLeavesTheCaptionAsItIs) {
  for (const char* pattern : {"Figure (\\d*)x", "Figure (\\d)?x|Figure"}) {
    WordDocument document = documentOf({paragraphOf({"Figure x"}), paragraphOf({"Figure"})});
    const WrapCaptionResult result = Call{pattern}.on(document);
    EXPECT_EQ(result.fieldsInserted, 0) << pattern;
    EXPECT_GE(result.matchedParagraphs, 1) << pattern;
    EXPECT_TRUE(document.modifiedParts.empty()) << pattern;
  }
}

TEST(CaptionSequenceWrappingTest, SkipsParagraphsThatAlreadyHoldTheSequence) {
  Paragraph simple("Figure 4", {});
  // The typed 4 lies outside this field, yet the paragraph is skipped: one field of the sequence
  // anywhere in it is enough, and switches after the name do not hide it.
  simple.children.push_back(FieldSimple{" SEQ Figure \\* ARABIC ", {}});
  WordDocument document = documentOf({
      BodyChild::paragraph(wholeFieldParagraph("Figure", "2")),  // shows "Figure 2"
      BodyChild::paragraph(simple),
      // A caption as Word writes it, read from a part: the field spread over runs.
      BodyChild::paragraph(spreadFieldParagraph(" SEQ Figure \\* ARABIC ", tessaro::Run("3", {}))),
      paragraphOf({"Table 1"}),
      paragraphOf({"Figure 5"}),
  });
  auto& spread = *document.body.children[2].editParagraph();
  // The helper yields the field alone, so the label is put before it to make the paragraph read
  // "Figure 3" and match the pattern.
  spread.children.insert(spread.children.begin(), tessaro::Run("Figure ", {}));
  document.modifiedParts.clear();
  const WrapCaptionResult result = Call{}.on(document);
  const std::string reason = "already wraps SEQ Figure";
  // Four paragraphs match, since "Table 1" does not. Three of them are skipped with a reason and
  // the one at index 4 is wrapped.
  EXPECT_EQ(result, (WrapCaptionResult{4, 1, {4}, {{0, reason}, {1, reason}, {2, reason}}}));
}

// A number that a field shows, or one whose runs would swallow a field's
// characters, is no typed number: cutting it out dropped the field's begin
// and instruction and left its end alone in the paragraph.
TEST(CaptionSequenceWrappingTest, ANumberAFieldShowsOrSpansIsLeftAsItIs) {
  auto labelled = [](Paragraph paragraph) {
    paragraph.children.insert(paragraph.children.begin(), tessaro::Run("Figure ", {}));
    return paragraph;
  };
  auto withTail = [](Paragraph paragraph, const std::string& tail) {
    paragraph.children.emplace_back(tessaro::Run(tail, {}));
    return paragraph;
  };
  // In the last case the field shows nothing, so the text reads "Figure 3" and the 3 starts at
  // offset 7, the very place where the field's empty result stands. A cut from the end of the
  // label to the 3 would take the field along.
  const struct {
    const char* name;
    Paragraph paragraph;
  } cases[] = {
      {"another sequence's result", labelled(spreadFieldParagraph(" SEQ Table ", tessaro::Run("1", {})))},
      {"a page number's result", labelled(spreadFieldParagraph(" PAGE ", tessaro::Run("7", {})))},
      {"a field between the number's runs", withTail(labelled(spreadFieldParagraph(" PAGE ", tessaro::Run("", {}))), "3")},
  };
  for (const auto& c : cases) {
    WordDocument document = documentOf({BodyChild::paragraph(c.paragraph)});
    const WordDocument before = document;
    const WrapCaptionResult result = Call{}.on(document);
    // The paragraph counts as matched, but it is neither wrapped nor listed as skipped, because it
    // holds no field of the wanted sequence.
    EXPECT_EQ(result, (WrapCaptionResult{1, 0, {}, {}})) << c.name;
    EXPECT_TRUE(document.body.children.sameList(before.body.children)) << c.name;
    EXPECT_TRUE(document.modifiedParts.empty()) << c.name;
  }
}

// Captions inside a table or content control are reported by the index of the body child that
// holds them, so the table at 1 gives 1 three times, nested table included. The raw block at 3 is
// neither searched nor changed.
TEST(CaptionSequenceWrappingTest, ReportsTheTopLevelIndexOfTablesAndControls) {
  BodyChild nested = tableOf({{paragraphOf({"Figure 3"})}});
  WordDocument document = documentOf({
      paragraphOf({"Intro"}),
      tableOf({{paragraphOf({"Figure 1"}), nested}, {paragraphOf({"Figure 2"})}}),
      BodyChild::contentControl(ContentControl{}, {paragraphOf({"Figure 4"})}),
      BodyChild::rawBlockElement({"customXml", "<w:customXml><w:p><w:r><w:t>Figure 9</w:t></w:r></w:p></w:customXml>"}),
  });
  const WordDocument before = document;
  const WrapCaptionResult result = Call{}.on(document);
  EXPECT_EQ(result, (WrapCaptionResult{4, 4, {1, 1, 1, 2}, {}}));
  // Children without a caption must still be the very nodes the copy shares, not equal rebuilt
  // ones.
  EXPECT_TRUE(document.body.children[0].sameNode(before.body.children[0]));
  EXPECT_TRUE(document.body.children[3].sameNode(before.body.children[3]));
  const Table& table = *document.body.children[1].asTable();
  const Table& inner = *table.rows[0]->cells[0]->children[1].asTable();
  EXPECT_EQ(shapeOf(*inner.rows[0]->cells[0]->children[0].asParagraph()),
            (std::vector<std::string>{"Figure ", "{ SEQ Figure :3}"}));
  // The copy taken before keeps its text.
  EXPECT_EQ(before.body.children[1].asTable()->getText(), "Figure 1\tFigure 2");
}

// Both placeholders in the template are replaced, so number 1 gives the name f1<&"1. The model
// holds that name as it is; the characters are escaped when the XML is written.
TEST(CaptionSequenceWrappingTest, EnclosesEachFieldInANumberedBookmark) {
  WordDocument document = documentOf({paragraphOf({"Figure 1"}), paragraphOf({"Figure 2"})});
  document.nextBookmarkId = 7;
  const WrapCaptionResult result =
      Call{.format = Format::roman, .insertBookmark = true, .bookmarkTemplate = "f${number}<&\"${number}"}.on(document);
  EXPECT_EQ(result.fieldsInserted, 2);
  // The two bookmarks take ids 7 and 8, which leaves the counter at 9.
  EXPECT_EQ(document.nextBookmarkId, 9);
  // The format goes into the instruction alone: the shown result stays the typed 1 and is not
  // turned into a roman numeral.
  EXPECT_EQ(shapeOf(*document.body.children[0].asParagraph()),
            (std::vector<std::string>{"Figure ", "[7 f1<&\"1", "{ SEQ Figure \\* ROMAN :1}", "]7"}));
  EXPECT_EQ(document.body.children[1].asParagraph()->toXML(),
            "<w:p><w:r><w:t xml:space=\"preserve\">Figure </w:t></w:r>"
            "<w:bookmarkStart w:id=\"8\" w:name=\"f2&lt;&amp;&quot;2\"/>" +
                toFieldXML(SequenceField{"Figure", Format::roman, std::nullopt, false, "2"}) +
                "<w:bookmarkEnd w:id=\"8\"/></w:p>");

  // A counter at its end refuses rather than wrap round, changing nothing.
  WordDocument full = documentOf({paragraphOf({"Figure 1"}), paragraphOf({"Figure 2"})});
  // The first caption could still take this id, but the second would need INT64_MAX and a counter
  // beyond it. The whole request is refused, the first caption included.
  full.nextBookmarkId = INT64_MAX - 1;
  const WordDocument fullBefore = full;
  // The outer parentheses are needed: the preprocessor does not treat braces as grouping and would
  // split the macro's argument at the comma.
  EXPECT_THROW((Call{.insertBookmark = true, .bookmarkTemplate = "b${number}"}.on(full)), WordError);
  EXPECT_TRUE(full.body.children.sameList(fullBefore.body.children));
  EXPECT_EQ(full.nextBookmarkId, INT64_MAX - 1);

  // Nothing wrapped: the counter and the parts stay.
  WordDocument plain = documentOf({paragraphOf({"No caption"})});
  plain.nextBookmarkId = 3;
  Call{.insertBookmark = true, .bookmarkTemplate = "b${number}"}.on(plain);
  EXPECT_EQ(plain.nextBookmarkId, 3);
  EXPECT_TRUE(plain.modifiedParts.empty());
}

TEST(CaptionSequenceWrappingTest, APatternThatRunsTooLongChangesNothing) {
  // The first paragraph would be wrapped; the second makes the pattern
  // backtrack without end.
  WordDocument document = documentOf({paragraphOf({"Figure 1"}), paragraphOf({std::string(60, 'a') + "!"})});
  const WordDocument before = document;
  try {
    // Sixty letters can be split into ones and twos in about 2.5 million million ways, and with no
    // b after them all of them fail. The second alternative uses a non-capturing group, so the
    // pattern still has the one capture group required. The last argument sets the time limit to 1
    // to end the search quickly.
    Call{"Figure (\\d+)|(?:a|aa)+b", "Figure", Format::arabic, TextScope::body, true, "b${number}", 1}.on(document);
    ADD_FAILURE() << "no time-out";
  } catch (const WrapCaptionError& error) {
    EXPECT_EQ(error.errorCase(), Case::patternTimedOut);
    EXPECT_NE(error.errorDescription().find("too long"), std::string::npos);
  }
  EXPECT_TRUE(document.body.children.sameList(before.body.children));
  EXPECT_EQ(document.nextBookmarkId, before.nextBookmarkId);
  EXPECT_TRUE(document.modifiedParts.empty());
}

TEST(CaptionSequenceWrappingTest, APatternTextThatDoesNotCompileIsRefused) {
  WordDocument document = documentOf({paragraphOf({"Figure 1"})});
  // Calls the overload that takes the pattern as text with ICU flags, here 0, and compiles it
  // itself; Call would throw from its own compile first.
  const auto wrap = [&](const std::string& pattern) {
    return wrapCaptionSequenceFields(document, pattern, 0, "Figure", Format::arabic, TextScope::body, false,
                                     std::nullopt);
  };
  // An unclosed group, a group opening cut short, and a repeat count too large for 32 bits.
  for (const char* pattern : {"Figure (\\d+", "(?<", "Figure (\\d{99999999999})"}) {
    try {
      wrap(pattern);
      ADD_FAILURE() << pattern;
    } catch (const WrapCaptionError& error) {
      EXPECT_EQ(error.errorCase(), Case::invalidPattern) << pattern;
      // ICU's own error name, which begins with U_, must follow the fixed text.
      EXPECT_TRUE(error.errorDescription().starts_with("Invalid regular expression: U_")) << pattern;
    }
  }
  // Has to stand before the last call below, which does insert a field and so marks the part.
  EXPECT_TRUE(document.modifiedParts.empty());
  // Ill-formed UTF-8 in a pattern reads as U+FFFD.
  EXPECT_EQ(wrap("\xff(\\d)").fieldsInserted, 0);
  EXPECT_EQ(wrap("Figure (\\d+)").fieldsInserted, 1);
}

TEST(CaptionSequenceWrappingTest, TheSavedPartHoldsBookmarkFieldAndEndWhereTheNumberStood) {
  packagetest::TemporaryRoot root;
  const std::string input =
      packagetest::Package::minimal(
          "<w:p><w:bookmarkStart w:id=\"4\" w:name=\"old\"/><w:r><w:rPr><w:b/></w:rPr><w:t>Figure 12: cat</w:t></w:r>"
          "<w:bookmarkEnd w:id=\"4\"/></w:p><w:p><w:r><w:t>untouched</w:t></w:r></w:p>"
          "<w:p><w:r><w:tab/><w:t>Figure 3 dog</w:t></w:r></w:p>")
          .writeTo(root.input("in.docx"));
  WordDocument document = DocxReader::read(input);
  // The counter starts one past the largest bookmark id read, 4, so new bookmarks cannot clash
  // with those of the file.
  ASSERT_EQ(document.nextBookmarkId, 5);
  Call{.insertBookmark = true, .bookmarkTemplate = "_Fig${number}"}.on(document);
  const std::string part = *ziptest::entry(ziptest::entriesOfData(DocxWriter::packageData(document)), "word/document.xml");
  SequenceField field{"Figure"};
  field.cachedResult = "12";
  // Both halves of the cut run keep its bold property. "Figure " now ends in a space and needs
  // xml:space, while ": cat" does not. The new bookmark lies wholly inside the old one, whose end
  // stays behind the rest of the text.
  const std::string expected =
      "<w:p><w:bookmarkStart w:id=\"4\" w:name=\"old\"/><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Figure "
      "</w:t></w:r><w:bookmarkStart w:id=\"5\" w:name=\"_Fig12\"/>" +
      toFieldXML(field) +
      "<w:bookmarkEnd w:id=\"5\"/><w:r><w:rPr><w:b/></w:rPr><w:t>: cat</w:t></w:r><w:bookmarkEnd w:id=\"4\"/></w:p>"
      "<w:p><w:r><w:t>untouched</w:t></w:r></w:p>";
  EXPECT_NE(part.find(expected), std::string::npos) << part;
  // A run cut in two keeps its tab once, before the text as read.
  EXPECT_NE(part.find("<w:p><w:r><w:tab/><w:t xml:space=\"preserve\">Figure </w:t></w:r><w:bookmarkStart w:id=\"6\""),
            std::string::npos)
      << part;
  // The part after the number must not repeat the tab. The id is 6 because the paragraph between
  // has no caption and used none up.
  EXPECT_NE(part.find("<w:bookmarkEnd w:id=\"6\"/><w:r><w:t xml:space=\"preserve\"> dog</w:t></w:r></w:p>"),
            std::string::npos)
      << part;
  document.close();
}

}  // namespace caption_sequence_wrapping_test
}  // namespace tessaro
