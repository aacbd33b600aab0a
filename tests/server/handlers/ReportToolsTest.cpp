/*
 * Drives the server's two Markdown report exports and its version timeline through a Harness,
 * which calls a tool by name with JSON arguments and gives back the reply or the error text. Many
 * expectations are whole strings, so wording, Markdown escapes and the order of the checks are
 * fixed to the byte. Some tests build a session document step by step, where later calls rely on
 * ids and indexes made by earlier ones; others pass file paths from a TempDir or copies of corpus
 * files. A Harness made without arguments reads a fake package format, so tests that need real
 * .docx files pass PackageIO::library().
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"

namespace velnor::server {
namespace report_tools_test {

using testing::Harness;
using testing::TempDir;

// Shared by the export tests and the timeline test, so the tools must refuse with the same bytes.
// The three hex escapes are the UTF-8 form of an em dash.
const std::string kFullTextRefusal =
    "Error: Invalid parameter 'full_text': removed in this release; use 'summarize' (inverted default \xE2\x80\x94 "
    "pass summarize: true to enable elision; omit for complete text)";

// The key's presence alone triggers the refusal: false and null are refused as well. One argument
// set names a document that does not exist and the other names none, so the reply also shows that
// this check runs before the document is looked up.
TEST(ReportToolsTest, RetiredFullTextIsRefusedBeforeAnythingElse) {
  Harness h;
  for (const char* tool : {"export_revision_summary_markdown", "export_comment_threads_markdown"}) {
    for (const char* args : {R"({"doc_id":"nobody","full_text":false})", R"({"full_text":null})"}) {
      EXPECT_EQ(h.error(tool, args), kFullTextRefusal) << tool;
    }
    // Without the retired key the same unknown id reaches the lookup, which proves that the
    // refusal above came first.
    EXPECT_EQ(h.error(tool, R"({"doc_id":"nobody"})"), "Error: Document not found: nobody");
  }
}

// Works on one document that grows from empty to a paragraph, a comment and a reply, so the order
// of the calls matters: the empty replies must be read before the first insertion.
TEST(ReportToolsTest, ReportsOfASessionDocument) {
  Harness h;
  h.ok("create_document", R"({"doc_id":"s"})");
  EXPECT_EQ(h.ok("export_revision_summary_markdown", R"({"doc_id":"s"})"),
            "# s \xE2\x80\x94 Revision Summary\n\n## Stats\n\n- Revisions: 0\n- Comments: 0\n");
  // With no threads the format makes no difference, not even an empty table header for "table".
  for (const char* format : {"table", "threaded", "narrative"}) {
    EXPECT_EQ(h.ok("export_comment_threads_markdown", std::string(R"({"doc_id":"s","format":")") + format + "\"}"),
              "# Comment Threads\n\nNo comment threads in document.\n");
  }
  h.ok("insert_paragraph", R"({"doc_id":"s","text":"teh cat"})");
  h.ok("insert_comment", R"({"doc_id":"s","paragraph_index":0,"text":"Typo here","author":"a"})");
  // The reply answers id 1, the id the first comment got. Inside the raw string the \n is a JSON
  // escape, so the stored reply has two lines: the old wording after "Old:" and then the new one.
  h.ok("reply_to_comment", R"({"doc_id":"s","parent_comment_id":1,"text":"Old: teh cat\nthe cat","author":"Bob"})");
  // Alias "a" turns into "Ann", while the alias for Bob is a number and is passed over, so Bob
  // keeps his name. The "Old:" line becomes the bracketed part and the second line the quoted
  // text; the # and the brackets come out escaped for Markdown.
  EXPECT_EQ(h.ok("export_comment_threads_markdown",
                 R"({"doc_id":"s","format":"narrative","detect_old_pattern":true,"author_aliases":{"a":"Ann","Bob":7}})"),
            "# Comment Threads\n\nThread \\#1 (paragraph 0): Ann wrote: \"Typo here\". 1 reply: Bob replied "
            "\\[Old: teh cat\\] with \"the cat\". (Thread open.)\n");
  // Unknown format and group_by fall back to their defaults.
  EXPECT_TRUE(h.ok("export_comment_threads_markdown", R"({"doc_id":"s","format":"Threaded"})")
                  .starts_with("# Comment Threads\n\n| \\# | Para |"));
  // A group_by of the wrong type is tolerated rather than refused. Leaving the comments out drops
  // their section only: the per-author counts still include Bob's reply, as the checks below show.
  const std::string summary =
      h.ok("export_revision_summary_markdown", R"({"doc_id":"s","group_by":7,"include_comments":false})");
  EXPECT_TRUE(summary.starts_with("# s \xE2\x80\x94 Revision Summary\n\n## Stats\n\n- Revisions: "));
  EXPECT_NE(summary.find("Bob (0 rev / 1 cmt)"), std::string::npos) << summary;
  EXPECT_EQ(summary.find("## Comments"), std::string::npos);
}

// The summary holds the changes get_revisions lists, paragraph marks and
// table changes included, not only the run-level ones.
TEST(ReportToolsTest, TheSummaryCountsEveryListedChange) {
  VELNOR_REQUIRE_CORPUS("public");
  const struct {
    const char* file;
    const char* row;  // a row only a change of structure gives
  } cases[] = {
      {"powertools__RP006-Inserted-Paragraph-Mark.docx", "| ins |"},
      {"powertools__021-TableGridChange.docx", "| tblGridChange |"},
  };
  // Each file gets its own directory and harness, so nothing carries over between the two.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TempDir dir;
    const std::string copy =
        velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / c.file, dir.path);
    Harness h(PackageIO::library());
    const std::string listing = h.ok("get_revisions", Json{{"source_path", copy}}.dump());
    // The listing gives its count in the first pair of parentheses. For a text with "(12)" the
    // length is close - open - 1 = 3, less nothing but the parentheses themselves: positions 5 and
    // 8 give 8 - 5 - 1 = 2 characters, "12".
    const std::size_t open = listing.find('(');
    ASSERT_NE(open, std::string::npos) << listing;
    const std::string count = listing.substr(open + 1, listing.find(')') - open - 1);
    const std::string summary = h.ok("export_revision_summary_markdown", Json{{"source_path", copy}}.dump());
    // The newline after the count keeps a listed 1 from matching a summary that says 12.
    EXPECT_NE(summary.find("- Revisions: " + count + "\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find(c.row), std::string::npos) << summary;
  }
}

// A thread's paragraph is where its comment stands now: paragraphs put in or
// taken out before it move it, as list_comments and a reopened file show.
TEST(ReportToolsTest, ThreadsNameTheParagraphTheCommentStandsInNow) {
  Harness h;
  h.ok("create_document", R"({"doc_id":"s"})");
  h.ok("insert_paragraph", R"({"doc_id":"s","text":"one"})");
  h.ok("insert_paragraph", R"({"doc_id":"s","text":"two"})");
  // Indexes start at 0, so the comment stands in "two", the second of the paragraphs appended
  // above.
  h.ok("insert_comment", R"({"doc_id":"s","paragraph_index":1,"text":"Here","author":"Ann"})");
  // The edits build on one another, so the rows cannot be reordered. From paragraph 1, an
  // insertion at 0 moves the comment to 2, an insertion at 3 lies behind it and leaves it at 2,
  // and deleting paragraph 0 brings it back to 1.
  const struct {
    const char* edit;
    const char* args;
    const char* paragraph;
  } cases[] = {
      {"insert_paragraph", R"({"doc_id":"s","text":"zero","index":0})", "2"},
      {"insert_paragraph", R"({"doc_id":"s","text":"after","index":3})", "2"},
      {"delete_paragraph", R"({"doc_id":"s","index":0})", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    h.ok(c.edit, c.args);
    // Both tools are asked after each edit, so a position kept from an earlier call in either of
    // them would show up here.
    EXPECT_NE(h.ok("list_comments", R"({"doc_id":"s"})").find(std::string("(para ") + c.paragraph + ")"),
              std::string::npos);
    EXPECT_EQ(h.ok("export_comment_threads_markdown", R"({"doc_id":"s","format":"narrative"})"),
              std::string("# Comment Threads\n\nThread \\#1 (paragraph ") + c.paragraph +
                  "): Ann wrote: \"Here\". No replies. (Thread open.)\n");
  }
}

// A call with source_path needs no open session. The heading then takes the file name with its
// extension, "draft.docx", and not the id "s" under which the document was built.
TEST(ReportToolsTest, DirectModeNamesTheReportByTheFileName) {
  TempDir dir;
  Harness h(PackageIO::library());
  h.ok("create_document", R"({"doc_id":"s"})");
  const std::string path = dir.file("draft.docx");
  h.ok("save_document", R"({"doc_id":"s","path":)" + testing::quoted(path) + "}");
  EXPECT_EQ(h.ok("export_revision_summary_markdown", R"({"source_path":)" + testing::quoted(path) + "}"),
            "# draft.docx \xE2\x80\x94 Revision Summary\n\n## Stats\n\n- Revisions: 0\n- Comments: 0\n");
  // The error gives the path as it was passed, not just the file name.
  EXPECT_EQ(h.error("export_comment_threads_markdown", R"({"source_path":)" + testing::quoted(dir.file("no.docx")) + "}"),
            "Error: File not found: " + dir.file("no.docx"));
}

// Pins which error wins when several apply, then the replies for lists that are accepted. The
// saved v1 has one comment and three words, which the tables at the end count.
TEST(ReportToolsTest, TimelineEntriesAreCheckedInOrder) {
  TempDir dir;
  Harness h(PackageIO::library());
  h.ok("create_document", R"({"doc_id":"s"})");
  h.ok("insert_paragraph", R"({"doc_id":"s","text":"one two three"})");
  h.ok("insert_comment", R"({"doc_id":"s","paragraph_index":0,"text":"c","author":"Ann"})");
  const std::string v1 = dir.file("v1.docx");
  h.ok("save_document", R"({"doc_id":"s","path":)" + testing::quoted(v1) + "}");
  // The stream is a temporary, so the file is flushed and closed before a tool opens it.
  const std::string broken = dir.file("broken.docx");
  { std::ofstream(broken) << "not a package"; }
  const std::string missing = dir.file("missing.docx");
  // The path is quoted for JSON but the label goes in as it is, so labels passed here must not
  // need escaping.
  const auto entry = [](const std::string& path, const std::string& label) {
    return R"({"path":)" + testing::quoted(path) + R"(,"label":")" + label + "\"}";
  };
  // The rows follow the order of the checks: an array at all, at least two entries, the shape of
  // each entry, then the files. The entry with path "x" shows that a wrong label type is reported
  // before its path is looked for, and the last row that full_text comes before them all.
  const struct {
    std::string args;
    std::string reply;
  } refusals[] = {
      {R"("documents":{"path":"a","label":"b"})", "Error: Missing required parameter: documents"},
      {R"("documents":"a")", "Error: Missing required parameter: documents"},
      {R"("documents":[])", "Error: Invalid parameter 'documents': at least 2 documents required for a timeline; got 0"},
      {R"("documents":[)" + entry(v1, "v1") + "]",
       "Error: Invalid parameter 'documents': at least 2 documents required for a timeline; got 1"},
      {R"("documents":[)" + entry(v1, "v1") + R"(,{"path":"x","label":2}])",
       "Error: Invalid parameter 'documents': each entry must be {path: String, label: String}"},
      {R"("documents":[{"label":"a"},)" + entry(v1, "v1") + "]",
       "Error: Invalid parameter 'documents': each entry must be {path: String, label: String}"},
      {R"("documents":[)" + entry(missing, "m") + "," + entry(broken, "b") + "]", "Error: File not found: " + missing},
      {R"("full_text":true,"documents":7)", kFullTextRefusal},
  };
  for (const auto& c : refusals) {
    EXPECT_EQ(h.error("compare_documents_markdown", "{" + c.args + "}"), c.reply) << c.args;
  }
  EXPECT_TRUE(h.error("compare_documents_markdown", R"({"documents":[)" + entry(v1, "v1") + "," + entry(broken, "b") + "]}")
                  .starts_with("Error: "));
  // Versions are read side by side, yet the entry reported is the first bad
  // one in the argument's order, a missing file or one that does not read.
  const std::string alsoBroken = dir.file("also-broken.docx");
  { std::ofstream(alsoBroken) << "not a package either"; }
  // Takes the reply for a broken file in first place as the reference, so the rows below need not
  // spell out the reader's message.
  const std::string brokenError =
      h.error("compare_documents_markdown", R"({"documents":[)" + entry(broken, "b") + "," + entry(v1, "v1") + "]}");
  EXPECT_NE(brokenError.find("broken.docx"), std::string::npos) << brokenError;
  // The same error must come back wherever the broken file stands, as long as no bad entry
  // precedes it. With v1, missing, broken the missing file wins; with v1, broken, missing the
  // broken one does.
  const struct {
    std::vector<std::string> paths;
    std::string reply;
  } firsts[] = {
      {{broken, alsoBroken}, brokenError},
      {{v1, broken, alsoBroken, missing}, brokenError},
      {{v1, broken, missing}, brokenError},
      {{v1, missing, broken}, "Error: File not found: " + missing},
      {{v1, v1, missing, alsoBroken}, "Error: File not found: " + missing},
  };
  for (const auto& c : firsts) {
    std::string list;
    for (const auto& path : c.paths) list += (list.empty() ? "" : ",") + entry(path, "x");
    EXPECT_EQ(h.error("compare_documents_markdown", R"({"documents":[)" + list + "]}"), c.reply) << list;
  }
  // One file may appear several times and keys beyond path and label are ignored. The pipe in
  // "v|1" is escaped so that it does not split the table cell. Words are those of the paragraph,
  // "one two three"; the comment's own text is not added.
  EXPECT_EQ(h.ok("compare_documents_markdown", R"({"include_per_pair_diff":false,"diff_format":"raw","documents":[)" +
                                                   entry(v1, "v|1") + "," + entry(v1, "again") + R"(,{"path":)" +
                                                   testing::quoted(v1) + R"(,"label":"x","extra":1}]})"),
            "# Manuscript Change Timeline\n\n## Versions\n\n| \\# | Label | Revisions | Comments | Words |\n"
            "|---|---|---|---|---|\n| 1 | v\\|1 | 0 | 1 | 3 |\n| 2 | again | 0 | 1 | 3 |\n| 3 | x | 0 | 1 | 3 |\n");
  // With both sections switched off the title alone is left, without a trailing blank line.
  EXPECT_EQ(h.ok("compare_documents_markdown", R"({"include_per_pair_diff":false,"include_summary_table":false,"documents":[)" +
                                                   entry(v1, "a") + "," + entry(v1, "b") + "]}"),
            "# Manuscript Change Timeline\n");
}

// The timeline reads its versions as every other tool reads a file: through
// the server's package reader (here the fake one of the harness) and after
// the same path checks, so a file that Word holds open is refused.
TEST(ReportToolsTest, TimelineReadsThroughTheServersPackageReaderAndPathChecks) {
  TempDir dir;
  const auto entry = [](const std::string& path, const std::string& label) {
    return R"({"path":)" + testing::quoted(path) + R"(,"label":")" + label + "\"}";
  };
  Harness fake;
  const std::string a = dir.file("a.docx");
  const std::string b = dir.file("b.docx");
  // These are plain text files, not zip packages, so the counts of 2 and 3 words can only come
  // from the fake reader. Its marker line is not counted.
  testing::spit(a, "FAKEDOCX\nAlpha beta\n");
  testing::spit(b, "FAKEDOCX\nAlpha beta\ngamma\n");
  EXPECT_EQ(fake.ok("compare_documents_markdown",
                    R"({"include_per_pair_diff":false,"documents":[)" + entry(a, "a") + "," + entry(b, "b") + "]}"),
            "# Manuscript Change Timeline\n\n## Versions\n\n| \\# | Label | Revisions | Comments | Words |\n"
            "|---|---|---|---|---|\n| 1 | a | 0 | 0 | 2 |\n| 2 | b | 0 | 0 | 3 |\n");

  VELNOR_REQUIRE_CORPUS("public");
  Harness h(PackageIO::library());
  const std::string copy =
      velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / "docx-rs__hello.docx", dir.path);
  const std::string list = R"({"documents":[)" + entry(copy, "1") + "," + entry(copy, "2") + "]}";
  // The list must succeed first; this shows that the error below is due to the lock file and not
  // to the document.
  h.ok("compare_documents_markdown", list);
  // Word keeps an owner file with the prefix ~$ beside a document it has open. An empty one is
  // enough for the refusal.
  testing::spit(dir.file("~$docx-rs__hello.docx"), "");
  EXPECT_EQ(h.error("compare_documents_markdown", list),
            "Error: Invalid format: File is open in Microsoft Word. Please save and close it first: docx-rs__hello.docx");
}

// The timeline reads only what its report needs; each pairwise block is
// still byte for byte what compare_documents answers on the same two files
// opened as sessions named like the labels.
TEST(ReportToolsTest, TimelinePairsAreTheComparisonOfTheFilesOpenInFull) {
  VELNOR_REQUIRE_CORPUS("public");
  namespace fs = std::filesystem;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(velnor::testing::corpusFolder("public"))) {
    if (entry.path().extension() == ".docx") files.push_back(entry.path());
  }
  // The order of a directory iterator is unspecified; sorting makes the choice of files
  // repeatable.
  std::sort(files.begin(), files.end());
  TempDir dir;
  Harness h(PackageIO::library());
  std::vector<std::string> copies;
  // Spreads four picks over the folder: ten files give a step of 2 and the indexes 0, 2, 4 and 6.
  // With one to three files the step is 0 and the first is copied four times; the size test ends
  // the loop in that case.
  for (std::size_t i = 0; i < files.size() && copies.size() < 4; i += files.size() / 4) {
    copies.push_back(dir.file("v" + std::to_string(copies.size()) + ".docx"));
    fs::copy_file(files[i], copies.back());
    // A copy can take over a read-only mode from its source, so the owner's write permission is
    // added.
    fs::permissions(copies.back(), fs::perms::owner_write, fs::perm_options::add);
  }
  ASSERT_EQ(copies.size(), 4u);
  std::string list;
  // Session ids equal the timeline labels, v0 to v3, because the reports name the versions and
  // must match byte for byte.
  for (std::size_t i = 0; i < copies.size(); ++i) {
    const std::string id = "v" + std::to_string(i);
    h.ok("open_document", R"({"doc_id":")" + id + R"(","path":)" + testing::quoted(copies[i]) + "}");
    list += (i == 0 ? "" : ",") + std::string(R"({"path":)") + testing::quoted(copies[i]) + R"(,"label":")" + id + "\"}";
  }
  const std::string timeline = h.ok("compare_documents_markdown", R"({"documents":[)" + list + "]}");
  // Four versions give three neighbouring pairs. Writing i + 1 < size avoids the unsigned wrap
  // that size - 1 would have on an empty list.
  for (std::size_t i = 0; i + 1 < copies.size(); ++i) {
    const std::string a = "v" + std::to_string(i);
    const std::string b = "v" + std::to_string(i + 1);
    const std::string report = h.ok("compare_documents", R"({"doc_id_a":")" + a + R"(","doc_id_b":")" + b + "\"}");
    EXPECT_NE(timeline.find("### " + a + " \u2192 " + b + "\n\n```diff\n" + report + "\n```\n"), std::string::npos)
        << a << " -> " << b;
  }
}

}  // namespace report_tools_test
}  // namespace velnor::server
