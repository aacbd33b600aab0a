/*
 * Drives the document property tools through a harness that takes a tool name with JSON arguments
 * and returns the reply text. The first group works on in-memory sessions: it sets fields, lists
 * them, then looks into the session to see what was marked as changed. The second group opens a
 * small package, saves it and compares the session with the saved file, reopened or read entry by
 * entry. Replies are compared whole in most checks, so the wording, field order and line breaks of
 * a listing count as behaviour.
 */
#include <gtest/gtest.h>

#include "server/WordMCPServer.h"
#include "server/support/SavingHarness.h"
#include "server/support/ServerHarness.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/text/Dates.h"

namespace velnor::server {
namespace document_properties_tools_test {

using testing::Harness;
using namespace tessaro;

struct DocumentPropertiesToolsTest : ::testing::Test {
  Harness h;
  void SetUp() override { h.ok("create_document", R"({"doc_id":"d"})"); }
  // Looks the session up again on each call, so it shows the state after the latest tool call. The
  // session "d" must exist, since the result of the lookup is dereferenced unchecked.
  const WordDocument& doc() { return h.server.sessions().find("d")->document; }
};

TEST_F(DocumentPropertiesToolsTest, ANewDocumentHasNoneAndSetFieldsAreListed) {
  EXPECT_EQ(h.ok("get_document_properties", R"({"doc_id":"d"})"), "No document properties set");
  EXPECT_EQ(h.ok("set_document_properties", R"({"doc_id":"d","title":"Q"})"), "Updated document properties");
  EXPECT_EQ(h.ok("get_document_properties", R"({"doc_id":"d"})"), "Document Properties:\n- Title: Q\n");
  EXPECT_TRUE(doc().modifiedParts.contains("docProps/core.xml"));
  EXPECT_TRUE(h.server.sessions().find("d")->dirty);
}

TEST_F(DocumentPropertiesToolsTest, OnlyGivenStringsChangeTheirFields) {
  // The steps run in order on one session and build on each other: the second listing still shows
  // title T and subject S because 7 and null left the values of the first step in place.
  const struct {
    std::string args, listing;
  } steps[] = {
      {R"("title":"T","subject":"S","creator":"C","keywords":"a, b,c","description":"D")",
       "- Title: T\n- Subject: S\n- Creator: C\n- Keywords: a, b,c\n- Description: D\n"},
      // Values of another kind are passed over; an empty text is a value.
      {R"("title":7,"subject":null,"creator":"")",
       "- Title: T\n- Subject: S\n- Creator: \n- Keywords: a, b,c\n- Description: D\n"},
      {"", "- Title: T\n- Subject: S\n- Creator: \n- Keywords: a, b,c\n- Description: D\n"},
  };
  for (const auto& s : steps) {
    // The empty case needs its own text, because joining nothing after the comma would give
    // invalid JSON.
    const std::string args = s.args.empty() ? R"({"doc_id":"d"})" : R"({"doc_id":"d",)" + s.args + "}";
    EXPECT_EQ(h.ok("set_document_properties", args), "Updated document properties") << s.args;
    EXPECT_EQ(h.ok("get_document_properties", R"({"doc_id":"d"})"), "Document Properties:\n" + s.listing) << s.args;
  }
}

TEST_F(DocumentPropertiesToolsTest, TheFieldsNoToolSetsAreListedWithTimesInUTC) {
  WordDocument document;
  // These fields are written into a document directly and the document is put into the session
  // table by hand, since the set tool takes no argument for them.
  document.properties.lastModifiedBy = "Editor";
  document.properties.revision = 12;
  // 23:05:09 at two hours ahead of UTC is 21:05:09 UTC, still on the leap day, which is what the
  // listing below must show.
  document.properties.created = *parseISO8601("2024-02-29T23:05:09+02:00");
  document.properties.modified = *parseISO8601("2025-12-31T00:00:00Z");
  Session s;
  s.document = std::move(document);
  h.server.sessions().insert("p", std::move(s));
  EXPECT_EQ(h.ok("get_document_properties", R"({"doc_id":"p"})"),
            "Document Properties:\n- Last Modified By: Editor\n- Revision: 12\n- Created: 2024-02-29 21:05:09 "
            "+0000\n- Modified: 2025-12-31 00:00:00 +0000\n");
  // The tool leaves them alone.
  h.ok("set_document_properties", R"({"doc_id":"p","title":"New"})");
  const auto& p = h.server.sessions().find("p")->document.properties;
  EXPECT_EQ(p.revision, 12);
  EXPECT_EQ(p.lastModifiedBy, "Editor");
}

TEST_F(DocumentPropertiesToolsTest, Refusals) {
  // In the last case the session "d" exists, yet the reply is about the missing file: a
  // source_path is followed even when a doc_id comes with it.
  const struct {
    std::string tool, args, reply;
  } cases[] = {
      {"set_document_properties", R"({"title":"x"})", "Error: Missing required parameter: doc_id"},
      {"set_document_properties", R"({"doc_id":"zz","title":"x"})", "Error: Document not found: zz"},
      {"get_document_properties", "{}", "Error: Missing required parameter: source_path or doc_id"},
      {"get_document_properties", R"({"doc_id":"zz"})", "Error: Document not found: zz"},
      {"get_document_properties", R"({"doc_id":"d","source_path":"/nowhere/x.docx"})",
       "Error: File not found: /nowhere/x.docx"},
  };
  for (const auto& c : cases) EXPECT_EQ(h.error(c.tool, c.args), c.reply) << c.tool << c.args;
}

// A save fills in the creator, revision and times the document left unset:
// the session then lists what the saved file holds, after a later save too.
TEST(DocumentPropertiesSaveTest, TheSessionHoldsWhatTheSaveFilledIn) {
  testing::SavingHarness h;
  h.open(packagetest::Package::minimal("<w:p><w:r><w:t>Body</w:t></w:r></w:p>"));
  h.ok("set_document_properties", R"({"doc_id":"d","title":"T"})");
  // Saves "d" under the given name and returns the listing of the file as reopened. The copy is
  // opened as "e" and closed again, so the second call can use the same id.
  const auto saveAndReopen = [&](const std::string& name) {
    h.ok("save_document", R"({"doc_id":"d","path":)" + testing::quoted(h.dir.file(name)) + "}");
    h.ok("open_document", R"({"doc_id":"e","path":)" + testing::quoted(h.dir.file(name)) + "}");
    const std::string reopened = h.ok("get_document_properties", R"({"doc_id":"e"})");
    h.ok("close_document", R"({"doc_id":"e"})");
    return reopened;
  };
  const std::string first = saveAndReopen("one.docx");
  // No tool call set a creation time, so the line must come from the save.
  EXPECT_NE(first.find("- Created: "), std::string::npos) << first;
  EXPECT_EQ(h.ok("get_document_properties", R"({"doc_id":"d"})"), first);
  h.ok("set_document_properties", R"({"doc_id":"d","subject":"S"})");
  const std::string second = saveAndReopen("two.docx");
  EXPECT_EQ(h.ok("get_document_properties", R"({"doc_id":"d"})"), second);
}

// A package without document properties: the properties were written into
// a new docProps/core.xml that the package's relationships did not name, so
// Word showed none of them. The new part is now named, once.
TEST(DocumentPropertiesSaveTest, APropertiesPartMadeByTheSaveIsNamedByThePackage) {
  testing::SavingHarness h;
  h.open(packagetest::Package::minimal("<w:p><w:r><w:t>Body</w:t></w:r></w:p>"));
  h.ok("set_document_properties", R"({"doc_id":"d","title":"T"})");
  const std::string rels = h.savedEntry("_rels/.rels");
  const std::string type = "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";
  EXPECT_EQ(testing::occurrences(rels, type), 1u) << rels;
  EXPECT_NE(rels.find("Target=\"docProps/core.xml\""), std::string::npos) << rels;
  // Adding the new relationship must leave the one to the main document in place.
  EXPECT_NE(rels.find("officeDocument/2006/relationships/officeDocument"), std::string::npos) << rels;
  h.ok("set_document_properties", R"({"doc_id":"d","subject":"S"})");
  // A second save, after another property edit, must find the relationship already there and not
  // add a second one.
  EXPECT_EQ(testing::occurrences(h.savedEntry("_rels/.rels", "d", "again.docx"), type), 1u);
}

}  // namespace document_properties_tools_test
}  // namespace velnor::server
