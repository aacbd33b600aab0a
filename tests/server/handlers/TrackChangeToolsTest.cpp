/*
 * Calls the server's track-changes tools with JSON arguments, compares the replies word for word,
 * and then looks into the session's document or the saved package to see that they agree. The
 * first tests place a document straight into session "d"; the later ones open packages by path,
 * edit them, save them and read them back. Expected results often come from a second route: a
 * server that never listed the document, the saved file opened again, or changes settled one by
 * one instead of all at once. Listings are taken before changes are settled, since settling
 * empties them.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "server/WordMCPServer.h"
#include "server/support/FakePackageIO.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "support/SchemaValidator.h"
#include "tessaro/operations/RevisionReview.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/operations/TrackedEdits.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/ChangeMarkup.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/zip/PackageArchive.h"

namespace velnor::server {
namespace track_change_tools_test {

using testing::Harness;
using namespace tessaro;

// "Hello world" with tracking on and Bob's insertion of "big " (revision 1).
WordDocument helloWithInsertion() {
  WordDocument d;
  d.appendParagraph(Paragraph("Hello world"));
  tessaro::enableTrackChanges(d, "Bob");
  // Position 6 is just past "Hello ", so the paragraph reads "Hello big world" while the insertion
  // stands and "Hello world" again once it is rejected.
  insertTextAsRevision(d, "big ", 0, 6, "Bob");
  // Emptied so that a test can tell parts marked by a tool call from parts marked while building
  // the document. RefusalsLeaveTheSessionAsItWas relies on the set being empty at the start.
  d.modifiedParts.clear();
  return d;
}

// Makes a list entry only; no paragraph gets markup for it. Tests push such records to stand for
// changes that settling cannot find in the text, or to list types and texts without building a
// document that has them. A nullopt text also leaves its line out of the listing.
Revision record(std::int64_t id, RevisionType type, std::int64_t paragraph, std::optional<std::string> original,
                std::optional<std::string> added) {
  return Revision::make(id, type, "Ann", paragraph, std::move(original), std::move(added), {});
}

// The starting document goes straight into the session table, so no file is opened. A test that
// needs another document calls reset(), which makes a new session, so the dirty flag and whatever
// an earlier call left there are gone.
struct TrackChangeToolsTest : ::testing::Test {
  Harness h;
  void SetUp() override { reset(helloWithInsertion()); }
  // The old session is removed before the new one goes in under the same id, so one test can reset
  // many times. `enforced` sets trackChangesEnforced, under which an accept-all turns tracking on
  // again even when the document's settings have it off.
  void reset(WordDocument document, bool enforced = false) {
    if (h.server.sessions().contains("d")) h.server.sessions().removeSession("d");
    Session s;
    s.document = std::move(document);
    s.trackChangesEnforced = enforced;
    h.server.sessions().insert("d", std::move(s));
  }
  // Refers to the stored session, not to a copy: call it again after reset(), and copy the
  // document first when a later state is to be compared with an earlier one. Session "d" must
  // exist, as the result of find() is dereferenced directly.
  const Session& session() { return *h.server.sessions().find("d"); }
  // Reads the first block of the body, which has to be a paragraph, so it is of no use for a
  // document that begins with a table.
  std::string text() { return session().document.body.children.get()[0].asParagraph()->getText(); }
};

TEST_F(TrackChangeToolsTest, ListingThenAcceptingOrRejectingOneRevision) {
  // The space at the end of the New line belongs to the inserted text "big ", which the listing
  // gives untrimmed. Listing must leave the session clean, while settling a change must mark it
  // dirty.
  EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"d"})"),
            "Revisions in document (1):\n[1] INS by Bob at paragraph 0\n    New: big \n");
  EXPECT_FALSE(session().dirty);
  EXPECT_EQ(h.ok("accept_revision", R"({"doc_id":"d","revision_id":1})"), "Accepted revision 1");
  EXPECT_EQ(text(), "Hello big world");
  EXPECT_TRUE(session().dirty);
  EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"d"})"), "No revisions in document");

  reset(helloWithInsertion());
  EXPECT_EQ(h.ok("reject_revision", R"({"doc_id":"d","revision_id":1})"), "Rejected revision 1");
  EXPECT_EQ(text(), "Hello world");
  EXPECT_TRUE(session().document.revisions.revisions.empty());
}

// A body of paragraphs, a table, a section break and comments, a header
// and a footnote, each holding tracked changes (records 1 to 7), one of
// them a paragraph mark no record holds (id 4), as read from a package.
WordDocument reviewedStories() {
  using tessaro::changetest::del;
  using tessaro::changetest::deleted;
  using tessaro::changetest::ins;
  using tessaro::changetest::run;
  namespace pkg = tessaro::packagetest;
  const auto para = [](const std::string& inner) { return "<w:p>" + inner + "</w:p>"; };
  // A comment is anchored in three places that share its id: the start of the range, its end, and
  // a run with the reference. The id also has to match an entry in word/comments.xml, here 0 or 1.
  const auto comment = [](int id, const std::string& inner) {
    return "<w:commentRangeStart w:id=\"" + std::to_string(id) + "\"/>" + inner + "<w:commentRangeEnd w:id=\"" +
           std::to_string(id) + "\"/><w:r><w:commentReference w:id=\"" + std::to_string(id) + "\"/></w:r>";
  };
  const auto cell = [](const std::string& content) {
    return "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + content + "</w:tc>";
  };
  // The listing numbers paragraphs through table cells: Intro is 0, commented 1, the two cells 2
  // and 3, after 4, the marked paragraph 5, first section 6 and last 7. So change 3 is listed at
  // paragraph 4 although its block has index 3, and change 5 at paragraph 7.
  const std::string body =
      para(run("Intro ") + ins(1, run("one"))) + para(comment(0, run("commented"))) +
      "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/>"
      "<w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr>" +
      cell(para(run("cell ") + del(2, deleted("gone")))) + cell(para(run("plain"))) + "</w:tr></w:tbl>" +
      para(run("after ") + ins(3, run("three")) + "<w:r><w:footnoteReference w:id=\"1\"/></w:r>") +
      "<w:p><w:pPr><w:rPr><w:ins w:id=\"4\" w:author=\"A\" w:date=\"2024-01-01T00:00:00Z\"/></w:rPr></w:pPr>" +
      run("marked") + "</w:p>" +
      "<w:p><w:pPr><w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/></w:sectPr></w:pPr>" + run("first section") +
      "</w:p>" + para(comment(1, run("last ") + ins(5, run("five")))) +
      "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId7\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
      "</w:sectPr>";
  // The namespace text follows the root's name directly, so it has to bring its own leading space.
  const auto part = [](const char* root, const std::string& inner) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:") + root +
           pkg::kWordNamespaces + ">" + inner + "</w:" + root + ">";
  };
  std::string types = pkg::kContentTypes;
  // An added part needs its content type declared. Each call inserts just before the closing tag,
  // which is searched for anew because the earlier insertions moved it.
  const auto override = [&](const char* name, const char* type) {
    types.insert(types.rfind("</Types>"), std::string("<Override PartName=\"/word/") + name +
                                              "\" ContentType=\"application/"
                                              "vnd.openxmlformats-officedocument.wordprocessingml." +
                                              type + "+xml\"/>");
  };
  override("header1.xml", "header");
  override("footnotes.xml", "footnotes");
  override("comments.xml", "comments");
  // Two comments without changes, numbered like the anchors in the body. They account for the
  // count of 2 in the summary and give the comment cases something to delete and update.
  const std::string comments =
      "<w:comment w:id=\"0\" w:author=\"C\" w:date=\"2024-01-01T00:00:00Z\">" + para(run("first")) +
      "</w:comment><w:comment w:id=\"1\" w:author=\"D\" w:date=\"2024-01-01T00:00:00Z\">" + para(run("second")) +
      "</w:comment>";
  pkg::TemporaryRoot root;
  // The header is reached by relationship id: rId7 is what the section's headerReference in the
  // body names. The body does not name rId8 or rId9, so those only have to differ from the others.
  const std::string path =
      pkg::Package::minimal(body)
          .set("[Content_Types].xml", types)
          .set("word/_rels/document.xml.rels",
               pkg::relationshipsPart(pkg::relationship("rId7", "header", "header1.xml") +
                                      pkg::relationship("rId8", "footnotes", "footnotes.xml") +
                                      pkg::relationship("rId9", "comments", "comments.xml")))
          .set("word/header1.xml", part("hdr", para(run("Head ") + ins(6, run("six")))))
          .set("word/footnotes.xml",
               part("footnotes", "<w:footnote w:id=\"1\">" + para(run("Note ") + ins(7, run("seven"))) +
                                     "</w:footnote>"))
          .set("word/comments.xml", part("comments", comments))
          .writeTo(root.input("stories.docx"));
  WordDocument read = DocxReader::read(path);
  read.modifiedParts.clear();
  return read;
}

// A session keeps its listing between listing calls, and what it noted of
// each block of the body through edits: whatever changed the document
// after one (an edit, a review, the library changing the session's
// document in place) shows in the next, as a server that never listed it
// lists it, however the blocks it noted moved, went or were replaced.
TEST_F(TrackChangeToolsTest, EveryChangeAfterAListingShowsInTheNextListing) {
  // One way to change a document that has been listed. The harness is passed in, so a change can
  // go through a tool or reach into the session directly.
  struct Case {
    const char* name;
    std::function<void(Harness&)> change;
  };
  // The return type is spelled out because the lambda would otherwise return a copy of the vector,
  // and changes made to it would be lost. edit() gives access for writing, where get() is used for
  // reading.
  const auto blocks = [](Harness& h) -> std::vector<BodyChild>& {
    return h.server.sessions().find("d")->document.body.children.edit();
  };
  // Each case has to alter the listing or the summary, as the loop below requires them to differ.
  // The two library cases change the document without a tool call, so a kept listing cannot depend
  // on the tools to report that something changed.
  const std::vector<Case> hello = {
      {"tracked insertion",
       [](Harness& h) {
         h.ok("insert_text_as_revision", R"({"doc_id":"d","paragraph_index":0,"position":0,"text":"Oh "})");
       }},
      {"tracked replacement",
       [](Harness& h) { h.ok("replace_text", R"({"doc_id":"d","find":"world","replace":"earth"})"); }},
      {"untracked rewrite",
       [](Harness& h) {
         // The fixture has tracking on, so it goes off first to make this a plain rewrite. The
         // rewrite leaves no change of its own, so the difference in the listing has to come from
         // the insertion it overwrote.
         h.ok("disable_track_changes", R"({"doc_id":"d"})");
         h.ok("update_paragraph", R"({"doc_id":"d","index":0,"text":"Plain"})");
       }},
      {"accept one", [](Harness& h) { h.ok("accept_revision", R"({"doc_id":"d","revision_id":1})"); }},
      {"reject one", [](Harness& h) { h.ok("reject_revision", R"({"doc_id":"d","revision_id":1})"); }},
      {"accept all", [](Harness& h) { h.ok("accept_all_revisions", R"({"doc_id":"d"})"); }},
      {"reject all", [](Harness& h) { h.ok("reject_all_revisions", R"({"doc_id":"d"})"); }},
      {"library edit in place",
       [](Harness& h) { insertTextAsRevision(h.server.sessions().find("d")->document, "Oh ", 0, 0, "Cy"); }},
      {"library review in place",
       [](Harness& h) { acceptRevision(h.server.sessions().find("d")->document, 1); }},
  };
  // Blocks are (0) Intro, (1) commented, (2) the table, (3) after, (4) the
  // marked paragraph, (5) the first section's last, (6) last; the paragraph
  // tools count the same paragraphs without the table (the marked one is 3).
  const std::vector<Case> stories = {
      {"header edit",
       [](Harness& h) {
         // The id is looked up in the document as read, so the case does not depend on how headers
         // get their ids.
         const std::string id = h.server.sessions().find("d")->document.headers.get()[0].id;
         h.ok("update_header", R"({"doc_id":"d","header_id":")" + id + R"(","text":"New head"})");
       }},
      {"footnote edit", [](Harness& h) { h.ok("update_footnote", R"({"doc_id":"d","footnote_id":1,"text":"n"})"); }},
      {"tracked edit in a header",
       [](Harness& h) {
         // Tracking goes on first, or the replacement would leave no new change. The body holds no
         // "Head"; "scope":"all" takes the search on to the header that does.
         h.ok("enable_track_changes", R"({"doc_id":"d","author":"Ed"})");
         h.ok("replace_text", R"({"doc_id":"d","find":"Head","replace":"Top","scope":"all"})");
       }},
      {"comment added before the others",
       [](Harness& h) { h.ok("insert_comment", R"({"doc_id":"d","text":"c","author":"E","paragraph_index":0})"); }},
      {"comment deleted", [](Harness& h) { h.ok("delete_comment", R"({"doc_id":"d","comment_id":0})"); }},
      {"comment changed", [](Harness& h) { h.ok("update_comment", R"({"doc_id":"d","comment_id":1,"text":"x"})"); }},
      {"cell rewritten",
       [](Harness& h) { h.ok("update_cell", R"({"doc_id":"d","table_index":0,"row":0,"col":0,"text":"x"})"); }},
      {"row added", [](Harness& h) { h.ok("add_row_to_table", R"({"doc_id":"d","table_index":0})"); }},
      {"table inserted before", [](Harness& h) { h.ok("insert_table", R"({"doc_id":"d","rows":2,"cols":2,"index":0})"); }},
      {"table deleted", [](Harness& h) { h.ok("delete_table", R"({"doc_id":"d","table_index":0})"); }},
      {"library: section change tracked",
       [](Harness& h) {
         // A section change sits in the raw children of the section properties, outside the
         // paragraphs and the revision records, so this case shows whether a change there is
         // noticed as well.
         h.server.sessions().find("d")->document.sectionProperties.edit().rawChildren.push_back(
             RawElement{"sectPrChange", "<w:sectPrChange w:id=\"9\" w:author=\"S\" "
                                        "w:date=\"2024-01-01T00:00:00Z\"><w:sectPr/></w:sectPrChange>"});
       }},
      {"section break", [](Harness& h) { h.ok("insert_section_break", R"({"doc_id":"d","at_index":1})"); }},
      {"changed paragraph replaced",
       [](Harness& h) { h.ok("update_paragraph", R"({"doc_id":"d","index":0,"text":"Plain"})"); }},
      {"paragraph inserted before", [](Harness& h) { h.ok("insert_paragraph", R"({"doc_id":"d","text":"x","index":0})"); }},
      {"tracked paragraph inserted before",
       [](Harness& h) {
         // With tracking on, the new paragraph brings a change of its own and also moves the
         // changes after it down by one.
         h.ok("enable_track_changes", R"({"doc_id":"d","author":"Ed"})");
         h.ok("insert_paragraph", R"({"doc_id":"d","text":"x","index":0})");
       }},
      {"paragraph deleted before", [](Harness& h) { h.ok("delete_paragraph", R"({"doc_id":"d","index":0})"); }},
      {"marked paragraph deleted", [](Harness& h) { h.ok("delete_paragraph", R"({"doc_id":"d","index":3})"); }},
      {"accept the paragraph mark", [](Harness& h) { h.ok("accept_revision", R"({"doc_id":"d","revision_id":4})"); }},
      {"reject one in a cell", [](Harness& h) { h.ok("reject_revision", R"({"doc_id":"d","revision_id":2})"); }},
      {"edits with listings between",
       [](Harness& h) {
         // Listings between the edits make the server note states in the middle, so later edits
         // meet notes of different ages. Indexes leave the table out: after the deletion and the
         // insertion at 2 the paragraphs are commented, after, y, marked, first section and last,
         // so index 5 is the last one.
         h.ok("delete_paragraph", R"({"doc_id":"d","index":0})");
         h.ok("get_revisions", R"({"doc_id":"d"})");
         h.ok("insert_paragraph", R"({"doc_id":"d","text":"y","index":2})");
         h.ok("export_revision_summary_markdown", R"({"doc_id":"d"})");
         h.ok("enable_track_changes", R"({"doc_id":"d","author":"Ed"})");
         h.ok("insert_text_as_revision", R"({"doc_id":"d","paragraph_index":5,"position":0,"text":"z"})");
       }},
      {"library: blocks swapped",
       [blocks](Harness& h) {
         auto& list = blocks(h);
         // Both blocks hold a change, 1 and 5, so the two changes have to trade the paragraph
         // numbers 0 and 7 in the listing.
         std::swap(list[0], list[6]);
       }},
      {"library: last block moved first",
       [blocks](Harness& h) {
         auto& list = blocks(h);
         // Passing end() - 1 as the new first element puts the last block in front and shifts the
         // rest by one: blocks 0 to 6 become 6, 0, 1, 2, 3, 4, 5.
         std::rotate(list.begin(), list.end() - 1, list.end());
       }},
      {"library: one block replaced, another inserted",
       [blocks](Harness& h) {
         auto& list = blocks(h);
         // Block 3 held change 3, which goes with it. The insertion at 1 then pushes the
         // replacement to index 4, so a note kept by position alone would describe the wrong block
         // from index 1 on.
         list[3] = BodyChild::paragraph(Paragraph("replaced"));
         list.insert(list.begin() + 1, BodyChild::paragraph(Paragraph("new")));
       }},
      {"library: every block dropped",
       [blocks](Harness& h) { blocks(h).clear(); }},
  };
  // Both outputs are joined, so one comparison covers both tools and a stale summary beside an
  // up-to-date listing would show.
  const auto listings = [](Harness& server) {
    return server.ok("get_revisions", R"({"doc_id":"d"})") + "\n---\n" +
           server.ok("export_revision_summary_markdown", R"({"doc_id":"d"})");
  };
  const WordDocument read = reviewedStories();
  for (const auto& [fixture, cases] : {std::pair(helloWithInsertion(), &hello), std::pair(read, &stories)}) {
    for (const Case& c : *cases) {
      // A new session per case keeps one change from showing in the next. reset() takes its
      // document by value, so the fixture itself stays as it was.
      reset(fixture);
      const std::string before = listings(h);
      // The second call may be answered from what the first left behind and must give the same
      // text. If even that differed, the comparisons below would mean nothing, so the test stops
      // here.
      ASSERT_EQ(listings(h), before) << c.name;
      c.change(h);
      const std::string after = listings(h);
      // Without this check, a change that touches nothing listed would pass the equality below and
      // prove nothing.
      EXPECT_NE(after, before) << c.name;
      // The yardstick is a second server that gets a copy of the changed document and lists it for
      // the first time, so nothing noted earlier can affect its answer.
      Harness fresh;
      Session copy;
      copy.document = session().document;
      fresh.server.sessions().insert("d", std::move(copy));
      EXPECT_EQ(after, listings(fresh)) << c.name;
    }
  }
  // What the fixture lists: every story, the table, the mark and the comments.
  reset(read);
  // Order is by place, not by id: the body comes first, then the footnotes, then the header, so 7
  // stands before 6. The paragraph mark has no text, hence no New line, and the parts outside the
  // body count their paragraphs from 0 again.
  EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"d"})"),
            "Revisions in document (7):\n"
            "[1] INS by A at paragraph 0\n    New: one\n"
            "[2] DEL by B at paragraph 2\n    Original: gone\n"
            "[3] INS by A at paragraph 4\n    New: three\n"
            "[4] INS by A at paragraph 5 (paragraph mark)\n"
            "[5] INS by A at paragraph 7\n    New: five\n"
            "[7] INS by A at paragraph 0 in word/footnotes.xml\n    New: seven\n"
            "[6] INS by A at paragraph 0 in word/header1.xml\n    New: six\n");
  const std::string summary = h.ok("export_revision_summary_markdown", R"({"doc_id":"d"})");
  EXPECT_NE(summary.find("Comments: 2"), std::string::npos) << summary;
}

TEST_F(TrackChangeToolsTest, AllRevisionFormsReportTheRevisionsThatStay) {
  // 4 and 9 name changes held nowhere: they cannot be resolved.
  const auto withUnreachable = [] {
    // The document has one paragraph, so the indexes 7 and 8 point past its end and no markup
    // carries either text. The fixture's own insertion stays first in the list and can still be
    // settled.
    WordDocument d = helloWithInsertion();
    d.revisions.revisions.push_back(record(4, RevisionType::insertion, 7, std::nullopt, "gone"));
    d.revisions.revisions.push_back(record(9, RevisionType::deletion, 8, "lost", std::nullopt));
    return d;
  };
  // The failed ids come in the reverse of the list's order: 4 was pushed before 9.
  const std::string partial = "; Partial revision failure: 2 revision(s) failed (ids: [9, 4])";
  // With "all" true the id 77, which no record has, is ignored rather than refused. The count in
  // the last two replies is of the records tried, the 1 real one and the 2 unreachable ones, not
  // of those settled.
  const struct {
    std::string tool, args, reply, text;
  } cases[] = {
      {"accept_revision", R"("all":true,"revision_id":77)", "Accepted all revisions" + partial, "Hello big world"},
      {"reject_revision", R"("all":true)", "Rejected all revisions" + partial, "Hello world"},
      {"accept_all_revisions", "", "Accepted 3 revision(s)" + partial, "Hello big world"},
      {"reject_all_revisions", "", "Rejected 3 revision(s)" + partial, "Hello world"},
  };
  for (const auto& c : cases) {
    reset(withUnreachable());
    // The arguments are spliced in after doc_id, with a comma only when there are some, since a
    // trailing comma is not valid JSON.
    EXPECT_EQ(h.ok(c.tool, R"({"doc_id":"d")" + (c.args.empty() ? "" : "," + c.args) + "}"), c.reply) << c.tool;
    EXPECT_EQ(text(), c.text) << c.tool;
    // One change was settled, so even a partial result marks the session dirty. The two records
    // that failed stay in their old order, 4 ahead of 9.
    EXPECT_TRUE(session().dirty) << c.tool;
    ASSERT_EQ(session().document.revisions.revisions.size(), 2u) << c.tool;
    EXPECT_EQ(session().document.revisions.revisions[0].id, 4) << c.tool;
  }
  // Without failures the reply is the plain one.
  reset(helloWithInsertion());
  EXPECT_EQ(h.ok("accept_all_revisions", R"({"doc_id":"d"})"), "Accepted 1 revision(s)");
  // The accept before it left nothing, so the count is 0 and no failure is added. The "all" form
  // below words its reply the same way even with nothing to accept.
  EXPECT_EQ(h.ok("reject_all_revisions", R"({"doc_id":"d"})"), "Rejected 0 revision(s)");
  EXPECT_EQ(h.ok("accept_revision", R"({"doc_id":"d","all":true})"), "Accepted all revisions");
}

TEST_F(TrackChangeToolsTest, RevisionsOutsideTheBodyAreNeitherListedNorCounted) {
  WordDocument d;
  d.appendParagraph(Paragraph("body"));
  // The record names a header the document does not have. It therefore shows in no listing and
  // cannot be picked by id, yet settling everything still reports it as failed.
  Revision inHeader = record(5, RevisionType::insertion, 0, std::nullopt, "head");
  inHeader.source = RevisionSource::header("missing");
  d.revisions.revisions.push_back(inHeader);
  reset(std::move(d));
  EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"d"})"), "No revisions in document");
  // The unreachable body records in the test above count among the 3 tried; this one is left out
  // of the count and gives 0 accepted, 1 failed.
  EXPECT_EQ(h.ok("accept_all_revisions", R"({"doc_id":"d"})"),
            "Accepted 0 revision(s); Partial revision failure: 1 revision(s) failed (ids: [5])");
  EXPECT_EQ(h.error("accept_revision", R"({"doc_id":"d","revision_id":5})"), "Error: Revision with id 5 not found");
}

TEST_F(TrackChangeToolsTest, ListingShowsEveryTypeAndElidesOnlyWhenAsked) {
  // Decomposed "é": two scalars, one character, so the cut counts characters.
  std::string e5000, e5001;
  // The letter and its combining accent take 3 bytes, so e5000 is 15000 bytes long but 5000
  // characters. That is the longest text left whole; the "x" makes it 5001, and then it is cut.
  for (int i = 0; i < 5000; ++i) e5000 += "e\xCC\x81";
  e5001 = e5000 + "x";
  WordDocument d;
  d.appendParagraph(Paragraph("p"));
  auto& list = d.revisions.revisions;
  // The records name paragraphs up to 4 though the document has one: the listing here prints the
  // index that each record carries.
  list.push_back(record(1, RevisionType::deletion, 0, e5001, std::nullopt));
  // This record has both texts, and the line break in the added one comes out as it is, neither
  // escaped nor indented.
  list.push_back(record(2, RevisionType::moveFrom, 0, e5000, "line\nbreak"));
  list.push_back(record(3, RevisionType::moveTo, 1, std::nullopt, std::nullopt));
  list.push_back(record(4, RevisionType::formatChange, 2, std::nullopt, std::nullopt));
  list.push_back(record(5, RevisionType::formatting, 3, std::nullopt, std::nullopt));
  list.push_back(record(6, RevisionType::paragraphChange, 4, std::nullopt, std::nullopt));
  reset(std::move(d));
  std::string e30;
  for (int i = 0; i < 30; ++i) e30 += "e\xCC\x81";
  // Entries without texts take one line each. The two formatting types have labels of their own:
  // formatChange gives RPRCHANGE and formatting gives RPRCHANGE2.
  const std::string tail = "[3] MOVETO by Ann at paragraph 1\n[4] RPRCHANGE by Ann at paragraph 2\n"
                           "[5] RPRCHANGE2 by Ann at paragraph 3\n[6] PPRCHANGE by Ann at paragraph 4\n";
  const std::string head = "Revisions in document (6):\n[1] DEL by Ann at paragraph 0\n    Original: ";
  const std::string second = "\n[2] MOVEFROM by Ann at paragraph 0\n    Original: " + e5000 + "\n    New: line\nbreak\n";
  // An elided text keeps 30 characters at each end. The tail is 29 accented letters and the "x",
  // as e30.substr(3) drops one letter of 3 bytes. Only the boolean true turns eliding on; the
  // string "true" is treated like an absent argument.
  const struct {
    std::string args, reply;
  } cases[] = {
      {R"("summarize":true)", head + e30 + " [...] " + e30.substr(3) + "x" + second + tail},
      {R"("summarize":false)", head + e5001 + second + tail},
      {R"("summarize":"true")", head + e5001 + second + tail},
      {"", head + e5001 + second + tail},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"d")" + (c.args.empty() ? "" : "," + c.args) + "}"), c.reply)
        << c.args;
  }
}

TEST_F(TrackChangeToolsTest, RetiredFullTextIsRefusedBeforeAnythingElse) {
  const std::string refusal =
      "Error: Invalid parameter 'full_text': removed in this release; use 'summarize' (inverted default \xE2\x80\x94 "
      "pass summarize: true to enable elision; omit for complete text)";
  // The calls also carry something that would draw a different reply if it were looked at first:
  // an unknown document, no document at all, a path to nothing, a value that is no boolean. Even
  // null counts as passing the parameter.
  for (const char* args : {R"({"doc_id":"nope","full_text":false})", R"({"full_text":null})",
                           R"({"source_path":"/no/such.docx","full_text":true,"summarize":true})",
                           R"({"doc_id":"d","full_text":"yes"})"}) {
    EXPECT_EQ(h.error("get_revisions", args), refusal) << args;
  }
}

TEST_F(TrackChangeToolsTest, RefusalsLeaveTheSessionAsItWas) {
  // 18446744073709551617 is 2^64 + 1: cut to 64 bits it would become 1, the id of the real change,
  // so it has to count as no id. 9223372036854775807 is the largest signed 64-bit value and passes
  // as an id, one that is just not found. The string "1" and the number 1.0 are no ids either,
  // though both look like the existing one.
  const struct {
    std::string tool, args, error;
  } cases[] = {
      {"accept_revision", R"({"doc_id":"d","revision_id":7})", "Error: Revision with id 7 not found"},
      {"reject_revision", R"({"doc_id":"d","revision_id":7,"all":false})", "Error: Revision with id 7 not found"},
      {"accept_revision", R"({"doc_id":"d","revision_id":"1"})", "Error: Missing required parameter: revision_id"},
      {"accept_revision", R"({"doc_id":"d","revision_id":1.0})", "Error: Missing required parameter: revision_id"},
      {"accept_revision", R"({"doc_id":"d","revision_id":18446744073709551617})",
       "Error: Missing required parameter: revision_id"},
      {"reject_revision", R"({"doc_id":"d","revision_id":9223372036854775807})",
       "Error: Revision with id 9223372036854775807 not found"},
      {"accept_all_revisions", R"({"doc_id":"x"})", "Error: Document not found: x"},
      {"enable_track_changes", R"({"author":"A"})", "Error: Missing required parameter: doc_id"},
      {"disable_track_changes", R"({"doc_id":"x"})", "Error: Document not found: x"},
      {"get_revisions", R"({})", "Error: Missing required parameter: source_path or doc_id"},
  };
  // This has to be a copy: session() refers to the live document, and a reference to it would only
  // be compared with itself.
  const WordDocument before = session().document;
  // All cases run on one session without a reset, so a refusal that did change something would
  // also show in the cases after it.
  for (const auto& c : cases) {
    EXPECT_EQ(h.error(c.tool, c.args), c.error) << c.tool << c.args;
    EXPECT_TRUE(session().document == before) << c.tool << c.args;
    EXPECT_FALSE(session().dirty) << c.tool << c.args;
    EXPECT_TRUE(session().document.modifiedParts.empty()) << c.tool << c.args;
    EXPECT_EQ(session().trackChangesEnforced, false) << c.tool << c.args;
  }
  // A string "true" is no boolean: the revision id is used.
  EXPECT_EQ(h.ok("accept_revision", R"({"doc_id":"d","revision_id":1,"all":"true"})"), "Accepted revision 1");
}

TEST_F(TrackChangeToolsTest, DisablingKeepsLaterEditsUntracked) {
  WordDocument d;
  d.appendParagraph(Paragraph("p"));
  // The session starts with tracking on and enforced, the state in which a later call could switch
  // tracking back on by itself.
  tessaro::enableTrackChanges(d, "VelnorWordMCP");
  reset(std::move(d), true);
  // An author that is absent or not a string becomes 'Unknown', while an empty string is taken as
  // given and kept.
  const struct {
    std::string args, reply, author;
  } authors[] = {
      {"", "Track changes enabled for 'Unknown'", "Unknown"},
      {R"(,"author":5)", "Track changes enabled for 'Unknown'", "Unknown"},
      {R"(,"author":"")", "Track changes enabled for ''", ""},
      {R"(,"author":"Bob")", "Track changes enabled for 'Bob'", "Bob"},
  };
  for (const auto& c : authors) {
    EXPECT_EQ(h.ok("enable_track_changes", R"({"doc_id":"d")" + c.args + "}"), c.reply);
    EXPECT_EQ(session().document.revisions.settings.author, c.author);
    EXPECT_TRUE(session().document.revisions.settings.enabled);
  }
  EXPECT_EQ(h.ok("disable_track_changes", R"({"doc_id":"d"})"), "Track changes disabled");
  EXPECT_FALSE(session().document.revisions.settings.enabled);
  // Disabling has to lift the enforcement too. Were it still set, the accept-all further down
  // would turn tracking on again, as the next test shows for an enforced session.
  EXPECT_EQ(session().trackChangesEnforced, false);
  // The switch is stored in the settings part, so that part must be marked as changed, or a saved
  // file would still have tracking on.
  EXPECT_TRUE(session().document.modifiedParts.contains("word/settings.xml"));
  // Later edits store the document without switching tracking back on.
  h.ok("insert_paragraph", R"({"doc_id":"d","text":"more"})");
  h.ok("accept_all_revisions", R"({"doc_id":"d"})");
  EXPECT_FALSE(session().document.revisions.settings.enabled);
  // Disabling does not lock the session: asking for tracking again still works.
  h.ok("enable_track_changes", R"({"doc_id":"d"})");
  EXPECT_TRUE(session().document.revisions.settings.enabled);
}

TEST_F(TrackChangeToolsTest, EnforcedSessionsTurnTrackingBackOnAfterAReview) {
  WordDocument d = helloWithInsertion();
  // The document and the session disagree here: tracking is off in the settings while the session
  // enforces it. Settling turns it on again and sets "VelnorWordMCP" as the author, in place of
  // the "Bob" the fixture was set up with.
  d.revisions.settings.enabled = false;
  reset(std::move(d), true);
  h.ok("accept_all_revisions", R"({"doc_id":"d"})");
  EXPECT_TRUE(session().document.revisions.settings.enabled);
  EXPECT_EQ(session().document.revisions.settings.author, "VelnorWordMCP");
}

// Tracked edits made among saves and checkpoints (whose copies share the
// revision list with the session) are listed and settled with the changes
// the file holds: every edit is listed and counted, none is left after
// settling all, accepted edits stay once each, and apart from them settling
// all gives what settling the file alone gives.
TEST(TrackChangeToolsCorpusTest, EditsAmongSavesAreListedAndSettledWithTheFilesOwn) {
  VELNOR_REQUIRE_CORPUS("public");
  const auto source = velnor::testing::corpusFolder("public") / "powertools__RA001-Tracked-Revisions-02.docx";
  constexpr int kEdits = 150;  // more than fill one chunk of the list
  // The closing bracket keeps the markers apart: "[e1]" does not occur in "[e12]", so a search for
  // one cannot hit another.
  const auto marker = [](int i) { return "[e" + std::to_string(i) + "]"; };
  // Takes the number after the first "(" of the heading: "(7):" gives 7, as stoi stops at the
  // bracket. A reply without that heading, such as the one for no revisions, gives 0.
  const auto countOf = [](const std::string& listing) {
    const auto open = listing.find('(');
    return listing.starts_with("Revisions in document (") ? std::stoi(listing.substr(open + 1)) : 0;
  };
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accept" : "reject");
    const std::string tool = accept ? "accept_all_revisions" : "reject_all_revisions";
    const std::string verb = accept ? "Accepted " : "Rejected ";
    testing::TempDir plainDir, editedDir;
    WordMCPServer server(false, [](std::string_view) {}, PackageIO::library());
    const auto call = [&](const std::string& name, const std::string& json) {
      const auto r = server.handleToolCall(name, Json::parse(json));
      EXPECT_FALSE(r.isError) << name << ": " << r.text;
      return r.text;
    };
    // Reads the text back from the saved file by its path, not from the session, so what gets
    // compared is what was written. The check ahead of the save makes sure that nothing is left to
    // settle.
    const auto settledText = [&](const std::string& doc, const std::string& path) {
      EXPECT_EQ(call("get_revisions", R"({"doc_id":")" + doc + R"("})"), "No revisions in document");
      call("save_document", R"({"doc_id":")" + doc + R"(","path":)" + testing::quoted(path) + "}");
      return call("get_text", R"({"source_path":)" + testing::quoted(path) + "}");
    };

    // The file is first settled with no edits added. Its text is what the edited copy has to come
    // down to once the markers are taken out.
    call("open_document", R"({"doc_id":"plain","path":)" +
                              testing::quoted(velnor::testing::corpusCopy(source, plainDir.path)) + "}");
    const int own = countOf(call("get_revisions", R"({"doc_id":"plain"})"));
    // The file must bring many changes of its own, or the edits would have nothing to mix with and
    // the test would show little.
    ASSERT_GT(own, 100);
    call(tool, R"({"doc_id":"plain"})");
    const std::string expected = settledText("plain", plainDir.file("settled.docx"));

    const std::string edited = velnor::testing::corpusCopy(source, editedDir.path);
    // The saves below give no path, so the copy itself has to be writable, which a copy of a
    // read-only file may not be. The option `add` leaves the other permission bits as they are.
    std::filesystem::permissions(edited, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    call("open_document", R"({"doc_id":"e","path":)" + testing::quoted(edited) + "}");
    call("enable_track_changes", R"({"doc_id":"e","author":"Ed"})");
    // 7 and 120 share no factor, so the first 120 edits land once each in paragraphs 0 to 119, in
    // scattered order, and the last 30 return to paragraphs already edited: i = 120 gives 0 again
    // and i = 121 gives 7. The markers add no paragraphs, so the indexes stay valid throughout.
    for (int i = 0; i < kEdits; ++i) {
      call("insert_text_as_revision", R"({"doc_id":"e","paragraph_index":)" + std::to_string((i * 7) % 120) +
                                          R"(,"position":0,"text":")" + marker(i) + R"("})");
      // Runs at i = 49, 99 and 149, so edits are made after a save as well as before one, and the
      // last save comes just before the listing.
      if (i % 50 == 49) call("save_document", R"({"doc_id":"e"})");
    }
    const std::string listing = call("get_revisions", R"({"doc_id":"e"})");
    // New changes are numbered above every change the file holds, so none
    // of the file's own is hidden behind a new one.
    EXPECT_EQ(countOf(listing), own + kEdits);
    // The line end after the marker means that the entry holds this marker and nothing more. Edits
    // 0 and 120 both go to the start of paragraph 0, for example, and must not have been merged
    // into one entry.
    for (int i = 0; i < kEdits; ++i) EXPECT_NE(listing.find("New: " + marker(i) + "\n"), std::string::npos) << i;

    const std::string reply = call(tool, R"({"doc_id":"e"})");
    // An exact match also rules out the note on partial failure, which would follow the count.
    EXPECT_EQ(reply, verb + std::to_string(countOf(listing)) + " revision(s)");
    std::string text = settledText("e", editedDir.file("settled.docx"));
    for (int i = 0; i < kEdits; ++i) {
      // A marker must be there after accepting and gone after rejecting. One occurrence is erased
      // and the search repeated, which catches a marker written twice and leaves the text ready
      // for the comparison with the file settled alone.
      const auto at = text.find(marker(i));
      EXPECT_EQ(at != std::string::npos, accept) << marker(i);
      if (at != std::string::npos) text.erase(at, marker(i).size());
      EXPECT_EQ(text.find(marker(i)), std::string::npos) << marker(i);
    }
    // The text read back is trimmed: a marker in a leading empty paragraph
    // kept the empty paragraphs before it.
    text.erase(0, text.find_first_not_of(" \n\t"));
    EXPECT_EQ(text, expected);
  }
}

// Changes standing in what the model keeps as read: inside a content
// control that holds further controls, around rows or cells, in a math run's
// raw XML, in a text-box shape filled with a picture.
namespace kept {

using tessaro::changetest::del;
using tessaro::changetest::deleted;
using tessaro::changetest::ins;
using tessaro::changetest::run;

std::string para(const std::string& inner) { return "<w:p>" + inner + "</w:p>"; }
// The id is what the tests look for in the saved part to see that the control outlived the
// settling of the changes inside it.
std::string control(int id, const std::string& content) {
  return "<w:sdt><w:sdtPr><w:id w:val=\"" + std::to_string(id) + "\"/></w:sdtPr><w:sdtContent>" + content +
         "</w:sdtContent></w:sdt>";
}
std::string cell(const std::string& content) {
  return "<w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/></w:tcPr>" + content + "</w:tc>";
}
std::string table(const std::string& rows) {
  return "<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr><w:tblGrid><w:gridCol w:w=\"2000\"/>"
         "</w:tblGrid>" + rows + "</w:tbl>";
}
// "a b" with "b" inserted and "c" deleted.
const std::string kChanged = para(run("a ") + ins(1, run("b")) + del(2, deleted("c")));
// `fill` goes into the shape ahead of the text box; left empty, it gives a plain box.
std::string vmlTextBox(const std::string& content, const std::string& fill = "") {
  return "<w:pict><v:rect style=\"width:72pt;height:36pt\">" + fill + "<v:textbox><w:txbxContent>" + content +
         "</w:txbxContent></v:textbox></v:rect></w:pict>";
}
// `inside` stands in the math run before its text "y", so what is passed in becomes part of the
// run's own XML. An empty string gives plain math that shows "y".
std::string math(const std::string& inside) { return "<m:oMath><m:r>" + inside + "<m:t>y</m:t></m:r></m:oMath>"; }
// A DrawingML text-box shape filled with a picture.
std::string pictureFilledShape(const std::string& content) {
  return "<w:drawing><wp:inline><wp:extent cx=\"914400\" cy=\"457200\"/><wp:docPr id=\"1\" name=\"Text Box 1\"/>"
         "<a:graphic><a:graphicData uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\">"
         "<wps:wsp><wps:cNvSpPr txBox=\"1\"/><wps:spPr><a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"914400\" "
         "cy=\"457200\"/></a:xfrm><a:prstGeom prst=\"rect\"><a:avLst/></a:prstGeom><a:blipFill><a:blip "
         "r:embed=\"rId9\"/><a:stretch><a:fillRect/></a:stretch></a:blipFill></wps:spPr><wps:txbx><w:txbxContent>" +
         content + "</w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:inline>"
         "</w:drawing>";
}

constexpr std::string_view kMoreNamespaces =
    " xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\""
    " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
    " xmlns:v=\"urn:schemas-microsoft-com:vml\"";

// A package whose main part declares the prefixes of math and drawings too.
tessaro::packagetest::Package package(const std::string& body) {
  // The main part is replaced whole because the prefixes have to be declared on its root element;
  // a prefix used without a declaration would make the part invalid.
  tessaro::packagetest::Package built = tessaro::packagetest::Package::minimal();
  built.set("word/document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document" +
                                     std::string(tessaro::packagetest::kWordNamespaces) + std::string(kMoreNamespaces) +
                                     "><w:body>" + body + "</w:body></w:document>");
  return built;
}

// The text a reader sees, paragraph by paragraph in document order ("|"
// between them), a text box's paragraphs after the one holding it, math text
// included; and the change markup left.
std::string shownText(const pugi::xml_node& body) {
  std::string out;
  // A lambda cannot name itself, so it gets itself as an argument in order to recurse. Nested
  // paragraphs are skipped because the loop below meets them on their own: a box holding "a b" in
  // a paragraph "x y" gives "x y|a b", not its text twice. Deleted and moved-away text is passed
  // over with everything in it.
  const auto textOf = [](auto&& self, pugi::xml_node node, std::string& text) -> void {
    for (pugi::xml_node child : node.children()) {
      const std::string_view name = child.name();
      if (name == "w:p" || name == "w:del" || name == "w:moveFrom") continue;
      if (name == "w:t" || name == "m:t") text += child.text().get();
      else self(self, child, text);
    }
  };
  for (const pugi::xpath_node& hit : body.select_nodes(".//w:p")) {
    std::string text;
    textOf(textOf, hit.node(), text);
    // The separator depends on the text gathered so far, so empty paragraphs at the start leave no
    // "|" behind.
    out += (out.empty() ? "" : "|") + text;
  }
  return out;
}

// Returns the names found, so a failed comparison with the empty string tells which markup stayed.
// w:delText is among them because a rejected deletion has to turn its text back into ordinary w:t.
std::string markupLeft(const pugi::xml_node& body) {
  std::string left;
  for (const char* name : {"w:ins", "w:del", "w:moveFrom", "w:moveTo", "w:delText", "w:rPrChange", "w:pPrChange",
                           "w:tcPrChange", "w:trPrChange", "w:tblPrChange", "w:cellIns", "w:cellDel"}) {
    if (body.select_node((".//" + std::string(name)).c_str())) left += std::string(name) + " ";
  }
  return left;
}

// One file settled two ways, each in its own session: every change at once,
// and each listed change one by one; the replies are checked and both saved.
struct SettledTwice {
  std::string listing;   // before settling
  std::string allPath;   // saved after settling all at once
  std::string all, each;  // the part asked for, from each save
};

// Both sessions open the same copy and save elsewhere, so neither sees the other's work and the
// copy remains as a baseline for the validator. The ids are read once, before anything is settled,
// and each has to stay valid while the changes ahead of it are settled.
SettledTwice settledTwice(const std::string& copy, bool accept, const std::string& stem, const std::string& partName) {
  using testing::quoted;
  testing::LibraryHarness h;
  h.ok("open_document", R"({"doc_id":"a","path":)" + quoted(copy) + "}");
  h.ok("open_document", R"({"doc_id":"e","path":)" + quoted(copy) + "}");
  SettledTwice settled;
  settled.listing = h.ok("get_revisions", R"({"doc_id":"e"})");
  std::vector<std::int64_t> ids;
  // An entry starts with "[" at the beginning of a line, and the heading puts a line end before
  // the first one too. Skipping the line end and the bracket leaves the digits, and stoll stops at
  // "]".
  for (std::size_t at = settled.listing.find("\n["); at != std::string::npos; at = settled.listing.find("\n[", at + 1)) {
    ids.push_back(std::stoll(settled.listing.substr(at + 2)));
  }
  // The ids come from the other session, so the count in this reply also shows that both sessions
  // found the same number of changes.
  EXPECT_EQ(h.ok(accept ? "accept_all_revisions" : "reject_all_revisions", R"({"doc_id":"a"})"),
            std::string(accept ? "Accepted " : "Rejected ") + std::to_string(ids.size()) + " revision(s)");
  for (const std::int64_t id : ids) {
    EXPECT_EQ(h.ok(accept ? "accept_revision" : "reject_revision",
                   R"({"doc_id":"e","revision_id":)" + std::to_string(id) + "}"),
              std::string(accept ? "Accepted revision " : "Rejected revision ") + std::to_string(id));
  }
  settled.allPath = stem + "-all.docx";
  const std::string each = stem + "-each.docx";
  for (const auto& [doc, path] : {std::pair{"a", settled.allPath}, std::pair{"e", each}}) {
    EXPECT_EQ(h.ok("get_revisions", std::string(R"({"doc_id":")") + doc + "\"}"), "No revisions in document");
    h.ok("save_document", std::string(R"({"doc_id":")") + doc + R"(","path":)" + quoted(path) + "}");
  }
  // A part absent from the package comes out as empty text, which then fails to parse in the
  // calling test.
  settled.all = tessaro::PackageArchive::readFile(settled.allPath).read(partName).value_or("");
  settled.each = tessaro::PackageArchive::readFile(each).read(partName).value_or("");
  return settled;
}

}  // namespace kept

TEST(TrackChangeToolsKeptXMLTest, ChangesInsideWhatIsKeptAsReadAreListedAndSettledOneByOneAsAll) {
  using namespace kept;
  using testing::TempDir;
  // In the first case the text is "x ", inserted "a ", deleted "b ", then "c " and "d", so
  // accepting gives "x a c d" and rejecting "x b c d". The controls around the text have to
  // survive both, even a control whose only content was deleted.
  const struct {
    const char* what;
    std::string body;
    // Number of entries expected in the listing. It stays at 2 where a shape stands beside math,
    // so content that might be met by two routes is not counted twice.
    std::size_t listed;
    std::string accepted, rejected;
    // Pieces of the settled part that must be there (either way).
    std::vector<std::string> stays{};
    // Only the case of a math run's own formatting fills these. The run is italic now and was bold
    // before, so accepting has to leave w:i and rejecting has to bring back w:b.
    std::string acceptedHas{}, rejectedHas{};
  } cases[] = {
      {"an inline control holding a control, content around it",
       para(run("x ") + control(5, ins(1, run("a ")) + control(6, del(2, deleted("b ")) + run("c ")) + run("d"))), 2,
       "x a c d", "x b c d", {"<w:id w:val=\"5\"/>", "<w:id w:val=\"6\"/>"}},
      {"a block control holding inline controls",
       control(5, para(control(6, ins(1, run("a")) + control(7, del(2, deleted("b")))))), 2, "a", "b",
       {"<w:id w:val=\"7\"/>"}},
      {"a control around rows", table(control(5, "<w:tr>" + cell(kChanged) + "</w:tr>")), 2, "a b", "a c",
       {"<w:id w:val=\"5\"/><", "<w:gridCol w:w=\"2000\"/>"}},
      {"a control around cells", table("<w:tr>" + control(5, cell(kChanged)) + "</w:tr>"), 2, "a b", "a c",
       {"<w:id w:val=\"5\"/><"}},
      {"a text box beside the math of a math run",
       para(run("x ") + "<w:r>" + math("") + vmlTextBox(kChanged) + "</w:r>"), 2, "x y|a b", "x y|a c",
       {"<m:oMath>", "<v:textbox>"}},
      {"a text box inside a math run", para("<w:r>" + math(vmlTextBox(kChanged)) + "</w:r>"), 2,
       "y|a b", "y|a c", {"<m:oMath>", "<v:textbox>"}},
      {"a math run's own formatting",
       para("<w:r><w:rPr><w:i/><w:rPrChange w:id=\"3\" w:author=\"A\"><w:rPr><w:b/></w:rPr></w:rPrChange></w:rPr>" +
            math("") + "</w:r>"),
       1, "y", "y", {"<m:oMath>"}, "<w:i/>", "<w:b/>"},
      {"a DrawingML text-box shape filled with a picture",
       para(run("x ") + "<w:r>" + pictureFilledShape(kChanged) + "</w:r>"), 2, "x |a b", "x |a c",
       {"<wps:txbx>", "<a:blipFill>", "name=\"Text Box 1\""}},
      {"a picture-filled shape beside the math of a math run, its changes met once",
       para("<w:r>" + math("") + pictureFilledShape(kChanged) + "</w:r>"), 2, "y|a b", "y|a c",
       {"<m:oMath>", "<wps:txbx>", "<a:blipFill>"}},
      {"a text box in a run beside a picture-filled shape",
       para(run("x ") + "<w:r>" + pictureFilledShape(para(run("p"))) + vmlTextBox(kChanged) + "</w:r>"), 2,
       "x |p|a b", "x |p|a c", {"<wps:txbx>", "<a:blipFill>"}},
      {"a VML text-box shape filled with a picture",
       para(run("x ") + "<w:r>" + vmlTextBox(kChanged, "<v:fill r:id=\"rId9\" type=\"frame\"/>") + "</w:r>"), 2,
       "x |a b", "x |a c", {"<v:fill r:id=\"rId9\" type=\"frame\"/>"}},
  };
  TempDir dir;
  // The two lists run in parallel: a copy as read and the package saved from it share an index,
  // which the validator loop at the end relies on.
  std::vector<std::string> read, saved;
  int n = 0;
  for (const auto& c : cases) {
    for (const bool accept : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (accept ? ", accepted" : ", rejected"));
      const std::string name = std::to_string(n++);
      const std::string copy = dir.file(name + ".docx");
      // The stream is a temporary that closes at the end of the statement, so the package is
      // complete on disk before it is opened. Binary mode keeps line-end translation out of the
      // zip bytes.
      std::ofstream(copy, std::ios::binary) << package(c.body).zipData();
      const SettledTwice settled = settledTwice(copy, accept, dir.file(name), "word/document.xml");
      // An entry has one "[" and the texts in these fixtures have none, so counting the character
      // counts the entries.
      EXPECT_EQ(static_cast<std::size_t>(std::count(settled.listing.begin(), settled.listing.end(), '[')), c.listed)
          << settled.listing;
      const std::string& xml = settled.all;
      // Settling one by one has to give the same part, byte for byte, as settling all at once, so
      // the checks below speak for both.
      EXPECT_EQ(settled.each, xml);
      pugi::xml_document part;
      ASSERT_TRUE(part.load_string(xml.c_str()));
      const pugi::xml_node body = part.child("w:document").child("w:body");
      EXPECT_EQ(markupLeft(body), "") << xml;
      EXPECT_EQ(shownText(body), accept ? c.accepted : c.rejected) << xml;
      for (const std::string& piece : c.stays) EXPECT_NE(xml.find(piece), std::string::npos) << piece << "\n" << xml;
      const std::string& has = accept ? c.acceptedHas : c.rejectedHas;
      if (!has.empty()) {
        EXPECT_NE(xml.find(has), std::string::npos) << has << "\n" << xml;
      }
      read.push_back(copy);
      saved.push_back(settled.allPath);
    }
  }
  // The schema check comes last, so the checks above have already run where there is no validator
  // and the rest is skipped.
  if (const auto missing = velnor::testing::validatorMissing()) GTEST_SKIP() << *missing;
  std::vector<std::string> paths = read;
  paths.insert(paths.end(), saved.begin(), saved.end());
  const auto verdicts = velnor::testing::validatePackages(paths, dir.path);
  for (std::size_t i = 0; i < saved.size(); ++i) {
    // What counts is the saved part against the same part as read: errors the hand-written package
    // already had are not held against the tools.
    for (const auto& regression : velnor::testing::regressions(verdicts.at(read[i]), verdicts.at(saved[i]))) {
      ADD_FAILURE() << saved[i] << ": " << regression.part << " has " << regression.errorsAfter << " error(s), "
                    << regression.errorsBefore << " as read"
                    << (regression.messages.empty() ? "" : ": " + regression.messages.front());
    }
  }
}

// Changes inside comments are listed with their part and settled with the
// rest; a comment without changes is kept as read.
TEST(TrackChangeToolsKeptXMLTest, ChangesInsideCommentsAreListedAndSettled) {
  using namespace kept;
  using testing::TempDir;
  namespace fixture = tessaro::packagetest;
  // Held in one string so that the very text put into the part can be searched for after saving; a
  // difference in formatting, attributes or their order would show.
  const std::string untouched =
      "<w:comment w:id=\"1\" w:author=\"C\" w:date=\"2024-01-01T00:00:00Z\" w:initials=\"C\">"
      "<w:p w14:paraId=\"2B3C4D5E\"><w:r><w:rPr><w:b/></w:rPr><w:t>as read</w:t></w:r></w:p></w:comment>";
  // Only comment 0 has a range, but both comments have a reference in the text, so neither entry
  // in the comments part is an orphan.
  fixture::Package built =
      package(para("<w:commentRangeStart w:id=\"0\"/>" + run("x") + "<w:commentRangeEnd w:id=\"0\"/>"
                   "<w:r><w:commentReference w:id=\"0\"/></w:r><w:r><w:commentReference w:id=\"1\"/></w:r>"));
  std::string types = fixture::kContentTypes;
  types.insert(types.find("</Types>"),
               "<Override PartName=\"/word/comments.xml\" ContentType=\"application/"
               "vnd.openxmlformats-officedocument.wordprocessingml.comments+xml\"/>");
  built.set("[Content_Types].xml", types)
      .set("word/_rels/document.xml.rels",
           fixture::relationshipsPart(fixture::relationship("rId5", "comments", "comments.xml")))
      .set("word/comments.xml",
           "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:comments" +
               std::string(fixture::kWordNamespaces) +
               "><w:comment w:id=\"0\" w:author=\"C\" w:date=\"2024-01-01T00:00:00Z\" w:initials=\"C\">"
               "<w:p w14:paraId=\"1A2B3C4D\">" + run("n ") + ins(7, run("added")) + del(8, deleted("gone")) +
               "</w:p></w:comment>" + untouched + "</w:comments>");
  TempDir dir;
  const std::string copy = dir.file("commented.docx");
  std::ofstream(copy, std::ios::binary) << built.zipData();
  // The package as read comes first in the list; it is the baseline for the validator loop, which
  // therefore starts at index 1.
  std::vector<std::string> paths{copy};
  for (const bool accept : {true, false}) {
    SCOPED_TRACE(accept ? "accepted" : "rejected");
    const SettledTwice settled =
        settledTwice(copy, accept, dir.file(accept ? "accepted" : "rejected"), "word/comments.xml");
    // The ids 7 and 8 are the file's own, and both changes stand in the first paragraph of the
    // part. Entries for comments give no New or Original line.
    EXPECT_EQ(settled.listing,
              "Revisions in document (2):\n[7] INS by A at paragraph 0 in word/comments.xml\n"
              "[8] DEL by B at paragraph 0 in word/comments.xml\n");
    const std::string& xml = settled.all;
    EXPECT_EQ(settled.each, xml);
    pugi::xml_document part;
    ASSERT_TRUE(part.load_string(xml.c_str()));
    EXPECT_EQ(markupLeft(part.child("w:comments")), "") << xml;
    // Accepting keeps "added" and drops "gone", and rejecting does the reverse. The second
    // comment, after the "|", reads the same either way.
    EXPECT_EQ(shownText(part.child("w:comments")), accept ? "n added|as read" : "n gone|as read") << xml;
    EXPECT_NE(xml.find(untouched), std::string::npos) << xml;
    // The comment's content changes, but its paragraph has to keep its paraId, by which other
    // comment parts of a package can refer to it.
    EXPECT_NE(xml.find("w14:paraId=\"1A2B3C4D\""), std::string::npos) << xml;
    paths.push_back(settled.allPath);
  }
  if (const auto missing = velnor::testing::validatorMissing()) GTEST_SKIP() << *missing;
  const auto verdicts = velnor::testing::validatePackages(paths, dir.path);
  for (std::size_t i = 1; i < paths.size(); ++i) {
    EXPECT_TRUE(velnor::testing::regressions(verdicts.at(copy), verdicts.at(paths[i])).empty()) << paths[i];
  }
}

// Session "a" saved and read again as "b": the changes are listed as the
// session lists them, and settling all of them (`settle`) answers alike.
void expectSavedAsListed(testing::LibraryHarness& h, const tessaro::packagetest::TemporaryRoot& root,
                         const char* settle) {
  // Taken before the save, so it shows how the session itself sees its changes.
  const std::string listing = h.ok("get_revisions", R"({"doc_id":"a"})");
  const std::string saved = root.input("saved.docx").string();
  h.ok("save_document", R"({"doc_id":"a","path":)" + testing::quoted(saved) + "}");
  h.ok("open_document", R"({"doc_id":"b","path":)" + testing::quoted(saved) + "}");
  EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"b"})"), listing);
  // Settling alters both sessions, so it has to come last. The two sessions are separate, so it
  // does not matter which call runs first.
  EXPECT_EQ(h.ok(settle, R"({"doc_id":"a"})"), h.ok(settle, R"({"doc_id":"b"})"));
}

// A tracked deletion or move over text that other content parts (a field's
// runs, or inserted text it runs on from) is written as a change per
// stretch: the session lists and settles the changes a reading of the saved
// file finds.
TEST(TrackChangeToolsPiecesTest, ChangesMarkedInPiecesAreListedAsTheSavedFileHoldsThem) {
  // The second paragraph, "Next", is in all three bodies as the target of the moves.
  const std::string field = "<w:p><w:r><w:t>Hello</w:t></w:r></w:p><w:p><w:r><w:t>Next</w:t></w:r></w:p>";
  // The text is "Say new text", with "new" inserted at characters 4 to 6. A range from 5 to 9
  // starts inside the insertion and ends in " text", so part of it covers text that another change
  // already holds.
  const std::string inserted =
      "<w:p><w:r><w:t xml:space=\"preserve\">Say </w:t></w:r><w:ins w:id=\"5\" w:author=\"A\" "
      "w:date=\"2026-01-01T00:00:00Z\"><w:r><w:t>new</w:t></w:r></w:ins><w:r><w:t xml:space=\"preserve\"> text</w:t>"
      "</w:r></w:p><w:p><w:r><w:t>Next</w:t></w:r></w:p>";
  // A run whose formatting change is recorded: each piece an edit splits it
  // into writes the change.
  const std::string formatted =
      "<w:p><w:r><w:rPr><w:b/><w:rPrChange w:id=\"5\" w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\"><w:rPr/>"
      "</w:rPrChange></w:rPr><w:t>Hello wide world</w:t></w:r></w:p><w:p><w:r><w:t>Next</w:t></w:r></w:p>";
  // Used on two bodies. "Hello" has 5 characters, so a range from 3 to 7 needs the text of the
  // field as well, while in "Hello wide world" the same range lies within the one formatted run.
  const char* move =
      R"("from_paragraph_index":0,"from_start":3,"from_end":7,"to_paragraph_index":1,"to_position":0)";
  const struct {
    const char* name;
    const std::string& body;
    bool withField;
    const char* tool;
    const char* args;
  } cases[] = {
      {"a deletion over a field", field, true, "delete_text_as_revision", R"("paragraph_index":0,"start":3,"end":7)"},
      {"a move over a field", field, true, "move_text_as_revision", move},
      {"a deletion from inserted text on", inserted, false, "delete_text_as_revision",
       R"("paragraph_index":0,"start":5,"end":9)"},
      {"a move from inserted text on", inserted, false, "move_text_as_revision",
       R"("from_paragraph_index":0,"from_start":5,"from_end":9,"to_paragraph_index":1,"to_position":0)"},
      {"an insertion into a run with a format change", formatted, false, "insert_text",
       R"("paragraph_index":0,"position":3,"text":"XX")"},
      {"a deletion inside a run with a format change", formatted, false, "delete_text_as_revision",
       R"("paragraph_index":0,"start":3,"end":5)"},
      {"a move out of a run with a format change", formatted, false, "move_text_as_revision", move},
      {"a replacement inside a run with a format change", formatted, false, "replace_text",
       R"("find":"wide","replace":"W")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tessaro::packagetest::TemporaryRoot root;
    const std::string path = tessaro::packagetest::Package::minimal(c.body).writeTo(root.input("pieces.docx"));
    testing::LibraryHarness h;
    h.ok("open_document", R"({"doc_id":"a","path":)" + testing::quoted(path) + "}");
    // The field goes in before tracking is on, so it is ordinary content and not a change itself.
    if (c.withField) h.ok("insert_merge_field", R"({"doc_id":"a","paragraph_index":0,"field_name":"Name"})");
    h.ok("enable_track_changes", R"({"doc_id":"a","author":"Ed"})");
    h.ok(c.tool, std::string(R"({"doc_id":"a",)") + c.args + "}");
    expectSavedAsListed(h, root, "reject_all_revisions");
  }
}

// The same in a header: the copies of a split run's format change are the
// header's changes.
TEST(TrackChangeToolsPiecesTest, AFormatChangeSplitInAHeaderIsListedAsTheSavedFileHoldsIt) {
  namespace pkg = tessaro::packagetest;
  std::string contentTypes = pkg::kContentTypes;
  contentTypes.insert(contentTypes.rfind("</Types>"),
                      "<Override PartName=\"/word/header1.xml\" "
                      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>");
  // Replacing "wide" leaves "Head " before it and " line" after it, two pieces of one run that
  // both carry the recorded change from plain to bold.
  const std::string header =
      std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:hdr") + pkg::kWordNamespaces +
      "><w:p><w:r><w:rPr><w:b/><w:rPrChange w:id=\"5\" w:author=\"A\" w:date=\"2026-01-01T00:00:00Z\"><w:rPr/>"
      "</w:rPrChange></w:rPr><w:t>Head wide line</w:t></w:r></w:p></w:hdr>";
  pkg::TemporaryRoot root;
  const std::string path =
      pkg::Package::minimal(R"(<w:p><w:r><w:t>Body</w:t></w:r></w:p>)"
                            R"(<w:sectPr><w:headerReference w:type="default" r:id="rId7"/></w:sectPr>)")
          .set("[Content_Types].xml", contentTypes)
          .set("word/_rels/document.xml.rels", pkg::relationshipsPart(pkg::relationship("rId7", "header", "header1.xml")))
          .set("word/header1.xml", header)
          .writeTo(root.input("header.docx"));
  testing::LibraryHarness h;
  h.ok("open_document", R"({"doc_id":"a","path":)" + testing::quoted(path) + "}");
  h.ok("enable_track_changes", R"({"doc_id":"a","author":"Ed"})");
  h.ok("replace_text", R"({"doc_id":"a","find":"wide","replace":"W","scope":"all"})");
  const std::string listing = h.ok("get_revisions", R"({"doc_id":"a"})");
  // One entry, or none at all, would give the same position in both searches. They differ once
  // another RPRCHANGE follows the first, which shows that the split run is listed as more than one
  // change.
  EXPECT_NE(listing.find("RPRCHANGE by A at paragraph 0 in word/header1.xml"), listing.rfind("RPRCHANGE")) << listing;
  expectSavedAsListed(h, root, "accept_all_revisions");
}

// A change is listed at the paragraph that holds it now, as a reading of the
// saved file numbers it (cells counted), and in text order within it: edits
// before it move it, one made at the start of a paragraph comes first.
TEST(TrackChangeToolsCorpusTest, ChangesAreListedWhereTheEditsLeftThemAsTheSavedFileDoes) {
  VELNOR_REQUIRE_CORPUS("public");
  // Edits run in the order given, and an index refers to the document as the earlier edits left
  // it. Tracking is on at the start, so a case turns it off just ahead of edits that should leave
  // no change of their own. In the table cases "old" is replaced while tracking is on, so the
  // table or row deleted afterwards takes changes with it.
  const struct {
    const char* name;
    const char* file;
    std::vector<std::pair<const char*, const char*>> edits;  // after enable_track_changes
  } cases[] = {
      {"a table before", "powertools__RP040-Deleted-Paras-at-End.docx",
       {{"insert_table", R"("rows":2,"cols":3,"index":0)"}}},
      {"a list and a paragraph before", "powertools__RP003-Inserted-Text.docx",
       {{"disable_track_changes", ""}, {"insert_bullet_list", R"("items":["x","y"],"index":0)"},
        {"insert_paragraph", R"("text":"First","index":0)"}}},
      {"a paragraph deleted before", "powertools__RP040-Deleted-Paras-at-End.docx",
       {{"disable_track_changes", ""}, {"delete_paragraph", R"("index":0)"}}},
      {"an insertion ahead of the file's own", "powertools__RP003-Inserted-Text.docx",
       {{"insert_text_as_revision", R"("paragraph_index":0,"position":0,"text":"Pre ")"}}},
      {"a page break before", "powertools__RP040-Deleted-Paras-at-End.docx",
       {{"disable_track_changes", ""}, {"insert_page_break", R"("at_index":0)"}}},
      // What held the change gone: not listed, nothing left to settle.
      {"the paragraph holding it deleted", "powertools__010-InsertedRun.docx",
       {{"disable_track_changes", ""}, {"delete_paragraph", R"("index":0)"}}},
      {"the runs carrying it replaced", "powertools__RP003-Inserted-Text.docx",
       {{"disable_track_changes", ""}, {"update_paragraph", R"("index":0,"text":"New")"}}},
      {"the table holding it deleted", "powertools__RP003-Inserted-Text.docx",
       {{"insert_table", R"("rows":2,"cols":1,"data":[["old"],["keep"]],"index":0)"},
        {"replace_text", R"("find":"old","replace":"new")"},
        {"disable_track_changes", ""},
        {"delete_table", R"("table_index":0)"}}},
      {"the row holding it deleted", "powertools__RP003-Inserted-Text.docx",
       {{"insert_table", R"("rows":2,"cols":1,"data":[["old"],["keep"]],"index":0)"},
        {"replace_text", R"("find":"old","replace":"new")"},
        {"disable_track_changes", ""},
        {"delete_row_from_table", R"("table_index":0,"row_index":0)"}}},
      // Records of a paragraph of many changes in text order, whichever tool made them first.
      {"a second replacement among many changes", "powertools__RP003-Inserted-Text.docx",
       {{"disable_track_changes", ""},
        {"insert_paragraph", R"("index":0,"text":"ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab ab")"},
        {"enable_track_changes", R"("author":"Ed")"},
        {"replace_text", R"("find":"a","replace":"x")"},
        {"replace_text", R"("find":"b","replace":"y")"}}},
      // An insertion parted or edited by other text: two changes, each with its text.
      {"untracked text typed inside an insertion", "powertools__RP003-Inserted-Text.docx",
       {{"disable_track_changes", ""}, {"insert_text", R"("paragraph_index":0,"position":10,"text":"ZZ")"}}},
      {"tracked text typed inside an insertion", "powertools__RP003-Inserted-Text.docx",
       {{"insert_text", R"("paragraph_index":0,"position":10,"text":"ZZ")"}}},
      {"an untracked replacement inside an insertion", "powertools__RP003-Inserted-Text.docx",
       {{"disable_track_changes", ""}, {"replace_text", R"("find":"ovid","replace":"X")"}}},
      {"an untracked replacement taking an insertion", "powertools__RP003-Inserted-Text.docx",
       {{"disable_track_changes", ""}, {"replace_text", R"("find":"o provides a","replace":"Q")"}}},
      // Changes kept whole as read (moves holding deletions) are placed where they stand too.
      {"changes kept whole after a column added and a change settled before them",
       "powertools__RA001-Tracked-Revisions-02.docx",
       {{"disable_track_changes", ""}, {"add_column_to_table", R"("table_index":0,"position":"end")"},
        {"accept_revision", R"("revision_id":3)"}}},
      // The file's row deletion, recorded with the first cell, stays.
      {"the column holding it deleted", "powertools__RevisionTracking.docx",
       {{"disable_track_changes", ""}, {"delete_column_from_table", R"("table_index":0,"col_index":0)"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::string source =
        velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / c.file, dir.path);
    testing::LibraryHarness h;
    h.ok("open_document", R"({"doc_id":"a","path":)" + testing::quoted(source) + "}");
    h.ok("enable_track_changes", R"({"doc_id":"a","author":"Ed"})");
    for (const auto& [tool, args] : c.edits) {
      // The table of cases leaves out the document id, which goes in front; a call with no further
      // arguments, such as disabling, gets no comma.
      h.ok(tool, std::string(R"({"doc_id":"a")") + (*args ? "," : "") + args + "}");
    }
    const std::string listing = h.ok("get_revisions", R"({"doc_id":"a"})");
    const std::string saved = dir.file("saved.docx");
    h.ok("save_document", R"({"doc_id":"a","path":)" + testing::quoted(saved) + "}");
    h.ok("open_document", R"({"doc_id":"b","path":)" + testing::quoted(saved) + "}");
    // The saved file is numbered by a reading from scratch, so equal listings mean that the
    // session kept paragraph numbers, order and texts in step with the edits.
    EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"b"})"), listing);
    // The replies give the count and any ids that failed, so this catches a change that both
    // listings show alike but that only one of the documents can settle.
    EXPECT_EQ(h.ok("reject_all_revisions", R"({"doc_id":"a"})"), h.ok("reject_all_revisions", R"({"doc_id":"b"})"));
  }
}

}  // namespace track_change_tools_test
}  // namespace velnor::server
