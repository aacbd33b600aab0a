/*
 * Checks the tools that read a document back: run listings, text with inline marks, searches by
 * text or formatting, and word counts. Most tests build paragraphs in memory with the small
 * helpers, put them in session "d" through use() and compare the whole reply as exact text.
 * Calling use() again replaces the document, so one test can go through many of them. Two tests
 * open real files with a separate harness instead, and one of these compares a session with its
 * saved and reopened copy. Expected replies also fix how each tool treats arguments of the wrong
 * type, empty documents and characters made of several code points.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"

namespace velnor::server {
namespace read_back_tools_test {

using testing::Harness;
using testing::quoted;
using testing::TempDir;
using namespace tessaro;

// Without a callback the run keeps default properties. The check is needed because calling an
// empty std::function throws.
tessaro::Run run(std::string text, const std::function<void(RunProperties&)>& format = {}) {
  RunProperties properties;
  if (format) format(properties);
  return tessaro::Run(std::move(text), std::move(properties));
}

Paragraph paragraph(std::vector<tessaro::Run> runs) { return Paragraph(std::move(runs), {}); }

// The font size is in half-points, so 22 is listed as 11pt.
const auto boldItalicRed11 = [](RunProperties& p) {
  p.bold = true;
  p.italic = true;
  p.color = std::string("ff0000");
  p.fontSize = 22;
};

// The anchor is set after construction, so the same helper builds links to an address, links to a
// place in the document and links with no target at all.
Hyperlink link(std::string text, std::optional<std::string> url, std::optional<std::string> anchor) {
  Hyperlink h = Hyperlink::external("h", text, std::move(url), std::nullopt);
  h.anchor = std::move(anchor);
  return h;
}

struct ReadBackToolsTest : ::testing::Test {
  Harness h;
  // Puts the document in session "d", replacing what was there.
  void use(WordDocument document) {
    // The old session goes first so that a test can call this repeatedly. On the first call there
    // is no "d" yet, and removing it must do no harm.
    h.server.sessions().removeSession("d");
    Session s;
    s.document = std::move(document);
    // The parts are cleared and the new session replaces the old one whole, so no change from an
    // earlier document of the same test carries over.
    s.document.modifiedParts.clear();
    s.trackChangesEnforced = false;
    h.server.sessions().insert("d", std::move(s));
  }
  void use(std::vector<Paragraph> paragraphs) {
    WordDocument d;
    // Each paragraph is moved out of the vector, which this function owns because it takes it by
    // value.
    for (auto& p : paragraphs) d.appendParagraph(std::move(p));
    use(std::move(d));
  }
  // Takes the arguments as JSON members without braces and adds the session id. The comma is added
  // only when there are arguments: "" gives {"doc_id":"d"}, which is still valid JSON.
  std::string ok(const std::string& tool, const std::string& args) {
    return h.ok(tool, R"({"doc_id":"d")" + (args.empty() ? "" : "," + args) + "}");
  }
  std::string error(const std::string& tool, const std::string& args) {
    // Builds the same JSON as ok(), for calls that must be refused.
    return h.error(tool, R"({"doc_id":"d")" + (args.empty() ? "" : "," + args) + "}");
  }
};

TEST_F(ReadBackToolsTest, HelloReadBackThreeWays) {
  // One run seen by three tools: the run listing shows the colour as written with a "#", while the
  // markup names it "red" and puts the colour mark outside the asterisks.
  use({paragraph({run("Hello", boldItalicRed11)})});
  EXPECT_EQ(
      ok("get_paragraph_runs", R"("paragraph_index":0)"),
      "Paragraph [0] Runs:\n  Run [0]:\n    Text: \"Hello\"\n    Format: bold, italic, color:#ff0000, size:11pt\n");
  EXPECT_EQ(ok("get_text_with_formatting", ""), "[0] {{color:red}}***Hello***{{/color}}");
  // The format type is accepted as "Bold", but the reply spells it in lower case.
  EXPECT_EQ(ok("list_all_formatted_text", R"("format_type":"Bold")"),
            "Found 1 bold text segment(s):\n[Para 0] \"Hello\"\n");
  // Reading must not mark the session as changed.
  EXPECT_FALSE(h.server.sessions().find("d")->dirty);
}

// A long document is read back and searched in stretches side by side:
// every paragraph's line and match comes once, in paragraph order, under
// its own index.
TEST_F(ReadBackToolsTest, ListingsOfALongDocumentKeepParagraphOrder) {
  // Every ninth paragraph from 0 to 5994 holds "alpha", which makes 667 matches spread over the
  // whole document.
  constexpr std::size_t kParagraphs = 6000;
  std::vector<Paragraph> paragraphs;
  std::string markup;
  std::string matches;
  std::string listed = "Paragraphs:\n";
  std::size_t found = 0;
  // Builds the document and the three expected replies in the same pass, so each paragraph's index
  // and text agree in all of them.
  for (std::size_t i = 0; i < kParagraphs; ++i) {
    const bool alpha = i % 9 == 0;
    const std::string text = (alpha ? "alpha " : "beta ") + std::to_string(i);
    paragraphs.push_back(paragraph({alpha ? run(text, [](RunProperties& p) { p.bold = true; }) : run(text)}));
    // The line break comes before each entry but the first, so the markup ends without one. The
    // two listings below end every entry with a line break.
    markup += (i == 0 ? "[" : "\n[") + std::to_string(i) + "] " + (alpha ? "**" + text + "**" : text);
    listed += "[" + std::to_string(i) + "] (Normal) " + text + "...\n";
    if (alpha) {
      ++found;
      // The longest text, "alpha 5994", has 10 characters and fits in the default context, so no
      // dots mark a cut. The paragraph listing, in contrast, puts dots after short texts too.
      matches += "[Para " + std::to_string(i) + "] " + text + "\n  Format: bold\n";
    }
  }
  use(std::move(paragraphs));
  EXPECT_EQ(ok("get_text_with_formatting", ""), markup);
  EXPECT_EQ(ok("search_text_with_formatting", R"("query":"alpha")"),
            "Found " + std::to_string(found) + " match(es) for 'alpha':\n" + matches);
  // With no match the reply is a sentence of its own and not a count of zero.
  EXPECT_EQ(ok("search_text_with_formatting", R"("query":"gamma")"), "No matches found for 'gamma'");
  EXPECT_EQ(ok("get_paragraphs", ""), listed);
}

TEST_F(ReadBackToolsTest, RunListingShowsEveryFormatAndTheLinks) {
  Paragraph p = paragraph({
      run("a",
          [](RunProperties& r) {
            r.strikethrough = true;
            r.underline = UnderlineType::dashed;
            r.highlight = HighlightColor::darkYellow;
            // An odd number of half-points: 21 is 10.5pt, and the listing shows the whole part,
            // 10pt.
            r.fontSize = 21;
            r.fontName = std::string("Arial");
            r.verticalAlign = VerticalAlign::superscript;
          }),
      run(""),
      run("x^2", [](RunProperties& r) { r.verticalAlign = VerticalAlign::superscript; }),
  });
  // The link goes between the first two runs but takes no run number: "a", the empty run and "x^2"
  // stay runs 0, 1 and 2, and the links are listed after them.
  p.children.insert(p.children.begin() + 1, link("site", std::string("https://e.x"), std::nullopt));
  p.children.emplace_back(link("here", std::nullopt, std::string("_Toc1")));
  p.children.emplace_back(link("nowhere", std::nullopt, std::nullopt));
  use({Paragraph(), p});
  // A paragraph without runs gives the heading alone and is not an error.
  EXPECT_EQ(ok("get_paragraph_runs", R"("paragraph_index":0)"), "Paragraph [0] Runs:\n");
  EXPECT_EQ(
      ok("get_paragraph_runs", R"("paragraph_index":1)"),
      "Paragraph [1] Runs:\n"
      "  Run [0]:\n    Text: \"a\"\n"
      "    Format: strikethrough, underline:dash, highlight:darkYellow, size:10pt, font:Arial, vertAlign:superscript\n"
      "  Run [1]:\n    Text: \"\"\n    Format: (none)\n"
      "  Run [2]:\n    Text: \"x^2\"\n    Format: vertAlign:superscript\n"
      "  Hyperlinks:\n"
      "    - \"site\" -> https://e.x\n"
      "    - \"here\" -> _Toc1\n"
      "    - \"nowhere\" -> unknown\n");
  // The strike marks stand innermost, then the highlight, then the underline. Size, font and
  // superscript have no mark, so "x^2" comes out plain. A space is put before each link but none
  // after it, and a link without a target points to "#".
  EXPECT_EQ(ok("get_text_with_formatting", R"("paragraph_index":1)"),
            "[1] {{underline:dash}}{{highlight:darkYellow}}~~a~~{{/highlight}}{{/underline}} [site](https://e.x)x^2"
            " [here](#_Toc1) [nowhere](#)");
}

TEST_F(ReadBackToolsTest, ListingIndexCountsContentControlsNotTables) {
  WordDocument d;
  d.appendParagraph(Paragraph("top"));
  Table table;
  TableCell cell;
  cell.children = {BodyChild::paragraph(Paragraph("cell"))};
  table.rows.push_back(TableRow({cell}, {}));
  // The table stands between the two paragraphs, so counting its cell would move "inside" from
  // index 1 to 2.
  d.body.children.push_back(BodyChild::table(table));
  d.body.children.push_back(BodyChild::contentControl(
      ContentControl{}, {BodyChild::paragraph(paragraph({run("inside", [](RunProperties& r) { r.bold = true; })}))}));
  use(std::move(d));
  EXPECT_EQ(ok("get_text_with_formatting", ""), "[0] top\n[1] **inside**");
  EXPECT_EQ(ok("get_paragraph_runs", R"("paragraph_index":1)"),
            "Paragraph [1] Runs:\n  Run [0]:\n    Text: \"inside\"\n    Format: bold\n");
  EXPECT_EQ(ok("list_all_formatted_text", R"("format_type":"bold")"),
            "Found 1 bold text segment(s):\n[Para 1] \"inside\"\n");
}

TEST_F(ReadBackToolsTest, MarkupWrapsInnermostFirstAndTrimsTheWhole) {
  // The two bold runs stay apart because the second also has an underline and a colour. The empty
  // italic run between them leaves no marks. A colour without a name is written as its hexadecimal
  // value.
  use({paragraph({run("  lead"), run("b", [](RunProperties& r) { r.bold = true; }),
                  run("", [](RunProperties& r) { r.italic = true; }),
                  run("u",
                      [](RunProperties& r) {
                        r.bold = true;
                        r.underline = UnderlineType::single;
                        r.color = std::string("123456");
                      })}),
       paragraph({run("last  \n")})});
  // Only the reply as a whole is trimmed: the white space after "last" goes, while the two spaces
  // before "lead" stay because "[0] " comes before them.
  EXPECT_EQ(ok("get_text_with_formatting", ""),
            "[0]   lead**b**{{underline:single}}{{color:#123456}}**u**{{/color}}{{/underline}}\n[1] last");
  // An index of another kind counts as absent.
  EXPECT_EQ(ok("get_text_with_formatting", R"("paragraph_index":"1")"), ok("get_text_with_formatting", ""));
  use(WordDocument());
  // A document without paragraphs gives an empty reply, not an error.
  EXPECT_EQ(ok("get_text_with_formatting", ""), "");
}

// Adjacent runs of the same marks are marked once, so that Markdown reads
// the emphasis as the document shows it; the white space at the ends of an
// emphasised stretch stands outside its Markdown marks.
TEST_F(ReadBackToolsTest, MarkupMergesRunsOfTheSameMarks) {
  const auto italic = [](RunProperties& r) { r.italic = true; };
  const auto bold = [](RunProperties& r) { r.bold = true; };
  // Written in capitals while a later case uses small letters; both are shown as "red".
  const auto redItalic = [](RunProperties& r) {
    r.italic = true;
    r.color = std::string("FF0000");
  };
  // In the third case the space after "Go" and the one before "now" both move outside the marks,
  // which leaves two spaces between them. An empty run does not part its neighbours, even with
  // other formatting, so "a" and "b" share one pair of marks. Italic white space alone gets no
  // marks. Colour marks, unlike the asterisks, keep the white space inside.
  const struct {
    std::vector<tessaro::Run> runs;
    std::string line;
  } cases[] = {
      {{run("Refining the ", italic), run("P", italic), run("lan", italic)}, "*Refining the Plan*"},
      {{run("bold ", bold), run("word", bold), run(" end")}, "**bold word** end"},
      {{run("Go ", bold), run(" now ", italic), run("!")}, "**Go**  *now* !"},
      {{run("a", bold), run("", italic), run("b", bold)}, "**ab**"},
      {{run("  ", italic), run("x")}, "  x"},
      {{run("red ", redItalic), run("x", [](RunProperties& r) { r.color = std::string("ff0000"); })},
       "{{color:red}}*red* {{/color}}{{color:red}}x{{/color}}"},
  };
  for (const auto& c : cases) {
    // Each case replaces the document, so the paragraph is always at index 0.
    use({paragraph(c.runs)});
    EXPECT_EQ(ok("get_text_with_formatting", R"("paragraph_index":0)"), "[0] " + c.line);
  }
  // A link between two runs keeps them apart.
  Paragraph linked = paragraph({run("a", italic), run("b", italic)});
  // Position 1 lies between the two runs. Without the link they would merge into "*ab*".
  linked.children.insert(linked.children.begin() + 1, link("l", std::string("https://e.x"), std::nullopt));
  use({linked});
  EXPECT_EQ(ok("get_text_with_formatting", R"("paragraph_index":0)"), "[0] *a* [l](https://e.x)*b*");
}

// A real file whose words are split over runs of the same formatting.
TEST_F(ReadBackToolsTest, MarkupOfARealFileMarksWholeWords) {
  VELNOR_REQUIRE_CORPUS("public");
  TempDir dir;
  const std::string path =
      velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / "pandoc__normalize.docx", dir.path);
  // These documents are opened from a path, so they go through this harness and not through the
  // fixture's session "d".
  testing::LibraryHarness library;
  library.ok("open_document", R"({"doc_id":"n","path":)" + quoted(path) + "}");
  const auto line = [&](int index) {
    return library.ok("get_text_with_formatting", R"({"doc_id":"n","paragraph_index":)" + std::to_string(index) + "}");
  };
  // Letters in as many fonts as runs, after two italic spaces.
  EXPECT_EQ(line(0), "[0]   These are different fonts.");
  // When emphasis and strike meet, the asterisks stand inside the strike marks.
  EXPECT_EQ(line(2), "[2] **These** ***are*** ~~***different***~~ **fonts.**");
}

// Text a tracked replacement took out is not read back in the session, just
// as a read of the saved file does not show it: the listings of the session
// and of the file saved and opened again are the same, in cells too.
TEST_F(ReadBackToolsTest, TrackedDeletionsReadBackAsTheSavedFileDoes) {
  VELNOR_REQUIRE_CORPUS("public");
  TempDir dir;
  const std::string path = velnor::testing::corpusCopy(
      velnor::testing::corpusFolder("public") / "powertools__DA230-TooMuchDataForCell.docx", dir.path);
  // Saved under another name, so that the reread below opens the new file and not the one first
  // loaded.
  const std::string saved = (std::filesystem::path(dir.path) / "saved.docx").string();
  testing::LibraryHarness library;
  library.ok("open_document", R"({"doc_id":"n","path":)" + quoted(path) + "}");
  // Must come before the replacement, which would otherwise leave no deleted text in the document
  // to test with.
  library.ok("enable_track_changes", R"({"doc_id":"n","author":"A"})");
  library.ok("replace_text", R"({"doc_id":"n","find":"Quantity","replace":"Qty"})");
  library.ok("delete_text_as_revision", R"({"doc_id":"n","paragraph_index":0,"start":0,"end":4})");
  library.ok("save_document", R"({"doc_id":"n","path":)" + quoted(saved) + "}");
  library.ok("open_document", R"({"doc_id":"r","path":)" + quoted(saved) + "}");
  // The second string is added right after the session id, so it is either empty or begins with
  // its own comma.
  const std::pair<const char*, const char*> reads[] = {
      {"get_tables", ""},
      {"get_text_with_formatting", R"(,"paragraph_index":10)"},
      {"get_paragraphs", ""},
      {"get_paragraph_runs", R"(,"paragraph_index":0)"},
      {"get_paragraph_runs", R"(,"paragraph_index":10)"},
      {"list_all_formatted_text", R"(,"format_type":"bold")"},
      {"search_by_formatting", R"(,"bold":true)"},
      {"search_text_with_formatting", R"(,"query":"Q")"},
      {"get_word_count_by_section", ""},
      {"get_document_info", ""}};
  for (const auto& [tool, args] : reads) {
    SCOPED_TRACE(std::string(tool) + args);
    std::string session = library.ok(tool, std::string(R"({"doc_id":"n")") + args + "}");
    // If the deleted text were still read, the old and the new word would stand side by side as
    // "QuantityQty".
    EXPECT_EQ(session.find("QuantityQty"), std::string::npos) << session;
    std::string reread = library.ok(tool, std::string(R"({"doc_id":"r")") + args + "}");
    // The document info names the session.
    if (const auto at = reread.find("(r)"); at != std::string::npos) reread.replace(at, 3, "(n)");
    EXPECT_EQ(session, reread);
  }
}

TEST_F(ReadBackToolsTest, FormattedTextListingRulesAndRanges) {
  // Exactly 60 characters, the longest text that is listed without being cut.
  const std::string sixty(60, 'x');
  // 61 characters, the last ones emoji of several code points each.
  const std::string longText =
      std::string(55, 'y') +
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"
      "abcd";
  const auto bold = [](RunProperties& r) { r.bold = true; };
  std::vector<Paragraph> paragraphs = {
      paragraph({run("   ", bold), run(sixty, bold)}),
      paragraph({run(longText, bold), run("plain")}),
      paragraph({run("red", [](RunProperties& r) { r.color = std::string("FF0000"); }),
                 run("blue", [](RunProperties& r) { r.color = std::string("0000ff"); })}),
  };
  // Adds four empty paragraphs, so that a range ending at 5 is valid.
  paragraphs.resize(7);
  use(std::move(paragraphs));
  // The 61-character text is cut to 57 characters and three dots, 60 in all. The 57 are the 55
  // letters and two emoji, each counted as one character and never split. The colour filter
  // ignores case. An end given as the string "5" counts as absent, so the message names no range.
  const struct {
    std::string args, reply;
  } cases[] = {
      {R"("format_type":"BOLD")", "Found 2 bold text segment(s):\n[Para 0] \"" + sixty + "\"\n[Para 1] \"" +
                                      std::string(55, 'y') +
                                      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F"
                                      "\x91\xA9...\"\n"},
      {R"("format_type":"color","color_filter":"0000FF")", "Found 1 color text segment(s):\n[Para 2] \"blue\"\n"},
      {R"("format_type":"color","color_filter":"ff0000")", "Found 1 color text segment(s):\n[Para 2] \"red\"\n"},
      {R"("format_type":"color")", "Found 2 color text segment(s):\n[Para 2] \"red\"\n[Para 2] \"blue\"\n"},
      {R"("format_type":"bold","paragraph_start":1,"paragraph_end":1)",
       "Found 1 bold text segment(s):\n[Para 1] \"" + std::string(55, 'y') +
           "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9...\"\n"},
      {R"("format_type":"font")", "No font text found"},
      {R"("format_type":"italic","paragraph_start":2,"paragraph_end":5)", "No italic text found in paragraphs 2-5"},
      {R"("format_type":"italic","paragraph_start":2,"paragraph_end":"5")", "No italic text found"},
      {R"("format_type":"highlight","color_filter":"FF0000")", "No highlight text found"},
  };
  for (const auto& c : cases) EXPECT_EQ(ok("list_all_formatted_text", c.args), c.reply) << c.args;
}

TEST_F(ReadBackToolsTest, SearchByFormattingFilters) {
  Paragraph p = paragraph(
      {run("Bold", [](RunProperties& r) { r.bold = true; }), run(""), run("  "), run("Red", [](RunProperties& r) {
         r.color = std::string("FF0000");
         r.italic = true;
         r.highlight = HighlightColor::yellow;
       })});
  Hyperlink inLink = link("linked", std::string("https://e.x"), std::nullopt);
  // Bold, yet missing from every reply below: this search looks at the paragraph's own runs and
  // not at those inside links.
  inLink.runs[0].properties.bold = true;
  p.children.emplace_back(inLink);
  use({p});
  // Empty runs are passed over but keep their number, so the white space is run 2 and "Red" is run
  // 3. Colours match in any case but without a "#", while highlight names need their exact case.
  // The string "true" is no boolean, so that filter is dropped and all three runs are found.
  const struct {
    std::string args, reply;
  } cases[] = {
      {"",
       "Found 3 match(es):\n  [Para 0, Run 0]: \"Bold\"\n    Format: bold\n"
       "  [Para 0, Run 2]: \"  \"\n    Format: (none)\n"
       "  [Para 0, Run 3]: \"Red\"\n    Format: italic, color:#FF0000, highlight:yellow\n"},
      {R"("bold":true)", "Found 1 match(es):\n  [Para 0, Run 0]: \"Bold\"\n    Format: bold\n"},
      {R"("bold":false,"italic":true)",
       "Found 1 match(es):\n  [Para 0, Run 3]: \"Red\"\n    Format: italic, color:#FF0000, highlight:yellow\n"},
      {R"("color":"ff0000","highlight":"yellow")",
       "Found 1 match(es):\n  [Para 0, Run 3]: \"Red\"\n    Format: italic, color:#FF0000, highlight:yellow\n"},
      {R"("color":"#FF0000")", "No text found matching the specified formatting"},
      {R"("highlight":"Yellow")", "No text found matching the specified formatting"},
      {R"("bold":"true")",
       "Found 3 match(es):\n  [Para 0, Run 0]: \"Bold\"\n    Format: bold\n"
       "  [Para 0, Run 2]: \"  \"\n    Format: (none)\n"
       "  [Para 0, Run 3]: \"Red\"\n    Format: italic, color:#FF0000, highlight:yellow\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(ok("search_by_formatting", c.args), c.reply) << c.args;
}

TEST_F(ReadBackToolsTest, SearchTextShowsContextAndTheRunItStartsIn) {
  use({paragraph({run("Say Hello")})});
  // Dots stand only where text was left out: here before the match but not after it, because it
  // ends the paragraph. Case is ignored unless the call says otherwise.
  EXPECT_EQ(ok("search_text_with_formatting", R"("query":"hello","context_chars":0)"),
            "Found 1 match(es) for 'hello':\n[Para 0] ...Hello\n  Format: (none)\n");
  Paragraph p = paragraph({run("Say "), run("Hello", [](RunProperties& r) {
                             r.bold = true;
                             r.color = std::string("ff0000");
                             r.underline = UnderlineType::wave;
                           })});
  // Text in links is searched too. The run after this link has its own colour, so the "tail" case
  // shows that the link's length is counted when the run of a match is looked up.
  p.children.emplace_back(link(" hello link", std::string("https://e.x"), std::nullopt));
  p.children.emplace_back(run(" tail", [](RunProperties& r) { r.color = std::string("123456"); }));
  // Two emoji held together by a zero-width joiner: 11 bytes, but one character for the context.
  const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9";
  use({paragraph({run("Say Hello")}), p, paragraph({run("aaaa")}),
       paragraph({run(std::string(25, '.') + "Hello" + family + family + "!")}),
       paragraph({run("e\xCC\x81"
                      "X")})});
  // A negative context works like 0. Matches do not overlap, so "aa" is found twice in "aaaa". A
  // context of 2 takes both emoji whole and leaves out the "!". A context given as a string falls
  // back to the default of 20, which drops only the "S" before "tail". With a context of 1 the "e"
  // keeps its accent, and no dots follow from that since the paragraph starts there.
  const struct {
    std::string args, reply;
  } cases[] = {
      {R"("query":"hello","context_chars":0,"case_sensitive":false)",
       "Found 4 match(es) for 'hello':\n[Para 0] ...Hello\n  Format: (none)\n"
       "[Para 1] ...Hello...\n  Format: bold, color:red, underline:wave\n"
       "[Para 1] ...hello...\n  Format: (none)\n"
       "[Para 3] ...Hello...\n  Format: (none)\n"},
      {R"("query":"hello","case_sensitive":true,"context_chars":-4)",
       "Found 1 match(es) for 'hello':\n[Para 1] ...hello...\n  Format: (none)\n"},
      {R"("query":"aa","context_chars":0)",
       "Found 2 match(es) for 'aa':\n[Para 2] aa...\n  Format: (none)\n"
       "[Para 2] ...aa\n  Format: (none)\n"},
      {R"("query":"Hello","case_sensitive":true,"context_chars":2)",
       "Found 3 match(es) for 'Hello':\n[Para 0] ...y Hello\n  Format: (none)\n"
       "[Para 1] ...y Hello h...\n  Format: bold, color:red, underline:wave\n"
       "[Para 3] .....Hello" +
           family + family + "...\n  Format: (none)\n"},
      {R"("query":"tail","context_chars":"3")",
       "Found 1 match(es) for 'tail':\n[Para 1] ...ay Hello hello link tail\n"
       "  Format: color:#123456\n"},
      {R"("query":"X","context_chars":1,"case_sensitive":true)",
       "Found 1 match(es) for 'X':\n[Para 4] e\xCC\x81X\n  Format: (none)\n"},
      {R"("query":"")", "No matches found for ''"},
      {R"("query":"absent")", "No matches found for 'absent'"},
  };
  for (const auto& c : cases) EXPECT_EQ(ok("search_text_with_formatting", c.args), c.reply) << c.args;
}

TEST_F(ReadBackToolsTest, SearchTextMatchesFoldedAndCanonicalForms) {
  // Paragraphs whose characters are not all their own search keys: a
  // decomposed accent, a Kelvin sign; and one that is.
  use({paragraph({run("cafe\xCC\x81 au lait")}), paragraph({run("5 \xE2\x84\xAA")}),
       paragraph({run("\xE5\x88\x86\xE6\x9E\x90 na\xC3\xAFve")})});
  // The header repeats the query as sent, while the excerpt shows the document's own characters:
  // the composed "É" finds "e" with a separate accent, and "k" finds the Kelvin sign. With
  // case_sensitive the capital letters no longer match.
  const struct {
    std::string args, reply;
  } cases[] = {
      {R"("query":"CAF\u00c9","context_chars":0)",
       "Found 1 match(es) for 'CAF\xC3\x89':\n[Para 0] cafe\xCC\x81...\n  Format: (none)\n"},
      {R"("query":"k","context_chars":1)", "Found 1 match(es) for 'k':\n[Para 1] ... \xE2\x84\xAA\n  Format: (none)\n"},
      {R"("query":"NA\u00cfVE","context_chars":0)",
       "Found 1 match(es) for 'NA\xC3\x8FVE':\n[Para 2] ...na\xC3\xAFve\n  Format: (none)\n"},
      {R"("query":"NA\u00cfVE","context_chars":0,"case_sensitive":true)", "No matches found for 'NA\xC3\x8FVE'"},
  };
  for (const auto& c : cases) EXPECT_EQ(ok("search_text_with_formatting", c.args), c.reply) << c.args;
}

TEST_F(ReadBackToolsTest, RefusalsOfTheReadingTools) {
  use({paragraph({run("one")}), paragraph({run("two")})});
  // These calls give the whole JSON, since ok() and error() would add a session id. A missing
  // parameter is reported before an unknown document: the text search without a query complains
  // about the query although "x" does not exist.
  const struct {
    std::string tool, json, reply;
  } cases[] = {
      {"get_paragraph_runs", R"({"paragraph_index":0})", "Error: Missing required parameter: doc_id"},
      {"get_paragraph_runs", R"({"doc_id":"d","paragraph_index":"0"})",
       "Error: Missing required parameter: paragraph_index"},
      {"get_paragraph_runs", R"({"doc_id":"x","paragraph_index":0})", "Error: Document not found: x"},
      {"get_paragraph_runs", R"({"doc_id":"d","paragraph_index":2})", "Error: Invalid index: 2"},
      {"get_paragraph_runs", R"({"doc_id":"d","paragraph_index":-1})", "Error: Invalid index: -1"},
      {"get_text_with_formatting", R"({"doc_id":"x"})", "Error: Document not found: x"},
      {"get_text_with_formatting", R"({"doc_id":"d","paragraph_index":5})", "Error: Invalid index: 5"},
      {"list_all_formatted_text", R"({"doc_id":"d"})", "Error: Missing required parameter: format_type"},
      {"list_all_formatted_text", R"({"doc_id":"x","format_type":"bold"})", "Error: Document not found: x"},
      {"list_all_formatted_text", R"({"doc_id":"d","format_type":"bold","paragraph_start":2})",
       "Error: Invalid index: 2"},
      {"list_all_formatted_text", R"({"doc_id":"d","format_type":"bold","paragraph_start":1,"paragraph_end":0})",
       "Error: Invalid index: 0"},
      {"list_all_formatted_text", R"({"doc_id":"d","format_type":"bold","paragraph_end":2})",
       "Error: Invalid index: 2"},
      {"search_by_formatting", R"({})", "Error: Missing required parameter: doc_id"},
      {"search_by_formatting", R"({"doc_id":"x"})", "Error: Document not found: x"},
      {"search_text_with_formatting", R"({"doc_id":"x"})", "Error: Missing required parameter: query"},
      {"search_text_with_formatting", R"({"doc_id":"x","query":"a"})", "Error: Document not found: x"},
  };
  // The exact text is compared, so the index in each message must be the one at fault: a start of
  // 1 with an end of 0 reports 0.
  for (const auto& c : cases) EXPECT_EQ(h.error(c.tool, c.json), c.reply) << c.tool << " " << c.json;
  // An empty document has no paragraph 0.
  use(WordDocument());
  EXPECT_EQ(error("get_paragraph_runs", R"("paragraph_index":0)"), "Error: Invalid index: 0");
  // Fails even though no range was given, whereas the two searches below simply find nothing in an
  // empty document.
  EXPECT_EQ(error("list_all_formatted_text", R"("format_type":"bold")"), "Error: Invalid index: 0");
  EXPECT_EQ(ok("search_by_formatting", ""), "No text found matching the specified formatting");
  EXPECT_EQ(ok("search_text_with_formatting", R"("query":"a")"), "No matches found for 'a'");
}

TEST_F(ReadBackToolsTest, WordCountSummary) {
  std::string thousand;
  for (int i = 0; i < 1000; ++i) thousand += "w ";
  // Each of the two Chinese characters counts as a word, which gives 1000 + 2. Totals are written
  // with a comma between thousands.
  use({paragraph({run(thousand + "\xE6\xBC\xA2\xE5\xAD\x97")})});
  EXPECT_EQ(ok("get_word_count_by_section", ""),
            "Word Count Summary:\n  Total words: 1,002\n  Total characters (no spaces): 1,002\n  Total paragraphs: 1");
  // A string instead of an array is no marker; no-break spaces and line
  // breaks are white space; a decomposed accent is one character with its letter.
  use({paragraph({run("don't 42 cafe\xCC\x81\xC2\xA0na\xC3\xAFve\nx")}), Paragraph(), paragraph({run("\t")})});
  // The characters add up as 5 + 2 + 4 + 5 + 1 = 17. The empty paragraph and the one with only a
  // tab still count as paragraphs.
  EXPECT_EQ(ok("get_word_count_by_section", R"("section_markers":"Introduction")"),
            "Word Count Summary:\n  Total words: 6\n  Total characters (no spaces): 17\n  Total paragraphs: 3");
  // Characters are clusters: a carriage return and line feed are one white
  // space; a space after an Arabic number sign joins it, and a combining
  // mark after a space makes no character of its own.
  use({paragraph({run("\xD8\x80 1\r\n\xE2\x80\x83 \xCC\x81z\xE3\x80\x80")})});
  // The three characters are the number sign joined with its space, the "1" and the "z". Digits
  // alone make no word, which leaves one.
  EXPECT_EQ(ok("get_word_count_by_section", ""),
            "Word Count Summary:\n  Total words: 1\n  Total characters (no spaces): 3\n  Total paragraphs: 1");
  use(WordDocument());
  EXPECT_EQ(ok("get_word_count_by_section", R"("section_markers":[1,null])"),
            "Word Count Summary:\n  Total words: 0\n  Total characters (no spaces): 0\n  Total paragraphs: 0");
  // A file named by source_path is read for the call and wins over doc_id.
  testing::TempDir dir;
  // The reply below shows how this text is read: each line after the first is a paragraph, which
  // gives two paragraphs, three words and 5 + 4 + 1 characters.
  testing::spit(dir.file("a.docx"), "FAKEDOCX\nalpha beta\n\xE6\xBC\xA2\n");
  // The call also names session "d", which is empty at this point, so a count of three words can
  // come only from the file.
  EXPECT_EQ(ok("get_word_count_by_section", R"("source_path":)" + quoted(dir.file("a.docx"))),
            "Word Count Summary:\n  Total words: 3\n  Total characters (no spaces): 10\n  Total paragraphs: 2");
  EXPECT_EQ(h.error("get_word_count_by_section", R"({"source_path":)" + quoted(dir.file("b.docx")) + "}"),
            "Error: File not found: " + dir.file("b.docx"));
  EXPECT_EQ(h.error("get_word_count_by_section", "{}"), "Error: Missing required parameter: source_path or doc_id");
  EXPECT_EQ(h.error("get_word_count_by_section", R"({"doc_id":"x"})"), "Error: Document not found: x");
}

TEST_F(ReadBackToolsTest, WordCountBySection) {
  // "1. Introduction" is a heading, "Introductions are long" is not, so the section has 1 + 3
  // words, the digit not being one. The excluded name differs in case from the marker and
  // therefore excludes nothing.
  use({Paragraph("Preface words here"), Paragraph("1. Introduction"), Paragraph("Introductions are long")});
  EXPECT_EQ(
      ok("get_word_count_by_section", R"("section_markers":["Introduction"],"exclude_sections":["introduction"])"),
      "Word Count by Section:\n  (Before first section): 3 words\n  Introduction: 4 words\n"
      "  \u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
      "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\n  Total: 7 words\n");
  const std::string rule =
      "  \u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
      "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\n";

  // Which paragraph texts head a section for the marker "Introduction".
  const struct {
    std::string text;
    bool heads;
  } headings[] = {
      {"Introduction", true},          {"INTRODUCTION", true},         {"Introduction: scope", true},
      {"Introduction and aims", true}, {"A short introduction", true}, {"1. Introduction", true},
      {"Introductions", false},        {"  Introduction\t", true},     {"Introduction-like", false},
  };
  for (const auto& c : headings) {
    use({Paragraph(c.text)});
    // The document is a single paragraph, so the section comes first in the reply exactly when
    // that paragraph is a heading.
    const std::string reply = ok("get_word_count_by_section", R"("section_markers":["Introduction"])");
    EXPECT_EQ(reply.starts_with("Word Count by Section:\n  Introduction: "), c.heads) << c.text << "\n" << reply;
  }
  // Text beyond ASCII is compared lower-cased in full (root locale): accents,
  // a final sigma, the Kelvin sign, a dotted capital I, and a marker after
  // CJK text; an ill-formed byte is read as U+FFFD and matches nothing else.
  const struct {
    // "@" and "`" differ in just the bit that parts capitals from small letters, as do "[" and
    // "{". Lower-casing that set this bit on every byte would wrongly match the marker "`home
    // {1}".
    std::string marker;
    std::string text;
    bool heads;
  } wider[] = {
      {"R\xC3\xA9sum\xC3\xA9", "R\xC3\x89SUM\xC3\x89", true},
      {"\xCE\x9F\xCE\xB4\xCF\x8C\xCF\x82", "\xCE\x9F\xCE\x94\xCE\x8C\xCE\xA3", true},
      {"kelvin", "\xE2\x84\xAA" "elvin", true},
      {"i\xCC\x87nce", "\xC4\xB0NCE", true},
      {"Introduction", "\xE8\xB3\x87\xE6\x96\x99. INTRODUCTION", true},
      {"Intro", "Intro\xFF", false},
      // Past the first eight bytes, where the text is read eight at a time:
      // the bytes beside the capitals stay as they are, and a Kelvin sign
      // still lower-cases into the marker.
      {"@Home [1]", "Items. @HOME [1]", true},
      {"`home {1}", "Items. @HOME [1]", false},
      {"Zeta", "Foreword and more. ZETA", true},
      {"kelvin", "Notes on the \xE2\x84\xAA" "ELVIN", true},
  };
  for (const auto& c : wider) {
    use({Paragraph(c.text)});
    const std::string reply =
        ok("get_word_count_by_section", R"("section_markers":[)" + quoted(c.marker) + "]");
    // The reply spells the section as the marker does and not as the paragraph does.
    EXPECT_EQ(reply.starts_with("Word Count by Section:\n  " + c.marker + ": "), c.heads) << c.text << "\n" << reply;
  }

  use({Paragraph("Abstract and References"), Paragraph("Body text of ninety"), Paragraph("References"),
       Paragraph("Smith, J. 2001"), Paragraph("References")});
  // The number 7 is no marker and is passed over. The first paragraph fits both names, and
  // "References" wins as the earlier marker. Every later "References" opens an entry of its own: 3
  // + 4 = 7 words, then 1 + 2 = 3, then 1. All are excluded, so the main text has 0 of the 11
  // words.
  EXPECT_EQ(ok("get_word_count_by_section",
               R"("section_markers":["References",7,"Abstract"],"exclude_sections":["References","references"])"),
            "Word Count by Section:\n  References: 7 words (excluded)\n  References: 3 words (excluded)\n"
            "  References: 1 words (excluded)\n" +
                rule + "  Main Text: 0 words\n  Total: 11 words\n");
  // The raw string needs the delimiter j because the argument itself contains a closing bracket
  // followed by a quote, which would end a plain one. The first paragraph is already a heading, so
  // there is no entry before it, and with nothing excluded there is no line for the main text.
  EXPECT_EQ(ok("get_word_count_by_section",
               R"j("section_markers":["Abstract"],"exclude_sections":["(Before first section)"])j"),
            "Word Count by Section:\n  Abstract: 11 words\n" + rule + "  Total: 11 words\n");
  // When no marker fits, the reply gives the total and a hint instead of a list of sections.
  EXPECT_EQ(
      ok("get_word_count_by_section", R"("section_markers":["Methods"])"),
      "No section markers found in document.\nTotal words: 11\n\nTip: Section markers should match paragraph text "
      "(e.g., \"Abstract\", \"Introduction\", \"References\")");

  // Words before the first heading are never excluded; an empty stretch gives no entry.
  use({Paragraph(""), Paragraph("Appendix"), Paragraph("more")});
  // The empty paragraph before the heading has no words and so no entry. The heading's own word
  // counts in its section, which gives 1 + 1.
  EXPECT_EQ(
      ok("get_word_count_by_section", R"("section_markers":["Appendix"],"exclude_sections":["Appendix"])"),
      "Word Count by Section:\n  Appendix: 2 words (excluded)\n" + rule + "  Main Text: 0 words\n  Total: 2 words\n");
  use({Paragraph("Lead"), Paragraph("Appendix")});
  // The name of the opening stretch is listed as excluded, yet its one word stays in and no main
  // text line appears.
  EXPECT_EQ(
      ok("get_word_count_by_section",
         R"j("section_markers":["Appendix"],"exclude_sections":["(Before first section)"])j"),
      "Word Count by Section:\n  (Before first section): 1 words\n  Appendix: 1 words\n" + rule + "  Total: 2 words\n");
}

}  // namespace read_back_tools_test
}  // namespace velnor::server
