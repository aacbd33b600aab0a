#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "support/SchemaValidator.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/zip/PackageArchive.h"
#include "tessaro/zip/ZipHelper.h"

namespace velnor::server {
namespace settings_switch_tools_test {

using testing::LibraryHarness;
using testing::quoted;
using testing::TempDir;

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr const char* kW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// A settings part with no children still has a place for each: the tools
// that set a switch or the protection save over it, and the file opens again.
TEST(SettingsSwitchToolsTest, AnEmptySettingsPartTakesTheSwitchesAndTheProtection) {
  VELNOR_REQUIRE_CORPUS("public");
  const auto source = velnor::testing::corpusFolder("public") / "docx-rs__hello.docx";
  const std::string original = tessaro::packagetest::readFile(source);
  const std::string plainRoot = std::string("<w:settings xmlns:w=\"") + kW + "\"";
  const std::string mcRoot =
      "<w:settings xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\" xmlns:w=\"" +
      std::string(kW) + "\" xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" mc:Ignorable=\"w14\"";
  const std::string children =
      "<w:trackRevisions/><w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\"/><w:evenAndOddHeaders/>";
  const struct {
    std::string settings, saved;
  } cases[] = {
      {plainRoot + "/>", plainRoot + ">" + children + "</w:settings>"},
      {plainRoot + "></w:settings>", plainRoot + ">" + children + "</w:settings>"},
      {mcRoot + " />", mcRoot + " >" + children + "</w:settings>"},
  };
  TempDir dir;
  std::vector<std::string> saved;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.settings);
    const std::string path = dir.file("empty-settings-" + std::to_string(i) + ".docx");
    tessaro::packagetest::writeFile(
        path, tessaro::ZipHelper::pack(&original, {{"word/settings.xml", kDeclaration + c.settings}}));
    LibraryHarness h;
    h.ok("open_document", R"({"doc_id":"s","path":)" + quoted(path) + "}");
    h.ok("enable_track_changes", R"({"doc_id":"s"})");
    h.ok("enable_even_odd_headers", R"({"doc_id":"s","enabled":true})");
    h.ok("protect_document", R"({"doc_id":"s","protection_type":"readOnly"})");
    h.ok("save_document", R"({"doc_id":"s"})");
    h.ok("close_document", R"({"doc_id":"s"})");
    EXPECT_EQ(tessaro::PackageArchive::readFile(path).read("word/settings.xml"), kDeclaration + c.saved);
    EXPECT_EQ(h.ok("open_document", R"({"doc_id":"again","path":)" + quoted(path) + "}").rfind("Opened", 0), 0u);
    saved.push_back(path);
  }
  if (velnor::testing::validatorMissing()) return;
  for (const auto& [file, verdict] : velnor::testing::validatePackages(saved, dir.path)) {
    EXPECT_EQ(verdict.at("word/settings.xml").errorCount, 0) << file;
  }
}

// A package without a settings part (some writers leave it out): the switch
// was written into a new settings part that no relationship named, so Word
// never read it and the file it opened tracked nothing. The new part now
// comes with its relationship and its content type.
TEST(SettingsSwitchToolsTest, ASettingsPartMadeForASwitchIsNamedByThePackage) {
  TempDir dir;
  const std::string path = dir.file("no-settings.docx");
  tessaro::packagetest::Package::minimal().writeTo(path);
  ASSERT_FALSE(tessaro::PackageArchive::readFile(path).contains("word/settings.xml"));
  LibraryHarness h;
  h.ok("open_document", R"({"doc_id":"s","path":)" + quoted(path) + "}");
  h.ok("enable_track_changes", R"({"doc_id":"s"})");
  h.ok("save_document", R"({"doc_id":"s"})");
  h.ok("close_document", R"({"doc_id":"s"})");
  const tessaro::PackageArchive saved = tessaro::PackageArchive::readFile(path);
  ASSERT_NE(saved.read("word/settings.xml").value_or("").find("<w:trackRevisions/>"), std::string::npos);
  EXPECT_NE(saved.read("word/_rels/document.xml.rels")
                .value_or("")
                .find(R"(Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings" )"
                      R"(Target="settings.xml")"),
            std::string::npos);
  EXPECT_NE(saved.read("[Content_Types].xml")
                .value_or("")
                .find(R"(PartName="/word/settings.xml" )"
                      R"(ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml")"),
            std::string::npos);
}

// The switch in the file is the file's until a session switches tracking
// itself: opened without tracking, a file saved with another setting changed
// lost its w:trackRevisions (so Word stopped tracking the next edits), while
// the same save without that edit kept it.
TEST(SettingsSwitchToolsTest, AnotherSettingChangedKeepsTheFilesTrackingSwitch) {
  VELNOR_REQUIRE_CORPUS("public");
  const auto source = velnor::testing::corpusFolder("public") / "docx-rs__hello.docx";
  const std::string original = tessaro::packagetest::readFile(source);
  const std::string root = std::string("<w:settings xmlns:w=\"") + kW + "\">";
  const struct {
    bool tracked;       // the file's switch
    std::string open;   // the open request
    std::string first;  // a tracking call before the edit, if any
    bool saved;         // the switch in the save
  } cases[] = {
      {true, "", "", true},
      {true, R"(,"track_changes":false)", "", true},
      {false, "", "", false},
      {true, "", "disable_track_changes", false},
      {false, "", "enable_track_changes", true},
      {true, R"(,"track_changes":true)", "", true},
      {false, R"(,"track_changes":true)", "", true},
  };
  TempDir dir;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(std::to_string(i));
    const std::string path = dir.file("tracked-" + std::to_string(i) + ".docx");
    const std::string settings =
        root + (c.tracked ? "<w:trackRevisions/>" : "") + "<w:defaultTabStop w:val=\"720\"/></w:settings>";
    tessaro::packagetest::writeFile(path,
                                    tessaro::ZipHelper::pack(&original, {{"word/settings.xml", kDeclaration + settings}}));
    LibraryHarness h;
    h.ok("open_document", R"({"doc_id":"s","path":)" + quoted(path) + c.open + "}");
    if (!c.first.empty()) h.ok(c.first, R"({"doc_id":"s"})");
    h.ok("enable_even_odd_headers", R"({"doc_id":"s","enabled":true})");
    h.ok("save_document", R"({"doc_id":"s"})");
    h.ok("close_document", R"({"doc_id":"s"})");
    const std::string saved = tessaro::PackageArchive::readFile(path).read("word/settings.xml").value_or("");
    EXPECT_NE(saved.find("<w:evenAndOddHeaders/>"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("<w:trackRevisions/>") != std::string::npos, c.saved) << saved;
  }
}

}  // namespace settings_switch_tools_test
}  // namespace velnor::server
