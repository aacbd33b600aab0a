/*
 * Drives the list and numbering tools of the server through JSON calls and checks three things
 * each time: the reply text, the in-memory document, and the session's dirty flag and modified
 * parts. The fixture tests share one small session named "d"; a call that should be refused is
 * followed by a check that nothing moved, which only works if earlier edits were cleared from the
 * flags first. Two indexes are in play: inserting counts body children, tables included, while the
 * paragraph tools count paragraphs only. The last two tests go through real files instead: open,
 * edit, save, then compare the saved XML and the reopened document.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "tessaro/support/ZipEntries.h"

namespace velnor::server {
namespace list_tools_test {

using testing::Harness;
using testing::TempDir;
using namespace tessaro;

// Body: [0] "first", [1] a one-cell table, [2] "second"; no numbering.
struct ListToolsTest : ::testing::Test {
  Harness h;
  void SetUp() override { reset(); }
  // Drops "d" and builds it anew, so a loop over cases can call this before each one and expect
  // ids to start from 1 again.
  void reset() {
    h.server.sessions().removeSession("d");
    Session s;
    s.trackChangesEnforced = false;
    s.document.appendParagraph(Paragraph("first"));
    // The table sits between the paragraphs so that the two ways of counting differ: "second" is
    // body child 2 but paragraph 1.
    s.document.body.children.push_back(BodyChild::table(Table(1, 1, {})));
    s.document.appendParagraph(Paragraph("second"));
    // Clears whatever building the body recorded, so a later check of the modified parts sees only
    // what a tool call added.
    s.document.modifiedParts.clear();
    h.server.sessions().insert("d", std::move(s));
  }
  // Looked up on every call because reset() replaces the session; a reference kept across a reset
  // would dangle. The result is dereferenced unchecked, so "d" must exist.
  Session& session() { return *h.server.sessions().find("d"); }
  const WordDocument& doc() { return session().document; }
  // The body as "[text:numId/level]" per paragraph, "[table]" per table.
  std::string body() {
    std::string out;
    for (const auto& child : doc().body.children) {
      const Paragraph* p = child.asParagraph();
      if (!p) {
        out += "[table]";
        continue;
      }
      out += "[" + p->getText();
      // A paragraph without numbering prints its text alone, so "[x]" and "[x:0/0]" stay distinct
      // in the expected strings.
      if (p->properties.numbering) {
        out += ":" + std::to_string(p->properties.numbering->numId) + "/" +
               std::to_string(p->properties.numbering->level);
      }
      out += "]";
    }
    return out;
  }
  // A refusal leaves the session as it was.
  void expectUntouched(const std::string& expectedBody, std::size_t nums) {
    // Takes the body and the number of numbering instances from before the refused calls. If the
    // test set itself up with tool calls, markClean() has to run first, or the last two checks
    // fail on the setup's own edits.
    EXPECT_EQ(body(), expectedBody);
    EXPECT_EQ(doc().numbering.nums.size(), nums);
    EXPECT_FALSE(session().dirty);
    EXPECT_TRUE(doc().modifiedParts.empty());
  }
  // Forgets the edits made so far without undoing them, so the next check of the flags speaks only
  // for the calls that follow.
  void markClean() {
    session().dirty = false;
    session().document.modifiedParts.clear();
  }
};

TEST_F(ListToolsTest, InsertListsPlaceStringItemsAndCountThem) {
  // Items that are not strings are dropped and not counted: "one", 7, "two" gives 2 items. An
  // integer index is clamped to the body, so -3 inserts at the front and the largest integer at
  // the end. An index of another type, 1.5 or "1", is treated as if absent and the list is
  // appended. Index 2 lands after the table, since the table counts as a child.
  const struct {
    std::string tool, args, reply, body;
  } cases[] = {
      {"insert_numbered_list", R"("items":["one",7,"two"])", "Inserted numbered list with 2 items (numId: 1)",
       "[first][table][second][one:1/0][two:1/0]"},
      {"insert_bullet_list", R"("items":["a","b"],"index":0)", "Inserted bullet list with 2 items (numId: 1)",
       "[a:1/0][b:1/0][first][table][second]"},
      {"insert_bullet_list", R"("items":["a","b"],"index":2)", "Inserted bullet list with 2 items (numId: 1)",
       "[first][table][a:1/0][b:1/0][second]"},
      {"insert_bullet_list", R"("items":["a"],"index":-3)", "Inserted bullet list with 1 items (numId: 1)",
       "[a:1/0][first][table][second]"},
      {"insert_bullet_list", R"("items":["a","b"],"index":9223372036854775807)",
       "Inserted bullet list with 2 items (numId: 1)", "[first][table][second][a:1/0][b:1/0]"},
      {"insert_bullet_list", R"("items":["a"],"index":1.5)", "Inserted bullet list with 1 items (numId: 1)",
       "[first][table][second][a:1/0]"},
      {"insert_bullet_list", R"("items":["a"],"index":"1")", "Inserted bullet list with 1 items (numId: 1)",
       "[first][table][second][a:1/0]"},
  };
  for (const auto& c : cases) {
    // Without a fresh session the second case would get numId 2 and find the first case's items in
    // the body.
    reset();
    EXPECT_EQ(h.ok(c.tool, R"({"doc_id":"d",)" + c.args + "}"), c.reply) << c.args;
    EXPECT_EQ(body(), c.body) << c.args;
    EXPECT_TRUE(session().dirty);
    // An insert touches both parts: the paragraphs go into the document, the definition and its
    // instance into the numbering part.
    EXPECT_EQ(doc().modifiedParts, (std::set<std::string>{"word/document.xml", "word/numbering.xml"}));
  }
  // Each call makes its own definition and instance.
  EXPECT_EQ(h.ok("insert_bullet_list", R"({"doc_id":"d","items":["c"]})"),
            "Inserted bullet list with 1 items (numId: 2)");
  // The last case of the loop left its list in place, so this call makes the second one. The size
  // is asserted because the next lines index element 1.
  ASSERT_EQ(doc().numbering.nums.size(), 2u);
  // Instances count from 1 and definitions from 0, so numId 2 stands over definition 1.
  EXPECT_EQ(doc().numbering.nums[1]->abstractNumId, 1);
  EXPECT_EQ(doc().numbering.abstractNums[1]->levels[0]->numFmt, NumberFormat::bullet);
}

TEST_F(ListToolsTest, InsertListRefusalsInTheirOrder) {
  // The order shows in the cases with two faults: items that are absent or not an array are
  // reported before an unknown document, and the unknown document before an empty list. An array
  // with no string in it, such as 1, 2, null, gets the same answer as an empty one.
  const struct {
    std::string args, reply;
  } cases[] = {
      {R"({"doc_id":"x"})", "Error: Missing required parameter: items"},
      {R"({"doc_id":"x","items":"a"})", "Error: Missing required parameter: items"},
      {R"({"doc_id":"x","items":[]})", "Error: Document not found: x"},
      {R"({"doc_id":"d","items":[]})", "Error: Invalid parameter 'items': Must contain at least one item"},
      {R"({"doc_id":"d","items":[1,2,null]})", "Error: Invalid parameter 'items': Must contain at least one item"},
      {R"({"items":["a"]})", "Error: Missing required parameter: doc_id"},
  };
  // No reset between cases: as each refusal must leave the session alone, one check after the loop
  // covers them all.
  for (const auto& c : cases) EXPECT_EQ(h.error("insert_bullet_list", c.args), c.reply) << c.args;
  expectUntouched("[first][table][second]", 0);
}

TEST_F(ListToolsTest, SetListLevelChecksIndexThenListThenLevel) {
  // Inserting at 0 makes "x" paragraph 0 and moves "first" to 1 and "second" to 2, so there is one
  // paragraph in a list and two outside it.
  h.ok("insert_numbered_list", R"({"doc_id":"d","items":["x"],"index":0})");
  markClean();
  // The first case has both a plain paragraph and a bad level, and the list check wins. Three
  // paragraphs make 0 to 2 the valid indexes; 3 is refused although the body has four children. A
  // number written as 0.0 or as a string counts as missing, not as a wrong value.
  const struct {
    std::string args, reply;
  } refusals[] = {
      {R"("paragraph_index":2,"level":9)", "Error: Invalid format: Paragraph is not part of a list"},
      {R"("paragraph_index":0,"level":9)", "Error: Invalid parameter 'level': Must be between 0 and 8"},
      {R"("paragraph_index":0,"level":-1)", "Error: Invalid parameter 'level': Must be between 0 and 8"},
      {R"("paragraph_index":3,"level":1)", "Error: Invalid index: 3"},
      {R"("paragraph_index":-1,"level":1)", "Error: Invalid index: -1"},
      {R"("paragraph_index":0,"level":"1")", "Error: Missing required parameter: level"},
      {R"("paragraph_index":0.0,"level":1)", "Error: Missing required parameter: paragraph_index"},
  };
  for (const auto& c : refusals) EXPECT_EQ(h.error("set_list_level", R"({"doc_id":"d",)" + c.args + "}"), c.reply);
  // Every key is read before the session is looked up.
  EXPECT_EQ(h.error("set_list_level", R"({"doc_id":"x","paragraph_index":0})"),
            "Error: Missing required parameter: level");
  // With all keys present the lookup is reached, which shows that the missing level above was what
  // stopped the earlier call.
  EXPECT_EQ(h.error("set_list_level", R"({"doc_id":"x","paragraph_index":0,"level":1})"),
            "Error: Document not found: x");
  expectUntouched("[x:1/0][first][table][second]", 1);

  EXPECT_EQ(h.ok("set_list_level", R"({"doc_id":"d","paragraph_index":0,"level":8})"),
            "Set list level to 8 for paragraph 0");
  // Cleared again so that the dirty flag checked below can only come from the repeated call.
  markClean();
  // The same level again is still an edit.
  h.ok("set_list_level", R"({"doc_id":"d","paragraph_index":0,"level":8})");
  EXPECT_TRUE(session().dirty);
  EXPECT_EQ(body(), "[x:1/8][first][table][second]");
}

TEST_F(ListToolsTest, NumberingDefinitionsAsJson) {
  // No numbering at all is an empty array and a success, while asking for one instance that does
  // not exist is an error with a JSON body.
  EXPECT_EQ(h.ok("list_numbering_definitions", R"({"doc_id":"d"})"), "[]");
  EXPECT_EQ(h.error("get_numbering_definition", R"({"doc_id":"d","num_id":1})"),
            R"({ "error": "not_found", "num_id": 1 })");
  h.ok("insert_numbered_list", R"({"doc_id":"d","items":["one"]})");
  EXPECT_EQ(h.ok("override_numbering_level", R"({"doc_id":"d","num_id":1,"ilvl":0,"start_value":5})"),
            "Override numId=1 ilvl=0 start=5");
  const std::string one = h.ok("get_numbering_definition", R"({"doc_id":"d","num_id":1})");
  // Only the head, the second level and the tail of the reply are pinned, so the levels in between
  // are free to change without breaking this test.
  EXPECT_TRUE(one.starts_with(
      R"([{ "num_id": 1, "abstract_num_id": 0, "levels": [{ "ilvl": 0, "num_format": "decimal", "lvl_text": "%1.", "start": 1 }, )"))
      << one;
  EXPECT_NE(one.find(R"({ "ilvl": 1, "num_format": "lowerLetter", "lvl_text": "%2.", "start": 1 })"), std::string::npos);
  EXPECT_TRUE(one.ends_with(R"("start": 1 }], "lvl_overrides": [{ "ilvl": 0, "start_override": 5 }] }])")) << one;

  // A missing definition lists no levels; level texts are escaped; overrides
  // replace per level and append in call order.
  Numbering& numbering = session().document.numbering;
  // From here the model is edited directly, to reach states that the tools used so far do not
  // produce.
  numbering.abstractNums.push_back(Shared<AbstractNum>(AbstractNum{}));
  numbering.abstractNums.back().edit().abstractNumId = 7;
  // The C++ literal stands for a quote, a backslash and %1; in the reply both of the first two
  // must come back with a backslash before them. The start of -2 must pass through as it is.
  numbering.abstractNums.back().edit().levels.emplace_back(Level(0, -2, NumberFormat::upperRoman, "\"\\%1", 720));
  // A format the model has no case for shows as written in the file; an
  // override that replaces the level without a new start shows nothing.
  Level counting(1, 1, NumberFormat::decimal, "%2", 1440);
  counting.customNumFmt = "chineseCounting";
  numbering.abstractNums.back().edit().levels.emplace_back(counting);
  // Instance 4 points at definition 99, which is not in the document.
  Num orphan;
  orphan.numId = 4;
  orphan.abstractNumId = 99;
  numbering.nums.push_back(Shared<Num>(orphan));
  Num over7;
  over7.numId = 5;
  over7.abstractNumId = 7;
  over7.lvlOverrides.emplace_back(1, std::nullopt);
  numbering.nums.push_back(Shared<Num>(over7));
  // Three calls on instance 5: level 42 gets start 3, level 0 gets -1, then level 42 gets 4. The
  // last one replaces the first in its place, so the reply lists 42 with 4 before 0 with -1.
  // Neither the level nor the negative start is range-checked here.
  h.ok("override_numbering_level", R"({"doc_id":"d","num_id":5,"ilvl":42,"start_value":3})");
  h.ok("override_numbering_level", R"({"doc_id":"d","num_id":5,"ilvl":0,"start_value":-1})");
  h.ok("override_numbering_level", R"({"doc_id":"d","num_id":5,"ilvl":42,"start_value":4})");
  EXPECT_EQ(h.ok("get_numbering_definition", R"({"doc_id":"d","num_id":4})"),
            R"([{ "num_id": 4, "abstract_num_id": 99, "levels": [], "lvl_overrides": [] }])");
  EXPECT_EQ(h.ok("get_numbering_definition", R"({"doc_id":"d","num_id":5})"),
            R"([{ "num_id": 5, "abstract_num_id": 7, "levels": [{ "ilvl": 0, "num_format": "upperRoman", "lvl_text": "\"\\%1", "start": -2 }, { "ilvl": 1, "num_format": "chineseCounting", "lvl_text": "%2", "start": 1 }], "lvl_overrides": [{ "ilvl": 42, "start_override": 4 }, { "ilvl": 0, "start_override": -1 }] }])");
  // The list is one flat array with an object for each instance, in the order in which they are
  // stored.
  const std::string all = h.ok("list_numbering_definitions", R"({"doc_id":"d"})");
  EXPECT_TRUE(all.starts_with(R"([{ "num_id": 1, )"));
  EXPECT_NE(all.find(R"(] }, { "num_id": 4, "abstract_num_id": 99)"), std::string::npos);
}

TEST_F(ListToolsTest, NumberingReaderAndOverrideRefusals) {
  h.ok("insert_numbered_list", R"({"doc_id":"d","items":["one"]})");
  markClean();
  // These tools look up the session before they read the other keys: an unknown document is
  // reported even when num_id is missing too, the reverse of set_list_level. The largest 64-bit id
  // comes back digit for digit in the not_found reply, so it must not be narrowed or turned into a
  // floating-point number.
  const struct {
    std::string tool, args, reply;
  } cases[] = {
      {"get_numbering_definition", R"({"num_id":1})", "Error: Missing required parameter: doc_id or source_path"},
      {"get_numbering_definition", R"({"doc_id":"x"})", "Error: Document not found: x"},
      {"get_numbering_definition", R"({"doc_id":"d","num_id":"1"})", "Error: Missing required parameter: num_id"},
      {"get_numbering_definition", R"({"doc_id":"d","num_id":9223372036854775807})",
       R"({ "error": "not_found", "num_id": 9223372036854775807 })"},
      {"override_numbering_level", R"({"doc_id":"x"})", "Error: Document not found: x"},
      {"override_numbering_level", R"({"doc_id":"d","num_id":1,"ilvl":0})",
       "Error: Missing required parameter: start_value"},
      {"override_numbering_level", R"({"doc_id":"d","num_id":1.0,"ilvl":0,"start_value":2})",
       "Error: Missing required parameter: num_id"},
      {"override_numbering_level", R"({"doc_id":"d","num_id":2,"ilvl":0,"start_value":2})",
       R"({ "error": "not_found", "num_id": 2 })"},
  };
  for (const auto& c : cases) EXPECT_EQ(h.error(c.tool, c.args), c.reply) << c.tool << c.args;
  expectUntouched("[first][table][second][one:1/0]", 1);
  // Neither the body string nor the instance count would show an added override, so it is checked
  // on its own.
  EXPECT_TRUE(doc().numbering.nums[0]->lvlOverrides.empty());
}

TEST_F(ListToolsTest, CreateNumberingDefinitionFromWellFormedLevels) {
  // Eight elements go in and three come out. Dropped are the one without lvl_text, the one whose
  // ilvl is a string, the bare string, and the two with ilvl far outside the range. A start that
  // is not an integer does not drop its level: "3" is ignored and the start becomes 1. "Decimal"
  // is read as decimal.
  EXPECT_EQ(h.ok("create_numbering_definition", R"json({"doc_id":"d","levels":[
      {"ilvl":0,"num_format":"Decimal","lvl_text":"%1)"},
      {"ilvl":1,"num_format":"bullet","lvl_text":"-","start":"3"},
      {"ilvl":2,"num_format":"upperLetter","lvl_text":"(%3)","start":4},
      {"ilvl":3,"num_format":"roman"},
      {"ilvl":"4","num_format":"decimal","lvl_text":"x"},
      "level",
      {"ilvl":9223372036854775807,"num_format":"decimal","lvl_text":"far"},
      {"ilvl":-9223372036854775807,"num_format":"decimal","lvl_text":"below"}]})json"),
            R"({ "num_id": 1 })");
  EXPECT_TRUE(session().dirty);
  // Only the numbering part is marked, because no paragraph uses the new instance yet.
  EXPECT_EQ(doc().modifiedParts, (std::set<std::string>{"word/numbering.xml"}));
  const auto& levels = doc().numbering.abstractNums.at(0)->levels;
  ASSERT_EQ(levels.size(), 3u);
  // The last argument grows by 720 for each level: 720, 1440, 2160, that is 720 times ilvl plus
  // one.
  EXPECT_EQ(*levels[0], Level(0, 1, NumberFormat::decimal, "%1)", 720));
  EXPECT_EQ(*levels[1], Level(1, 1, NumberFormat::bullet, "-", 1440));
  EXPECT_EQ(*levels[2], Level(2, 4, NumberFormat::upperLetter, "(%3)", 2160));
  EXPECT_FALSE(levels[1]->fontName);

  const std::string one = R"({"ilvl":0,"num_format":"decimal","lvl_text":"%1."})";
  EXPECT_EQ(h.ok("create_numbering_definition", R"({"doc_id":"d","levels":[)" + one + "]}"), R"({ "num_id": 2 })");
  // A second call adds a definition even where an earlier one looks alike; instance 3 below does
  // so again.
  EXPECT_EQ(doc().numbering.nums.back()->abstractNumId, 1);

  // Nine accepted levels among twelve elements are enough.
  std::string nine;
  // Elements 3, 7 and 11 lack lvl_text and are dropped, which leaves 9 of 12. The upper limit thus
  // applies to the accepted levels, not to the length of the array. All nine carry ilvl 0, so
  // repeated levels are kept as well.
  for (int i = 0; i < 12; ++i) {
    nine += (i ? "," : "") + (i % 4 == 3 ? std::string(R"({"ilvl":0,"num_format":"decimal"})") : one);
  }
  EXPECT_EQ(h.ok("create_numbering_definition", R"({"doc_id":"d","levels":[)" + nine + "]}"), R"({ "num_id": 3 })");
  EXPECT_EQ(doc().numbering.abstractNums.back()->levels.size(), 9u);
}

TEST_F(ListToolsTest, CreateNumberingDefinitionRefusals) {
  // Ten well-formed levels, one more than the nine accepted above.
  std::string ten;
  for (int i = 0; i < 10; ++i) ten += (i ? "," : "") + std::string(R"({"ilvl":0,"num_format":"decimal","lvl_text":"a"})");
  // The count in the reply is of accepted levels: an array with one incomplete element reports 0,
  // ten good ones report 10. A levels value that is not an array counts as missing, and an unknown
  // document is reported before that.
  const struct {
    std::string args, reply;
  } cases[] = {
      {R"({"doc_id":"d","levels":[]})", R"({ "error": "invalid_levels", "count": 0 })"},
      {R"({"doc_id":"d","levels":[{"ilvl":0}]})", R"({ "error": "invalid_levels", "count": 0 })"},
      {R"({"doc_id":"d","levels":[)" + ten + "]}", R"({ "error": "invalid_levels", "count": 10 })"},
      {R"({"doc_id":"d","levels":{"ilvl":0}})", "Error: Missing required parameter: levels"},
      {R"({"doc_id":"x"})", "Error: Document not found: x"},
  };
  for (const auto& c : cases) EXPECT_EQ(h.error("create_numbering_definition", c.args), c.reply) << c.args;
  expectUntouched("[first][table][second]", 0);
}

// Ids at the 64-bit limit: no next id exists, so nothing is added.
TEST_F(ListToolsTest, NoNewIdPastTheLargestIntegerChangesNothing) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  // Set up directly in the model, not by a tool, so the session is still clean when the refusals
  // below are checked.
  Numbering& numbering = session().document.numbering;
  numbering.abstractNums.push_back(Shared<AbstractNum>(AbstractNum{}));
  numbering.abstractNums.back().edit().abstractNumId = kMax;
  Num last;
  last.numId = kMax;
  last.abstractNumId = kMax;
  numbering.nums.push_back(Shared<Num>(last));
  const std::string max = std::to_string(kMax);
  // The first three need a new definition id and a new instance id. start_new_list reuses the
  // existing definition and needs only a new instance, so it covers the instance limit by itself.
  const struct {
    std::string tool, args;
  } cases[] = {
      {"insert_bullet_list", R"("items":["a"])"},
      {"insert_numbered_list", R"("items":["a"])"},
      {"create_numbering_definition", R"("levels":[{"ilvl":0,"num_format":"decimal","lvl_text":"%1."}])"},
      {"start_new_list", R"("paragraph_index":0,"abstract_num_id":)" + max},
  };
  for (const auto& c : cases) {
    // Only the prefix is compared; the rest of the message is left open.
    EXPECT_TRUE(h.error(c.tool, R"({"doc_id":"d",)" + c.args + "}").starts_with("Error: Invalid format: ")) << c.tool;
  }
  // Has to come before the assignment below, which succeeds and edits the document.
  EXPECT_FALSE(session().dirty);
  // The largest id is still usable: assigning refers to an existing instance and needs no next id.
  EXPECT_EQ(h.ok("assign_numbering_to_paragraph", R"({"doc_id":"d","paragraph_index":0,"num_id":)" + max +
                                                      R"(,"level":0})"),
            "Assigned numId=" + max + " level=0 to paragraph 0");
  EXPECT_EQ(doc().numbering.nums.size(), 1u);
  EXPECT_EQ(doc().numbering.abstractNums.size(), 1u);
  EXPECT_EQ(body(), "[first:" + max + "/0][table][second]");
}

TEST_F(ListToolsTest, AssignContinueAndStartNewList) {
  h.ok("insert_bullet_list", R"({"doc_id":"d","items":["b"]})");  // numId 1 over definition 0, paragraph 2
  h.ok("insert_numbered_list", R"({"doc_id":"d","items":["n"]})");  // numId 2 over definition 1, paragraph 3
  // Assigning takes level 12 as given, whereas set_list_level refuses anything above 8.
  EXPECT_EQ(h.ok("assign_numbering_to_paragraph", R"({"doc_id":"d","paragraph_index":0,"num_id":2,"level":12})"),
            "Assigned numId=2 level=12 to paragraph 0");
  EXPECT_EQ(h.ok("assign_numbering_to_paragraph", R"({"doc_id":"d","paragraph_index":2,"num_id":2,"level":3})"),
            "Assigned numId=2 level=3 to paragraph 2");
  // Continuing replaces the numbering as a whole: paragraph 0 goes from 2/12 to 1/0, so the old
  // level is not kept.
  EXPECT_EQ(h.ok("continue_list", R"({"doc_id":"d","paragraph_index":0,"previous_list_num_id":1})"),
            "Continued list num_id=1 at paragraph 0");
  // Paragraph 1 is "second", as the table is not counted. It had no numbering before; paragraph 3
  // in the next call had 2/0 and is moved to the new instance 4.
  EXPECT_EQ(h.ok("start_new_list", R"({"doc_id":"d","paragraph_index":1,"abstract_num_id":0})"), R"({ "num_id": 3 })");
  EXPECT_EQ(h.ok("start_new_list", R"({"doc_id":"d","paragraph_index":3,"abstract_num_id":0})"), R"({ "num_id": 4 })");
  EXPECT_EQ(body(), "[first:1/0][table][second:3/0][b:2/3][n:4/0]");
  // Both new instances stand over definition 0. Starting a list adds an instance and reuses the
  // definition it was given.
  EXPECT_EQ(doc().numbering.nums[2]->abstractNumId, 0);
  EXPECT_EQ(doc().numbering.nums[3]->abstractNumId, 0);
  EXPECT_EQ(doc().modifiedParts, (std::set<std::string>{"word/document.xml", "word/numbering.xml"}));
}

TEST_F(ListToolsTest, AssignmentRefusalsAnswerJsonAndChangeNothing) {
  h.ok("insert_bullet_list", R"({"doc_id":"d","items":["b"]})");
  markClean();
  // The first case has an unknown instance and a bad index, and the instance is reported.
  // Paragraphs are "first", "second" and "b", so 3 is the first index out of bounds. Unlike
  // set_list_level, these tools answer a bad index with JSON that repeats the number.
  const struct {
    std::string tool, args, reply;
  } cases[] = {
      {"assign_numbering_to_paragraph", R"("paragraph_index":7,"num_id":9,"level":0)",
       R"({ "error": "not_found", "num_id": 9 })"},
      {"assign_numbering_to_paragraph", R"("paragraph_index":3,"num_id":1,"level":0)",
       R"({ "error": "out_of_bounds", "paragraph_index": 3 })"},
      {"assign_numbering_to_paragraph", R"("paragraph_index":-9223372036854775807,"num_id":1,"level":0)",
       R"({ "error": "out_of_bounds", "paragraph_index": -9223372036854775807 })"},
      {"assign_numbering_to_paragraph", R"("paragraph_index":0,"num_id":1)", "Error: Missing required parameter: level"},
      {"continue_list", R"("paragraph_index":0,"previous_list_num_id":5)", R"({ "error": "not_found", "num_id": 5 })"},
      {"continue_list", R"("paragraph_index":"0","previous_list_num_id":1)",
       "Error: Missing required parameter: paragraph_index"},
      {"start_new_list", R"("paragraph_index":0,"abstract_num_id":3)",
       R"({ "error": "not_found", "abstract_num_id": 3 })"},
      {"start_new_list", R"("paragraph_index":5,"abstract_num_id":0)",
       R"({ "error": "out_of_bounds", "paragraph_index": 5 })"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.error(c.tool, R"({"doc_id":"d",)" + c.args + "}"), c.reply) << c.tool << c.args;
  }
  // Given only an unknown document, all four report that and not the missing keys, so the session
  // is looked up first.
  for (const char* tool : {"assign_numbering_to_paragraph", "continue_list", "start_new_list", "gc_orphan_numbering"}) {
    EXPECT_EQ(h.error(tool, R"({"doc_id":"x"})"), "Error: Document not found: x") << tool;
  }
  expectUntouched("[first][table][second][b:1/0]", 1);
}

TEST_F(ListToolsTest, GcOrphanNumberingRemovesUnusedInstancesOnly) {
  h.ok("insert_numbered_list", R"({"doc_id":"d","items":["one"]})");
  const std::string level = R"({"doc_id":"d","levels":[{"ilvl":0,"num_format":"decimal","lvl_text":"%1."}]})";
  h.ok("create_numbering_definition", level);  // 2, unused
  h.ok("create_numbering_definition", level);  // 3, used only inside a table cell's nested table
  h.ok("create_numbering_definition", level);  // 4, unused
  ParagraphProperties in3;
  in3.numbering = NumberingInfo{3, 0};
  Table inner(1, 1, {});
  inner.rows[0].edit().cells[0].edit().children = {BodyChild::paragraph(Paragraph("deep", in3))};
  // Child 1 is still the table because the list above was appended at the end. The paragraph sits
  // two tables deep, so a search that stopped at the body or at the outer cells would take
  // instance 3 for unused and remove it.
  session().document.body.children[1].editTable()->rows[0].edit().cells[0].edit().children.push_back(
      BodyChild::table(std::move(inner)));
  markClean();

  // The reply lists the removed ids. Instance 1 is used by "one" and instance 3 by the nested
  // paragraph, so 2 and 4 go.
  EXPECT_EQ(h.ok("gc_orphan_numbering", R"({"doc_id":"d"})"), "[2, 4]");
  // The definitions behind the removed instances stay, so all four are still there.
  EXPECT_EQ(doc().numbering.abstractNums.size(), 4u);
  EXPECT_EQ(h.ok("list_numbering_definitions", R"({"doc_id":"d"})").find(R"("num_id": 2)"), std::string::npos);
  ASSERT_EQ(doc().numbering.nums.size(), 2u);
  EXPECT_EQ(doc().numbering.nums[1]->numId, 3);

  markClean();
  EXPECT_EQ(h.ok("gc_orphan_numbering", R"({"doc_id":"d"})"), "[]");
  EXPECT_TRUE(session().dirty);  // written back also when nothing was removed
  EXPECT_EQ(h.error("gc_orphan_numbering", R"({})"), "Error: Missing required parameter: doc_id");
}

// A read numbering part keeps its definitions, instances and unmodelled
// content when an edit regenerates it.
TEST(ListToolsSaveTest, SavedNumberingPartKeepsWhatItRead) {
  VELNOR_REQUIRE_CORPUS("public");
  TempDir dir;
  std::string source;
  // Takes the first document that fits, in whatever order the folder is listed, so the chosen file
  // may differ between machines.
  for (const auto& file : std::filesystem::directory_iterator(velnor::testing::corpusFolder("public"))) {
    if (file.path().extension() != ".docx") continue;
    const auto numbering = ziptest::entry(ziptest::entriesOfFile(file.path().string()), "word/numbering.xml");
    // A file that already has level overrides is passed over, so the start override found after
    // saving must come from this test's edit. The space after w:num keeps longer names such as
    // w:numFmt and w:numbering from matching.
    if (numbering && numbering->find("<w:lvlOverride") == std::string::npos &&
        numbering->find("<w:nsid") != std::string::npos && numbering->find("<w:num ") != std::string::npos) {
      source = file.path().string();
      break;
    }
  }
  if (source.empty()) GTEST_SKIP() << "no document with numbering in the corpus";
  const std::string original = *ziptest::entry(ziptest::entriesOfFile(source), "word/numbering.xml");

  WordMCPServer server(false, [](std::string_view) {}, PackageIO::library());
  // A failed call is recorded and the test goes on; the ASSERT macros cannot be used here because
  // they return without a value.
  const auto call = [&](const std::string& tool, const std::string& json) {
    const auto r = server.handleToolCall(tool, Json::parse(json));
    EXPECT_FALSE(r.isError) << tool << ": " << r.text;
    return r.text;
  };
  const std::string path = dir.file("out.docx");
  // The session works on a copy in the temporary folder, and the comparison text was read from the
  // source file beforehand.
  call("open_document", R"({"doc_id":"n","path":)" + testing::quoted(velnor::testing::corpusCopy(source, dir.path)) + "}");
  const Json listed = Json::parse(call("list_numbering_definitions", R"({"doc_id":"n"})"));
  ASSERT_FALSE(listed.empty());
  const std::int64_t numId = listed[0]["num_id"].get<std::int64_t>();
  call("override_numbering_level", R"({"doc_id":"n","num_id":)" + std::to_string(numId) + R"(,"ilvl":0,"start_value":5})");
  call("save_document", R"({"doc_id":"n","path":)" + testing::quoted(path) + "}");

  const std::string saved = *ziptest::entry(ziptest::entriesOfFile(path), "word/numbering.xml");
  // Shows that the saved part really carries the edit; otherwise the comparison below could pass
  // on a part copied over unchanged.
  EXPECT_NE(saved.find("<w:startOverride w:val=\"5\"/>"), std::string::npos);
  // Every definition as read is still there byte for byte.
  for (std::size_t at = original.find("<w:abstractNum "); at != std::string::npos;
       at = original.find("<w:abstractNum ", at + 1)) {
    // The text runs from the opening tag up to, but not including, the closing one. The space in
    // the search string keeps w:abstractNumId from being taken for a definition.
    const std::string element = original.substr(at, original.find("</w:abstractNum>", at) - at);
    EXPECT_NE(saved.find(element), std::string::npos) << element.substr(0, 200);
  }
  // And the reader sees the same instances.
  call("open_document", R"({"doc_id":"m","path":)" + testing::quoted(path) + "}");
  const Json reread = Json::parse(call("list_numbering_definitions", R"({"doc_id":"m"})"));
  EXPECT_EQ(reread.size(), listed.size());
}

// A new list restarts its numbering: its instance carries a start override
// for every level of the definition, at the level's own start (through the
// numbering style a definition may only link to), and keeps them through a
// save and a reopen.
TEST(ListToolsSaveTest, StartNewListRestartsEveryLevelOnRealFiles) {
  VELNOR_REQUIRE_CORPUS("public");
  // Builds the XML expected for the overrides, one element per level in rising order. Starts of 8
  // and 1 give level 0 with value 8, followed by level 1 with value 1.
  const auto overrides = [](const std::vector<int>& starts) {
    std::string xml;
    for (std::size_t ilvl = 0; ilvl < starts.size(); ++ilvl) {
      xml += "<w:lvlOverride w:ilvl=\"" + std::to_string(ilvl) + "\"><w:startOverride w:val=\"" +
             std::to_string(starts[ilvl]) + "\"/></w:lvlOverride>";
    }
    return xml;
  };
  // Round brackets matter here: they make nine elements of value 1, while braces would make the
  // two elements 9 and 1.
  const std::vector<int> ones(9, 1);
  const struct {
    std::string file;
    int paragraph, abstractNumId;
    std::vector<int> starts;
  } cases[] = {
      // Four items "1." to "4." of one instance; the third starts a new list.
      {"docx4j__numbering_indentation.docx", 7, 0, ones},
      // A definition whose first level starts at viii.
      {"docx2python__example_numbering.docx", 9, 26, {8, 1, 1, 1, 1, 1, 1, 1, 1}},
      // A definition that only links to a numbering style: the levels are
      // those of the definition behind the style.
      {"docx4j__headers_footers.docx", 0, 22, ones},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // Each file gets its own folder and server, so the document ids "n" and "m" and the name
    // out.docx can be used again.
    TempDir dir;
    WordMCPServer server(false, [](std::string_view) {}, PackageIO::library());
    const auto call = [&](const std::string& tool, const std::string& json) {
      const auto r = server.handleToolCall(tool, Json::parse(json));
      EXPECT_FALSE(r.isError) << tool << ": " << r.text;
      return r.text;
    };
    const std::string source = velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / c.file, dir.path);
    call("open_document", R"({"doc_id":"n","path":)" + testing::quoted(source) + "}");
    const Json reply = Json::parse(call("start_new_list", R"({"doc_id":"n","paragraph_index":)" +
                                                              std::to_string(c.paragraph) + R"(,"abstract_num_id":)" +
                                                              std::to_string(c.abstractNumId) + "}"));
    // The id is taken from the reply because each real file already has instances of its own and
    // the next free id varies.
    const std::string numId = std::to_string(reply["num_id"].get<std::int64_t>());
    const std::string path = dir.file("out.docx");
    call("save_document", R"({"doc_id":"n","path":)" + testing::quoted(path) + "}");

    const std::string saved = *ziptest::entry(ziptest::entriesOfFile(path), "word/numbering.xml");
    // Matches the instance from its opening to its closing tag, so a missing, extra or reordered
    // override fails. The definition id must be the one asked for, also where the levels were
    // found through a style.
    EXPECT_NE(saved.find("<w:num w:numId=\"" + numId + "\"><w:abstractNumId w:val=\"" +
                         std::to_string(c.abstractNumId) + "\"/>" + overrides(c.starts) + "</w:num>"),
              std::string::npos);
    const std::string body = *ziptest::entry(ziptest::entriesOfFile(path), "word/document.xml");
    // Shows that some paragraph in the saved body refers to the new instance; it does not say
    // which.
    EXPECT_NE(body.find("<w:numId w:val=\"" + numId + "\"/>"), std::string::npos);

    // Opened under a second id, so the overrides below are read from the saved file and not from
    // the session still held as "n".
    call("open_document", R"({"doc_id":"m","path":)" + testing::quoted(path) + "}");
    const Json reread = Json::parse(call("get_numbering_definition", R"({"doc_id":"m","num_id":)" + numId + "}"));
    // The reply is an array even for a single instance. Both sizes are asserted because the loop
    // indexes into them.
    ASSERT_EQ(reread.size(), 1u);
    ASSERT_EQ(reread[0]["lvl_overrides"].size(), c.starts.size());
    for (std::size_t ilvl = 0; ilvl < c.starts.size(); ++ilvl) {
      EXPECT_EQ(reread[0]["lvl_overrides"][ilvl]["ilvl"], ilvl);
      EXPECT_EQ(reread[0]["lvl_overrides"][ilvl]["start_override"], c.starts[ilvl]);
    }
  }
}

}  // namespace list_tools_test
}  // namespace velnor::server
