/*
 * Parses a settings part into two switches, a list of kept children and the root's attributes,
 * then writes these back with FixedParts::settingsXML and parses the result again. Both tests read
 * kSettings. The switches travel as booleans and the rest as kept children, so the writer has to
 * merge the two groups back into one sequence.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaro/reader/SettingsReader.h"
#include "tessaro/writer/FixedParts.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {
namespace settings_reader_test {

const std::string kSettings =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\">"
    "<w:zoom w:percent=\"100\"/><w:trackRevisions w:val=\"false\"/>"
    "<w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\"/>"
    "<w:defaultTabStop w:val=\"708\"/><w:evenAndOddHeaders/>"
    "<w:compat><w:compatSetting w:name=\"compatibilityMode\" w:uri=\"http://schemas.microsoft.com/office/word\" "
    "w:val=\"14\"/></w:compat><w14:docId w14:val=\"2B\"/></w:settings>";

TEST(SettingsReaderTest, SwitchesAndKeptChildren) {
  const SettingsRead read = parseSettings(XMLPart(kSettings, "word/settings.xml"));
  EXPECT_TRUE(read.evenAndOddHeaders);
  EXPECT_FALSE(read.trackRevisions);  // an explicit off is off
  std::vector<std::string> names;
  for (const auto& child : read.kept.children) names.push_back(child.name);
  // The two switches are missing from this list because they are held as booleans; keeping them
  // here as well would write them twice. Names in the w prefix lose it, while w14:docId keeps its
  // own.
  EXPECT_EQ(names, (std::vector<std::string>{"zoom", "documentProtection", "defaultTabStop", "compat", "w14:docId"}));
  EXPECT_EQ(read.kept.rootAttributes.at("xmlns:w14"), "http://schemas.microsoft.com/office/word/2010/wordml");

  for (const auto& [text, on] : std::vector<std::pair<std::string, bool>>{
           {"<w:trackRevisions/>", true}, {"<w:trackRevisions w:val=\"on\"/>", true},
           {"<w:trackRevisions w:val=\"0\"/>", false}, {"<w:trackRevisions w:val=\"off\"/>", false}, {"", false}}) {
    // The w prefix is bound to urn:w here, so the switch is found without the real namespace. The
    // empty text is the case of an absent element, which reads as off.
    const std::string part = "<w:settings xmlns:w=\"urn:w\">" + text + "</w:settings>";
    EXPECT_EQ(parseSettings(XMLPart(part, "word/settings.xml")).trackRevisions, on) << text;
  }
}

TEST(SettingsReaderTest, RewrittenSettingsKeepWhatWasRead) {
  const SettingsRead read = parseSettings(XMLPart(kSettings, "word/settings.xml"));
  TrackChangesSettings tracking;
  tracking.enabled = true;
  // Tracking is off in the part and on in the argument, so the argument decides. The writer puts
  // trackRevisions after zoom and evenAndOddHeaders after defaultTabStop, between the kept
  // children, and adds characterSpacingControl, which the part lacks.
  const std::string written = FixedParts::settingsXML(read.evenAndOddHeaders, tracking, read.kept);
  EXPECT_EQ(written,
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "\n<w:settings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
            "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\">"
            "\n    <w:zoom w:percent=\"100\"/>"
            "\n    <w:trackRevisions/>"
            "\n    <w:documentProtection w:edit=\"readOnly\" w:enforcement=\"1\"/>"
            "\n    <w:defaultTabStop w:val=\"708\"/>"
            "\n    <w:evenAndOddHeaders/>"
            "\n    <w:characterSpacingControl w:val=\"doNotCompress\"/>"
            "\n    <w:compat><w:compatSetting w:name=\"compatibilityMode\" "
            "w:uri=\"http://schemas.microsoft.com/office/word\" w:val=\"14\"/></w:compat>"
            "\n    <w14:docId w14:val=\"2B\"/>"
            "\n</w:settings>");
  // Read again, the part gives the same settings.
  const SettingsRead again = parseSettings(XMLPart(written, "word/settings.xml"));
  EXPECT_TRUE(again.trackRevisions);
  EXPECT_TRUE(again.evenAndOddHeaders);
  // Five children were kept at first, so six are expected now.
  EXPECT_EQ(again.kept.children.size(), read.kept.children.size() + 1);  // the character spacing line
}

}  // namespace settings_reader_test
}  // namespace tessaro::reader
