/*
 * Tests the replace_text and replace_text_batch tools by sending JSON calls to a server and
 * checking the reply text, the document and the session's edit state. The fixture tests put a
 * small in-memory document straight into the session store, so each can start from known text and
 * counters. The corpus tests instead open a copy of a real .docx, edit it through tools, save it,
 * and read it back as text or as raw XML. Most checks come in tables whose rows hold a fragment of
 * JSON arguments, which the loop splices in after the doc_id.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "tessaro/support/ZipEntries.h"

namespace velnor::server {
namespace replace_tools_test {

using testing::Harness;
using testing::listedParagraph;
using namespace tessaro;

// [0] "ab-cd", [1] "ABC Abc abc", [2] "Hel" (bold) + "lo there", a header "ab-cd head".
WordDocument sampleDocument() {
  WordDocument d;
  d.appendParagraph(Paragraph("ab-cd"));
  d.appendParagraph(Paragraph("ABC Abc abc"));
  RunProperties bold;
  bold.bold = true;
  // "Hello" is split over two runs, so a search for it must join run texts to find a match.
  d.appendParagraph(Paragraph({tessaro::Run("Hel", bold), tessaro::Run("lo there", {})}, {}));
  // The header repeats "ab-cd" from the first paragraph, which lets a test tell the body scope
  // from the scope that takes in headers.
  d.headers.push_back(Header("rId7", {Paragraph("ab-cd head")}, HeaderFooterType::first));
  // Building the document by hand must not count as an edit, so the list of modified parts is
  // emptied before the document is handed out.
  d.modifiedParts.clear();
  return d;
}

struct ReplaceToolsTest : ::testing::Test {
  Harness h;
  void SetUp() override { open(); }
  // Puts a fresh session under the id "d", dropping the one before it. Table loops call this
  // before each row so that text, dirty flag and autosave counter from one row can't leak into the
  // next. Pointers or references into the earlier session must not be used afterwards.
  void open() {
    h.server.sessions().removeSession("d");
    Session s;
    s.document = sampleDocument();
    s.trackChangesEnforced = false;
    // Far above the one or two edits a test makes, so the counter can be read as a plain count of
    // edits.
    s.autosaveEvery = 100;
    h.server.sessions().insert("d", std::move(s));
  }
  // Dereferences the lookup without a check, so "d" must be in the store. The session is looked up
  // anew on each call, which keeps the result right after open() has replaced it.
  const Session& session() { return *h.server.sessions().find("d"); }
  // Joins the body paragraphs and then the first paragraph of the first header, each in brackets.
  // The untouched sample gives "[ab-cd][ABC Abc abc][Hello there][ab-cd head]", so one string
  // comparison shows both what changed and what stayed.
  std::string texts() {
    std::string out;
    for (const auto* p : session().document.getParagraphs()) out += "[" + p->getText() + "]";
    return out + "[" + session().document.headers[0].paragraphs()[0].getText() + "]";
  }
};

// The rows pin the defaults as well as the options: without "regex" the pattern is literal text,
// without "scope" the header is left alone, and without "match_case" case counts. A "match_case"
// that isn't a boolean, such as "no", leaves the default in force, so only the lower-case "abc" is
// replaced. An empty search text matches nothing and is still a success.
TEST_F(ReplaceToolsTest, ReplaceTextOptionsAndReplies) {
  const struct {
    std::string args, reply, texts;
  } cases[] = {
      {R"j("find":"(\\w+)-(\\w+)","replace":"$2-$1","regex":true)j",
       R"j(Replaced 1 occurrence(s) of '(\w+)-(\w+)' with '$2-$1')j", "[cd-ab][ABC Abc abc][Hello there][ab-cd head]"},
      {R"j("find":"(\\w+)-(\\w+)","replace":"$2-$1")j", R"j(Replaced 0 occurrence(s) of '(\w+)-(\w+)' with '$2-$1')j",
       "[ab-cd][ABC Abc abc][Hello there][ab-cd head]"},
      {R"("find":"abc","replace":"x","match_case":false)", "Replaced 3 occurrence(s) of 'abc' with 'x'",
       "[ab-cd][x x x][Hello there][ab-cd head]"},
      {R"("find":"abc","replace":"x","match_case":"no")", "Replaced 1 occurrence(s) of 'abc' with 'x'",
       "[ab-cd][ABC Abc x][Hello there][ab-cd head]"},
      // Across a bold and a plain run: the text takes the first run's formatting.
      {R"("find":"Hello","replace":"Bye")", "Replaced 1 occurrence(s) of 'Hello' with 'Bye'",
       "[ab-cd][ABC Abc abc][Bye there][ab-cd head]"},
      {R"("find":"ab-cd","replace":"z","scope":"all")", "Replaced 2 occurrence(s) of 'ab-cd' with 'z' (scope: all)",
       "[z][ABC Abc abc][Hello there][z head]"},
      {R"("find":"ab-cd","replace":"z","scope":"body")", "Replaced 1 occurrence(s) of 'ab-cd' with 'z'",
       "[z][ABC Abc abc][Hello there][ab-cd head]"},
      {R"("find":"","replace":"z")", "Replaced 0 occurrence(s) of '' with 'z'",
       "[ab-cd][ABC Abc abc][Hello there][ab-cd head]"},
  };
  for (const auto& c : cases) {
    open();
    EXPECT_EQ(h.ok("replace_text", R"({"doc_id":"d",)" + c.args + "}"), c.reply) << c.args;
    EXPECT_EQ(texts(), c.texts) << c.args;
    // Every successful call is an edit, even one that replaced nothing.
    EXPECT_TRUE(session().dirty) << c.args;
    // One call raises the counter by one, however many matches it replaced: the row with three
    // replacements expects 1 too.
    EXPECT_EQ(session().autosaveCounter, 1) << c.args;
  }
  open();
  h.ok("replace_text", R"({"doc_id":"d","find":"Hello","replace":"Bye"})");
  // Text alone can't show where the replacement went, so the runs are checked. "Hel" and "lo
  // there" become "Bye" and " there": the first run takes the whole new text, and the second loses
  // only the "lo" that was matched.
  const auto runs = session().document.getParagraphs()[2]->runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(runs[0]->properties.bold.isOn());
  EXPECT_EQ(runs[0]->text, "Bye");
}

// One folded letter can stand for two typed ones, so the match length in the text differs from
// that of the search text: six letters of "Straße" match the seven of "strasse". The literal is
// cut before "e" because a \x escape would otherwise take that letter as one more hex digit.
TEST_F(ReplaceToolsTest, CaseInsensitiveReplaceFoldsFully) {
  // Full case folding: "ß" folds to "ss", in the text and in the search text.
  h.server.sessions().find("d")->document.appendParagraph(Paragraph("Stra\xC3\x9F" "e, STRASSE"));
  EXPECT_EQ(h.ok("replace_text", R"({"doc_id":"d","find":"strasse","replace":"Road","match_case":false})"),
            "Replaced 2 occurrence(s) of 'strasse' with 'Road'");
  EXPECT_EQ(session().document.getParagraphs().back()->getText(), "Road, Road");
}

TEST_F(ReplaceToolsTest, ReplaceTextRefusalsStoreNothing) {
  const struct {
    std::string args, reply;
  } cases[] = {
      {R"("find":"(","replace":"x","regex":true)", "Error: invalid regex pattern '('"},
      // A pattern that backtracks without end runs out of time instead.
      {R"("find":"(a+)+$","replace":"x","regex":true)", "Error: regex pattern '(a+)+$' ran out of time"},
      {R"("find":"a","replace":"x","scope":"Body")", "Error: invalid scope 'Body'. Use 'body' or 'all'."},
      {R"("replace":"x")", "Error: Missing required parameter: find"},
      {R"("find":"a","replace":5)", "Error: Missing required parameter: replace"},
  };
  // Forty "a"s can be divided among the repeats of (a+)+ in 2^39 ways, and the final "!" keeps $
  // from matching after any of them, which is what drives the pattern into the time limit. The
  // paragraph is added directly to the stored document, not through a tool, so the session stays
  // clean for the dirty checks below.
  h.server.sessions().find("d")->document.appendParagraph(Paragraph(std::string(40, 'a') + "!"));
  // A copy by value, taken after the long paragraph is added. One snapshot serves all the rows,
  // since a refused call must leave the document equal to it and no row reopens the session.
  const WordDocument before = session().document;
  for (const auto& c : cases) {
    EXPECT_EQ(h.error("replace_text", R"({"doc_id":"d",)" + c.args + "}"), c.reply) << c.args;
    EXPECT_EQ(session().document, before) << c.args;
    EXPECT_FALSE(session().dirty) << c.args;
  }
  // Both the id and the scope are wrong here; the reply shows that the missing document is
  // reported ahead of the bad scope.
  EXPECT_EQ(h.error("replace_text", R"({"doc_id":"x","find":"a","replace":"b","scope":"bad"})"),
            "Error: Document not found: x");
  // 0xC0 0xAF is an overlong encoding, which UTF-8 forbids. The arguments are built as a Json
  // value so that no JSON text has to carry the invalid bytes.
  auto bad = h.server.handleToolCall("replace_text", Json{{"doc_id", "d"}, {"find", "a"}, {"replace", "\xC0\xAF"}});
  EXPECT_TRUE(bad.isError);
  EXPECT_EQ(bad.text, "Error: Invalid parameter 'replace': not valid UTF-8 text");
  EXPECT_FALSE(session().dirty);
}

// The pattern was compiled at the first text met: in a document with no text
// (a body of tables without text, or nothing at all) a pattern that cannot
// compile answered success.
TEST(ReplaceToolsRefusals, AnInvalidPatternIsRefusedWhereNoTextIs) {
  testing::LibraryHarness server;
  server.ok("create_document", R"({"doc_id":"e"})");
  EXPECT_EQ(server.error("replace_text", R"({"doc_id":"e","find":"(","replace":"x","regex":true})"),
            "Error: invalid regex pattern '('");
  // The batch words the same failure differently and reports it per item; with its only item
  // failed, the call as a whole is an error.
  EXPECT_EQ(server.error("replace_text_batch",
                         R"({"doc_id":"e","replacements":[{"find":"(","replace":"x","regex":true}]})"),
            "Replace batch: 0 applied, 1 failed\n\nDetails:\n  [0] FAIL: invalid regex: (\n");
  // The counterpart: a pattern that does compile succeeds with a count of 0 in the same empty
  // document, so the refusals above come from the pattern and not from the lack of text.
  EXPECT_EQ(server.ok("replace_text", R"({"doc_id":"e","find":"a(b)?","replace":"x","regex":true})"),
            "Replaced 0 occurrence(s) of 'a(b)?' with 'x'");
}

// Each item works on the text left by the one before: "ab-cd" becomes "ab-q" and then "ab-z",
// which only works if item 1 sees the "q" of item 0. With stop_on_first_failure the items after
// the failed one are neither run nor counted, so "c" stays in the second row; without it the batch
// goes on. Unlike replace_text, the batch accepts the scope "Body" and treats it as the body only,
// leaving "cd" in the header.
TEST_F(ReplaceToolsTest, BatchAppliesItemsInOrderAndWritesBackOnce) {
  const struct {
    std::string args, reply, texts;
  } cases[] = {
      {R"("replacements":[{"find":"cd","replace":"q"},{"find":"q","replace":"z"},{"find":"zz"}],
          "stop_on_first_failure":true)",
       "Replace batch: 2 applied, 1 failed\n\nDetails:\n  [0] 'cd' \u2192 1 replaced\n  [1] 'q' \u2192 1 replaced\n"
       "  [2] FAIL: missing 'replace' field\n",
       "[ab-z][ABC Abc abc][Hello there][ab-cd head]"},
      {R"("replacements":[{"find":"ab","replace":"1"},{"find":"x"},{"find":"c","replace":"2"}],
          "stop_on_first_failure":true)",
       "Replace batch: 1 applied, 1 failed\n\nDetails:\n  [0] 'ab' \u2192 2 replaced\n"
       "  [1] FAIL: missing 'replace' field\n",
       "[1-cd][ABC Abc 1c][Hello there][ab-cd head]"},
      {R"("replacements":["x",{"replace":"y"},{"find":"(","replace":"y","regex":true},
                          {"find":"ab","replace":"1","scope":"all"},{"find":"cd","replace":"2","scope":"Body"}])",
       "Replace batch: 2 applied, 3 failed\n\nDetails:\n  [0] FAIL: replacement entry must be object\n"
       "  [1] FAIL: missing 'find' field\n  [2] FAIL: invalid regex: (\n  [3] 'ab' \u2192 3 replaced\n"
       "  [4] 'cd' \u2192 1 replaced\n",
       "[1-2][ABC Abc 1c][Hello there][1-cd head]"},
      {R"("replacements":[{"find":"a","replace":"\u00e9","match_case":false,"regex":false}])",
       "Replace batch: 1 applied, 0 failed\n\nDetails:\n  [0] 'a' \u2192 4 replaced\n",
       "[\xC3\xA9" "b-cd][\xC3\xA9" "BC \xC3\xA9" "bc \xC3\xA9" "bc][Hello there][ab-cd head]"},
      {R"("replacements":[])", "Replace batch: 0 applied, 0 failed\n\nDetails:\n",
       "[ab-cd][ABC Abc abc][Hello there][ab-cd head]"},
  };
  for (const auto& c : cases) {
    open();
    EXPECT_EQ(h.ok("replace_text_batch", R"({"doc_id":"d",)" + c.args + "}"), c.reply) << c.args;
    EXPECT_EQ(texts(), c.texts) << c.args;
    EXPECT_TRUE(session().dirty) << c.args;
    // The counter stands at 1 after several applied items and also after an empty list: the batch
    // counts as one edit, not one for each item.
    EXPECT_EQ(session().autosaveCounter, 1) << c.args;
  }
  // An object in place of the array gets the same reply as a missing parameter.
  EXPECT_EQ(h.error("replace_text_batch", R"({"doc_id":"d","replacements":{}})"),
            "Error: Missing required parameter: replacements (array)");
  EXPECT_EQ(h.error("replace_text_batch", R"({"doc_id":"x","replacements":[]})"), "Error: Document not found: x");
}

// The count must be the one a real run would give: "ab" occurs in "ab-cd", in "abc" and in the
// header, which makes 3. Document, dirty flag and counter must all stay as they were.
TEST_F(ReplaceToolsTest, DryRunReportsAndChangesNothing) {
  const WordDocument before = session().document;
  EXPECT_EQ(h.ok("replace_text_batch",
                 R"({"doc_id":"d","dry_run":true,"replacements":[{"find":"ab","replace":"x","scope":"all"}]})"),
            "Replace batch: 1 applied, 0 failed (dry_run; disk not saved)\n\nDetails:\n  [0] 'ab' \u2192 3 replaced\n");
  EXPECT_EQ(session().document, before);
  EXPECT_FALSE(session().dirty);
  EXPECT_EQ(session().autosaveCounter, 0);
  // The sample holds no "x", so a match here could only come from a replacement that was kept.
  EXPECT_EQ(h.ok("search_text", R"({"doc_id":"d","query":"x"})"), "No matches found for 'x'");
}

TEST_F(ReplaceToolsTest, BatchReportsOtherErrorsInTheirDebuggingForm) {
  // 0xFF can't occur in UTF-8 text. The nested braces build an array holding one object, the shape
  // a list of replacements has.
  auto result = h.server.handleToolCall(
      "replace_text_batch", Json{{"doc_id", "d"}, {"replacements", {{{"find", "a"}, {"replace", "\xFF"}}}}});
  // Every item failed: the batch failed.
  EXPECT_TRUE(result.isError);
  // replace_text words this error as "Invalid parameter 'replace': ..."; a batch line gives the
  // error's name with its quoted arguments instead.
  EXPECT_EQ(result.text,
            "Replace batch: 0 applied, 1 failed\n\nDetails:\n"
            "  [0] FAIL: invalidParameter(\"replace\", \"not valid UTF-8 text\")\n");
}

// Deleted text is neither matched nor written into: with "ABC" of
// "ABCDEFGH tail" deleted as a revision, "ABCDEFGH" is not there to replace,
// and a replacement of shown text is live (tracked: an insertion after the
// replaced text marked deleted). The same holds for a deletion read from the
// file, and search_text reads the same shown text.
// Patterns keep ICU's meaning: back references, Unicode properties, look-
// ahead, inline flags, and case folding that reaches beyond ASCII. Counts
// take in the fixture's own paragraphs.
TEST_F(ReplaceToolsTest, PatternsKeepTheirMeaning) {
  // Here "after" is the text of the inserted paragraph alone, while "count" covers the whole body.
  // In the second row "Hello" and "World" give 2, and the sample adds "Abc" and the "Hello" of
  // "Hello there", which makes 4. "ABC" adds none, as no lower-case letter follows its capitals.
  // That row also shows that a named group still counts as $1.
  const struct {
    std::string text, args, after;
    int count;
  } cases[] = {
      {"the the cat sat sat down", R"j("find":"\\b(\\w+) \\1\\b","replace":"$1")j", "the cat sat down", 2},
      {"Hello World", R"j("find":"(?<first>\\p{Lu})(\\p{Ll}+)","replace":"$2$1")j", "elloH orldW", 4},
      {"sing ring bring", R"j("find":"\\w+(?=ing\\b)","replace":"X")j", "Xing Xing Xing", 3},
      {"HeLLo there", R"j("find":"(?i)hello","replace":"Bye")j", "Bye there", 2},
      {"\u212Aelvin 5, kelvin 6", R"j("find":"kelvin (\\d)","replace":"K$1","match_case":false)j", "K5, K6", 2},
      {"Stra\u00dfe", R"j("find":"stra(ss)e","replace":"x","match_case":false)j", "x", 1},
      {"no digits here", R"j("find":"[0-9]{2,}ing","replace":"x")j", "no digits here", 0},
  };
  for (const auto& c : cases) {
    open();
    // Inserting at index 0 puts the row's text ahead of the sample's paragraphs, which is why it
    // is read back as paragraph 0.
    h.ok("insert_paragraph", R"({"doc_id":"d","index":0,"text":")" + c.text + R"("})");
    const std::string reply = h.ok("replace_text", R"({"doc_id":"d","regex":true,)" + c.args + "}");
    // rfind with a start of 0 can match only at the beginning, so this is a prefix test. The rest
    // of the reply repeats the pattern and is left out of the comparison.
    EXPECT_EQ(reply.rfind("Replaced " + std::to_string(c.count) + " occurrence(s)", 0), 0u) << c.args << reply;
    EXPECT_EQ(session().document.getParagraphs()[0]->getText(), c.after) << c.args;
  }
}

// Many matches in one paragraph are each made in the run that holds them,
// and every run keeps its formatting.
TEST(ReplaceToolsCorpusTest, ManyMatchesInOneParagraphKeepTheirRuns) {
  VELNOR_REQUIRE_CORPUS("public");
  const std::string source =
      (velnor::testing::corpusFolder("public") / "openxmlsdk__BackgroundReport_-_THE_WORKING_GROUP_ON_INTERNET_GOVERNANCE.docx")
          .string();
  testing::TempDir dir;
  testing::LibraryHarness server;
  // The server works on a copy in the temporary folder, so the corpus file itself isn't touched.
  server.ok("open_document", R"({"doc_id":"c","path":)" + testing::quoted(velnor::testing::corpusCopy(source, dir.path)) + "}");
  auto letters = [](const std::string& text) { return std::count(text.begin(), text.end(), 'e'); };
  // The paragraph of several runs with the most "e"s.
  std::size_t chosen = 0;
  std::ptrdiff_t most = 0;
  // These pointers lead into the open document and are used only until the first edit; later steps
  // ask the server for the paragraphs again.
  const auto paragraphs = server.doc("c").getParagraphs();
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    // A single run would prove nothing about matches staying in their own runs. The strict
    // comparison keeps the first of several equal paragraphs.
    if (paragraphs[i]->runs().size() > 1 && letters(paragraphs[i]->getText()) > most) {
      most = letters(paragraphs[i]->getText());
      chosen = i;
    }
  }
  // Stops the test if the document offers too few matches; with no suitable paragraph, "chosen"
  // would still be 0 and point at an arbitrary one.
  ASSERT_GT(most, 100);
  const std::string original = paragraphs[chosen]->getText();
  // Copies the runs by value, so the list taken before an edit still holds the old text and
  // formatting afterwards.
  auto runsOf = [&] {
    std::vector<tessaro::Run> runs;
    for (const tessaro::Run* run : server.doc("c").getParagraphs()[chosen]->runs()) runs.push_back(*run);
    return runs;
  };
  // An independent plain replacement to compare with. The search goes on behind the inserted text:
  // after "E" becomes "<EE>" it skips four characters, since finding the new "E"s again would
  // never end. "from" must not be empty.
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
    return text;
  };
  // The rows form a chain, each working on the result of the last: "e" to "E", "E" to "<EE>", and
  // "<EE>" back to "e". The round trip restores the original only if the chosen paragraph has no
  // capital "E" to begin with, because the second step can't tell it from a converted one.
  const struct {
    std::string args, from, to;
  } cases[] = {
      {R"j("find":"e","replace":"E")j", "e", "E"},
      {R"j("find":"(E)","replace":"<$1$1>","regex":true)j", "E", "<EE>"},
      {R"j("find":"<EE>","replace":"e")j", "<EE>", "e"},
  };
  for (const auto& c : cases) {
    const std::vector<tessaro::Run> before = runsOf();
    server.ok("replace_text", R"({"doc_id":"c",)" + c.args + "}");
    const std::vector<tessaro::Run> after = runsOf();
    // Must be an ASSERT, because the loop below indexes both lists by the same number.
    ASSERT_EQ(after.size(), before.size()) << c.args;
    for (std::size_t r = 0; r < before.size(); ++r) {
      // Comparing run by run works because no match crosses a run border: "e" and "E" are single
      // characters, and each "<EE>" was written whole into one run.
      EXPECT_EQ(after[r].text, replaced(before[r].text.str(), c.from, c.to)) << c.args << " run " << r;
      EXPECT_EQ(after[r].properties, before[r].properties) << c.args << " run " << r;
    }
  }
  // Back where it started: the saved file reads the same text.
  const std::string path = dir.file("out.docx");
  EXPECT_EQ(server.doc("c").getParagraphs()[chosen]->getText(), original);
  server.ok("save_document", R"({"doc_id":"c","path":)" + testing::quoted(path) + "}");
  server.ok("open_document", R"({"doc_id":"s","path":)" + testing::quoted(path) + "}");
  EXPECT_EQ(server.doc("s").getParagraphs()[chosen]->getText(), original);
}

// While changes are tracked, every one of many matches in one paragraph is
// its own deletion and insertion, and accepting or rejecting them all gives
// the replaced or the original text.
TEST(ReplaceToolsCorpusTest, TrackedMatchesInOneParagraphAreEachARevision) {
  VELNOR_REQUIRE_CORPUS("public");
  const std::string source = (velnor::testing::corpusFolder("public") / "powertools__001-DeletedRun.docx").string();
  // Moves on by one character, so overlapping finds would count too; the pieces searched for here
  // can't overlap themselves.
  auto count = [](const std::string& text, const std::string& piece) {
    std::ptrdiff_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
  };
  // With an empty word the result is 500 spaces, just what remains once the deletions without
  // insertions are accepted.
  auto repeated = [](const std::string& word, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += word + " ";
    return text;
  };
  const struct {
    std::string with;
    bool inserts;
  } cases[] = {{"QWERTY", true}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("replaced with '" + c.with + "'");
    testing::TempDir dir;
    testing::LibraryHarness server;
    server.ok("open_document", R"({"doc_id":"c","path":)" + testing::quoted(velnor::testing::corpusCopy(source, dir.path)) + "}");
    const std::string original = repeated("qwerty", 500);
    // Inserted before tracking is turned on, so the paragraph is not a revision itself and
    // survives when everything is rejected.
    server.ok("insert_paragraph", R"({"doc_id":"c","index":1,"text":")" + original + R"("})");
    const std::string before = dir.file("before.docx");
    const std::string after = dir.file("after.docx");
    // The source may bring revisions of its own, so this save gives the counts to which the 500
    // new ones are added.
    server.ok("save_document", R"({"doc_id":"c","path":)" + testing::quoted(before) + "}");
    server.ok("enable_track_changes", R"({"doc_id":"c","author":"Tester"})");
    EXPECT_EQ(server.ok("replace_text", R"({"doc_id":"c","find":"qwerty","replace":")" + c.with + R"("})"),
              "Replaced 500 occurrence(s) of 'qwerty' with '" + c.with + "'");
    server.ok("save_document", R"({"doc_id":"c","path":)" + testing::quoted(after) + "}");
    const std::string xmlBefore = *ziptest::entry(ziptest::entriesOfFile(before), "word/document.xml");
    const std::string xmlAfter = *ziptest::entry(ziptest::entriesOfFile(after), "word/document.xml");
    // The space after the tag name keeps "<w:delText" out of the count.
    EXPECT_EQ(count(xmlAfter, "<w:del "), count(xmlBefore, "<w:del ") + 500);
    EXPECT_EQ(count(xmlAfter, "<w:ins "), count(xmlBefore, "<w:ins ") + (c.inserts ? 500 : 0));
    // The leading ">" demands that the deleted text be exactly "qwerty", so matches merged into
    // one deletion, or one that took in a space, would fall short of 500.
    EXPECT_EQ(count(xmlAfter, ">qwerty</w:delText>"), 500);

    // The saved file is opened once for accepting and once for rejecting, since either step uses
    // up the revisions in its session.
    server.ok("open_document", R"({"doc_id":"a","path":)" + testing::quoted(after) + "}");
    server.ok("accept_all_revisions", R"({"doc_id":"a"})");
    EXPECT_EQ(server.doc("a").getParagraphs()[1]->getText(), repeated(c.with, 500));
    server.ok("open_document", R"({"doc_id":"r","path":)" + testing::quoted(after) + "}");
    server.ok("reject_all_revisions", R"({"doc_id":"r"})");
    EXPECT_EQ(server.doc("r").getParagraphs()[1]->getText(), original);
  }
}

// Paragraph 0 shows "DEFGH tail" with "ABC" deleted as a revision; paragraph 1 shows "Video
// provides a way" with "powerful " already deleted in the file. Both cases read the same once
// accepted. They part on rejection: an untracked replacement stays and only the old deletions
// return, giving "ABCxyzGH tail", while a tracked one is undone as well, giving "ABCDEFGH tail".
TEST(ReplaceToolsCorpusTest, ReplacementsMatchAndWriteOnlyTheShownText) {
  VELNOR_REQUIRE_CORPUS("public");
  const std::string source = (velnor::testing::corpusFolder("public") / "powertools__001-DeletedRun.docx").string();
  const struct {
    bool tracking;
    std::vector<std::string> inXML;  // pieces the saved body holds
    std::string accepted0, rejected0, rejected1;
  } cases[] = {
      {false,
       {"<w:t>xyzGH tail</w:t>", "<w:t>Video X</w:t>"},
       "(Normal) xyzGH tail...", "(Normal) ABCxyzGH tail...", "(Heading1) Video Xpowerful  to help you prove your point. Whe..."},
      {true,
       {"<w:delText xml:space=\"preserve\">DEF</w:delText>", "<w:t>xyz</w:t></w:r></w:ins>",
        "<w:delText xml:space=\"preserve\">provides a </w:delText>"},
       "(Normal) xyzGH tail...", "(Normal) ABCDEFGH tail...", "(Heading1) Video provides a powerful way to help you prove yo..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tracking ? "tracked" : "untracked");
    testing::TempDir dir;
    testing::LibraryHarness server;
    server.ok("open_document", R"({"doc_id":"c","path":)" + testing::quoted(velnor::testing::corpusCopy(source, dir.path)) + "}");
    server.ok("insert_paragraph", R"({"doc_id":"c","text":"ABCDEFGH tail","index":0})");
    server.ok("enable_track_changes", R"({"doc_id":"c","author":"Tester"})");
    server.ok("delete_text_as_revision", R"({"doc_id":"c","paragraph_index":0,"start":0,"end":3})");
    // Tracking is on in both cases while "ABC" is deleted. Turning it off afterwards keeps that
    // recorded deletion but makes the replacements below direct edits.
    if (!c.tracking) server.ok("disable_track_changes", R"({"doc_id":"c"})");

    EXPECT_EQ(server.ok("search_text", R"({"doc_id":"c","query":"ABCDEFGH"})"), "No matches found for 'ABCDEFGH'");
    // Positions count the shown text only: "DEFGH" is at 0 although the deleted "ABC" stands
    // before it.
    EXPECT_EQ(server.ok("search_text", R"({"doc_id":"c","query":"DEFGH"})"),
              "Found 1 match(es) for 'DEFGH':\n- Paragraph 0, position 0: \"DEFGH\"\n");
    EXPECT_EQ(server.ok("search_text", R"({"doc_id":"c","query":"a way"})"),
              "Found 1 match(es) for 'a way':\n- Paragraph 1, position 15: \"a way\"\n");
    EXPECT_EQ(server.ok("replace_text", R"({"doc_id":"c","find":"ABCDEFGH","replace":"ZZZZZZZZ"})"),
              "Replaced 0 occurrence(s) of 'ABCDEFGH' with 'ZZZZZZZZ'");
    // The phrase exists only with the deleted "powerful " included, so it must not be found;
    // "provides a way", which spans that deletion in the shown text, must be.
    EXPECT_EQ(server.ok("replace_text", R"({"doc_id":"c","find":"a powerful way","replace":"X"})"),
              "Replaced 0 occurrence(s) of 'a powerful way' with 'X'");
    EXPECT_EQ(server.ok("replace_text", R"({"doc_id":"c","find":"DEF","replace":"xyz"})"),
              "Replaced 1 occurrence(s) of 'DEF' with 'xyz'");
    EXPECT_EQ(server.ok("replace_text_batch", R"({"doc_id":"c","replacements":[{"find":"provides a way","replace":"X"}]})"),
              "Replace batch: 1 applied, 0 failed\n\nDetails:\n  [0] 'provides a way' \u2192 1 replaced\n");

    const std::string path = dir.file("out.docx");
    server.ok("save_document", R"({"doc_id":"c","path":)" + testing::quoted(path) + "}");
    const std::string xml = *ziptest::entry(ziptest::entriesOfFile(path), "word/document.xml");
    for (const std::string& piece : c.inXML) EXPECT_NE(xml.find(piece), std::string::npos) << piece << "\n" << xml;
    // A reply of 0 replaced doesn't prove that nothing was written, so the saved XML is searched
    // as well.
    EXPECT_EQ(xml.find("ZZZ"), std::string::npos);
    EXPECT_EQ(xml.find("<w:delText>xyz"), std::string::npos);

    server.ok("open_document", R"({"doc_id":"a","path":)" + testing::quoted(path) + "}");
    server.ok("accept_all_revisions", R"({"doc_id":"a"})");
    const std::string accepted = server.ok("get_paragraphs", R"({"doc_id":"a"})");
    // The listing cuts the text at 50 characters and adds "..." even to a short one, which is why
    // "xyzGH tail..." ends that way.
    EXPECT_EQ(listedParagraph(accepted, 0), c.accepted0);
    EXPECT_EQ(listedParagraph(accepted, 1), "(Heading1) Video X to help you prove your point. When you cli...");
    server.ok("close_document", R"({"doc_id":"a","discard_changes":true})");
    server.ok("open_document", R"({"doc_id":"r","path":)" + testing::quoted(path) + "}");
    server.ok("reject_all_revisions", R"({"doc_id":"r"})");
    const std::string rejected = server.ok("get_paragraphs", R"({"doc_id":"r"})");
    EXPECT_EQ(listedParagraph(rejected, 0), c.rejected0);
    EXPECT_EQ(listedParagraph(rejected, 1), c.rejected1);
  }
}

// A valid pattern stopped by the time limit is reported as such, not as an
// invalid one; a batch whose every item failed is a failure that stores
// nothing, while a partial failure stays a success with its counts.
TEST(ReplaceToolsCorpusTest, FailuresSayWhatFailed) {
  VELNOR_REQUIRE_CORPUS("public");
  const std::string source = (velnor::testing::corpusFolder("public") / "powertools__001-DeletedRun.docx").string();
  testing::TempDir dir;
  testing::LibraryHarness server;
  server.ok("open_document", R"({"doc_id":"c","path":)" + testing::quoted(velnor::testing::corpusCopy(source, dir.path)) + "}");
  server.ok("insert_paragraph", R"({"doc_id":"c","text":")" + std::string(40, 'a') + R"(!","index":0})");
  // Inserting the paragraph was an edit; the save clears the dirty flag, so the checks below can
  // show that the refused calls didn't set it.
  server.ok("save_document", R"({"doc_id":"c","path":)" + testing::quoted(dir.file("saved.docx")) + "}");
  const tessaro::WordDocument before = server.doc("c");

  const struct {
    const char* tool;
    std::string args, reply;
  } refusals[] = {
      {"replace_text", R"("find":"(a+)+$","replace":"x","regex":true)", "Error: regex pattern '(a+)+$' ran out of time"},
      {"replace_text", R"("find":"(","replace":"x","regex":true)", "Error: invalid regex pattern '('"},
      {"replace_text_batch", R"("replacements":[{"find":"(a+)+$","replace":"x","regex":true}])",
       "Replace batch: 0 applied, 1 failed\n\nDetails:\n  [0] FAIL: regex ran out of time: (a+)+$\n"},
      {"replace_text_batch", R"("replacements":[{"find":"(","replace":"x","regex":true},{"find":"a"}])",
       "Replace batch: 0 applied, 2 failed\n\nDetails:\n  [0] FAIL: invalid regex: (\n"
       "  [1] FAIL: missing 'replace' field\n"},
      {"replace_text_batch", R"("replacements":[{"find":"(","replace":"x","regex":true}],"dry_run":true)",
       "Replace batch: 0 applied, 1 failed (dry_run; disk not saved)\n\nDetails:\n  [0] FAIL: invalid regex: (\n"},
  };
  // The rows share one session without reopening it, which works because each failed call must
  // leave the document equal to the snapshot.
  for (const auto& c : refusals) {
    EXPECT_EQ(server.error(c.tool, R"({"doc_id":"c",)" + c.args + "}"), c.reply) << c.args;
    EXPECT_EQ(server.doc("c"), before) << c.args;
    EXPECT_FALSE(server.session("c").dirty) << c.args;
  }
  // One applied item is enough to turn the reply into a success and to store the edit, even though
  // the item before it failed.
  EXPECT_EQ(server.ok("replace_text_batch",
                      R"({"doc_id":"c","replacements":[{"find":"(","replace":"x","regex":true},{"find":"!","replace":"?"}]})"),
            "Replace batch: 1 applied, 1 failed\n\nDetails:\n  [0] FAIL: invalid regex: (\n  [1] '!' \u2192 1 replaced\n");
  EXPECT_TRUE(server.session("c").dirty);
}

}  // namespace replace_tools_test
}  // namespace velnor::server
