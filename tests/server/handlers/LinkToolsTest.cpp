/*
 * Calls the server's hyperlink and bookmark tools by name with JSON arguments and checks the
 * replies, the session's document and the saved package. The fixture tests share one session, "d",
 * which open() rebuilds; they change it mostly through the tools and read it through small
 * accessors. Refused calls go through one helper that compares the document before and after. The
 * save tests take a library harness and a temporary directory instead, follow an edit through save
 * and reopen, and search the written XML. Many tests are one running sequence, so the expected ids
 * and counters depend on the order of calls.
 */
#include <gtest/gtest.h>

#include <limits>
#include <regex>
#include <set>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "tessaro/operations/HyperlinkOperations.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/ZipEntries.h"

namespace velnor::server {
namespace link_tools_test {

using testing::Harness;
using testing::TempDir;
using namespace tessaro;

// Put into the hyperlink and bookmark counters to reach the point where no further id can be given
// out.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

// One call that must fail: the tool, its complete JSON arguments and the whole error text. The
// reply is compared for equality, so a change in wording breaks the case.
struct RefusalCase {
  const char* tool;
  const char* args;
  const char* reply;
};

// Session "d": the top-level paragraphs "Target" and "Links", nothing dirty.
struct LinkToolsTest : ::testing::Test {
  Harness h;
  // Also called by hand inside loops, where each case needs a session with no links left from the
  // case before.
  void SetUp() override { open({BodyChild::paragraph(Paragraph("Target")), BodyChild::paragraph(Paragraph("Links"))}); }
  // Replaces session "d" with one holding just these blocks. The old session goes first, so a test
  // may call this repeatedly and the id counters start afresh each time.
  void open(std::vector<BodyChild> blocks) {
    h.server.sessions().removeSession("d");
    Session s;
    for (auto& block : blocks) s.document.body.children.push_back(std::move(block));
    s.trackChangesEnforced = false;
    // Filling the body is setup, not an edit under test. With the set emptied here, a part found
    // in it later was put there by a tool call.
    s.document.modifiedParts.clear();
    h.server.sessions().insert("d", std::move(s));
  }
  // Dereferences the lookup, so "d" must exist. The session is looked up at each use because
  // open() replaces it, and a reference kept across that call would dangle.
  Session& session() { return *h.server.sessions().find("d"); }
  WordDocument& doc() { return session().document; }
  // Resets both records of change, the flag and the set of parts, and leaves the content alone.
  // What is set afterwards comes from the calls that follow.
  void markClean() {
    session().dirty = false;
    doc().modifiedParts.clear();
  }
  // The links of the top-level paragraph at this body position.
  std::vector<Hyperlink> linksAt(std::size_t position) {
    // The links are copied out, so a result stays usable after later calls change the document.
    // The position counts every body block, tables included, and must name a paragraph, since the
    // result of asParagraph() is used unchecked.
    std::vector<Hyperlink> out;
    for (const auto& child : doc().body.children.get()[position].asParagraph()->children) {
      if (const auto* link = child.as<Hyperlink>()) out.push_back(*link);
    }
    return out;
  }
  // Counts by style id and not by display name, as the id is what a run's rStyle refers to. Each
  // comparison adds 0 or 1.
  std::size_t hyperlinkStyles() {
    std::size_t n = 0;
    for (const auto& style : doc().styles) n += style->id == "Hyperlink";
    return n;
  }
  // A refused call leaves the session as it was.
  void expectRefused(const std::string& tool, const std::string& args, const std::string& reply) {
    // Cleaning comes before the snapshot, so a dirty flag seen at the end can only come from this
    // call. It also wipes earlier marks: a test interested in those must check them before calling
    // this helper.
    markClean();
    const WordDocument before = doc();
    EXPECT_EQ(h.error(tool, args), reply) << tool << " " << args;
    EXPECT_EQ(doc(), before) << tool << " " << args;
    EXPECT_FALSE(session().dirty) << tool << " " << args;
  }
};

// Ids follow the order of the calls, while the listing follows the body. The first link goes to a
// new paragraph at position 2 and the second to paragraph 1, so hyperlink_2 is listed as [0] and
// hyperlink_1 as [1].
TEST_F(LinkToolsTest, InsertedLinksAreCountedAndListedInBodyOrder) {
  EXPECT_EQ(h.ok("insert_hyperlink", R"({"doc_id":"d","url":"https://example.com","text":"Ex"})"),
            "Inserted hyperlink 'Ex' -> https://example.com with id 'hyperlink_1'");
  EXPECT_EQ(h.ok("insert_internal_link", R"({"doc_id":"d","bookmark_name":"my_mark","text":"Go","paragraph_index":1})"),
            "Inserted internal link 'Go' -> bookmark 'my_mark' with id 'hyperlink_2'");
  EXPECT_EQ(h.ok("list_hyperlinks", R"({"doc_id":"d"})"),
            "Hyperlinks in document (2):\n[0] (internal) Go -> my_mark\n[1] (external) Ex -> https://example.com\n");
  EXPECT_TRUE(session().dirty);
  // The external link is the cause of this mark: its address lives in the relationships part,
  // whereas an internal link carries only an anchor.
  EXPECT_TRUE(doc().modifiedParts.count("word/_rels/document.xml.rels"));

  // Without an index the external link stands alone in a new last paragraph.
  ASSERT_EQ(doc().body.children.size(), 3u);
  const auto external = linksAt(2);
  ASSERT_EQ(external.size(), 1u);
  EXPECT_EQ(external[0].url, "https://example.com");
  EXPECT_TRUE(external[0].history);
  ASSERT_TRUE(external[0].relationshipId);
  ASSERT_EQ(doc().hyperlinkReferences.size(), 1u);
  // The link and the document's reference list must agree on both id and address, because the
  // saved link element names the relationship and the relationship holds the target.
  EXPECT_EQ(doc().hyperlinkReferences[0], (HyperlinkReference{*external[0].relationshipId, "https://example.com"}));
  const auto internal = linksAt(1);
  ASSERT_EQ(internal.size(), 1u);
  EXPECT_EQ(internal[0].anchor, "my_mark");
  EXPECT_FALSE(internal[0].relationshipId);

  // An index of another kind counts as absent; the tooltip is kept.
  h.ok("insert_internal_link", R"({"doc_id":"d","bookmark_name":"m","text":"T","paragraph_index":"1","tooltip":"tip"})");
  ASSERT_EQ(doc().body.children.size(), 4u);
  EXPECT_EQ(linksAt(3).at(0).tooltip, "tip");
  // Three successful inserts took 1, 2 and 3. The insert with the unusable index counts too, since
  // it was carried out and not refused.
  EXPECT_EQ(doc().nextHyperlinkId, 4);
}

TEST_F(LinkToolsTest, RefusalsLeaveTheSessionAndItsCounterAsTheyWere) {
  // The cases also fix the order of the checks. With an unknown session and no text, the missing
  // text is reported; only when the required strings are all there does the unknown session come
  // up.
  const RefusalCase cases[] = {
      {"insert_hyperlink", R"({})", "Error: Missing required parameter: doc_id"},
      // The required strings are read before the session is looked up.
      {"insert_hyperlink", R"({"doc_id":"nope","url":"u"})", "Error: Missing required parameter: text"},
      {"insert_hyperlink", R"({"doc_id":"nope","url":"u","text":"t"})", "Error: Document not found: nope"},
      {"insert_hyperlink", R"({"doc_id":"d","url":"u","text":"t","paragraph_index":2})", "Error: Invalid index: 2"},
      {"insert_hyperlink", R"({"doc_id":"d","url":"u","text":"t","paragraph_index":-1})", "Error: Invalid index: -1"},
      {"insert_hyperlink", R"({"doc_id":"d","url":"u","text":"t","paragraph_index":9223372036854775807})",
       "Error: Invalid index: 9223372036854775807"},
      {"insert_internal_link", R"({"doc_id":"d","text":"t"})", "Error: Missing required parameter: bookmark_name"},
      {"insert_internal_link", R"({"doc_id":"d","bookmark_name":"b","text":"t","paragraph_index":2})",
       "Error: Invalid index: 2"},
      {"update_hyperlink", R"({"doc_id":"d"})", "Error: Missing required parameter: hyperlink_id"},
      {"update_hyperlink", R"({"doc_id":"d","hyperlink_id":"x","text":"t"})",
       "Error: Invalid format: Hyperlink 'x' not found"},
      {"delete_hyperlink", R"({"doc_id":"d","hyperlink_id":"x"})", "Error: Invalid format: Hyperlink 'x' not found"},
      {"delete_hyperlink", R"({"doc_id":"d","hyperlink_id":7})", "Error: Missing required parameter: hyperlink_id"},
      {"list_hyperlinks", R"({})", "Error: Missing required parameter: source_path or doc_id"},
  };
  // One link is made first, so the counter stands at 2 and a refused call that used up an id would
  // show as 3.
  h.ok("insert_hyperlink", R"({"doc_id":"d","url":"https://a","text":"A","paragraph_index":0})");
  for (const auto& c : cases) expectRefused(c.tool, c.args, c.reply);
  EXPECT_EQ(doc().nextHyperlinkId, 2);

  // A counter with no next value refuses rather than wraps.
  doc().nextHyperlinkId = kMax;
  // The largest value cannot be raised by one, so the call must fail before it adds a paragraph or
  // a link. The helper's comparison of the whole document covers both.
  expectRefused("insert_internal_link", R"({"doc_id":"d","bookmark_name":"b","text":"t"})",
                "Error: Invalid format: hyperlink id is out of range");
}

// The cases run in order on the same two links, one external and one internal, and each starts
// from what the case before it left. The checks after the loop therefore see the last text and
// address given.
TEST_F(LinkToolsTest, UpdateNamesWhatChanged) {
  h.ok("insert_hyperlink", R"({"doc_id":"d","url":"https://old","text":"Old","paragraph_index":0})");
  h.ok("insert_internal_link", R"({"doc_id":"d","bookmark_name":"b","text":"In","paragraph_index":1})");
  // Each entry is only the inner part of the JSON object; the loop puts the session id in front
  // and the closing brace behind.
  const struct {
    const char* args;
    const char* reply;
  } cases[] = {
      {R"("hyperlink_id":"hyperlink_1","url":"https://new")", "Updated hyperlink 'hyperlink_1': url: 'https://new'"},
      {R"("hyperlink_id":"hyperlink_1","text":"New")", "Updated hyperlink 'hyperlink_1': text: 'New'"},
      {R"("hyperlink_id":"hyperlink_1","text":"Both","url":"https://both")",
       "Updated hyperlink 'hyperlink_1': text: 'Both', url: 'https://both'"},
      {R"("hyperlink_id":"hyperlink_2","url":"https://in")", "Updated hyperlink 'hyperlink_2': url: 'https://in'"},
      {R"("hyperlink_id":"hyperlink_2","text":5)", "Updated hyperlink 'hyperlink_2': "},
  };
  for (const auto& c : cases) {
    // Without this the flag would still be set from the previous case, and the check below would
    // pass whatever the update did.
    markClean();
    EXPECT_EQ(h.ok("update_hyperlink", std::string(R"({"doc_id":"d",)") + c.args + "}"), c.reply);
    EXPECT_TRUE(session().dirty) << c.args;  // stored also when nothing was given
  }
  const Hyperlink external = linksAt(0).at(0);
  EXPECT_EQ(external.text(), "Both");
  EXPECT_FALSE(external.runs.at(0).properties.rStyle);  // the new text is plain
  // The address is held twice, in the link and in the document's reference. Both must change, or
  // the saved relationship would still point to the old target.
  EXPECT_EQ(doc().hyperlinkReferences[0].url, "https://both");
  // The internal link given an address points there.
  EXPECT_EQ(h.ok("list_hyperlinks", R"({"doc_id":"d"})"),
            "Hyperlinks in document (2):\n[0] (external) Both -> https://both\n[1] (external) In -> https://in\n");
}

// Both links are appended to "Target", which makes the text "TargetAB". Deleting the first leaves
// "TargetB", so the link's text goes with it and is not turned into plain text.
TEST_F(LinkToolsTest, DeleteTakesTheTextAndTheRelationship) {
  h.ok("insert_hyperlink", R"({"doc_id":"d","url":"https://a","text":"A","paragraph_index":0})");
  h.ok("insert_hyperlink", R"({"doc_id":"d","url":"https://b","text":"B","paragraph_index":0})");
  EXPECT_EQ(h.ok("delete_hyperlink", R"({"doc_id":"d","hyperlink_id":"hyperlink_1"})"), "Deleted hyperlink 'hyperlink_1'");
  EXPECT_EQ(doc().body.children[0].asParagraph()->getText(), "TargetB");
  // One reference must remain and it must be that of the surviving link; a check of the count
  // alone would miss the removal of the wrong one.
  ASSERT_EQ(doc().hyperlinkReferences.size(), 1u);
  EXPECT_EQ(doc().hyperlinkReferences[0].url, "https://b");
  h.ok("delete_hyperlink", R"({"doc_id":"d","hyperlink_id":"hyperlink_2"})");
  EXPECT_EQ(h.ok("list_hyperlinks", R"({"doc_id":"d"})"), "No hyperlinks in document");
  // Ids are not reused after a deletion.
  EXPECT_NE(h.ok("insert_hyperlink", R"({"doc_id":"d","url":"u","text":"t"})").find("'hyperlink_3'"), std::string::npos);
}

// The ids are random here, so the replies are matched against a pattern and not a fixed string.
// Three kinds of link are inserted in turn: the first brings the character style with it, and the
// other two must find it already there.
TEST_F(LinkToolsTest, TypedLinksCarryRandomIdsAndAddTheStyleOnce) {
  // Taken before the first insert, so that the later comparison proves exactly one style was
  // added, whatever styles a new document starts with.
  const std::size_t styles = doc().styles.size();
  // Eight uppercase hexadecimal digits after "hl-". regex_match needs the whole reply to fit, so
  // extra text before or after fails as well.
  const std::regex urlReply("Inserted URL hyperlink id=hl-[0-9A-F]{8} at paragraph 1");
  const std::string reply = h.ok("insert_url_hyperlink", R"({"doc_id":"d","paragraph_index":1,"url":"https://u","text":"U"})");
  EXPECT_TRUE(std::regex_match(reply, urlReply)) << reply;
  EXPECT_TRUE(doc().modifiedParts.count("word/styles.xml"));
  EXPECT_TRUE(doc().modifiedParts.count("word/document.xml"));
  ASSERT_EQ(doc().styles.size(), styles + 1);
  const Style& style = *doc().styles.back();
  EXPECT_EQ(style.id, "Hyperlink");
  EXPECT_EQ(style.name, "Hyperlink");
  EXPECT_EQ(style.type, StyleType::character);
  ASSERT_TRUE(style.runProperties);
  EXPECT_EQ(*style.runProperties->color, "0563C1");
  EXPECT_EQ(style.runProperties->underline, UnderlineType::single);

  const std::string bookmark =
      h.ok("insert_bookmark_hyperlink", R"({"doc_id":"d","paragraph_index":0,"anchor":"top","text":"Up"})");
  EXPECT_TRUE(std::regex_match(bookmark, std::regex("Inserted bookmark hyperlink id=hl-[0-9A-F]{8} \u2192 'top' at paragraph 0")))
      << bookmark;
  // The first insert marked the styles part. Clearing the marks here lets the check below show
  // that the email link, coming after the style exists, does not mark it again.
  markClean();
  const std::string email =
      h.ok("insert_email_hyperlink", R"({"doc_id":"d","paragraph_index":0,"email":"a@b.c","text":"Mail"})");
  EXPECT_TRUE(std::regex_match(email, std::regex("Inserted email hyperlink id=hl-[0-9A-F]{8} \u2192 'a@b.c' at paragraph 0")))
      << email;
  EXPECT_EQ(hyperlinkStyles(), 1u);
  EXPECT_FALSE(doc().modifiedParts.count("word/styles.xml"));

  const auto first = linksAt(0);
  // Paragraph 0 received the bookmark link and then the email link, and new links are appended, so
  // they are found in that order.
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first[0].anchor, "top");
  EXPECT_FALSE(first[0].relationshipId);
  EXPECT_EQ(first[1].url, "mailto:a@b.c");
  EXPECT_EQ(first[0].runs.at(0).properties.rStyle, "Hyperlink");
  const auto second = linksAt(1);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_NE(second[0].id, first[0].id);
  // Relationship ids of typed links are drawn from rId100 to rId999.
  for (const Hyperlink* link : {&second[0], &first[1]}) {
    ASSERT_TRUE(link->relationshipId);
    EXPECT_TRUE(std::regex_match(*link->relationshipId, std::regex("rId[1-9][0-9]{2}"))) << *link->relationshipId;
  }
  // The URL and the email link have one relationship each. The bookmark link points inside the
  // document and adds none.
  EXPECT_EQ(doc().hyperlinkReferences.size(), 2u);
}

// The style is recognised by its id alone: this one has another name and colour and still counts
// as present. It is pushed into the document directly, without marking the styles part, so a mark
// found afterwards would come from the tool.
TEST_F(LinkToolsTest, AnExistingHyperlinkStyleIsLeftAsItIs) {
  Style red("Hyperlink", "Red link", StyleType::character);
  red.runProperties.emplace().color = std::string("FF0000");
  doc().styles.push_back(Shared<Style>(red));
  h.ok("insert_url_hyperlink", R"({"doc_id":"d","paragraph_index":0,"url":"https://u","text":"U"})");
  EXPECT_EQ(hyperlinkStyles(), 1u);
  EXPECT_EQ(*doc().styles.back()->runProperties->color, "FF0000");
  EXPECT_FALSE(doc().modifiedParts.count("word/styles.xml"));
}

// Only the JSON boolean false turns the flag off. The string "false" and the number 0 are values
// of another kind and leave it on, just as true does.
TEST_F(LinkToolsTest, HistoryIsFalseOnlyWhenGivenAsFalse) {
  const struct {
    const char* history;
    bool stored;
  } cases[] = {{"false", false}, {"true", true}, {R"("false")", true}, {"0", true}};
  for (const auto& c : cases) {
    // A fresh session for each case, so the link at index 0 is the one just inserted and not one
    // from an earlier case.
    SetUp();
    h.ok("insert_url_hyperlink",
         std::string(R"({"doc_id":"d","paragraph_index":0,"url":"u","text":"t","history":)") + c.history + "}");
    EXPECT_EQ(linksAt(0).at(0).history, c.stored) << c.history;
  }
}

// In "Q&A = 1+1" the ampersand becomes %26, each space %20, the equals sign %3D and the plus %2B.
// Characters allowed in a query value, such as "?", "/" and "@", stay as they are. The é is
// encoded byte by byte from its UTF-8 form, which gives %C3%A9.
TEST_F(LinkToolsTest, MailtoSubjectIsOneEncodedQueryValue) {
  const struct {
    const char* subject;
    const char* url;
  } cases[] = {
      {"Hello World", "mailto:a@b.c?subject=Hello%20World"},
      // "&", "=" and "+" would start another parameter or read as a space.
      {"Q&A = 1+1", "mailto:a@b.c?subject=Q%26A%20%3D%201%2B1"},
      {"why?/:@!$'()*,;-._~", "mailto:a@b.c?subject=why?/:@!$'()*,;-._~"},
      {"#100% é", "mailto:a@b.c?subject=%23100%25%20%C3%A9"},
      {"", "mailto:a@b.c?subject="},
  };
  for (const auto& c : cases) {
    SetUp();
    h.ok("insert_email_hyperlink", R"({"doc_id":"d","paragraph_index":0,"email":"a@b.c","text":"t","subject":)" +
                                       testing::quoted(c.subject) + "}");
    EXPECT_EQ(linksAt(0).at(0).url, c.url) << c.subject;
    // The reference must hold the same encoded address, because that is the copy the saved
    // relationship is written from.
    EXPECT_EQ(doc().hyperlinkReferences.at(0).url, c.url);
  }
  // A subject that is not a string counts as not given, so the address has no query at all. An
  // empty string is given, and keeps "?subject=" with nothing after it.
  SetUp();
  h.ok("insert_email_hyperlink", R"({"doc_id":"d","paragraph_index":0,"email":"a@b.c","text":"t","subject":3})");
  EXPECT_EQ(linksAt(0).at(0).url, "mailto:a@b.c");
}

// Drawing at random until an id is free would be slow with one left and would never end with none.
// The test fills the range to cover both situations.
TEST_F(LinkToolsTest, TypedLinkRelationshipIdsNeverCollide) {
  // All of rId100 to rId999 but one are taken: the free one is found.
  for (int n = 100; n <= 999; ++n) {
    // This takes 899 of the 900 ids. The missing one, 555, is then the only result the insert can
    // correctly give.
    if (n != 555) doc().hyperlinkReferences.push_back({"rId" + std::to_string(n), "https://x"});
  }
  h.ok("insert_url_hyperlink", R"({"doc_id":"d","paragraph_index":0,"url":"u","text":"t"})");
  EXPECT_EQ(linksAt(0).at(0).relationshipId, "rId555");
  // All taken: the next free number past them, at once.
  h.ok("insert_url_hyperlink", R"({"doc_id":"d","paragraph_index":1,"url":"u","text":"t"})");
  // The insert before took rId555, so the whole range is now in use and the highest number is 999,
  // which makes the next id rId1000.
  EXPECT_EQ(linksAt(1).at(0).relationshipId, "rId1000");
  h.ok("insert_email_hyperlink", R"({"doc_id":"d","paragraph_index":1,"email":"e","text":"t"})");
  // Index 1, because the paragraph already holds the link made just before. The email tool must
  // count that link's rId1000 as taken.
  EXPECT_EQ(linksAt(1).at(1).relationshipId, "rId1001");
}

TEST_F(LinkToolsTest, TypedLinkRefusals) {
  // These tools check in another order than insert_hyperlink: an unknown session is reported even
  // when url and text are missing too. The index must be a JSON integer, so 1.0 counts as missing.
  // The two extreme 64-bit values must come back unchanged in the message and not wrap into a
  // valid position.
  const RefusalCase cases[] = {
      // The session is looked up before the other arguments are read.
      {"insert_url_hyperlink", R"({"doc_id":"nope","paragraph_index":0})", "Error: Document not found: nope"},
      {"insert_url_hyperlink", R"({"doc_id":"d","url":"u","text":"t"})", "Error: Missing required parameter: paragraph_index"},
      {"insert_url_hyperlink", R"({"doc_id":"d","paragraph_index":0,"text":"t"})", "Error: Missing required parameter: url"},
      {"insert_bookmark_hyperlink", R"({"doc_id":"d","paragraph_index":0,"anchor":"a"})",
       "Error: Missing required parameter: text"},
      {"insert_email_hyperlink", R"({"doc_id":"d","paragraph_index":1.0,"email":"e","text":"t"})",
       "Error: Missing required parameter: paragraph_index"},
      {"insert_url_hyperlink", R"({"doc_id":"d","paragraph_index":2,"url":"u","text":"t"})", "Error: Invalid index: 2"},
      {"insert_email_hyperlink", R"({"doc_id":"d","paragraph_index":-9223372036854775808,"email":"e","text":"t"})",
       "Error: Invalid index: -9223372036854775808"},
      {"insert_bookmark_hyperlink", R"({"doc_id":"d","paragraph_index":9223372036854775807,"anchor":"a","text":"t"})",
       "Error: Invalid index: 9223372036854775807"},
  };
  for (const auto& c : cases) expectRefused(c.tool, c.args, c.reply);
  // Style and relationship are extras an insert may add before it places the link. After all these
  // refusals neither may have been left behind.
  EXPECT_EQ(hyperlinkStyles(), 0u);
  EXPECT_TRUE(doc().hyperlinkReferences.empty());

  // A body that is one table has no paragraph to take a link.
  open({BodyChild::table(Table{})});
  // The body does have a block at position 0, but a table is not counted as a paragraph, so even
  // index 0 is out of range.
  expectRefused("insert_url_hyperlink", R"({"doc_id":"d","paragraph_index":0,"url":"u","text":"t"})",
                "Error: Invalid index: 0");
}

// Insertion turns spaces and hyphens into underscores, puts one in front of a leading number and
// cuts the name to 40 characters. The reply repeats the name as given, while the listing shows the
// stored one.
TEST_F(LinkToolsTest, BookmarkNamesAreNormalisedAndUnique) {
  EXPECT_EQ(h.ok("insert_bookmark", R"({"doc_id":"d","name":"my mark","paragraph_index":0})"),
            "Inserted bookmark 'my mark' with id 1");
  // "my-mark" and the earlier "my mark" both become "my_mark". Uniqueness is tested on the stored
  // form, which is also the name shown in the error.
  expectRefused("insert_bookmark", R"({"doc_id":"d","name":"my-mark"})",
                "Error: Bookmark with name 'my_mark' already exists");
  EXPECT_EQ(h.ok("list_bookmarks", R"({"doc_id":"d"})"), "Bookmarks in document (1):\n[0] my_mark\n");
  // Deletion does not convert the name it is given. It must be the stored one, so "my mark" finds
  // nothing although that was the name used for the insert.
  expectRefused("delete_bookmark", R"({"doc_id":"d","name":"my mark"})", "Error: Bookmark 'my mark' not found");
  EXPECT_EQ(h.ok("delete_bookmark", R"({"doc_id":"d","name":"my_mark"})"), "Deleted bookmark 'my_mark'");
  EXPECT_EQ(h.ok("list_bookmarks", R"({"doc_id":"d"})"), "No bookmarks in document");
  // Ids are never reused.
  EXPECT_EQ(h.ok("insert_bookmark", R"({"doc_id":"d","name":"again"})"), "Inserted bookmark 'again' with id 2");

  // Ten characters over the limit, so the stored name is the first 40 of them.
  const std::string fifty(50, 'x');
  const struct {
    std::string name;
    std::string stored;
  } cases[] = {
      {"1st", "_1st"},
      {"\u00BDway", "_\u00BDway"},  // a fraction is a number character too
      {fifty, std::string(40, 'x')},
      {"a b-c", "a_b_c"},
  };
  // The session is not renewed between the cases, so all the names stay in the document. That
  // matters for the duplicate check and for the counter after the loop.
  for (const auto& c : cases) {
    h.ok("insert_bookmark", R"({"doc_id":"d","name":)" + testing::quoted(c.name) + "}");
    // The bracket in front and the line break behind make this match a whole listed name, so a
    // name cut too late or too early is not found.
    EXPECT_NE(h.ok("list_bookmarks", R"({"doc_id":"d"})").find("] " + c.stored + "\n"), std::string::npos) << c.name;
  }
  // Cut to 40, these 45 characters equal the stored form of the 50 used above. The clash appears
  // only because the name is shortened before it is compared.
  expectRefused("insert_bookmark", R"({"doc_id":"d","name":)" + testing::quoted(std::string(45, 'x')) + "}",
                "Error: Bookmark with name '" + std::string(40, 'x') + "' already exists");
  expectRefused("insert_bookmark", R"({"doc_id":"d","name":""})",
                "Error: Invalid bookmark name: ''. Names cannot contain spaces, start with numbers, or exceed 40 "
                "characters.");
  expectRefused("insert_bookmark", R"({"doc_id":"d","name":"z","paragraph_index":-1})", "Error: Invalid index: -1");
  expectRefused("insert_bookmark", R"({"doc_id":"d","name":"z","paragraph_index":2})", "Error: Invalid index: 2");
  expectRefused("insert_bookmark", R"({"doc_id":"d"})", "Error: Missing required parameter: name");
  expectRefused("delete_bookmark", R"({"doc_id":"nope","name":"z"})", "Error: Document not found: nope");
  // "my mark" took 1, "again" took 2 and the four cases took 3 to 6, which leaves 7. The refused
  // inserts in between used up no id.
  EXPECT_EQ(doc().nextBookmarkId, 7);

  // A counter with no next value refuses rather than wraps, and takes nothing.
  doc().nextBookmarkId = kMax;
  expectRefused("insert_bookmark", R"({"doc_id":"d","name":"last"})", "Error: Invalid format: bookmark id is out of range");
}

TEST_F(LinkToolsTest, BookmarkWithoutIndexGoesToTheLastParagraph) {
  // The last block is a table, so the last paragraph is at position 1 and not at the end of the
  // body. The bookmark must go there without a new paragraph being added.
  open({BodyChild::paragraph(Paragraph("a")), BodyChild::paragraph(Paragraph("b")), BodyChild::table(Table{})});
  h.ok("insert_bookmark", R"({"doc_id":"d","name":"end"})");
  ASSERT_EQ(doc().body.children.size(), 3u);
  // The flag is gathered over all the paragraph's children because the marker's place among them
  // is not part of what is tested.
  bool marked = false;
  for (const auto& child : doc().body.children.get()[1].asParagraph()->children) {
    if (const auto* marker = child.as<BookmarkRangeMarker>()) marked |= marker->name == "end";
  }
  EXPECT_TRUE(marked);

  // With no paragraph to hold the bookmark, the insert appends one after the table, so the body
  // grows from one block to two.
  open({BodyChild::table(Table{})});
  h.ok("insert_bookmark", R"({"doc_id":"d","name":"only"})");
  ASSERT_EQ(doc().body.children.size(), 2u);
  EXPECT_TRUE(doc().body.children.get()[1].asParagraph());
  EXPECT_EQ(h.ok("list_bookmarks", R"({"doc_id":"d"})"), "Bookmarks in document (1):\n[0] only\n");
}

// Links, typed links and bookmarks are saved where Word finds them, and a
// document read again lists them.
TEST(LinkToolsSaveTest, SavedLinksAndBookmarksReadBack) {
  TempDir dir;
  testing::LibraryHarness server;
  const auto call = [&](const std::string& tool, const std::string& json) { return server.ok(tool, json); };
  call("create_document", R"({"doc_id":"n"})");
  call("insert_paragraph", R"({"doc_id":"n","text":"Target"})");
  call("insert_paragraph", R"({"doc_id":"n","text":"Links"})");
  call("insert_bookmark", R"({"doc_id":"n","name":"my mark","paragraph_index":0})");
  call("insert_hyperlink", R"({"doc_id":"n","url":"https://example.com/?a=1&b=2","text":"Ex"})");
  call("insert_internal_link", R"({"doc_id":"n","bookmark_name":"my_mark","text":"Go","paragraph_index":1})");
  call("insert_url_hyperlink", R"({"doc_id":"n","paragraph_index":1,"url":"https://u.example","text":"U"})");
  call("insert_email_hyperlink",
       R"({"doc_id":"n","paragraph_index":0,"email":"a@b.c","text":"Mail","subject":"Q&A"})");
  // Kept from before the save as the expected value: the reopened document must give exactly this
  // listing, with the same order, texts and addresses.
  const std::string listed = call("list_hyperlinks", R"({"doc_id":"n"})");
  const std::string path = dir.file("links.docx");
  call("save_document", R"({"doc_id":"n","path":)" + testing::quoted(path) + "}");

  // The written parts are searched as text, so these checks concern the file itself and would not
  // be hidden by a reader that undoes the writer's mistake.
  const auto entries = ziptest::entriesOfFile(path);
  const std::string rels = *ziptest::entry(entries, "word/_rels/document.xml.rels");
  // The ampersand of the address has to be written as an entity inside an XML attribute. In the
  // email address it is already %26 from the encoding of the subject, so there is nothing left to
  // escape.
  EXPECT_NE(rels.find("Target=\"https://example.com/?a=1&amp;b=2\" TargetMode=\"External\""), std::string::npos) << rels;
  EXPECT_NE(rels.find("Target=\"mailto:a@b.c?subject=Q%26A\""), std::string::npos) << rels;
  const std::string styles = *ziptest::entry(entries, "word/styles.xml");
  EXPECT_NE(styles.find("w:styleId=\"Hyperlink\""), std::string::npos);

  call("open_document", R"({"doc_id":"r","path":)" + testing::quoted(path) + "}");
  EXPECT_EQ(call("list_hyperlinks", R"({"doc_id":"r"})"), listed);
  EXPECT_EQ(call("list_bookmarks", R"({"doc_id":"r"})"), "Bookmarks in document (1):\n[0] my_mark\n");
  // Given a path in place of a session id, the tool lists straight from the file and must agree
  // with the opened session.
  EXPECT_EQ(call("list_hyperlinks", R"({"source_path":)" + testing::quoted(path) + "}"), listed);
}

// A typed link added to a file with many relationships takes an id none of
// them has, and the file keeps its own links.
TEST(LinkToolsSaveTest, LinkAddedToACorpusFileKeepsItsRelationshipsApart) {
  VELNOR_REQUIRE_CORPUS("public");
  const std::string source = (velnor::testing::corpusFolder("public") / "openxmlsdk__Hyperlink_-_external.docx").string();
  // Without the sample file the test is skipped and not failed, as the corpus may be there without
  // this document.
  if (!std::filesystem::exists(source)) GTEST_SKIP() << "no " << source;
  TempDir dir;
  testing::LibraryHarness server;
  const auto call = [&](const std::string& tool, const std::string& json) { return server.ok(tool, json); };
  // The session opens a copy in the temporary directory, so the corpus file is not the one being
  // worked on.
  call("open_document", R"({"doc_id":"c","path":)" + testing::quoted(velnor::testing::corpusCopy(source, dir.path)) + "}");
  const std::string before = call("list_hyperlinks", R"({"doc_id":"c"})");
  // The two inserts choose their relationship ids in different ways, one at random from a range
  // and one not. Both are used on the same paragraph, so a clash between them would show as well
  // as one with the file's own ids.
  call("insert_url_hyperlink", R"({"doc_id":"c","paragraph_index":0,"url":"https://added.example","text":"Added"})");
  call("insert_hyperlink", R"({"doc_id":"c","url":"https://counted.example","text":"Counted","paragraph_index":0})");
  const std::string path = dir.file("out.docx");
  call("save_document", R"({"doc_id":"c","path":)" + testing::quoted(path) + "}");

  const std::string rels = *ziptest::entry(ziptest::entriesOfFile(path), "word/_rels/document.xml.rels");
  // The set keeps each id once while the counter counts every occurrence. Two relationships
  // sharing an id would make the set smaller than the count.
  std::set<std::string> ids;
  const std::regex idPattern("Id=\"([^\"]+)\"");
  std::size_t count = 0;
  for (auto it = std::sregex_iterator(rels.begin(), rels.end(), idPattern); it != std::sregex_iterator(); ++it, ++count) {
    ids.insert((*it)[1]);
  }
  EXPECT_EQ(ids.size(), count) << rels;
  EXPECT_NE(rels.find("https://added.example"), std::string::npos);
  EXPECT_NE(rels.find("https://counted.example"), std::string::npos);

  call("open_document", R"({"doc_id":"r","path":)" + testing::quoted(path) + "}");
  const std::string after = call("list_hyperlinks", R"({"doc_id":"r"})");
  EXPECT_NE(after.find("(external) Added -> https://added.example\n"), std::string::npos) << after;
  EXPECT_NE(after.find("(external) Counted -> https://counted.example\n"), std::string::npos) << after;
  // Every link listed before is still listed, in its order, after the two new ones of paragraph 0.
  const auto body = [](const std::string& listing) { return listing.substr(listing.find('\n') + 1); };
  // Drops the heading line, whose total has grown by the two new links and so cannot match.
  std::string rest = body(before);
  // Takes the old listing line by line without its number, since the new links shift the
  // numbering. For "[0] (external) A -> u" the bracket is found at 2 and the line ends at 21, so
  // 17 characters from position 4 are taken: "(external) A -> u". The loop ends when no numbered
  // line is left.
  for (std::size_t at; (at = rest.find("] ")) != std::string::npos;) {
    const std::string line = rest.substr(at + 2, rest.find('\n') - at - 2);
    EXPECT_NE(after.find(line), std::string::npos) << line;
    rest = rest.substr(rest.find('\n') + 1);
  }
}

// A bookmark in a text box's fallback copy is kept as read, yet its id is
// the file's: a new bookmark takes an id no bookmark in the saved part holds.
TEST(LinkToolsSaveTest, NewBookmarksTakeIdsAboveThoseInKeptXML) {
  VELNOR_REQUIRE_CORPUS("public");
  for (const char* name : {"powertools__WC065-Textbox-Mod.docx", "powertools__WC051-Table-in-Text-Box-Mod.docx"}) {
    SCOPED_TRACE(name);
    const auto source = velnor::testing::corpusFolder("public") / name;
    TempDir dir;
    testing::LibraryHarness server;
    server.ok("open_document", R"({"doc_id":"b","path":)" + testing::quoted(velnor::testing::corpusCopy(source, dir.path)) + "}");
    server.ok("insert_bookmark", R"({"doc_id":"b","name":"Added","paragraph_index":0})");
    const std::string path = dir.file("out.docx");
    server.ok("save_document", R"({"doc_id":"b","path":)" + testing::quoted(path) + "}");
    const std::string xml = *ziptest::entry(ziptest::entriesOfFile(path), "word/document.xml");
    // The first group is the id and the second the name, which relies on the writer putting the id
    // first. The pattern contains a closing parenthesis followed by a quote, which would end a
    // plain raw string, hence the "re" delimiter.
    const std::regex start(R"re(<w:bookmarkStart w:id="(\d+)" w:name="([^"]*)")re");
    std::string addedId;
    std::multiset<std::string> others;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), start); it != std::sregex_iterator(); ++it) {
      // Sets the new bookmark apart by its name. The starts found anywhere else in the part,
      // fallback copies included, go into the other group.
      if ((*it)[2] == "Added") addedId = (*it)[1];
      else others.insert((*it)[1]);
    }
    // If the new bookmark were not written, the empty id would match none of the others and the
    // check below would pass for no reason.
    ASSERT_FALSE(addedId.empty()) << xml.substr(0, 2000);
    EXPECT_EQ(others.count(addedId), 0u) << "id " << addedId;
  }
}

// New text for a link holding tracked changes replaces all of the link's
// text, the changed text with it: the session lists no change the link no
// longer shows, and its save holds none either.
TEST(LinkToolsSaveTest, NewLinkTextTakesTheTrackedChangesInTheLinkWithIt) {
  const std::string marks = R"( w:author="T" w:date="2026-01-01T00:00:00Z")";
  // The cases differ in where the changes come from: a null replacement means they are already in
  // the file, otherwise the test makes them itself. The text has a default, so only the case that
  // needs another one gives it.
  const struct {
    const char* name;
    std::string body;  // the file as read
    const char* replace;  // a tracked replacement made before the update, or none
    std::string text = "gamma delta";  // the link's new text
  } cases[] = {
      {"deletion made here", "<w:p><w:r><w:t>Start</w:t></w:r></w:p>", R"("find":"\\b\\w","replace":"","regex":true)"},
      {"deletion and insertion made here", "<w:p><w:r><w:t>Start</w:t></w:r></w:p>", R"("find":"et","replace":"X")"},
      {"changes as read",
       R"(<w:p><w:r><w:t>Start</w:t></w:r><w:hyperlink w:anchor="top"><w:del w:id="7")" + marks +
           R"(><w:r><w:delText>Old</w:delText></w:r></w:del><w:r><w:t>Kept</w:t></w:r><w:ins w:id="8")" + marks +
           R"(><w:r><w:t>New</w:t></w:r></w:ins></w:hyperlink></w:p>)",
       nullptr},
      // The new text that of the one run kept: still all of the link's text.
      {"changes as read, the kept run's text given",
       R"(<w:p><w:r><w:t>Start</w:t></w:r><w:hyperlink w:anchor="top"><w:del w:id="7")" + marks +
           R"(><w:r><w:delText>Old</w:delText></w:r></w:del><w:r><w:t>Kept</w:t></w:r></w:hyperlink></w:p>)",
       nullptr, "Kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = tessaro::packagetest::Package::minimal(c.body).writeTo(dir.file("in.docx"));
    testing::LibraryHarness server;
    // Adds the session id "a" to the arguments. The comma is added only when there are any, so a
    // call without further arguments is still valid JSON.
    const auto call = [&](const std::string& tool, const std::string& args) {
      return server.ok(tool, R"({"doc_id":"a")" + (args.empty() ? "" : "," + args) + "}");
    };
    server.ok("open_document", R"({"doc_id":"a","path":)" + testing::quoted(path) + "}");
    std::string id;
    if (c.replace) {
      // The link is inserted before tracking is turned on, so it is not itself a tracked
      // insertion. The replacement made afterwards is what puts the changes inside it.
      const std::string made = call("insert_internal_link", R"("bookmark_name":"top","text":"Beta","paragraph_index":0)");
      // Cuts the id out of a reply ending in "with id 'hyperlink_1'": the searched text is 9
      // characters long, so the cut starts right after the opening quote, and pop_back removes the
      // closing one.
      id = made.substr(made.find("with id '") + 9);
      id.pop_back();
      call("enable_track_changes", R"("author":"T")");
      call("replace_text", c.replace);
    } else {
      // The listing does not show ids, so the file is read a second time through the library. This
      // relies on two reads of the same file giving the link the same id.
      id = getHyperlinks(DocxReader::read(path)).at(0).id;
      call("enable_track_changes", R"("author":"T")");
    }
    // Proves there is a tracked change before the update. Without one, the later checks for none
    // left in the link would say nothing.
    ASSERT_NE(call("get_revisions", "").find("at paragraph 0"), std::string::npos);
    // Tracking is still on here, yet the new text must go in as plain text and not as a deletion
    // and an insertion of its own.
    call("update_hyperlink", R"("hyperlink_id":)" + testing::quoted(id) + R"(,"text":)" + testing::quoted(c.text));
    EXPECT_NE(call("list_hyperlinks", "").find("] (internal) " + c.text + " -> top\n"), std::string::npos)
        << call("list_hyperlinks", "");
    const std::string saved = dir.file("saved.docx");
    call("save_document", R"("path":)" + testing::quoted(saved));
    server.ok("open_document", R"({"doc_id":"b","path":)" + testing::quoted(saved) + "}");
    // The session and a reopened copy of its save must answer alike. A change that the session had
    // dropped but the writer still wrote out, or the reverse, shows as a difference here.
    for (const char* read : {"get_revisions", "list_hyperlinks", "get_paragraphs"}) {
      SCOPED_TRACE(read);
      EXPECT_EQ(call(read, ""), server.ok(read, R"({"doc_id":"b"})"));
    }
    const std::string xml = *ziptest::entry(ziptest::entriesOfFile(saved), "word/document.xml");
    // Only the link's own element is searched, because changes elsewhere may rightly remain: the
    // pattern of the first case also matches the "S" of "Start", which stands outside the link.
    const std::string link = xml.substr(xml.find("<w:hyperlink"));
    const std::string inLink = link.substr(0, link.find("</w:hyperlink>"));
    EXPECT_EQ(inLink.find("<w:del"), std::string::npos) << inLink;
    EXPECT_EQ(inLink.find("<w:ins"), std::string::npos) << inLink;
  }
}

// A link read with changes inside it keeps them when only its address
// changes: the session lists and settles them as a reopen of its save does.
TEST(LinkToolsSaveTest, ChangesInALinkStayWhenItsAddressChanges) {
  const std::string marks = R"( w:author="T" w:date="2026-01-01T00:00:00Z")";
  // The link holds three pieces: "Old" as a tracked deletion with id 7, "Kept" as plain text and
  // "New" as a tracked insertion with id 8. The revision tools are later called with these same
  // ids.
  const std::string body = R"(<w:p><w:r><w:t>Start</w:t></w:r><w:hyperlink w:anchor="top"><w:del w:id="7")" + marks +
                           R"(><w:r><w:delText>Old</w:delText></w:r></w:del><w:r><w:t>Kept</w:t></w:r><w:ins w:id="8")" +
                           marks + R"(><w:r><w:t>New</w:t></w:r></w:ins></w:hyperlink></w:p>)";
  TempDir dir;
  const std::string path = tessaro::packagetest::Package::minimal(body).writeTo(dir.file("in.docx"));
  const std::string id = getHyperlinks(DocxReader::read(path)).at(0).id;
  testing::LibraryHarness server;
  server.ok("open_document", R"({"doc_id":"a","path":)" + testing::quoted(path) + "}");
  const std::string listed = server.ok("get_revisions", R"({"doc_id":"a"})");
  // Asserted in full, since the same string serves below as the expected listing after the update
  // and after the reopen.
  ASSERT_EQ(listed, "Revisions in document (2):\n[7] DEL by T at paragraph 0\n[8] INS by T at paragraph 0\n");
  // Only the address is given, so the text and the changes within it must not be rebuilt. The link
  // had an anchor before and becomes an external one.
  server.ok("update_hyperlink", R"({"doc_id":"a","hyperlink_id":)" + testing::quoted(id) + R"(,"url":"https://x.test/"})");
  EXPECT_EQ(server.ok("get_revisions", R"({"doc_id":"a"})"), listed);
  const std::string saved = dir.file("saved.docx");
  server.ok("save_document", R"({"doc_id":"a","path":)" + testing::quoted(saved) + "}");
  server.ok("open_document", R"({"doc_id":"b","path":)" + testing::quoted(saved) + "}");
  EXPECT_EQ(server.ok("get_revisions", R"({"doc_id":"b"})"), listed);
  for (const char* doc : {"a", "b"}) {
    SCOPED_TRACE(doc);
    // Rejecting the insertion removes "New". The deletion of "Old" is still open, but deleted text
    // is not part of what the listing shows, which leaves "Kept" in both the edited and the
    // reopened session.
    server.ok("reject_revision", std::string(R"({"doc_id":")") + doc + R"(","revision_id":8})");
    EXPECT_EQ(server.ok("list_hyperlinks", std::string(R"({"doc_id":")") + doc + "\"}"),
              "Hyperlinks in document (1):\n[0] (external) Kept -> https://x.test/\n");
  }
}

}  // namespace link_tools_test
}  // namespace velnor::server
