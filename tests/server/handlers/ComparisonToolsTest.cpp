/*
 * Calls the compare_documents tool through a server harness and checks its replies as text, along
 * with the state of the sessions it read. The fixture puts four documents straight into the
 * server's session store, and the tests name them by id in the JSON arguments; some tests add
 * further documents first. Expected replies are fixed strings that follow from the paragraph
 * texts, so changing a paragraph in the fixture means recounting the words and indexes in them.
 */
#include <gtest/gtest.h>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"

namespace velnor::server {
namespace comparison_tools_test {

using testing::Harness;
using namespace tessaro;

// Clearing modifiedParts gives the document an unmodified starting state, so the later check that
// the set is empty speaks of the comparison and not of this setup.
WordDocument documentOf(const std::vector<std::string>& texts) {
  WordDocument d;
  for (const auto& t : texts) d.appendParagraph(Paragraph(t));
  d.modifiedParts.clear();
  return d;
}

struct ComparisonToolsTest : ::testing::Test {
  Harness h;
  void open(const std::string& id, WordDocument document) {
    Session s;
    s.document = std::move(document);
    s.trackChangesEnforced = false;
    h.server.sessions().insert(id, std::move(s));
  }
  void SetUp() override {
    open("a", documentOf({"Intro", "The cat sat", "End"}));
    open("b", documentOf({"Intro", "The cat sat down", "New line", "End"}));
    // Two empty sessions are needed because the tool refuses to compare an id with itself.
    open("empty", WordDocument{});
    open("empty2", WordDocument{});
  }
  // The result of find is dereferenced unchecked, so the id must be open.
  const Session& session(const std::string& id) { return *h.server.sessions().find(id); }
};

// Session a has 1 + 3 + 1 = 5 words and b has 1 + 4 + 2 + 1 = 8. Intro and End match, the cat line
// counts as modified and New line is the one addition. Indexes start at 0, hence A[1] and B[2].
const std::string kReport =
    "=== Document Comparison ===\nBase: a (3 paragraphs, 5 words)\nCompare: b (4 paragraphs, 8 words)\nMode: text\n\n"
    "--- Summary ---\nUnchanged: 2  Modified: 1  Added: 1  Deleted: 0\n\n--- Differences ---\n\n"
    "[MODIFIED] A[1] \u2192 B[1] (Normal)\n  - The cat sat\n  + The cat sat down\n\n[ADDED] B[2] (Normal)\n  New line\n";

TEST_F(ComparisonToolsTest, ComparesTwoSessionsAndChangesNeither) {
  const WordDocument before = session("a").document;
  EXPECT_EQ(h.ok("compare_documents", R"({"doc_id_a":"a","doc_id_b":"b"})"), kReport);
  EXPECT_EQ(session("a").document, before);
  EXPECT_FALSE(session("a").dirty);
  EXPECT_FALSE(session("b").dirty);
  EXPECT_TRUE(session("a").document.modifiedParts.empty());
}

TEST_F(ComparisonToolsTest, OptionsOfTheWrongKindTakeTheirDefaults) {
  // The first two rows expect the complete default report; the others look for a fragment. An
  // unknown mode string is echoed rather than refused, and a limit of 1 shows one of the two
  // differences and counts the other.
  const struct {
    std::string args;
    std::string expected;
  } cases[] = {
      {R"("mode":7,"context_lines":2.0,"max_results":"1","summarize":"true")", kReport},
      {R"("context_lines":-2,"max_results":-1)", kReport},
      {R"("mode":"xyz")", "Mode: xyz\n"},
      {R"("mode":"Text")", "Mode: Text\n"},
      {R"("context_lines":5)", "--- Differences ---\n\n  . A[0] Intro\n[MODIFIED]"},
      {R"("max_results":1)", "\n... and 1 more differences (limited by max_results=1)\n"},
  };
  for (const auto& c : cases) {
    const std::string reply = h.ok("compare_documents", R"({"doc_id_a":"a","doc_id_b":"b",)" + c.args + "}");
    EXPECT_NE(reply.find(c.expected), std::string::npos) << c.args << "\n" << reply;
  }
}

TEST_F(ComparisonToolsTest, StructureModeListsHeadings) {
  // Style EC8 counts as a heading when heading_styles names it. Entries that are not strings are
  // passed over: [1, "EC8", null] works like ["EC8"], and [2] lists no heading.
  WordDocument c;
  ParagraphProperties heading;
  heading.style = "EC8";
  c.appendParagraph(Paragraph("Custom heading", heading));
  c.appendParagraph(Paragraph("body"));
  open("c", c);
  const std::string head =
      "=== Document Comparison (Structure) ===\nBase: a (3 paragraphs, 5 words)\nCompare: c (2 paragraphs, 3 words)\n"
      "\n--- Statistics ---\nParagraph count: 3 \u2192 2 (-1)\nWord count: 5 \u2192 3 (-2)\n"
      "\n--- Heading Outline: Base (a) ---\n\n--- Heading Outline: Compare (c) ---\n";
  EXPECT_EQ(h.ok("compare_documents", R"({"doc_id_a":"a","doc_id_b":"c","mode":"structure"})"), head);
  EXPECT_EQ(h.ok("compare_documents",
                 R"({"doc_id_a":"a","doc_id_b":"c","mode":"structure","heading_styles":[1,"EC8",null]})"),
            head + "[0] (EC8) Custom heading\n");
  EXPECT_EQ(h.ok("compare_documents", R"({"doc_id_a":"a","doc_id_b":"c","mode":"structure","heading_styles":[2]})"),
            head);
}

TEST_F(ComparisonToolsTest, EmptyDocumentsAnswerInEveryMode) {
  const struct {
    std::string a, b, reply;
  } cases[] = {
      {"empty", "empty2", "Both documents have no paragraphs."},
      {"empty", "b", "Base document (empty) has no paragraphs."},
      {"a", "empty", "Compare document (empty) has no paragraphs."},
  };
  for (const auto& c : cases) {
    for (const char* mode : {"text", "structure", "formatting"}) {
      EXPECT_EQ(h.ok("compare_documents", R"({"doc_id_a":")" + c.a + R"(","doc_id_b":")" + c.b +
                                              R"(","mode":")" + mode + "\"}"),
                c.reply)
          << mode;
    }
  }
}

TEST_F(ComparisonToolsTest, Refusals) {
  // The rows also fix the order of the checks: full_text is refused, whatever its value, before
  // missing ids are noticed; equal ids are refused before either is looked up, so same against
  // same fails as equal though no such session is open; and doc_id_a is looked up before doc_id_b.
  const std::string removed =
      "Error: Invalid parameter 'full_text': removed in this release; use 'summarize' (inverted default \u2014 pass "
      "summarize: true to enable elision; omit for complete text)";
  const struct {
    std::string args, reply;
  } cases[] = {
      {R"({"doc_id_a":"a","doc_id_b":"b","full_text":false})", removed},
      {R"({"doc_id_a":"a","doc_id_b":"b","full_text":null})", removed},
      {R"({"full_text":true})", removed},
      {R"({"doc_id_b":"b"})", "Error: Missing required parameter: doc_id_a"},
      {R"({"doc_id_a":"a","doc_id_b":3})", "Error: Missing required parameter: doc_id_b"},
      {R"({"doc_id_a":"same","doc_id_b":"same"})", "Error: doc_id_a and doc_id_b must be different documents."},
      {R"({"doc_id_a":"a","doc_id_b":"a"})", "Error: doc_id_a and doc_id_b must be different documents."},
      {R"({"doc_id_a":"nope","doc_id_b":"gone"})", "Error: Document not found: nope"},
      {R"({"doc_id_a":"a","doc_id_b":"gone"})", "Error: Document not found: gone"},
  };
  const WordDocument before = session("a").document;
  for (const auto& c : cases) EXPECT_EQ(h.error("compare_documents", c.args), c.reply) << c.args;
  EXPECT_EQ(session("a").document, before);
  EXPECT_FALSE(session("a").dirty);
}

TEST_F(ComparisonToolsTest, DocumentsTooDifferentAreRefusedNamingBothCounts) {
  // Every paragraph differs: 8200 steps need more cells than the budget allows.
  std::vector<std::string> older;
  // The prefixes old and new keep the two lists from sharing a paragraph, and the unequal lengths
  // show in the reply which count belongs to which document.
  std::vector<std::string> newer;
  for (int k = 0; k < 4100; ++k) older.push_back("old " + std::to_string(k));
  for (int k = 0; k < 4101; ++k) newer.push_back("new " + std::to_string(k));
  open("older", documentOf(older));
  open("newer", documentOf(newer));
  EXPECT_EQ(h.error("compare_documents", R"({"doc_id_a":"older","doc_id_b":"newer"})"),
            "Error: Documents too different to compare: 4100 paragraphs against 4101 paragraphs differ in more "
            "places than the comparison's memory allows");
  EXPECT_FALSE(session("older").dirty);
}

}  // namespace comparison_tools_test
}  // namespace velnor::server
