/*
 * Checks the tools that read and edit two XML parts of a document package, the list of people and
 * the web settings. Each test starts with a document "d" opened from a saved file and a document
 * "n" that was only created and so has no package. Many tests put exact XML into a part with
 * givePart, call a tool and compare the whole part afterwards, so unrelated text must survive
 * unchanged. Others save and reopen the file to check that a new part is registered in the package
 * and that person ids keep working. The givePart helper resets the dirty flag, so a later check of
 * that flag speaks only of the tool calls made after it.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "server/WordMCPServer.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "tessaro/operations/ArchiveParts.h"
#include "tessaro/support/ZipEntries.h"

namespace velnor::server {
namespace part_tools_test {

using testing::Harness;
using testing::TempDir;

const std::string kW15 = "xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\"";
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";
const std::string kPeople = "word/people.xml";
const std::string kWeb = "word/webSettings.xml";

// Gives the XML the server stores for a person known by name only: the name doubles as user id and
// the provider is "None". The name goes in as it stands, so a caller must pass it escaped, as in
// "A&amp;B".
std::string person(const std::string& name) {
  return "<w15:person w15:author=\"" + name + "\"><w15:presenceInfo w15:providerId=\"None\" w15:userId=\"" + name +
         "\"/></w15:person>";
}

// A document saved by the library and opened again as "d", so it has a
// package; "n" stays the created document without one.
struct PartToolsTest : ::testing::Test {
  TempDir dir;
  Harness h{PackageIO::library()};
  // Members are initialised in the order they are declared, so dir has to stay above this one.
  std::string path = dir.file("doc.docx");
  // The file is made through the tools under the id "n". Its comment by Ann is the first of those
  // counted when a person of that name is deleted, and the reply added in that test names it as
  // parent 1.
  void SetUp() override {
    h.ok("create_document", R"({"doc_id":"n"})");
    h.ok("insert_paragraph", R"({"doc_id":"n","text":"p"})");
    h.ok("insert_comment", R"({"doc_id":"n","paragraph_index":0,"text":"c1","author":"Ann"})");
    h.ok("save_document", R"({"doc_id":"n","path":)" + testing::quoted(path) + "}");
    h.ok("close_document", R"({"doc_id":"n"})");
    // The id is used again for a document that is never saved, which leaves "n" without a package
    // while "d" has one.
    h.ok("create_document", R"({"doc_id":"n"})");
    open("d");
  }
  void open(const std::string& id) { h.ok("open_document", R"({"doc_id":")" + id + R"(","path":)" + testing::quoted(path) + "}"); }
  Session& session(const std::string& id = "d") { return *h.server.sessions().find(id); }
  // Reads the part from the document held in the session, not from the file on disk, and gives no
  // value if the part does not exist.
  std::optional<std::string> part(const std::string& name, const std::string& id = "d") {
    return tessaro::readArchivePart(session(id).document, name);
  }
  // Puts a part in place as if the file had it.
  void givePart(const std::string& name, const std::string& text) {
    tessaro::writeArchivePart(session().document, name, text);
    // Whatever the write recorded is cleared, so the part looks as if it had been read with the
    // file. Without this, the checks that a refused call leaves the session unchanged would see
    // the test's own write.
    session().document.modifiedParts.clear();
    session().dirty = false;
  }
  // Overwrites the file "d" was opened from, so a later open("r") reads what was just saved.
  void save() { h.ok("save_document", R"({"doc_id":"d","path":)" + testing::quoted(path) + "}"); }
};

// Without a package the writing tools refuse, while list_people answers with an empty list, even
// for an id that names no document. update_person looks for the person first and therefore reports
// an unknown id instead of the refusal.
TEST_F(PartToolsTest, CreatedDocumentsHaveNoPackageToWriteInto) {
  const std::string refusal = "Error: Parse error: 文件無 preserved archive (initializer-built doc)";
  EXPECT_EQ(h.error("add_person", R"({"doc_id":"n","display_name":"A"})"), refusal);
  EXPECT_EQ(h.error("update_web_settings", R"({"doc_id":"n","allow_png":true})"), refusal);
  EXPECT_EQ(h.ok("list_people", R"({"doc_id":"n"})"), "[]");
  EXPECT_EQ(h.ok("list_people", R"({"doc_id":"nobody"})"), "[]");
  EXPECT_EQ(h.error("get_web_settings", R"({"doc_id":"n"})"), "Error: no webSettings part");
  EXPECT_EQ(h.error("update_person", R"({"doc_id":"n","person_id":"A"})"), "Error: person_id not found: A");
  EXPECT_EQ(h.error("add_person", R"({"doc_id":"nobody","display_name":"A"})"), "Error: Document not found: nobody");
  EXPECT_EQ(h.error("update_web_settings", R"({"doc_id":"nobody"})"), "Error: Document not found: nobody");
  EXPECT_EQ(h.error("add_person", R"({"doc_id":"d"})"), "Error: Missing required parameter: display_name");
  EXPECT_FALSE(session("n").dirty);
  // The add_person call on "d" without a name failed before anything was written, so no people
  // part came into being there.
  EXPECT_FALSE(part(kPeople));
}

TEST_F(PartToolsTest, AddedPeopleAreListedStoredAndRegistered) {
  // For a person without an e-mail the id is the stored name itself, so a second "A&B" must be
  // stored under another name, and the suffix shows up in the display name too.
  EXPECT_EQ(h.ok("add_person", R"({"doc_id":"d","display_name":"A&B"})"), R"({"person_id":"A&B"})");
  EXPECT_EQ(h.ok("add_person", R"({"doc_id":"d","display_name":"A&B"})"), R"({"person_id":"A&B_2"})");
  EXPECT_EQ(h.ok("list_people", R"({"doc_id":"d"})"),
            R"([{"person_id":"A&B","display_name_id":"A&B","display_name":"A&B","email":null,"color":null,"provider_id":"None"},)"
            R"({"person_id":"A&B_2","display_name_id":"A&B_2","display_name":"A&B_2","email":null,"color":null,"provider_id":"None"}])");
  // A new part lists w15 as ignorable, as every part holding Word 2012 markup does.
  const std::string mc = "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"";
  // Compares the part as a whole. The names are escaped in the XML while the JSON replies show the
  // plain "&".
  EXPECT_EQ(*part(kPeople), kDeclaration + "<w15:people " + mc + " " + kW15 + " mc:Ignorable=\"w15\">" +
                                person("A&amp;B") + person("A&amp;B_2") + "</w15:people>");
  EXPECT_TRUE(session().dirty);
  EXPECT_TRUE(session().document.modifiedParts.contains(kPeople));
  EXPECT_EQ(h.error("update_person", R"({"doc_id":"d","person_id":"zz"})"), "Error: person_id not found: zz");

  save();
  // Reads the saved package directly instead of through the library, because a part is attached by
  // two entries outside itself: a relationship from the document and a content type for its name.
  const auto entries = tessaro::ziptest::entriesOfFile(path);
  const auto rels = tessaro::ziptest::entry(entries, "word/_rels/document.xml.rels");
  const auto types = tessaro::ziptest::entry(entries, "[Content_Types].xml");
  ASSERT_TRUE(rels && types);
  EXPECT_NE(rels->find("Type=\"http://schemas.microsoft.com/office/2011/relationships/people\" Target=\"people.xml\""),
            std::string::npos)
      << *rels;
  EXPECT_NE(types->find("<Override PartName=\"/word/people.xml\" "
                        "ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.people+xml\"/>"),
            std::string::npos)
      << *types;
  // The comment part and the document are still there.
  EXPECT_TRUE(tessaro::ziptest::entry(entries, "word/comments.xml"));
  open("r");
  // The 22 characters reach just into the second key, enough to show that the first id came back
  // unescaped.
  EXPECT_EQ(h.ok("list_people", R"({"doc_id":"r"})").substr(0, 22), R"([{"person_id":"A&B","d)");
  // A third person on the reopened file: one relationship and one Override still.
  h.ok("add_person", R"({"doc_id":"r","display_name":"C"})");
  h.ok("save_document", R"({"doc_id":"r","path":)" + testing::quoted(path) + "}");
  const auto again = tessaro::ziptest::entriesOfFile(path);
  const auto relsAgain = *tessaro::ziptest::entry(again, "word/_rels/document.xml.rels");
  // The first and the last hit are the same spot, so the second save did not register the part
  // again.
  EXPECT_EQ(relsAgain.find("people.xml"), relsAgain.rfind("people.xml"));
  EXPECT_NE(tessaro::ziptest::entry(again, kPeople)->find(person("C")), std::string::npos);
}

TEST_F(PartToolsTest, NamesGetTheFirstFreeSuffix) {
  // Both "X" and "X_2" are taken from the start, so the first "X" becomes "X_3".
  givePart(kPeople, kDeclaration + "<w15:people " + kW15 + ">" + person("X") + person("X_2") + "</w15:people>");
  const struct {
    const char* name;
    // The rows build on each other and must keep their order: the last "X" gets "X_4" because the
    // first row stored "X_3". The suffix is added to the name as given, so "X_2" turns into
    // "X_2_2" and not "X_3". Names are compared with case, which leaves "x" free.
    const char* stored;
  } cases[] = {{"X", "X_3"}, {"X_2", "X_2_2"}, {"x", "x"}, {"X", "X_4"}};
  for (const auto& c : cases) {
    EXPECT_EQ(h.ok("add_person", std::string(R"({"doc_id":"d","display_name":")") + c.name + "\"}"),
              std::string(R"({"person_id":")") + c.stored + "\"}");
  }
}

TEST_F(PartToolsTest, PeopleWithPresenceIdsAreFoundByGuidOrAuthor) {
  const std::string ann = "<w15:person w15:author=\"Ann\"><w15:presenceInfo w15:providerId=\"AD\" "
                          "w15:userId=\"S::ann@x.org::g-1\" w15:color=\"red\"/></w15:person>";
  // Four persons: one with an author and no presence, one with a full user id, one without an
  // author, and one whose name contains a tab and a control character as character references.
  givePart(kPeople, kDeclaration + "<w15:people " + kW15 + ">" + "<w15:person w15:author=\"Ann\"/>" + ann +
                        "<w15:person w15:other=\"1\"/>" + person("Tab&#9;&#1;") + "</w15:people>");
  // The person without an author is left out. The first Ann has no presence element, so her id
  // falls back to the author and her provider is null, unlike the "None" that name-only persons
  // store.
  EXPECT_EQ(h.ok("list_people", R"({"doc_id":"d"})"),
            R"([{"person_id":"Ann","display_name_id":"Ann","display_name":"Ann","email":null,"color":null,"provider_id":null},)"
            R"({"person_id":"g-1","display_name_id":"Ann","display_name":"Ann","email":"ann@x.org","color":"red","provider_id":"AD"},)"
            R"({"person_id":"Tab\t\u0001","display_name_id":"Tab\t\u0001","display_name":"Tab\t\u0001","email":null,"color":null,"provider_id":"None"}])");
  // The new name contains "$1" on purpose: used as a regular expression replacement it would be
  // taken for a group and come out changed.
  EXPECT_EQ(h.ok("update_person", R"({"doc_id":"d","person_id":"g-1","display_name":"An$1n"})"), "Updated person g-1");
  EXPECT_EQ(h.ok("list_people", R"({"doc_id":"d"})").substr(0, 24), R"([{"person_id":"An$1n","d)");
  // Both persons of the author were renamed; the user id is kept.
  EXPECT_NE(part(kPeople)->find("w15:author=\"An$1n\"><w15:presenceInfo w15:providerId=\"AD\" w15:userId=\"S::ann"),
            std::string::npos);
  // delete: the self-closing first person goes alone, the other by its guid too.
  EXPECT_EQ(h.ok("delete_person", R"({"doc_id":"d","person_id":"An$1n"})"), R"({"comments_orphaned":0})");
  // One id removed both persons, because after the renaming they share the author. The rest keeps
  // its original spelling, character references included.
  EXPECT_EQ(*part(kPeople), kDeclaration + "<w15:people " + kW15 + ">" + "<w15:person w15:other=\"1\"/>" +
                                person("Tab&#9;&#1;") + "</w15:people>");
}

// A ">" in a value (legal unescaped in XML) does not end a person's tag:
// the person, its presence and its place are read whole.
TEST_F(PartToolsTest, PeopleWithAngleBracketsInTheirValuesAreReadWhole) {
  // One ">" stands in the author and one in an attribute ahead of the provider and the user id. A
  // reader that ended a tag at the first ">" would lose the e-mail and the guid.
  const std::string named = "<w15:person w15:author=\"A>B\"><w15:presenceInfo w15:note=\"x>y\" w15:providerId=\"AD\" "
                            "w15:userId=\"S::a@x.org::g-2\"/></w15:person>";
  givePart(kPeople, kDeclaration + "<w15:people " + kW15 + ">" + named + person("Cy") + "</w15:people>");
  EXPECT_EQ(h.ok("list_people", R"({"doc_id":"d"})"),
            R"([{"person_id":"g-2","display_name_id":"A>B","display_name":"A>B","email":"a@x.org","color":null,"provider_id":"AD"},)"
            R"({"person_id":"Cy","display_name_id":"Cy","display_name":"Cy","email":null,"color":null,"provider_id":"None"}])");
  EXPECT_EQ(h.ok("delete_person", R"({"doc_id":"d","person_id":"g-2"})"), R"({"comments_orphaned":0})");
  // Nothing of the person is left behind: cutting at a ">" inside a value would have left a
  // fragment in front of Cy.
  EXPECT_EQ(*part(kPeople), kDeclaration + "<w15:people " + kW15 + ">" + person("Cy") + "</w15:people>");
}

TEST_F(PartToolsTest, DeletingCountsTheAuthorsComments) {
  h.ok("reply_to_comment", R"({"doc_id":"d","parent_comment_id":1,"text":"r","author":"Ann"})");
  h.ok("insert_comment", R"({"doc_id":"d","paragraph_index":0,"text":"c2","author":"Ann"})");
  // Comments alone do not put their author into the people part, so Ann has to be added before she
  // can be deleted.
  h.ok("add_person", R"({"doc_id":"d","display_name":"Ann"})");
  // The three are c1 from SetUp, the reply and c2. Replies count like comments of their own.
  EXPECT_EQ(h.ok("delete_person", R"({"doc_id":"d","person_id":"Ann"})"), R"({"comments_orphaned":3})");
  EXPECT_EQ(h.ok("list_people", R"({"doc_id":"d"})"), "[]");
  EXPECT_EQ(h.error("delete_person", R"({"doc_id":"d","person_id":"Ann"})"), "Error: person_id not found: Ann");
}

TEST_F(PartToolsTest, PartsThatCannotBeEditedSafelyAreRefusedUntouched) {
  // The same namespace bound to another prefix. The persons are valid XML, but adding one relies
  // on a w15 end tag to insert before.
  const std::string other = "xmlns:x=\"http://schemas.microsoft.com/office/word/2012/wordml\"";
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"persons under another prefix, no w15 end tag",
       kDeclaration + "<x:people " + other + "><x:person x:author=\"A\"/></x:people>"},
      {"a document type declaration with entities",
       kDeclaration + "<!DOCTYPE p [<!ENTITY e \"eeeeeeeeee\">]><w15:people " + kW15 + ">" + person("&e;") +
           "</w15:people>"},
      {"persons but no end tag", kDeclaration + "<w15:people " + kW15 + ">" + person("A")},
      {"not XML", "<w15:people " + kW15 + "><w15:person w15:author=\"A\">"},
  };
  for (const auto& c : cases) {
    // Resets the dirty flag for each row as well, so the check at the end of the loop concerns
    // this row's call alone.
    givePart(kPeople, c.text);
    for (const char* call : {R"({"doc_id":"d","display_name":"B"})"}) {
      const auto r = h.call("add_person", call);
      EXPECT_TRUE(r.isError) << c.what << ": " << r.text;
    }
    // A refusal must come before any write: the part is still the given text, character for
    // character.
    EXPECT_EQ(*part(kPeople), c.text) << c.what;
    EXPECT_FALSE(session().dirty) << c.what;
  }
  // The web settings follow the same rule: with no end tag on the root, switching a flag off is
  // refused even though the element is there to be removed.
  givePart(kWeb, "<w:webSettings xmlns:w=\"x\"><w:allowPNG/>");
  EXPECT_TRUE(h.call("update_web_settings", R"({"doc_id":"d","allow_png":false})").isError);
  EXPECT_FALSE(session().dirty);
}

TEST_F(PartToolsTest, SelfClosingRootsAreExpandedInPlace) {
  // The root has no end tag to insert before. Its "/>" becomes ">", the person follows, then a new
  // end tag; the attributes keep their order and text.
  givePart(kPeople, kDeclaration + "<w15:people " + kW15 + " mc:Ignorable=\"w15\" xmlns:mc=\"m\"/>");
  h.ok("add_person", R"({"doc_id":"d","display_name":"A"})");
  EXPECT_EQ(*part(kPeople), kDeclaration + "<w15:people " + kW15 + " mc:Ignorable=\"w15\" xmlns:mc=\"m\">" +
                                person("A") + "</w15:people>");
  givePart(kWeb, kDeclaration + "<w:webSettings xmlns:w=\"w\" xmlns:r=\"r\"/>");
  EXPECT_EQ(h.ok("update_web_settings", R"({"doc_id":"d","allow_png":true})"), "Web settings updated");
  EXPECT_EQ(*part(kWeb), kDeclaration + "<w:webSettings xmlns:w=\"w\" xmlns:r=\"r\"><w:allowPNG/></w:webSettings>");
}

// A flag is on if its self-closing element has no value or one such as "true", "1" or "On", and
// off for "0" and "false". Element and attribute names are matched without regard to case, and
// single quotes work too. An element written as a start and end tag does not count, and neither
// does a longer name that merely begins with a flag's name.
TEST_F(PartToolsTest, WebSettingsFlagsAreReadFromSelfClosingElements) {
  const struct {
    const char* inside;
    const char* reply;
  } cases[] = {
      {"", R"({"optimize_for_browser":false,"rely_on_vml":false,"allow_png":false,"do_not_save_as_single_file":false})"},
      {"<w:allowPNG/><w:optimizeForBrowser w:val=\"true\"/>",
       R"({"optimize_for_browser":true,"rely_on_vml":false,"allow_png":true,"do_not_save_as_single_file":false})"},
      {"<w:allowPNG w:val=\"0\"/><w:relyOnVML w:val=\"false\"/>",
       R"({"optimize_for_browser":false,"rely_on_vml":false,"allow_png":false,"do_not_save_as_single_file":false})"},
      {"<w:ALLOWPNG W:VAL=\"On\"/><w:doNotSaveAsSingleFile w:val='1'/>",
       R"({"optimize_for_browser":false,"rely_on_vml":false,"allow_png":true,"do_not_save_as_single_file":true})"},
      // A ">" in a value does not end the tag.
      {"<w:allowPNG w:note=\"a>b\"/><w:relyOnVML w:note=\"c>d\" w:val=\"1\"/>",
       R"({"optimize_for_browser":false,"rely_on_vml":true,"allow_png":true,"do_not_save_as_single_file":false})"},
      {"<w:allowPNG></w:allowPNG><w:relyOnVMLx/>",
       R"({"optimize_for_browser":false,"rely_on_vml":false,"allow_png":false,"do_not_save_as_single_file":false})"},
  };
  for (const auto& c : cases) {
    givePart(kWeb, kDeclaration + "<w:webSettings xmlns:w=\"w\">" + c.inside + "</w:webSettings>");
    EXPECT_EQ(h.ok("get_web_settings", R"({"doc_id":"d"})"), c.reply) << c.inside;
  }
}

TEST_F(PartToolsTest, WebSettingsUpdatesMoveRemoveAndKeepElements) {
  const std::string root = kDeclaration + "<w:webSettings xmlns:w=\"w\">";
  // Setting a flag on that stands out of order moves it, as the fourth row shows; setting it off
  // removes the element, whatever value it has. The string "yes" is not a boolean and leaves its
  // flag alone. An element with content is not taken for the flag and stays. The update does not
  // write do_not_save_as_single_file: the first row passes it as true and no element appears.
  const struct {
    const char* inside;
    const char* args;
    const char* after;
  } cases[] = {
      // a flag set on stands in its schema place: Word refuses a part whose children are out of order
      {"", R"("allow_png":true,"optimize_for_browser":true,"rely_on_vml":true,"do_not_save_as_single_file":true)",
       "<w:optimizeForBrowser/><w:relyOnVML/><w:allowPNG/>"},
      {"<w:allowPNG/><w:pixelsPerInch w:val=\"96\"/>", R"("allow_png":true)",
       "<w:allowPNG/><w:pixelsPerInch w:val=\"96\"/>"},
      {"<w:divs/><w:encoding w:val=\"utf-8\"/><w:doNotSaveAsSingleFile/><w:pixelsPerInch w:val=\"96\"/>",
       R"("rely_on_vml":true,"optimize_for_browser":true)",
       "<w:divs/><w:encoding w:val=\"utf-8\"/><w:optimizeForBrowser/><w:relyOnVML/><w:doNotSaveAsSingleFile/>"
       "<w:pixelsPerInch w:val=\"96\"/>"},
      {"<w:relyOnVML/><w:optimizeForBrowser/><w:allowPNG/>", R"("optimize_for_browser":true)",
       "<w:optimizeForBrowser/><w:relyOnVML/><w:allowPNG/>"},
      {"<w:allowPNG w:val=\"1\"/><w:relyOnVML/>", R"("allow_png":false,"rely_on_vml":"yes")", "<w:relyOnVML/>"},
      {"<w:allowPNG>x</w:allowPNG>", R"("allow_png":false)", "<w:allowPNG>x</w:allowPNG>"},
      {"<w:divs/>", "", "<w:divs/>"},
  };
  for (const auto& c : cases) {
    givePart(kWeb, root + c.inside + "</w:webSettings>");
    // Without arguments the comma has to go as well, or the JSON would not parse.
    const std::string args = *c.args ? std::string(R"({"doc_id":"d",)") + c.args + "}" : R"({"doc_id":"d"})";
    EXPECT_EQ(h.ok("update_web_settings", args), "Web settings updated");
    EXPECT_EQ(*part(kWeb), root + c.after + "</w:webSettings>") << c.args;
    // Holds for every row, including the last, where no flag is named and the part keeps its text:
    // a successful call marks the session as changed either way.
    EXPECT_TRUE(session().dirty);
  }
}

// A flag goes in and out the way the settings' switches do: indented like its
// neighbours, removed with its indentation. A flag set on that was on stayed
// as read only in a part without indentation: elsewhere it left a blank line
// and came back unindented.
TEST_F(PartToolsTest, WebSettingsInAnIndentedPartKeepItsLayout) {
  const std::string root = kDeclaration + "<w:webSettings xmlns:w=\"w\">";
  // Each element owns the line break and the two spaces in front of it. Taking "\n  <w:allowPNG/>"
  // out whole leaves the final line break for the end tag, so no blank line remains.
  const std::string inside = "\n  <w:optimizeForBrowser/>\n  <w:allowPNG/>\n";
  const struct {
    // The last row sets one flag and clears another in the same call: relyOnVML gets its own
    // indented line after optimizeForBrowser, and the line of allowPNG disappears.
    const char* args;
    const char* after;
  } cases[] = {
      {R"("allow_png":true)", "\n  <w:optimizeForBrowser/>\n  <w:allowPNG/>\n"},
      {R"("allow_png":true,"optimize_for_browser":true)", "\n  <w:optimizeForBrowser/>\n  <w:allowPNG/>\n"},
      {R"("allow_png":false)", "\n  <w:optimizeForBrowser/>\n"},
      {R"("optimize_for_browser":false)", "\n  <w:allowPNG/>\n"},
      {R"("rely_on_vml":true)", "\n  <w:optimizeForBrowser/>\n  <w:relyOnVML/>\n  <w:allowPNG/>\n"},
      {R"("rely_on_vml":true,"allow_png":false)", "\n  <w:optimizeForBrowser/>\n  <w:relyOnVML/>\n"},
  };
  for (const auto& c : cases) {
    givePart(kWeb, root + inside + "</w:webSettings>");
    EXPECT_EQ(h.ok("update_web_settings", std::string(R"({"doc_id":"d",)") + c.args + "}"), "Web settings updated");
    EXPECT_EQ(*part(kWeb), root + c.after + "</w:webSettings>") << c.args;
  }
}

// Some producers bind the main namespace to another prefix (ns0): the same XML,
// whose flags are read and changed as under w.
TEST_F(PartToolsTest, WebSettingsUnderAnotherPrefixAreReadAndChanged) {
  // The prefix may differ, but the namespace has to be the real one here, since it is what
  // identifies the elements; other tests get by with a short made-up value under w.
  const std::string main = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
  givePart(kWeb, kDeclaration + "<ns0:webSettings xmlns:ns0=\"" + main +
                     "\"><ns0:allowPNG/><ns0:doNotSaveAsSingleFile/></ns0:webSettings>");
  // Reading works on the ns0 names directly; the part is not changed yet.
  EXPECT_EQ(h.ok("get_web_settings", R"({"doc_id":"d"})"),
            R"({"optimize_for_browser":false,"rely_on_vml":false,"allow_png":true,"do_not_save_as_single_file":true})");
  EXPECT_EQ(h.ok("update_web_settings", R"({"doc_id":"d","allow_png":false,"rely_on_vml":true})"),
            "Web settings updated");
  // Changing a flag writes the part back under w, the declaration included. The new relyOnVML
  // stands before doNotSaveAsSingleFile, its place in the order of the elements.
  EXPECT_EQ(*part(kWeb), kDeclaration + "<w:webSettings xmlns:w=\"" + main +
                             "\"><w:relyOnVML/><w:doNotSaveAsSingleFile/></w:webSettings>");
  EXPECT_EQ(h.ok("get_web_settings", R"({"doc_id":"d"})"),
            R"({"optimize_for_browser":false,"rely_on_vml":true,"allow_png":false,"do_not_save_as_single_file":true})");
}

TEST_F(PartToolsTest, NewWebSettingsSurviveSaveAndReopen) {
  // The file had no web settings, so this call creates the part; the comparison with the saved
  // entry below shows that it holds the one flag and nothing else.
  EXPECT_EQ(h.ok("update_web_settings", R"({"doc_id":"d","allow_png":true})"), "Web settings updated");
  EXPECT_EQ(h.ok("get_web_settings", R"({"doc_id":"d"})"),
            R"({"optimize_for_browser":false,"rely_on_vml":false,"allow_png":true,"do_not_save_as_single_file":false})");
  // A model edit after the part write: both reach the file.
  h.ok("insert_paragraph", R"({"doc_id":"d","text":"more"})");
  save();
  const auto entries = tessaro::ziptest::entriesOfFile(path);
  // The insertion changed the document through its model and the flag went straight into the
  // package. Saving must not let one replace the other, so the raw entries of both are checked.
  EXPECT_EQ(*tessaro::ziptest::entry(entries, kWeb),
            kDeclaration + "<w:webSettings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
                           "<w:allowPNG/></w:webSettings>");
  EXPECT_NE(tessaro::ziptest::entry(entries, "word/_rels/document.xml.rels")
                ->find("relationships/webSettings\" Target=\"webSettings.xml\""),
            std::string::npos);
  EXPECT_NE(tessaro::ziptest::entry(entries, "[Content_Types].xml")->find("PartName=\"/word/webSettings.xml\""),
            std::string::npos);
  EXPECT_NE(tessaro::ziptest::entry(entries, "word/document.xml")->find("more"), std::string::npos);
  // Reads the flag once more from the file under a new id, so the answer cannot come from the
  // state "d" still holds.
  open("r");
  EXPECT_EQ(h.ok("get_web_settings", R"({"doc_id":"r"})"),
            R"({"optimize_for_browser":false,"rely_on_vml":false,"allow_png":true,"do_not_save_as_single_file":false})");
}

TEST_F(PartToolsTest, HugeHostilePartsAreScannedOnceAndNamesAreStoredAsTheyReadBack) {
  // Many unclosed persons, each with an author, and a closed one at the end:
  // a scan that searched the rest of the part for every element would not
  // finish in reasonable time.
  std::string unclosed;
  // One pair is 59 characters, so the part is about 2.4 million characters long. A scan that read
  // to the end from each of the 40000 persons would go through some 47 billion.
  for (int i = 0; i < 40000; ++i) unclosed += "<w15:person w15:author=\"x\"><w15:presenceInfo w15:userId=\"u\"";
  givePart(kPeople, kDeclaration + "<w15:people " + kW15 + ">" + unclosed + "</w15:people>");
  EXPECT_EQ(h.ok("list_people", R"({"doc_id":"d"})"), "[]");
  // With persons in the part that cannot be read, adding one is refused, and the session stays
  // unchanged.
  EXPECT_TRUE(h.call("add_person", R"({"doc_id":"d","display_name":"B"})").isError);
  EXPECT_FALSE(session().dirty);

  givePart(kPeople, kDeclaration + "<w15:people " + kW15 + ">" + person("AB") + "</w15:people>");
  EXPECT_EQ(h.ok("add_person", R"({"doc_id":"d","display_name":"A\u0001B"})"), R"({"person_id":"AB_2"})");
  EXPECT_EQ(h.ok("add_person", R"({"doc_id":"d","display_name":"C\tD"})"), R"({"person_id":"C\tD"})");
  // The tab has to be written as a character reference, because an XML reader turns a plain tab in
  // an attribute into a space and the name would read back changed.
  EXPECT_NE(part(kPeople)->find("w15:author=\"C&#9;D\""), std::string::npos);
  EXPECT_NE(h.ok("list_people", R"({"doc_id":"d"})").find(R"({"person_id":"C\tD")"), std::string::npos);
}

// A model edit that adds a relationship after the parts were added: the
// relationships part is rewritten with every entry and no id used twice.
TEST_F(PartToolsTest, NewPartsKeepTheirRegistrationThroughALaterRelationshipEdit) {
  // The two parts register themselves in the package first; the image then adds a relationship
  // through the document model. The order matters, as the later rewrite of the relationships is
  // what could drop the earlier entries or reuse their ids.
  h.ok("add_person", R"({"doc_id":"d","display_name":"A"})");
  h.ok("update_web_settings", R"({"doc_id":"d","allow_png":true})");
  h.ok("insert_image", R"({"doc_id":"d","file_name":"dot.png","width":1,"height":1,"base64":)"
                       R"("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg=="})");
  save();
  const auto entries = tessaro::ziptest::entriesOfFile(path);
  const std::string rels = *tessaro::ziptest::entry(entries, "word/_rels/document.xml.rels");
  for (const char* type : {"relationships/people\"", "relationships/webSettings\"", "relationships/image\""}) {
    EXPECT_NE(rels.find(type), std::string::npos) << type << "\n" << rels;
  }
  std::set<std::string> ids;
  std::size_t count = 0;
  // Walks over every relationship id. The end quote is searched from at + 4, just past the opening
  // quote, and equal sizes of set and count mean that no id occurs twice.
  for (std::size_t at = rels.find("Id=\""); at != std::string::npos; at = rels.find("Id=\"", at + 1), ++count) {
    ids.insert(rels.substr(at, rels.find('"', at + 4) - at));
  }
  EXPECT_EQ(ids.size(), count) << rels;
  // The content types are a separate list and have to keep both parts as well, or the
  // relationships would point at parts without a declared type.
  const std::string types = *tessaro::ziptest::entry(entries, "[Content_Types].xml");
  EXPECT_NE(types.find("PartName=\"/word/people.xml\""), std::string::npos) << types;
  EXPECT_NE(types.find("PartName=\"/word/webSettings.xml\""), std::string::npos) << types;
  open("r");
  // Any non-empty list will do: the person is reached again through the rewritten relationships.
  EXPECT_NE(h.ok("list_people", R"({"doc_id":"r"})"), "[]");
}

// On real files, with a people part from Word and without one: an e-mail
// is stored where Word keeps it and read back, a colour is reported as not
// stored, and the id add_person answers keeps naming its person through
// renames, a save and a reopen, so delete_person finds it.
TEST(PartToolsCorpusTest, PeopleKeepTheirEmailAndTheirIds) {
  VELNOR_REQUIRE_CORPUS("public");
  for (const std::string file : {"docx2python__comments.docx", "openxmlsdk__2_Comments.docx"}) {
    SCOPED_TRACE(file);
    TempDir dir;
    Harness h{PackageIO::library()};
    const std::string source = velnor::testing::corpusCopy(velnor::testing::corpusFolder("public") / file, dir.path);
    h.ok("open_document", R"({"doc_id":"a","path":)" + testing::quoted(source) + "}");
    // The file's own people, which may be none, serve as the baseline: the listing has to return
    // to exactly this text at the end.
    const std::string before = h.ok("list_people", R"({"doc_id":"a"})");

    // Addresses that could not be read back as themselves are refused.
    for (const std::string email : {"", "a::b@x.org"}) {
      // The address is stored inside a user id whose fields are separated by "::", so one
      // containing that sequence would be split in the wrong place when read back.
      EXPECT_EQ(h.error("add_person", R"({"doc_id":"a","display_name":"Ann","email":)" + testing::quoted(email) + "}"),
                "Error: Invalid parameter 'email': an e-mail address must not be empty or contain \"::\"");
    }
    EXPECT_EQ(h.ok("list_people", R"({"doc_id":"a"})"), before);
    EXPECT_FALSE(h.server.sessions().find("a")->dirty);

    // The reply is parsed because the id differs from run to run and the later calls need it.
    const Json added = Json::parse(
        h.ok("add_person", R"({"doc_id":"a","display_name":"Ann Lee","email":"ann@example.com","color":"#C00000"})"));
    const std::string ann = added["person_id"];
    // The form of a version 4 GUID: the third group begins with 4 and the fourth with 8, 9, a or
    // b.
    const std::regex guid("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
    EXPECT_TRUE(std::regex_match(ann, guid)) << ann;
    EXPECT_EQ(added["note"], "color was not stored: the people part has no place for it");
    // Without an e-mail Bo gets no guid, and the id is simply the name.
    EXPECT_EQ(h.ok("add_person", R"({"doc_id":"a","display_name":"Bo"})"), R"({"person_id":"Bo"})");
    // Renaming someone whose id is the name changes the id, so the reply has to tell the new one.
    // The colour is refused in the same reply while the renaming still takes effect.
    EXPECT_EQ(h.ok("update_person", R"({"doc_id":"a","person_id":"Bo","display_name":"Bob","color":"red"})"),
              "Updated person Bo (person_id is now Bob); color was not stored: the people part has no place for it");
    // Ann has a guid, so neither a new name nor a new e-mail touches her id, and the reply names
    // no other.
    EXPECT_EQ(h.ok("update_person", R"({"doc_id":"a","person_id":")" + ann + R"(","display_name":"Ann Li"})"),
              "Updated person " + ann);
    EXPECT_EQ(h.ok("update_person", R"({"doc_id":"a","person_id":")" + ann + R"(","email":"ann.li@example.com"})"),
              "Updated person " + ann);
    const std::string path = dir.file("out.docx");
    h.ok("save_document", R"({"doc_id":"a","path":)" + testing::quoted(path) + "}");

    h.ok("open_document", R"({"doc_id":"b","path":)" + testing::quoted(path) + "}");
    const std::string listed = h.ok("list_people", R"({"doc_id":"b"})");
    // Builds the expected listing from the baseline: its closing bracket is cut off and a comma
    // added unless it was empty. New persons stand after the file's own, in the order they were
    // added.
    EXPECT_EQ(listed, before.substr(0, before.size() - 1) + (before == "[]" ? "" : ",") + R"({"person_id":")" + ann +
                          R"(","display_name_id":"Ann Li","display_name":"Ann Li","email":"ann.li@example.com","color":null,"provider_id":"AD"},)"
                          R"({"person_id":"Bob","display_name_id":"Bob","display_name":"Bob","email":null,"color":null,"provider_id":"None"}])");
    // A person known by name only gets a guid with its first e-mail: its new id is named.
    const std::string cy = h.ok("update_person", R"({"doc_id":"b","person_id":"Bob","email":"bob@example.com"})");
    // The new id cannot be predicted, so only its shape is checked, 36 characters of hex digits
    // and hyphens.
    EXPECT_TRUE(std::regex_match(cy, std::regex("Updated person Bob \\(person_id is now [0-9a-f-]{36}\\)"))) << cy;
    EXPECT_NE(h.ok("list_people", R"({"doc_id":"b"})").find(R"("display_name":"Bob","email":"bob@example.com")"),
              std::string::npos);
    // The ids add_person gave still find their persons.
    EXPECT_EQ(h.ok("delete_person", R"({"doc_id":"b","person_id":")" + ann + "\"}"), R"({"comments_orphaned":0})");
    // In document "a", still open, Bo has since been renamed to Bob, and the id first handed out
    // must still find the person there.
    EXPECT_EQ(h.ok("delete_person", R"({"doc_id":"a","person_id":"Bo"})"), R"({"comments_orphaned":0})");
    // In document "b" the same person got a guid along with the e-mail, and the earlier id "Bob"
    // must keep working beside it.
    EXPECT_EQ(h.ok("delete_person", R"({"doc_id":"b","person_id":"Bob"})"), R"({"comments_orphaned":0})");
    // With both added persons gone, the file's own people must be listed exactly as before, so no
    // deletion reached further than its person.
    EXPECT_EQ(h.ok("list_people", R"({"doc_id":"b"})"), before);
  }
}

}  // namespace part_tools_test
}  // namespace velnor::server
