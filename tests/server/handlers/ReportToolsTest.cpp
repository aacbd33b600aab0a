#include <gtest/gtest.h>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"

namespace velnor::server {
namespace {

using testing::Harness;
using testing::TempDir;

const std::string kFullTextRefusal =
    "Error: Invalid parameter 'full_text': removed in this release; use 'summarize' (inverted default \xE2\x80\x94 "
    "pass summarize: true to enable elision; omit for complete text)";

TEST(ReportToolsTest, RetiredFullTextIsRefusedBeforeAnythingElse) {
  Harness h;
  for (const char* tool : {"export_revision_summary_markdown", "export_comment_threads_markdown"}) {
    for (const char* args : {R"({"doc_id":"nobody","full_text":false})", R"({"full_text":null})"}) {
      EXPECT_EQ(h.error(tool, args), kFullTextRefusal) << tool;
    }
    EXPECT_EQ(h.error(tool, R"({"doc_id":"nobody"})"), "Error: Document not found: nobody");
  }
}

TEST(ReportToolsTest, ReportsOfASessionDocument) {
  Harness h;
  h.ok("create_document", R"({"doc_id":"s"})");
  EXPECT_EQ(h.ok("export_revision_summary_markdown", R"({"doc_id":"s"})"),
            "# s \xE2\x80\x94 Revision Summary\n\n## Stats\n\n- Revisions: 0\n- Comments: 0\n");
  for (const char* format : {"table", "threaded", "narrative"}) {
    EXPECT_EQ(h.ok("export_comment_threads_markdown", std::string(R"({"doc_id":"s","format":")") + format + "\"}"),
              "# Comment Threads\n\nNo comment threads in document.\n");
  }
  h.ok("insert_paragraph", R"({"doc_id":"s","text":"teh cat"})");
  h.ok("insert_comment", R"({"doc_id":"s","paragraph_index":0,"text":"Typo here","author":"a"})");
  h.ok("reply_to_comment", R"({"doc_id":"s","parent_comment_id":1,"text":"Old: teh cat\nthe cat","author":"Bob"})");
  EXPECT_EQ(h.ok("export_comment_threads_markdown",
                 R"({"doc_id":"s","format":"narrative","detect_old_pattern":true,"author_aliases":{"a":"Ann","Bob":7}})"),
            "# Comment Threads\n\nThread \\#1 (paragraph 0): Ann wrote: \"Typo here\". 1 reply: Bob replied "
            "\\[Old: teh cat\\] with \"the cat\". (Thread open.)\n");
  // Unknown format and group_by fall back to their defaults.
  EXPECT_TRUE(h.ok("export_comment_threads_markdown", R"({"doc_id":"s","format":"Threaded"})")
                  .starts_with("# Comment Threads\n\n| \\# | Para |"));
  const std::string summary =
      h.ok("export_revision_summary_markdown", R"({"doc_id":"s","group_by":7,"include_comments":false})");
  EXPECT_TRUE(summary.starts_with("# s \xE2\x80\x94 Revision Summary\n\n## Stats\n\n- Revisions: "));
  EXPECT_NE(summary.find("Bob (0 rev / 1 cmt)"), std::string::npos) << summary;
  EXPECT_EQ(summary.find("## Comments"), std::string::npos);
}

TEST(ReportToolsTest, DirectModeNamesTheReportByTheFileName) {
  TempDir dir;
  Harness h(PackageIO::library());
  h.ok("create_document", R"({"doc_id":"s"})");
  const std::string path = dir.file("draft.docx");
  h.ok("save_document", R"({"doc_id":"s","path":)" + testing::quoted(path) + "}");
  EXPECT_EQ(h.ok("export_revision_summary_markdown", R"({"source_path":)" + testing::quoted(path) + "}"),
            "# draft.docx \xE2\x80\x94 Revision Summary\n\n## Stats\n\n- Revisions: 0\n- Comments: 0\n");
  EXPECT_EQ(h.error("export_comment_threads_markdown", R"({"source_path":)" + testing::quoted(dir.file("no.docx")) + "}"),
            "Error: File not found: " + dir.file("no.docx"));
}

}  // namespace
}  // namespace velnor::server
