/*
 * Plays every row of a table of tool calls twice and expects the same replies both times: once
 * within a single session, once with a save, a close and a reopen between the insertions and the
 * rest. Both passes start from the same fixture and the same insertions, so what differs is
 * whether later edits and reads work on the model the tools built or on the one parsed back from
 * the file. Replies are gathered as an ordered list and compared position by position. No reply is
 * held against a fixed text, so a row proves agreement, not that the answer itself is right.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "server/WordMCPServer.h"
#include "server/support/SavingHarness.h"
#include "server/support/ServerHarness.h"
#include "tessaro/support/PackageFixture.h"

// What a tool writes as markup reads in the session as it reads once the
// saved file is opened again: every read tool answers the same either way,
// and an edit after the insertion does the same in the session as after a
// reopen.
namespace velnor::server {
namespace inserted_markup_read_back_test {

namespace pkg = tessaro::packagetest;
using testing::quoted;
using testing::SavingHarness;

// A few paragraphs (one a heading), a table and a header.
pkg::Package fixture() {
  // Works on a copy of the stock content types, so the shared constant stays as it is for other
  // packages.
  std::string contentTypes = pkg::kContentTypes;
  // The override has to stand inside the root element, so it goes in just before the closing tag,
  // which rfind locates from the end. Without it the header part would have no declared content
  // type of its own.
  contentTypes.insert(contentTypes.rfind("</Types>"),
                      "<Override PartName=\"/word/header1.xml\" "
                      "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>");
  // The header is a part with its own root element, so it declares the Word namespaces again
  // rather than taking them from the main document.
  const std::string header = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:hdr") +
                             pkg::kWordNamespaces + "><w:p><w:r><w:t>Head line</w:t></w:r></w:p></w:hdr>";
  // Outside the table the paragraphs are, counted from 0: "Chapter one", "First body
  // paragraph...", "Second part" and "Last paragraph.". The rows address them by these numbers, so
  // adding or moving one here shifts what the rows aim at. "Figure 7" is plain text, there for the
  // rows that wrap typed caption numbers. The rId7 in the section properties must match the
  // relationship set below, which leads to header1.xml.
  return pkg::Package::minimal(
             R"(<w:p><w:pPr><w:pStyle w:val="Heading1"/></w:pPr><w:r><w:t>Chapter one</w:t></w:r></w:p>)"
             R"(<w:p><w:r><w:t>First body paragraph with Figure 7 inside.</w:t></w:r></w:p>)"
             R"(<w:tbl><w:tblGrid><w:gridCol w:w="2000"/></w:tblGrid><w:tr><w:tc><w:p><w:r><w:t>Cell text</w:t></w:r></w:p></w:tc></w:tr></w:tbl>)"
             R"(<w:p><w:pPr><w:pStyle w:val="Heading2"/></w:pPr><w:r><w:t>Second part</w:t></w:r></w:p>)"
             R"(<w:p><w:r><w:t>Last paragraph.</w:t></w:r></w:p>)"
             R"(<w:sectPr><w:headerReference w:type="default" r:id="rId7"/><w:pgSz w:w="12240" w:h="15840"/></w:sectPr>)")
      .set("[Content_Types].xml", contentTypes)
      .set("word/_rels/document.xml.rels", pkg::relationshipsPart(pkg::relationship("rId7", "header", "header1.xml")))
      .set("word/header1.xml", header);
}

// One call on session "d": the tool and its arguments after the doc_id.
struct Call {
  // The arguments are bare JSON members without the surrounding braces, already escaped as JSON;
  // an empty string means the tool takes nothing beyond the doc_id.
  std::string tool, args;
};

// One scenario. The three lists differ in where they run and in what may fail: a call in insert
// has to succeed, while calls in after and reads may be refused, as long as both passes refuse
// them with the same text.
struct Row {
  // Goes into the failure messages only, to tell which row disagreed.
  std::string name;
  // Made in both passes, each time on a freshly opened fixture. It may be empty when the tool
  // under test belongs in after.
  std::vector<Call> insert;  // made before the save
  // These run before the reads, so their effect shows in every later reply as well as in their
  // own.
  std::vector<Call> after;   // made in the session, or after the reopen
  // Mostly searches for the text the row inserted, or the listing that belongs to its kind of
  // markup.
  std::vector<Call> reads;   // besides the reads every row makes
};

// The reads every row compares.
const std::vector<Call>& commonReads() {
  // A function static keeps the list alive for the whole run, so run() can take its address and
  // walk it beside the row's own reads. Content controls are listed twice because the nested
  // option is a separate request with a reply of its own.
  static const std::vector<Call> reads = {
      {"get_paragraphs", ""},
      {"get_document_info", ""},
      {"get_word_count_by_section", ""},
      {"list_captions", ""},
      {"list_content_controls", ""},
      {"list_content_controls", R"("nested":true)"},
      {"list_bookmarks", ""},
      {"list_hyperlinks", ""},
      {"get_text_with_formatting", ""},
  };
  return reads;
}

// Puts the doc_id first and adds a comma only when arguments follow. Empty arguments give
// {"doc_id":"d"}; the arguments "index":0 give {"doc_id":"d","index":0}. A comma with nothing
// after it would not be valid JSON.
std::string callJSON(const Call& call) {
  return R"({"doc_id":"d")" + (call.args.empty() ? "" : "," + call.args) + "}";
}

// The reply of one call, marked when it failed; the harness's own folder
// (which a reply naming the document's file holds) as "<dir>".
std::string replyOf(SavingHarness& h, const Call& call) {
  // Uses call, which hands back the result with its error flag, so that a refusal becomes a reply
  // to compare instead of ending the row.
  const mcp::ToolResult result = h.call(call.tool, callJSON(call));
  std::string text = result.text;
  // The two passes use separate harnesses with separate folders, so a path left in a reply would
  // make the passes differ although the tools agree.
  const std::string folder = h.dir.path.string();
  // Replaces every occurrence. The search resumes at the start of the mark just written, which is
  // fine because the mark does not contain the folder's path. The loop relies on the folder's path
  // not being empty, since an empty string is found at every position.
  for (std::size_t at = text.find(folder); at != std::string::npos; at = text.find(folder, at)) {
    text.replace(at, folder.size(), "<dir>");
  }
  // The prefix makes a failure and a success with the same wording compare as different.
  return (result.isError ? "[error] " : "") + text;
}

// The replies of `after` and of every read, one line of heading per call.
std::vector<std::pair<std::string, std::string>> run(SavingHarness& h, const Row& row) {
  // The first of each pair is the call, used for messages; the second is the reply, which is what
  // gets compared. The order depends on the row alone, so equal positions in two runs stand for
  // the same call.
  std::vector<std::pair<std::string, std::string>> replies;
  // Edits come first, so the reads that follow describe the document after them.
  for (const Call& call : row.after) replies.emplace_back(call.tool + " " + call.args, replyOf(h, call));
  // Walks the two lists through pointers, which avoids copying them; the shared reads come before
  // the row's own.
  for (const auto* reads : {&commonReads(), &row.reads}) {
    for (const Call& call : *reads) replies.emplace_back(call.tool + " " + call.args, replyOf(h, call));
  }
  // Each harness exports into its own folder, so the second pass cannot pick up the text the first
  // one wrote.
  const std::string exported = h.dir.file("exported.txt");
  // The reply names the harness's own folder: the file is what compares.
  h.ok("export_text", callJSON({"export_text", R"("path":)" + quoted(exported)}));
  // The file's content takes the place of the reply, under a heading without the path.
  replies.emplace_back("export_text", pkg::readFile(exported));
  return replies;
}

// Opens the fixture as session "d" and makes the row's insertions. Both passes go through here,
// which is what gives them the same starting point.
void insert(SavingHarness& h, const Row& row) {
  h.open(fixture());
  for (const Call& call : row.insert) {
    const mcp::ToolResult result = h.call(call.tool, callJSON(call));
    // A refused insertion would leave both passes with the plain fixture, and they would then
    // agree without having tested anything. EXPECT lets the remaining calls run and report too.
    EXPECT_FALSE(result.isError) << row.name << ": " << call.tool << ": " << result.text;
  }
}

// To add a case, give the insertions, the edits to make on either side of the reopen, and any
// reads beyond the shared ones. Paragraph numbers in later calls count the paragraphs that earlier
// calls of the row have added. A call that must work belongs in insert, because a refusal in the
// other two lists passes when both sides give it.
const std::vector<Row>& rows() {
  // The wrap_caption_seq rows need the raw string delimiter x, because their pattern contains a
  // parenthesis followed by a quote, which would end a plain raw string. The doubled backslash is
  // JSON escaping: the tool receives Figure (\d+), which fits the fixture's "Figure 7". The row of
  // refusals sends bad indexes and values after real insertions, so the reads also show whether a
  // refused call left something behind.
  static const std::vector<Row> table = {
      {"caption", {{"insert_caption", R"("label":"Figure","caption_text":"A cat","paragraph_index":1)"}}, {},
       {{"search_text", R"("query":"Figure 1")"},
        {"search_text", R"("query":"A cat")"},
        {"get_caption", R"("index":0)"},
        {"get_paragraph_runs", R"("paragraph_index":2)"}}},
      {"refusals change nothing",
       {{"insert_caption", R"("label":"Figure","caption_text":"A cat","paragraph_index":1)"},
        {"insert_toc", R"("title":"Contents","index":0)"}},
       {{"insert_caption", R"("label":"figure","paragraph_index":1)"},
        {"insert_if_field",
         R"("paragraph_index":99,"left_operand":"1","operator":"=","right_operand":"1","true_text":"y","false_text":"n")"},
        {"insert_toc", R"("heading_levels":"3-1")"},
        {"insert_content_control", R"("paragraph_index":99,"type":"plainText","tag":"x")"},
        {"update_caption", R"("index":5,"new_caption_text":"x")"},
        {"delete_caption", R"("index":9)"},
        {"list_repeating_section_items", R"("id":9)"}},
       {}},
      {"caption with chapter number",
       {{"insert_caption",
         R"("label":"Table","caption_text":"Numbers","after_table_index":0,"include_chapter_number":true)"}},
       {},
       {{"search_text", R"("query":"Numbers")"}}},
      {"two captions, one updated",
       {{"insert_caption", R"("label":"Figure","caption_text":"One","paragraph_index":0)"},
        {"insert_caption", R"("label":"Figure","caption_text":"Two","paragraph_index":3)"}},
       {{"update_caption", R"("index":1,"new_caption_text":"Changed")"}, {"list_captions", ""}},
       {{"search_text", R"("query":"Changed")"}}},
      {"caption text formatted and replaced",
       {{"insert_caption", R"("label":"Figure","caption_text":"A cat","paragraph_index":1)"}},
       {{"format_text", R"("paragraph_index":2,"bold":true)"},
        {"replace_text", R"("find":"A cat","replace":"A dog")"},
        {"replace_text", R"("find":"Figure 1","replace":"Picture 1")"}},
       {{"search_text", R"("query":"dog")"}}},
      {"caption deleted", {{"insert_caption", R"("label":"Figure","caption_text":"A cat","paragraph_index":1)"}},
       {{"delete_caption", R"("index":0)"}}, {}},
      {"caption label changed",
       {{"insert_caption", R"("label":"Figure","caption_text":"A cat","paragraph_index":1)"}},
       {{"update_caption", R"("index":0,"new_label":"Table")"}}, {}},
      {"fields renumbered",
       {{"insert_caption", R"("label":"Figure","caption_text":"One","paragraph_index":0)"},
        {"insert_caption", R"("label":"Figure","caption_text":"Two","paragraph_index":3)"}},
       {{"update_all_fields", ""}}, {{"search_text", R"("query":"Figure 2")"}}},
      {"caption numbers wrapped", {},
       {{"wrap_caption_seq", R"x("pattern":"Figure (\\d+)","sequence_name":"Figure")x"}, {"update_all_fields", ""}},
       {{"search_text", R"("query":"Figure 7")"}}},
      {"caption numbers wrapped with bookmarks",
       {{"wrap_caption_seq", R"x("pattern":"Figure (\\d+)","sequence_name":"Figure","insert_bookmark":true,"bookmark_template":"fig_${number}")x"}}, {},
       {{"search_text", R"("query":"Figure 7")"}}},
      {"table of contents", {{"insert_toc", R"("title":"Contents","index":0)"}},
       {{"format_text", R"("paragraph_index":3,"italic":true)"}},
       {{"search_text", R"("query":"Contents")"}}},
      {"table of contents and fields updated",
       {{"insert_toc", R"("title":"Contents","index":0)"},
        {"insert_caption", R"("label":"Figure","caption_text":"A cat","paragraph_index":3)"}},
       {{"update_all_fields", ""}},
       {{"search_text", R"("query":"Chapter one")"}}},
      {"table of contents title edited", {{"insert_toc", R"("title":"Contents","index":0)"}},
       {{"replace_text", R"("find":"Contents","replace":"Overview")"},
        {"format_text", R"("paragraph_index":0,"bold":true)"}},
       {{"search_text", R"("query":"Overview")"}}},
      {"table of contents placeholder deleted", {{"insert_toc", R"("title":"Contents","index":1)"}},
       {{"delete_paragraph", R"("index":2)"}}, {}},
      {"table of figures", {{"insert_table_of_figures", R"("paragraph_index":1,"caption_label":"Figure")"}}, {}, {}},
      {"index", {{"insert_index_entry", R"("paragraph_index":1,"main_entry":"Cats")"},
                  {"insert_index", R"("paragraph_index":4)"}},
       {}, {}},
      {"repeating section",
       {{"insert_repeating_section", R"("index":1,"tag":"people","section_title":"People","items":["Ann","Bob"])"}},
       {{"list_repeating_section_items", R"("id":1)"}},
       {{"search_text", R"("query":"Bob")"}}},
      {"if field",
       {{"insert_if_field",
         R"("paragraph_index":1,"left_operand":"1","operator":"=","right_operand":"1","true_text":"yes","false_text":"no")"}},
       {}, {{"search_text", R"("query":"yes")"}}},
      {"calculation field", {{"insert_calculation_field", R"("paragraph_index":1,"expression":"2+3")"}}, {},
       {{"search_text", R"("query":"5")"}}},
      {"date field", {{"insert_date_field", R"("paragraph_index":1,"type":"DATE","format":"yyyy")"}}, {}, {}},
      {"page field", {{"insert_page_field", R"("paragraph_index":1,"type":"NUMPAGES")"}}, {}, {}},
      {"merge field",
       {{"insert_merge_field", R"("paragraph_index":1,"field_name":"Name","text_before":"Dear ","text_after":",")"}},
       {}, {{"search_text", R"("query":"Name")"}}},
      {"sequence field", {{"insert_sequence_field", R"("paragraph_index":1,"identifier":"Item")"}},
       {{"update_all_fields", ""}}, {}},
      {"text form field", {{"insert_text_field", R"("paragraph_index":1,"name":"Who","default_value":"nobody")"}}, {},
       {{"search_text", R"("query":"nobody")"}}},
      {"check box", {{"insert_checkbox", R"("paragraph_index":1,"name":"Ok","checked":true)"}}, {}, {}},
      {"drop-down", {{"insert_dropdown", R"("paragraph_index":1,"name":"Pick","options":["a","b"])"}}, {}, {}},
      {"page number", {{"insert_page_number", R"("format":"pageOfTotal")"}}, {},
       {{"list_headers", ""}, {"list_footers", ""}}},
      {"cross reference",
       {{"insert_bookmark", R"("name":"Target","paragraph_index":3)"},
        {"insert_cross_reference", R"("paragraph_index":1,"reference_type":"bookmark","reference_target":"Target")"}},
       {}, {}},
      {"cross reference to a caption",
       {{"insert_caption", R"("label":"Figure","caption_text":"A cat","paragraph_index":1)"},
        {"insert_cross_reference", R"("paragraph_index":4,"reference_type":"figure","reference_target":"Figure 1")"}},
       {{"update_all_fields", ""}}, {}},
      {"plain text control",
       {{"insert_content_control", R"("paragraph_index":1,"type":"plainText","tag":"t1","content":"Filled in")"}},
       {{"update_content_control_text", R"("id":1,"text":"Changed text")"}},
       {{"search_text", R"("query":"Changed text")"}}},
      {"rich text control with placeholder",
       {{"insert_content_control", R"("paragraph_index":1,"type":"richText","tag":"t2","placeholder":"Type here")"}},
       {}, {{"search_text", R"("query":"Type here")"}}},
      {"drop-down control",
       {{"insert_content_control",
         R"("paragraph_index":1,"type":"dropDownList","tag":"t3","list_items":["One","Two"],"content":"Two")"}},
       {}, {}},
      {"check box control", {{"insert_content_control", R"("paragraph_index":1,"type":"checkbox","tag":"t4")"}}, {},
       {}},
      {"date control", {{"insert_content_control", R"("paragraph_index":1,"type":"date","tag":"t5")"}}, {}, {}},
      {"control content replaced",
       {{"insert_content_control", R"("paragraph_index":1,"type":"richText","tag":"t6","content":"Old")"}},
       {{"replace_content_control_content", R"("id":1,"content_xml":"<w:r><w:t>New words</w:t></w:r>")"}},
       {{"search_text", R"("query":"New words")"}}},
      {"control deleted keeping its content",
       {{"insert_content_control", R"("paragraph_index":1,"type":"richText","tag":"t7","content":"Kept words")"}},
       {{"delete_content_control", R"("id":1,"keep_content":true)"}, {"format_text", R"("paragraph_index":1,"bold":true)"}},
       {{"search_text", R"("query":"Kept words")"}}},
      {"display equation", {{"insert_equation", R"("latex":"x^2","display_mode":true,"paragraph_index":1)"}}, {},
       {{"list_equations", ""}, {"get_equation", R"("index":0)"}}},
      {"inline equation", {{"insert_equation", R"("latex":"y","display_mode":false,"paragraph_index":1)"}},
       {{"format_text", R"("paragraph_index":1,"bold":true)"}},
       {{"list_equations", ""}, {"get_paragraph_runs", R"("paragraph_index":1)"}}},
      {"watermark", {{"insert_watermark", R"("text":"DRAFT")"}}, {}, {{"list_watermarks", ""}, {"list_headers", ""}}},
      {"checkpoint recovered",
       {{"insert_caption", R"("label":"Figure","caption_text":"A cat","paragraph_index":1)"},
        {"insert_toc", R"("title":"Contents","index":0)"}},
       {{"checkpoint", ""},
        {"format_text", R"("paragraph_index":0,"bold":true)"},
        {"recover_from_autosave", R"("discard_changes":true)"},
        {"delete_paragraph", R"("index":1)"}},
       {{"search_text", R"("query":"Figure 1")"}}},
      {"repeating section item updated",
       {{"insert_repeating_section", R"("index":1,"tag":"people","items":["Ann","Bob"])"}},
       {{"update_repeating_section_item", R"("parent_id":1,"item_index":1,"text":"Carl")"},
        {"list_repeating_section_items", R"("id":1)"}},
       {{"search_text", R"("query":"Carl")"}}},
      {"repeating section item holding a link updated",
       {{"insert_repeating_section", R"("index":1,"tag":"people","items":["Ann","Bob"])"},
        {"insert_url_hyperlink", R"("paragraph_index":1,"url":"https://example.com/a?b=1&c=2","text":"site")"},
        {"update_repeating_section_item", R"("parent_id":1,"item_index":0,"text":"Carl")"}},
       {},
       {{"list_repeating_section_items", R"("id":1)"}}},
  };
  return table;
}

// Every row gets two new harnesses, so nothing carries over from one row or one pass to the next.
TEST(InsertedMarkupReadBackTest, SessionReadsAsTheSavedFileReadsAfterAReopen) {
  for (const Row& row : rows()) {
    SavingHarness inSession;
    insert(inSession, row);
    // Here the edits and reads meet the model exactly as the insertions left it, with no save in
    // between.
    const auto sessionReplies = run(inSession, row);

    SavingHarness reopened;
    // The insertions are made again instead of sharing the first session, which run() has already
    // edited.
    insert(reopened, row);
    // Saved over the file it was opened from, so replies naming it agree.
    const std::string saved = reopened.dir.file("in.docx");
    // The order of the three steps matters: the save must come before the close to keep the
    // insertions, and the close before the open, so that "d" is read from the file again and not
    // answered from the session still in memory.
    reopened.ok("save_document", R"({"doc_id":"d","path":)" + quoted(saved) + "}");
    reopened.ok("close_document", R"({"doc_id":"d"})");
    reopened.ok("open_document", R"({"doc_id":"d","path":)" + quoted(saved) + "}");
    const auto reopenedReplies = run(reopened, row);

    // The loop below indexes both lists with one counter, so their lengths must match first. For
    // the row "caption" both hold 14 replies: no edits, 9 shared reads, 4 of its own and the
    // export.
    ASSERT_EQ(sessionReplies.size(), reopenedReplies.size());
    for (std::size_t i = 0; i < sessionReplies.size(); ++i) {
      // EXPECT keeps going after a difference, so one run reports every call that disagrees, named
      // by row and by call.
      EXPECT_EQ(sessionReplies[i].second, reopenedReplies[i].second) << row.name << ": " << sessionReplies[i].first;
    }
  }
}

}  // namespace inserted_markup_read_back_test
}  // namespace velnor::server
