#include <gtest/gtest.h>

#include <string>

#include "tessaro/models/ShownText.h"
#include "tessaro/models/Table.h"

#include "tessaro/models/Run.h"

namespace tessaro {
namespace shown_text_test {

// The document's text loses its white space at both ends; a text that was cut
// comes back well-formed, one that needed no cut as it came.
TEST(ShownTextTest, TheDocumentTextIsTrimmedAndACutTextIsWellFormed) {
  const struct {
    const char* name;
    std::string text;
    std::string expected;
  } cases[] = {
      {"nothing to cut", "One\ntwo", "One\ntwo"},
      {"line breaks at the end", "One\ntwo\n\n", "One\ntwo"},
      {"white space at both ends", "\n \u00A0One two\u3000\n", "One two"},
      {"only white space", "\n\n \n", ""},
      {"an ill-formed byte inside a cut text", "\nA\xFF" "B\n", "A\xEF\xBF\xBD" "B"},
      {"an ill-formed byte in a text not cut", "A\xFF" "B", "A\xFF" "B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trimmedDocumentText(c.text), c.expected);
  }
}

// A paragraph whose mark was deleted under tracking runs on into the next in
// the text as it stands (deleted text left out), as accepting shows it; an
// inserted mark parts its paragraph from the next. get_text read the deleted
// mark's paragraph as a line of its own.
TEST(ShownTextTest, ADeletedMarkJoinsItsParagraphToTheNext) {
  const auto marked = [](const char* text, const char* mark) {
    Paragraph paragraph(text);
    if (*mark) {
      RunProperties properties;
      properties.extras.edit().rawChildren =
          std::vector<RawElement>{{mark, std::string("<w:") + mark + " w:id=\"1\" w:author=\"A\"/>"}};
      paragraph.properties.extras.edit().markRunProperties = properties;
    }
    return BodyChild::paragraph(std::move(paragraph));
  };
  const auto table = [] { return BodyChild::table(Table({TableRow({TableCell("cell")}, {})}, {})); };
  const auto cellOf = [](std::vector<BodyChild> blocks) {
    TableCell cell;
    cell.children = std::move(blocks);
    return BodyChild::table(Table({TableRow({std::move(cell)}, {})}, {}));
  };
  const struct {
    const char* name;
    std::vector<BodyChild> blocks;
    std::string expected;
  } cases[] = {
      {"deleted mark", {marked("one", "del"), marked("two", "")}, "onetwo"},
      {"mark moved away", {marked("one", "moveFrom"), marked("two", "")}, "onetwo"},
      {"two deleted marks in a row", {marked("a", "del"), marked("b", "del"), marked("c", "")}, "abc"},
      {"inserted mark", {marked("one", "ins"), marked("two", "")}, "one\ntwo"},
      {"deleted mark before a table", {marked("one", "del"), table(), marked("two", "")}, "one\ncell\ntwo"},
      {"deleted mark of the last paragraph", {marked("one", ""), marked("two", "del")}, "one\ntwo"},
      {"deleted mark in a cell", {cellOf({marked("one", "del"), marked("two", ""), marked("three", "")})},
       "onetwo\nthree"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    appendShownText(c.blocks, text);
    EXPECT_EQ(trimmedDocumentText(text), c.expected);
  }
}

// A symbol Word put in (w:sym) shows the character its w:char names, in a
// run as in kept XML, where a reader sees the symbol: get_text read "A-B",
// its minus the Symbol font's, as "AB". A value that names no character
// text may hold shows nothing.
TEST(ShownTextTest, ASymbolShowsTheCharacterItNames) {
  const struct {
    const char* name;
    const char* symbol;
    std::string expected;  // after "A"
  } cases[] = {
      {"the Symbol font's minus", R"(<w:sym w:font="Symbol" w:char="F02D"/>)", "\u2212"},
      {"the Symbol font's alpha, its code outside the private use area", R"(<w:sym w:font="symbol" w:char="0061"/>)",
       "\u03B1"},
      {"a code the Symbol font leaves empty", R"(<w:sym w:font="Symbol" w:char="F080"/>)", "\uF080"},
      {"a font whose name only starts alike", R"(<w:sym w:font="SymbolPS" w:char="F02D"/>)", "\uF02D"},
      {"a Wingdings face, lower-case digits", R"(<w:sym w:font="Wingdings" w:char="f04a"/>)", "\uF04A"},
      {"a code outside the private use area", R"(<w:sym w:font="Arial" w:char="2212"/>)", "\u2212"},
      {"no code", R"(<w:sym w:font="Symbol"/>)", ""},
      {"three digits", R"(<w:sym w:font="Symbol" w:char="F02"/>)", ""},
      {"not hexadecimal", R"(<w:sym w:font="Symbol" w:char="F0G2"/>)", ""},
      {"a control", R"(<w:sym w:font="Symbol" w:char="0007"/>)", ""},
      {"a surrogate", R"(<w:sym w:font="Symbol" w:char="D800"/>)", ""},
      {"a noncharacter", R"(<w:sym w:font="Symbol" w:char="FFFF"/>)", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tessaro::Run run("A", RunProperties());
    run.rawElements = std::vector<RawElement>{{"sym", c.symbol}};
    std::string fromRun;
    appendShownRunText(run, fromRun);
    EXPECT_EQ(fromRun, "A" + c.expected);
    std::string fromXML;
    appendShownTextOfXML(std::string("<w:r><w:t>A</w:t>") + c.symbol + "<w:t>B</w:t></w:r>", fromXML);
    EXPECT_EQ(fromXML, "A" + c.expected + "B");
  }
}

// A run's text shows its kept elements where the run, written, puts them:
// a run cut from one that read a tab before its text, its text changed
// since, is written with the tab first and was shown with the tab after its
// text, so that a session's text export put tabs where its saved file,
// reopened, did not.
TEST(ShownTextTest, ARunShowsItsKeptElementsWhereItIsWrittenWithThem) {
  using Piece = RunContentPiece;
  const RawElement tab{"tab", "<w:tab/>"};
  const struct {
    const char* name;
    std::string text;
    std::vector<Piece> order;
    std::size_t elements;
    std::string expected;
  } cases[] = {
      {"the order as read", "ab=29", {{Piece::Kind::element, {}}, {Piece::Kind::text, "ab=29"}}, 1, "\tab=29"},
      {"the text cut since", "ab=", {{Piece::Kind::element, {}}, {Piece::Kind::text, "ab=29"}}, 1, "\tab="},
      {"text between two tabs, changed since", "xyz",
       {{Piece::Kind::element, {}}, {Piece::Kind::text, "a"}, {Piece::Kind::element, {}}}, 2, "\txyz\t"},
      {"text given to a run that read none", "new", {{Piece::Kind::element, {}}}, 1, "new\t"},
      {"an order naming other elements", "ab", {{Piece::Kind::element, {}}, {Piece::Kind::text, "ab"}}, 2, "ab\t\t"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tessaro::Run run(c.text, RunProperties());
    run.rawElements = std::vector<RawElement>(c.elements, tab);
    run.extras.edit().contentOrder = c.order;
    std::string shown;
    appendShownRunText(run, shown);
    EXPECT_EQ(shown, c.expected);
    std::string written;
    appendShownTextOfXML(run.toXML(), written);
    EXPECT_EQ(shown, written) << run.toXML();
  }
}

}  // namespace shown_text_test
}  // namespace tessaro
