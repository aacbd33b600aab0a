/*
 * Checks how a tool call finds the document it works on and how an edit reaches the session. The
 * fixture holds one document in session "d" and a different one in a file, so the text read back
 * tells which source was used. Reads go through document() with a precedence between the two keys.
 * Edits go through edit(), which takes a session id and a callback and stores the callback's
 * changes once it returns without throwing.
 */
#include "server/ToolContext.h"

#include <gtest/gtest.h>

#include "server/support/ServerHarness.h"
#include "tessaro/errors/WordError.h"

namespace velnor::server {
namespace tool_context_test {

using testing::Harness;
using testing::TempDir;
using testing::quoted;
using testing::spit;

struct ToolContextTest : ::testing::Test {
  Harness h;
  TempDir dir;
  // Built from dir, so dir must stay declared before it.
  std::string file = dir.file("file.docx");
  void SetUp() override {
    // The harness reads this plain text as a document: the line after FAKEDOCX comes back as its
    // first paragraph.
    spit(file, "FAKEDOCX\nfrom the file\n");
    Session s;
    s.document.appendParagraph(tessaro::Paragraph("from the session"));
    h.server.sessions().insert("d", std::move(s));
  }
  ToolContext context(const Json& args) { return ToolContext("get_paragraphs", args, h.server.sessions(), log); }
  // The first paragraph's text of the document the precedence picks, or the error.
  std::string pick(const Json& args, DocumentPrecedence precedence) {
    // Errors are turned into text so that one string column in the table can hold either outcome.
    try {
      const DocumentView document = context(args).document(precedence);
      return document->getParagraphs().front()->getText();
    } catch (const std::exception& e) {
      return std::string("Error: ") + e.what();
    }
  }
  DebugLog log{false, [](std::string_view) {}};
};

TEST_F(ToolContextTest, EachPrecedenceRuleTakesItsKeyFirst) {
  // Only the path is made here. The file itself is written after the table has run, so the rows
  // see no owner file.
  const std::string owner = dir.file("~$file.docx");
  const std::string missing = dir.file("missing.docx");
  // The first key with a usable value decides, and its failure is final: with docIdFirst, doc_id
  // "nope" is an error although source_path would have worked. The number 5 counts as absent and
  // lets doc_id through, while an empty path is a text and is looked up.
  const struct {
    Json args;
    std::string sourcePathFirst, docIdFirst;
  } cases[] = {
      {{{"doc_id", "d"}, {"source_path", file}}, "from the file", "from the session"},
      {{{"doc_id", "d"}, {"source_path", 5}}, "from the session", "from the session"},
      {{{"source_path", file}}, "from the file", "from the file"},
      {{{"doc_id", "nope"}, {"source_path", file}}, "from the file", "Error: Document not found: nope"},
      {{{"source_path", ""}}, "Error: File not found: ", "Error: File not found: "},
      {{{"source_path", missing}}, "Error: File not found: " + missing, "Error: File not found: " + missing},
      {Json::object(), "Error: Missing required parameter: source_path or doc_id",
       "Error: Missing required parameter: doc_id or source_path"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pick(c.args, DocumentPrecedence::sourcePathFirst), c.sourcePathFirst) << c.args;
    EXPECT_EQ(pick(c.args, DocumentPrecedence::docIdFirst), c.docIdFirst) << c.args;
  }
  // Word's owner file refuses the guarded read only; the existence test comes first.
  spit(owner, "");
  spit(dir.file("~$missing.docx"), "");
  const Json both = {{"source_path", file}};
  EXPECT_EQ(pick(both, DocumentPrecedence::sourcePathFirst),
            "Error: Invalid format: File is open in Microsoft Word. Please save and close it first: file.docx");
  // The same file, with its owner file still beside it, is read without complaint under this
  // precedence.
  EXPECT_EQ(pick(both, DocumentPrecedence::docIdFirst), "from the file");
  EXPECT_EQ(pick({{"source_path", missing}}, DocumentPrecedence::sourcePathFirst),
            "Error: File not found: " + missing);
}

TEST_F(ToolContextTest, ReadingASessionCopiesNothing) {
  const Json args = {{"doc_id", "d"}};
  const DocumentView document = context(args).document(DocumentPrecedence::sourcePathFirst);
  // Comparing addresses shows that the view refers to the session's own document; an equal copy
  // would fail here.
  EXPECT_EQ(&*document, &h.server.sessions().find("d")->document);
  EXPECT_FALSE(document.fromPath());
}

TEST_F(ToolContextTest, AnEditIsStoredOnlyWhenItSucceeds) {
  const Json args = Json::object();
  const ToolContext ctx = context(args);
  EXPECT_THROW(ctx.edit("d",
                        [](tessaro::WordDocument& document) -> std::string {
                          document.appendParagraph(tessaro::Paragraph("half done"));
                          throw ToolFailure("Error: refused");
                        }),
               ToolFailure);
  // Kept across the next edit and expected to show its result, so edit() has to update the stored
  // session where it is.
  const Session& session = *h.server.sessions().find("d");
  // The one paragraph is SetUp's: "half done" was appended before the throw and went with it.
  EXPECT_EQ(session.document.body.children.size(), 1u);
  EXPECT_FALSE(session.dirty);

  EXPECT_EQ(ctx.edit("d",
                     [](tessaro::WordDocument& document) {
                       document.appendParagraph(tessaro::Paragraph("done"));
                       return std::string("ok");
                     }),
            "ok");
  // One paragraph from SetUp and "done" make two; a third would mean that the failed edit had left
  // something behind.
  EXPECT_EQ(session.document.body.children.size(), 2u);
  EXPECT_TRUE(session.dirty);
  EXPECT_TRUE(session.document.revisions.settings.enabled);  // enforced unless the session opted out
  // An unknown session id is a WordError, unlike the ToolFailure a callback raises itself.
  EXPECT_THROW(ctx.edit("gone", [](tessaro::WordDocument&) { return std::string(); }), tessaro::WordError);
}

}  // namespace tool_context_test
}  // namespace velnor::server
