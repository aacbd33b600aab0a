#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "tessaro/operations/TextSearch.h"
#include "tessaro/threads/SideBySide.h"

namespace velnor::server {
namespace search_tools_test {

using testing::Harness;
using testing::quoted;
using testing::TempDir;
using namespace tessaro;

const std::string kDecomposed = "e\xCC\x81\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBDx";  // e U+0301, thumbs up, "x"

BodyChild cellTable(const std::vector<std::string>& rows, std::optional<Table> nested = std::nullopt) {
  Table table;
  for (const auto& text : rows) {
    TableCell cell;
    cell.children = {BodyChild::paragraph(Paragraph(text))};
    if (nested) cell.children.push_back(BodyChild::table(*nested));
    table.rows.push_back(TableRow({cell, TableCell()}, {}));
  }
  return BodyChild::table(table);
}

// [P0] "Say Hello"; table 0: "none" / "hello there" (with a nested table
// holding "hello deep"); [P1] "aaaa"; a block control holding [P2]; [P3] the
// decomposed text; [P4] "ab" + a link "hello link"; [P5] "Straße".
WordDocument sampleDocument() {
  WordDocument d;
  d.appendParagraph(Paragraph("Say Hello"));
  Table nested;
  TableCell deep;
  deep.children = {BodyChild::paragraph(Paragraph("hello deep"))};
  nested.rows.push_back(TableRow({deep}, {}));
  d.body.children.push_back(cellTable({"none", "hello there"}, nested));
  d.appendParagraph(Paragraph("aaaa"));
  d.body.children.push_back(BodyChild::contentControl(ContentControl(), {BodyChild::paragraph(Paragraph("in hello"))}));
  d.appendParagraph(Paragraph(kDecomposed));
  Paragraph linked("ab");
  Hyperlink link;
  link.runs.push_back(Run("hello link", {}));
  linked.children.emplace_back(link);
  d.appendParagraph(linked);
  d.appendParagraph(Paragraph("Stra\xC3\x9F" "e"));
  d.modifiedParts.clear();
  return d;
}

struct SearchToolsTest : ::testing::Test {
  Harness h;
  void SetUp() override {
    Session s;
    s.document = sampleDocument();
    s.trackChangesEnforced = false;
    h.server.sessions().insert("d", std::move(s));
  }
};

TEST_F(SearchToolsTest, RepliesListEveryMatchWithItsPlace) {
  const struct {
    std::string args, reply;
  } cases[] = {
      {R"("query":"hello")", "Found 4 match(es) for 'hello':\n"
                             "- Paragraph 0, position 4: \"Hello\"\n"
                             "- Table 0, row 1, col 0, position 0: \"hello\"\n"
                             "- Paragraph 2, position 3: \"hello\"\n"
                             "- Paragraph 4, position 2: \"hello\"\n"},
      {R"("query":"hello","case_sensitive":true)", "Found 3 match(es) for 'hello':\n"
                                                   "- Table 0, row 1, col 0, position 0: \"hello\"\n"
                                                   "- Paragraph 2, position 3: \"hello\"\n"
                                                   "- Paragraph 4, position 2: \"hello\"\n"},
      {R"("query":"HELLO","case_sensitive":true)", "No matches found for 'HELLO'"},
      {R"("query":"aa")", "Found 2 match(es) for 'aa':\n- Paragraph 1, position 0: \"aa\"\n"
                          "- Paragraph 1, position 2: \"aa\"\n"},
      {R"("query":"x")", "Found 1 match(es) for 'x':\n- Paragraph 3, position 2: \"x\"\n"},
      // Precomposed matches decomposed; the reply shows the text as written.
      {R"("query":"\u00e9")", "Found 1 match(es) for '\xC3\xA9':\n- Paragraph 3, position 0: \"e\xCC\x81\"\n"},
      // Lower-casing, not folding: "SS" does not become "ß".
      {R"("query":"STRASSE")", "No matches found for 'STRASSE'"},
      {R"("query":"STRA\u00dfE")", "Found 1 match(es) for 'STRA\xC3\x9F" "E':\n- Paragraph 5, position 0: \"Stra\xC3\x9F" "e\"\n"},
      {R"("query":"deep")", "No matches found for 'deep'"},
      {R"("query":"")", "No matches found for ''"},
  };
  for (const auto& c : cases) EXPECT_EQ(h.ok("search_text", R"({"doc_id":"d",)" + c.args + "}"), c.reply) << c.args;
  EXPECT_FALSE(h.server.sessions().find("d")->dirty);
}

TEST_F(SearchToolsTest, RefusalsOfSearchText) {
  EXPECT_EQ(h.error("search_text", R"({"doc_id":"nope"})"), "Error: Missing required parameter: query");
  EXPECT_EQ(h.error("search_text", R"({"doc_id":"nope","query":"x"})"), "Error: Document not found: nope");
  EXPECT_EQ(h.error("search_text", R"({"query":"x"})"), "Error: Missing required parameter: source_path or doc_id");
  EXPECT_EQ(h.error("search_text", R"({"query":"x","source_path":"/nonexistent/a.docx","doc_id":"d"})"),
            "Error: File not found: /nonexistent/a.docx");
}

TEST_F(SearchToolsTest, BatchAnswersEveryElementInOrder) {
  const struct {
    std::string args, reply;
  } cases[] = {
      {R"("doc_id":"nope","queries":["x",5,{}])",
       "\n=== [0] query='x' ERROR: documentNotFound(\"nope\") ===\n"
       "\n=== [1] FAIL: query must be string or object ===\n"
       "\n=== [2] FAIL: missing 'query' field ===\n"},
      // The call's own case rule does not reach the elements.
      {R"("doc_id":"d","case_sensitive":true,"queries":["say",{"query":"say","case_sensitive":true},{"query":7}])",
       "\n=== [0] query='say' ===\nFound 1 match(es) for 'say':\n- Paragraph 0, position 0: \"Say\"\n\n"
       "\n=== [1] query='say' ===\nNo matches found for 'say'\n"
       "\n=== [2] FAIL: missing 'query' field ===\n"},
      {R"("doc_id":"d","queries":[])", "(no queries)"},
      {R"("doc_id":"d","queries":["","aa"])",
       "\n=== [0] query='' ===\nNo matches found for ''\n"
       "\n=== [1] query='aa' ===\nFound 2 match(es) for 'aa':\n- Paragraph 1, position 0: \"aa\"\n"
       "- Paragraph 1, position 2: \"aa\"\n\n"},
      {R"("queries":["a"])", "\n=== [0] query='a' ERROR: missingParameter(\"source_path or doc_id\") ===\n"},
      // A file wins over the session.
      {R"("source_path":"/nonexistent/a.docx","doc_id":"d","queries":["a",[],"say"])",
       "\n=== [0] query='a' ERROR: fileNotFound(\"/nonexistent/a.docx\") ===\n"
       "\n=== [1] FAIL: query must be string or object ===\n"
       "\n=== [2] query='say' ERROR: fileNotFound(\"/nonexistent/a.docx\") ===\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(h.ok("search_text_batch", "{" + c.args + "}"), c.reply) << c.args;
  EXPECT_EQ(h.error("search_text_batch", R"({"doc_id":"d","queries":"x"})"),
            "Error: Missing required parameter: queries (array)");
}

TEST_F(SearchToolsTest, BatchSearchesANamedFileInsteadOfTheSession) {
  TempDir dir;
  std::ofstream(dir.file("f.docx")) << "FAKEDOCX\nfile text\n";
  EXPECT_EQ(h.ok("search_text_batch",
                 R"({"doc_id":"d","source_path":)" + quoted(dir.file("f.docx")) + R"(,"queries":["TEXT","hello"]})"),
            "\n=== [0] query='TEXT' ===\nFound 1 match(es) for 'TEXT':\n- Paragraph 0, position 5: \"text\"\n\n"
            "\n=== [1] query='hello' ===\nNo matches found for 'hello'\n");
}

// A batch answers at most 1000 queries and lists at most 10000 matches in
// all; each query still says how many it found, and the reply says what was
// left out and why.
TEST(SearchToolsCorpusTest, BatchRepliesAreBounded) {
  VELNOR_REQUIRE_CORPUS("public");
  TempDir dir;
  testing::LibraryHarness server;
  const std::string file = velnor::testing::corpusCopy(
      velnor::testing::corpusFolder("public") / "openxmlsdk__BackgroundReport_-_THE_WORKING_GROUP_ON_INTERNET_GOVERNANCE.docx",
      dir.path);
  Json queries = Json::array({"e", "e", "section"});
  while (queries.size() < 1003) queries.push_back("zzqq");
  const std::string reply =
      server.ok("search_text_batch", Json{{"source_path", file}, {"queries", queries}}.dump());
  const std::string single = server.ok("search_text", Json{{"source_path", file}, {"query", "e"}}.dump());
  const std::string total = single.substr(6, single.find(' ', 6) - 6);  // "Found N match(es)"
  ASSERT_GT(std::stoi(total), 10000);
  const std::string more = std::to_string(std::stoi(total) - 10000);
  auto section = [&](int i) {
    const std::string head = "\n=== [" + std::to_string(i) + "] ";
    const std::size_t from = reply.find(head);
    const std::size_t to = reply.find("\n=== [", from + 1);
    return from == std::string::npos ? std::string() : reply.substr(from, to == std::string::npos ? to : to - from);
  };
  const std::string first = section(0);
  EXPECT_EQ(std::count(first.begin(), first.end(), '\n'), 10000 + 5) << first.substr(0, 200);
  EXPECT_NE(first.find("Found " + total + " match(es) for 'e':\n- "), std::string::npos);
  EXPECT_NE(first.find("\n... and " + more + " more match(es) (limited to 10000 matches listed per batch)\n"),
            std::string::npos);
  EXPECT_EQ(section(1), "\n=== [1] query='e' ===\nFound " + total + " match(es) for 'e':\n... and " + total +
                            " more match(es) (limited to 10000 matches listed per batch)\n\n");
  const std::string tail = "\n... and 3 more queries not searched (limited to 1000 queries per batch)\n";
  EXPECT_EQ(section(999), "\n=== [999] query='zzqq' ===\nNo matches found for 'zzqq'\n" + tail);
  EXPECT_EQ(section(1000), "");
}

// A cell may hold its paragraphs in a block content control (here the
// notes box of a calendar): the search sees them where the replacement
// writes, in the cell, in order.
TEST(SearchToolsCorpusTest, SearchSeesTheParagraphsOfACellsContentControl) {
  VELNOR_REQUIRE_CORPUS("public");
  TempDir dir;
  testing::LibraryHarness server;
  const std::string file =
      velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / "powertools__Test-03.docx", dir.path);
  server.ok("open_document", Json{{"doc_id", "c"}, {"path", file}}.dump());
  const std::string found =
      "Found 3 match(es) for 'calendar':\n- Table 2, row 0, col 1, position 34: \"calendar\"\n"
      "- Table 2, row 0, col 1, position 60: \"Calendar\"\n- Table 2, row 0, col 1, position 54: \"Calendar\"\n";
  EXPECT_EQ(server.ok("search_text", R"({"doc_id":"c","query":"calendar"})"), found);
  EXPECT_EQ(server.ok("search_text_batch", R"({"doc_id":"c","queries":["calendar"]})"),
            "\n=== [0] query='calendar' ===\n" + found + "\n");
  EXPECT_EQ(server.ok("search_text", Json{{"source_path", file}, {"query", "calendar"}}.dump()), found);
  EXPECT_EQ(server.ok("replace_text", R"({"doc_id":"c","find":"calendar","replace":"planner","match_case":false})"),
            "Replaced 3 occurrence(s) of 'calendar' with 'planner'");
  EXPECT_EQ(server.ok("search_text", R"({"doc_id":"c","query":"calendar"})"), "No matches found for 'calendar'");
}

TEST(TextSearchTest, CharactersAreReadAcrossRunBoundaries) {
  // A combining mark in the next run belongs to the character before it:
  // "e" alone is no match, the composed letter is.
  WordDocument d;
  d.appendParagraph(Paragraph({tessaro::Run("caf", {}), tessaro::Run("e", {}), tessaro::Run("\xCC\x81!", {})}, {}));
  EXPECT_TRUE(searchText(d, "e", false).empty());
  const auto hits = searchText(d, "\xC3\x89!", false);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0].start, 3);
  EXPECT_EQ(hits[0].text, "e\xCC\x81!");
}

// A body long enough to be searched in stretches side by side: paragraphs,
// tables and block controls, some beyond ASCII, numbered as they come.
WordDocument longDocument(std::size_t blocks) {
  WordDocument d;
  for (std::size_t i = 0; i < blocks; ++i) {
    const std::string number = std::to_string(i);
    if (i % 9 == 4) {
      d.body.children.push_back(cellTable({"row hello " + number, "none"}));
    } else if (i % 10 == 7) {
      d.body.children.push_back(
          BodyChild::contentControl(ContentControl(), {BodyChild::paragraph(Paragraph("in HELLO " + number))}));
    } else {
      Paragraph read(i % 4 == 0 ? "Stra\xC3\x9F" "e hello " + number : "say hello, " + number + " hello");
      read.source = SourceText::copyOf("<w:p/>");
      d.body.children.push_back(BodyChild::paragraph(std::move(read)));
    }
  }
  return d;
}

// A body of a few blocks that hold many paragraphs: long tables of read
// cells between paragraphs, in text whose capitals are beyond ASCII (so that
// a search keys it character by character), as a form or a price list is.
WordDocument fewLongTables(std::size_t tables, std::size_t rowsEach) {
  WordDocument d;
  for (std::size_t t = 0; t < tables; ++t) {
    d.appendParagraph(Paragraph("\xD0\x9A\xD0\xBE\xD0\xBD\xD1\x82\xD1\x80\xD0\xB0\xD0\xBA\xD1\x82 " + std::to_string(t)));
    std::vector<std::string> rows;
    for (std::size_t r = 0; r < rowsEach; ++r) {
      rows.push_back(r % 3 == 0 ? "\xD0\x9F\xD1\x80\xD0\xB5\xD0\xB4\xD0\xBC\xD0\xB5\xD1\x82 hello " + std::to_string(r)
                                : "\xC3\x89t\xC3\xA9 Hello, row " + std::to_string(r));
    }
    BodyChild table = cellTable(rows);
    for (auto& row : table.editTable()->rows) {
      for (auto& cell : row.edit().cells) {
        for (auto& block : cell.edit().children) {
          if (Paragraph* p = block.editParagraph()) p->source = SourceText::copyOf("<w:p/>");
        }
      }
    }
    d.body.children.push_back(std::move(table));
  }
  return d;
}

// Searched side by side, a long body gives the hits one walk gives, in the
// same order with the same places, for one query and for a batch, on its
// first search and again with what the first kept; so does a body that
// holds one paragraph in two places, which is searched by one walk, and a
// body of a few long tables, whose stretches are cut inside the run of
// blocks by the cells the tables hold.
TEST(TextSearchTest, ALongBodySearchedSideBySideGivesWhatOneWalkGives) {
  const std::vector<TextSearchQuery> queries{{"hello", false},
                                             {"HELLO", true},
                                             {"stra\xC3\x9F" "e", false},
                                             {"zebra", false},
                                             {"\xD0\xBF\xD1\x80\xD0\xB5\xD0\xB4\xD0\xBC\xD0\xB5\xD1\x82 hello 3", false},
                                             {"\xC3\xA9T\xC3\xA9", false}};
  struct Shape {
    const char* name;
    std::function<WordDocument()> make;
  };
  const std::vector<Shape> shapes{
      {"every paragraph once", [] { return longDocument(5000); }},
      {"one paragraph twice",
       [] {
         WordDocument d = longDocument(5000);
         d.body.children.push_back(d.body.children.get()[1]);  // the same node again
         return d;
       }},
      {"a few long tables", [] { return fewLongTables(3, 3000); }},
  };
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    // Each document of its own nodes, so that neither sees what the other's searches kept.
    const WordDocument single = shape.make();
    std::vector<std::vector<TextSearchHit>> alone;
    {
      const StretchLimit oneThread(1);
      for (const auto& query : queries) alone.push_back(searchText(single, query.text, query.caseSensitive));
    }
    ASSERT_GT(alone[0].size(), 5000u);
    const WordDocument d = shape.make();
    EXPECT_EQ(searchTexts(d, queries), alone);
    for (std::size_t i = 0; i < queries.size(); ++i) {
      SCOPED_TRACE(queries[i].text);
      EXPECT_EQ(searchText(d, queries[i].text, queries[i].caseSensitive), alone[i]);
    }
  }
}

// Paragraphs as if read from a package: they keep what searches learn about
// them, and an edit, on a copy or in place, must be seen by the next search.
TEST(TextSearchTest, AnEditedParagraphIsSearchedAsItIsNow) {
  WordDocument d;
  for (const char* text : {"old text", "other old"}) {
    Paragraph read(text);
    read.source = SourceText::copyOf("<w:p/>");
    d.body.children.push_back(BodyChild::paragraph(std::move(read)));
  }
  auto starts = [](const WordDocument& document, std::string_view query) {
    std::vector<std::pair<std::int64_t, std::int64_t>> out;
    for (const auto& hit : searchText(document, query, false)) out.emplace_back(*hit.paragraph, hit.start);
    return out;
  };
  using Starts = std::vector<std::pair<std::int64_t, std::int64_t>>;
  EXPECT_EQ(starts(d, "old"), (Starts{{0, 0}, {1, 6}}));
  {
    WordDocument copy = d;  // shares the paragraphs: the edit makes a new node
    copy.body.children.edit()[0].editParagraph()->replaceRuns({tessaro::Run("NEW", {})});
    EXPECT_EQ(starts(copy, "old"), (Starts{{1, 6}}));
    EXPECT_EQ(starts(copy, "new"), (Starts{{0, 0}}));
    EXPECT_EQ(starts(d, "old"), (Starts{{0, 0}, {1, 6}}));
  }
  // Held by this document alone, the node is changed where it stands.
  d.body.children.edit()[1].editParagraph()->replaceRuns({tessaro::Run("an old old", {})});
  EXPECT_EQ(starts(d, "old"), (Starts{{0, 0}, {1, 3}, {1, 7}}));
  EXPECT_EQ(starts(d, "other"), Starts{});
  // An edited paragraph keeps its text between searches only while the text
  // stays the same: edited again in place, to a text of the same length.
  d.body.children.edit()[1].editParagraph()->replaceRuns({tessaro::Run("an odd old", {})});
  EXPECT_EQ(starts(d, "old"), (Starts{{0, 0}, {1, 7}}));
  EXPECT_EQ(starts(d, "odd"), (Starts{{1, 3}}));
}

TEST_F(SearchToolsTest, SearchesSeeTheEditsBetweenThem) {
  Session s;
  for (const char* text : {"alpha beta", "beta gamma"}) {
    Paragraph read(text);
    read.source = SourceText::copyOf("<w:p/>");
    s.document.body.children.push_back(BodyChild::paragraph(std::move(read)));
  }
  h.server.sessions().insert("r", std::move(s));
  const std::string search = R"({"doc_id":"r","query":"beta"})";
  EXPECT_EQ(h.ok("search_text", search),
            "Found 2 match(es) for 'beta':\n- Paragraph 0, position 6: \"beta\"\n"
            "- Paragraph 1, position 0: \"beta\"\n");
  h.ok("replace_text", R"({"doc_id":"r","find":"alpha beta","replace":"BETA beta"})");
  EXPECT_EQ(h.ok("search_text", search),
            "Found 3 match(es) for 'beta':\n- Paragraph 0, position 0: \"BETA\"\n"
            "- Paragraph 0, position 5: \"beta\"\n- Paragraph 1, position 0: \"beta\"\n");
  h.ok("update_paragraph", R"({"doc_id":"r","index":1,"text":"gamma"})");
  EXPECT_EQ(h.ok("search_text_batch", R"({"doc_id":"r","queries":["gamma",{"query":"beta","case_sensitive":true}]})"),
            "\n=== [0] query='gamma' ===\nFound 1 match(es) for 'gamma':\n- Paragraph 1, position 0: \"gamma\"\n\n"
            "\n=== [1] query='beta' ===\nFound 1 match(es) for 'beta':\n- Paragraph 0, position 5: \"beta\"\n\n");
}

}  // namespace search_tools_test
}  // namespace velnor::server
