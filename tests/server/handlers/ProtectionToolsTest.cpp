/*
 * Runs the tools that protect a document or open a region for editing through a test server, and
 * checks both their replies and what they leave behind. The first tests work on an in-memory
 * session of three paragraphs, which the fixture stores before each test. The password hash and
 * the check that accepts or refuses a password are also called directly, without a server. The
 * saved-file tests start from a small package, save it and compare pieces of its XML as exact
 * text, so white space and attribute order count. The last test checks that passwords stay out of
 * the debug log.
 */
#include <gtest/gtest.h>

#include "server/WordMCPServer.h"
#include "server/support/SavingHarness.h"
#include "server/support/ServerHarness.h"
#include "tessaro/crypto/PasswordHash.h"
#include "tessaro/operations/DocumentProtection.h"

namespace velnor::server {
namespace protection_tools_test {

using testing::Harness;
using testing::SavingHarness;
using testing::occurrences;
using namespace tessaro;

// Gives each test its own session "d" with paragraphs at indexes 0 to 2, so 3 is the first index
// out of range.
struct ProtectionToolsTest : ::testing::Test {
  Harness h;
  void SetUp() override {
    Session s;
    for (const char* text : {"zero", "one", "two"}) s.document.appendParagraph(Paragraph(text));
    // Emptied after the paragraphs are added, so that the session starts with no part listed as
    // modified.
    s.document.modifiedParts.clear();
    s.trackChangesEnforced = false;
    h.server.sessions().insert("d", std::move(s));
  }
  // The result of find is used unchecked, so this works only while "d" is in the store.
  const Session& session() { return *h.server.sessions().find("d"); }
  const WordDocument& doc() { return session().document; }
};

TEST_F(ProtectionToolsTest, RepliesOfEachTool) {
  // A password counts when it is a string, even an empty one: "" gives the reply with "(password
  // protected)", while the number 7 is passed over and the protection is set without a password.
  // The editor 5 is passed over in the same way. The order of the cases matters: the protection
  // set with "" is the one the next case removes by sending "" again.
  const std::vector<testing::ToolCase> cases = {
      {"protect_document", R"("protection_type":"readOnly","password":"pw")",
       "Document protection enabled: readOnly (password protected)"},
      {"protect_document", R"("protection_type":"forms","password":7)", "Document protection enabled: forms"},
      {"protect_document", R"("protection_type":"comments","password":"")",
       "Document protection enabled: comments (password protected)"},
      {"unprotect_document", R"("password":"")", "Document protection removed"},
      {"unprotect_document", "\"x\":1", "Document protection removed"},
      {"restrict_editing_region", R"("start_paragraph":0,"end_paragraph":0)", "Editable region set: paragraphs 0 to 0"},
      {"restrict_editing_region", R"("start_paragraph":1,"end_paragraph":2,"editor":"ann@example.com")",
       "Editable region set: paragraphs 1 to 2 (editor: ann@example.com)"},
      {"restrict_editing_region", R"("start_paragraph":0,"end_paragraph":2,"editor":5)",
       "Editable region set: paragraphs 0 to 2"},
  };
  testing::expectReplies(h, cases, false);
}

TEST_F(ProtectionToolsTest, RefusalsLeaveTheSessionClean) {
  // Type names are matched with their exact case. Both indexes must lie in 0 to 2 and the end may
  // not come before the start. The message names the index at fault, the start being judged first,
  // so -1 to 9 reports -1. The largest signed 64-bit value comes back unchanged, so it is not
  // narrowed on the way. The number 1.0 does not count as an integer, and the parameter is
  // reported as missing.
  const std::vector<testing::ToolCase> cases = {
      {"protect_document", R"("protection_type":"ReadOnly")",
       "Error: Invalid protection type. Valid options: readOnly, comments, trackedChanges, forms"},
      {"protect_document", R"("password":"pw")", "Error: Missing required parameter: protection_type"},
      {"restrict_editing_region", R"("start_paragraph":2,"end_paragraph":1)", "Error: Invalid index: 1"},
      {"restrict_editing_region", R"("start_paragraph":3,"end_paragraph":3)", "Error: Invalid index: 3"},
      {"restrict_editing_region", R"("start_paragraph":-1,"end_paragraph":9)", "Error: Invalid index: -1"},
      {"restrict_editing_region", R"("start_paragraph":0,"end_paragraph":9223372036854775807)",
       "Error: Invalid index: 9223372036854775807"},
      {"restrict_editing_region", R"("start_paragraph":0,"end_paragraph":1.0)",
       "Error: Missing required parameter: end_paragraph"},
  };
  testing::expectReplies(h, cases, true);
}

TEST_F(ProtectionToolsTest, APasswordProtectionGivesWayOnlyToItsPassword) {
  h.ok("protect_document", R"({"doc_id":"d","protection_type":"trackedChanges","password":"s3cret"})");
  // Stops the test when there is no protection, because the next line reads through it.
  ASSERT_TRUE(doc().documentProtection);
  // This refers into the session's own protection, so it may be read only until that protection is
  // removed or replaced further down.
  const auto& attributes = doc().documentProtection->attributes;
  EXPECT_EQ(attributes.at("w:edit"), "trackedChanges");
  EXPECT_EQ(attributes.at("w:cryptAlgorithmSid"), "14");
  EXPECT_EQ(attributes.at("w:cryptSpinCount"), "100000");
  // The sizes are those of the decoded bytes. The attributes themselves are longer: 16 bytes take
  // 24 Base64 characters and 64 bytes take 88.
  EXPECT_EQ(crypto::base64Decode(attributes.at("w:salt"))->size(), 16u);
  EXPECT_EQ(crypto::base64Decode(attributes.at("w:hash"))->size(), 64u);
  EXPECT_EQ(doc().documentProtection->toXML().find("s3cret"), std::string::npos);

  // Reset by hand after the successful protect, so that a true flag inside the loop could come
  // only from a refused unprotect.
  h.server.sessions().find("d")->dirty = false;
  // A wrong password, one in another case, a missing one and one that is not a string are all
  // refused with the same message prefix, and the protection stays.
  for (const std::string args : {R"("password":"wrong")", R"("password":"S3CRET")", "\"x\":0", R"("password":1)"}) {
    const std::string reply = h.error("unprotect_document", R"({"doc_id":"d",)" + args + "}");
    EXPECT_TRUE(reply.starts_with("Error: Invalid parameter 'password': ")) << reply;
    EXPECT_TRUE(doc().documentProtection) << args;
    EXPECT_FALSE(session().dirty) << args;
  }
  EXPECT_EQ(h.ok("unprotect_document", R"({"doc_id":"d","password":"s3cret"})"), "Document protection removed");
  EXPECT_FALSE(doc().documentProtection);
  // The same password protects again under a fresh salt.
  h.ok("protect_document", R"({"doc_id":"d","protection_type":"readOnly","password":"s3cret"})");
  // Copied into a string, because the second protect replaces the attributes it is read from.
  const std::string firstSalt = doc().documentProtection->attributes.at("w:salt");
  h.ok("protect_document", R"({"doc_id":"d","protection_type":"readOnly","password":"s3cret"})");
  EXPECT_NE(doc().documentProtection->attributes.at("w:salt"), firstSalt);
}

// Word's first stage of the hash, and a protection written by Word in the
// newer attribute family, checked the same way.
TEST(ProtectionHashTest, LegacyKeyAndBothAttributeFamilies) {
  // The key is text of eight hexadecimal digits, that is 32 bits.
  EXPECT_EQ(crypto::legacyPasswordKey("Example"), "7EEDCE64");
  EXPECT_EQ(crypto::legacyPasswordKey(""), "00000000");
  // Only the first 15 characters count.
  EXPECT_EQ(crypto::legacyPasswordKey("abcdefghijklmnopq"), crypto::legacyPasswordKey("abcdefghijklmno"));
  // The raw salt goes into the hash, while the attribute holds its Base64 form. A check that
  // forgot to decode the attribute would compute another hash.
  const std::string salt = "0123456789abcdef";
  DocumentProtection newer;
  // Algorithm, salt and spin count are the same values that are passed to protectionHash, so the
  // password is accepted only if the check reads all three from the attributes. The "ä" makes the
  // result depend on how characters beyond ASCII are turned into bytes.
  newer.attributes = {{"w:edit", "readOnly"},
                      {"w:algorithmName", "SHA-256"},
                      {"w:saltValue", crypto::base64Encode(salt)},
                      {"w:spinCount", "10"},
                      {"w:hashValue", crypto::base64Encode(crypto::protectionHash(crypto::HashAlgorithm::sha256,
                                                                                    salt, "pässword", 10))}};
  EXPECT_TRUE(protectionAcceptsPassword(newer, "pässword"));
  EXPECT_FALSE(protectionAcceptsPassword(newer, "passwort"));
  EXPECT_FALSE(protectionAcceptsPassword(newer, std::nullopt));
  // With an algorithm name that is not supported the check throws, even for the right password. A
  // caller must be ready for that as well as for a plain false.
  newer.attributes["w:algorithmName"] = "MD5";
  EXPECT_THROW(protectionAcceptsPassword(newer, "pässword"), WordError);
  // A protection without any hash attributes asks for no password, so a missing one is accepted.
  DocumentProtection none;
  none.attributes = {{"w:edit", "forms"}, {"w:enforcement", "1"}};
  EXPECT_TRUE(protectionAcceptsPassword(none, std::nullopt));
}

const std::string kSettingsHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:settings "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">";
// Settings that stand before the protection in the part. Together with kSettingsAfter they fix the
// one place where it may appear.
const std::string kSettingsBefore = "\n  <w:zoom w:percent=\"120\"/>\n  <w:proofState w:spelling=\"clean\"/>";
// Starts with the line break and indent of the next setting, so joining the pieces without a
// protection leaves no gap.
const std::string kSettingsAfter =
    "\n  <w:defaultTabStop w:val=\"708\"/>\n  <w:characterSpacingControl w:val=\"doNotCompress\"/>"
    "\n  <w:compat><w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
    "w:val=\"15\"/></w:compat>\n  <w:rsids><w:rsidRoot w:val=\"00AB12CD\"/></w:rsids>\n</w:settings>";

// Puts the given text between the two groups of settings as it stands; an empty string gives a
// part without protection. The second paragraph already holds an editable range with id 1, which
// the region tests rely on.
packagetest::Package packageWithSettings(const std::string& protection) {
  return packagetest::Package::minimal(
             "<w:p><w:r><w:t>zero</w:t></w:r></w:p><w:p><w:permStart w:id=\"1\" w:edGrp=\"everyone\"/>"
             "<w:r><w:t>one</w:t></w:r><w:permEnd w:id=\"1\"/></w:p>")
      .set("word/settings.xml", kSettingsHead + kSettingsBefore + protection + kSettingsAfter);
}

// The settings part is edited in place: the protection is added, replaced
// (a repeated one dropped) or removed at its schema place, every other
// setting as it was; the password is nowhere in the package.
TEST(ProtectionToolsSaved, TheSettingsPartHoldsOneProtectionBesideAllItsOtherSettings) {
  const struct {
    std::string name, asRead;
  } cases[] = {
      {"none", ""},
      {"one", "\n  <w:documentProtection w:edit=\"forms\" w:enforcement=\"1\"/>"},
      {"two", "\n  <w:documentProtection w:edit=\"forms\" w:enforcement=\"1\"/>\n  <w:documentProtection "
              "w:edit=\"comments\"/>"},
  };
  for (const auto& c : cases) {
    // Each case gets a new harness, because all of them use the same session ids and file names.
    SavingHarness h;
    h.open(packageWithSettings(c.asRead));
    // A password distinctive enough that no Base64 hash holds it by chance.
    h.ok("protect_document", R"({"doc_id":"d","protection_type":"readOnly","password":"pw-Zq9!x"})");
    // Only names the file. The savedEntry call below, given the same file name, has to run before
    // anything is read from this path.
    const std::string path = h.dir.file("protected.docx");
    const std::string settings = h.savedEntry("word/settings.xml", "d", "protected.docx");
    EXPECT_EQ(occurrences(settings, "<w:documentProtection "), 1u) << c.name << settings;
    // Also requires the hash class to be the first attribute of the new element.
    const std::size_t at = settings.find("<w:documentProtection w:cryptAlgorithmClass=\"hash\"");
    ASSERT_NE(at, std::string::npos) << c.name << settings;
    // Adding 2 steps over the "/>", so the text from here on begins with the line break that opens
    // kSettingsAfter.
    const std::size_t close = settings.find("/>", at) + 2;
    EXPECT_EQ(settings.substr(0, at), kSettingsHead + kSettingsBefore + "\n  ") << c.name;
    EXPECT_EQ(settings.substr(close), kSettingsAfter) << c.name;
    EXPECT_NE(settings.find("w:edit=\"readOnly\" w:enforcement=\"1\""), std::string::npos) << settings;
    for (const auto& [entry, bytes] : tessaro::ziptest::entriesOfFile(path)) {
      EXPECT_EQ(bytes.find("pw-Zq9!x"), std::string::npos) << entry;
    }
    for (const auto& event : h.server.debugLog().events()) {
      // Looks for a shorter piece of the password, so a value cut off after it would be found too.
      for (const auto& [key, value] : event.keyValues) EXPECT_EQ(value.find("pw-Zq9"), std::string::npos) << key;
    }

    // Read back, the protection still asks for its password; removed, the
    // part is as it was without one.
    h.ok("open_document", R"({"doc_id":"again","path":)" + testing::quoted(path) + "}");
    h.error("unprotect_document", R"({"doc_id":"again","password":"nope"})");
    h.ok("unprotect_document", R"({"doc_id":"again","password":"pw-Zq9!x"})");
    // The line break and indent before the protection must go with it. Otherwise this comparison
    // would fail on an empty line.
    EXPECT_EQ(h.savedEntry("word/settings.xml", "again", "plain.docx"),
              kSettingsHead + kSettingsBefore + kSettingsAfter)
        << c.name;
  }
}

TEST(ProtectionToolsSaved, AnEditableRegionGetsAnIdNoOtherRangeUses) {
  SavingHarness h;
  h.open(packageWithSettings(""));
  // The "&" in the editor must be escaped in the attribute, and the id must be 2 because the
  // second paragraph already uses 1.
  h.ok("restrict_editing_region", R"({"doc_id":"d","start_paragraph":0,"end_paragraph":0,"editor":"a&b"})");
  const std::string xml = h.savedEntry("word/document.xml");
  EXPECT_NE(xml.find(R"(<w:p><w:permStart w:id="2" w:ed="a&amp;b"/><w:r><w:t>zero</w:t></w:r><w:permEnd w:id="2"/></w:p>)"),
            std::string::npos)
      << xml;
  EXPECT_EQ(occurrences(xml, "w:permStart w:id=\"1\""), 1u);
}

// The editor may be a person or one of Word's editor groups: a group's name
// is written as that group (w:ed="everyone" names a person so called, and
// Word lets no one else edit the region).
TEST(ProtectionToolsSaved, AnEditorNamingAGroupIsWrittenAsTheGroup) {
  // Group names are recognised in any case shown here and written in lower case. Only a whole name
  // counts, so "everyone else" is written as a person.
  const struct {
    const char* editor;
    const char* start;
  } cases[] = {
      {"everyone", R"(<w:permStart w:id="2" w:edGrp="everyone"/>)"},
      {"Everyone", R"(<w:permStart w:id="2" w:edGrp="everyone"/>)"},
      {"editors", R"(<w:permStart w:id="2" w:edGrp="editors"/>)"},
      {"Current", R"(<w:permStart w:id="2" w:edGrp="current"/>)"},
      {"ann@example.com", R"(<w:permStart w:id="2" w:ed="ann@example.com"/>)"},
      {"everyone else", R"(<w:permStart w:id="2" w:ed="everyone else"/>)"},
  };
  for (const auto& c : cases) {
    SavingHarness h;
    h.open(packageWithSettings(""));
    const std::string args =
        std::string(R"({"doc_id":"d","start_paragraph":0,"end_paragraph":0,"editor":")") + c.editor + "\"}";
    // The reply repeats the editor as it was sent: "Everyone" keeps its capital here although the
    // XML says "everyone".
    EXPECT_EQ(h.ok("restrict_editing_region", args),
              std::string("Editable region set: paragraphs 0 to 0 (editor: ") + c.editor + ")");
    const std::string xml = h.savedEntry("word/document.xml");
    // The start mark must come before the first run and the end mark after the last one, both
    // inside the paragraph and with the same id.
    EXPECT_NE(xml.find(std::string("<w:p>") + c.start + "<w:r><w:t>zero</w:t></w:r><w:permEnd w:id=\"2\"/></w:p>"),
              std::string::npos)
        << c.editor << "\n"
        << xml;
  }
}

TEST(DebugLogRedaction, PasswordsNeverReachALine) {
  std::vector<std::string> lines;
  // The callback copies each line into a string, since a string_view does not own its text.
  DebugLog log(true, [&](std::string_view line) { lines.emplace_back(line); });
  log.log("call", {{"password", "hunter2"}, {"current_password", "hunter3"}, {"doc_id", "d"}});
  ASSERT_EQ(lines.size(), 1u);
  // Both passwords begin with "hunter", so one search covers the key "password" and the key
  // "current_password".
  EXPECT_EQ(lines[0].find("hunter"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("d"), std::string::npos);
  // The stored event is checked apart from the printed line, because it can be read later through
  // events().
  EXPECT_EQ(log.events().back().keyValues[0].second, "<redacted>");
}

}  // namespace protection_tools_test
}  // namespace velnor::server
