/*
 * Runs a set of edits on real documents through the full path of reading, editing, saving and
 * reading again. What must not change is recorded as XML before the edits and looked for in the
 * saved body afterwards. The saved package is then compared part by part with the input, leaving
 * out the parts the edits may rewrite.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/Corpus.h"
#include "tessaro/operations/Formatting.h"
#include "tessaro/operations/ListOperations.h"
#include "tessaro/operations/StyleOperations.h"
#include "tessaro/operations/TableOperations.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/ZipEntries.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace operations_corpus_test {

namespace fs = std::filesystem;

// Keyed by entry name, so two packages can be compared whatever the order of their entries.
std::map<std::string, std::string> entryMap(const std::string& path) {
  std::map<std::string, std::string> out;
  for (auto& [name, bytes] : ziptest::entriesOfFile(path)) out[name] = bytes;
  return out;
}

// Adds a style and a list, formats the first paragraph and edits the first
// table of real documents; saved and read again, the edits are there and
// every part no edit touched keeps its bytes.
TEST(OperationsCorpusTest, EditsSurviveASaveAndLeaveOtherPartsAlone) {
  VELNOR_REQUIRE_CORPUS("public");
  const std::vector<std::string> files = {"docx-rs__insert_table.docx", "docx-rs__numbering.docx",
                                          "docx-rs__table_style.docx", "docx-rs__nested_table.docx",
                                          "docx-rs__paragraph.docx"};
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    const fs::path source = velnor::testing::corpusFolder("public") / name;
    // A document absent from the folder is passed over, not counted as a failure.
    if (!fs::exists(source)) continue;
    packagetest::TemporaryRoot root;
    const fs::path input = root.input(name);
    // The copy is what gets read, and it later supplies the bytes from before the edits.
    fs::copy_file(source, input);
    const fs::path output = root.input("saved.docx");

    WordDocument document = DocxReader::read(input.string());
    // Both facts are taken before the edits, because the list insertion adds two paragraphs. In a
    // document with none, index 0 would afterwards be the first list item, and the formatting step
    // has to be skipped.
    const bool hasTable = !getTableIndices(document).empty();
    const std::size_t paragraphs = document.getParagraphs().size();
    // The XML of what the edits do not touch: paragraphs after the first,
    // rows after the first of the first table.
    std::vector<std::string> untouchedParagraphs;
    for (std::size_t i = 1; i < paragraphs; ++i) untouchedParagraphs.push_back(document.getParagraphs()[i]->toXML());
    std::vector<std::string> untouchedRows;
    if (hasTable) {
      const Table table = getTables(document).at(0);
      for (std::size_t r = 1; r < table.rows.size(); ++r) untouchedRows.push_back(table.rows[r]->toXML());
    }
    Style style("OpsCheck", "Ops Check", StyleType::paragraph, "Normal");
    addStyle(document, style);
    // No position is given, so the items go to the end, which is why the checks below look at the
    // last two paragraphs.
    const std::int64_t numId = insertBulletList(document, {"first item", "second item"});
    RunProperties bold;
    bold.bold = true;
    if (paragraphs > 0) formatParagraph(document, 0, bold);
    if (hasTable) updateCell(document, 0, 0, 0, "edited cell");
    DocxWriter::write(document, output.string());
    document.close();

    WordDocument reread = DocxReader::read(output.string());
    ASSERT_TRUE(getStyle(reread, "OpsCheck").has_value());
    EXPECT_EQ(getStyle(reread, "OpsCheck")->basedOn, "Normal");
    const auto listed = reread.getParagraphs();
    // Stops the test before the subtraction below could wrap around on a shorter list.
    ASSERT_GE(listed.size(), 2u);
    EXPECT_EQ(listed[listed.size() - 2]->getText(), "first item");
    // The id returned before saving must still be the one read back, so saving may not renumber
    // instances.
    EXPECT_EQ(listed.back()->properties.numbering, (NumberingInfo{numId, 0}));
    EXPECT_TRUE(std::any_of(reread.numbering.nums.begin(), reread.numbering.nums.end(),
                            [&](const Shared<Num>& num) { return num->numId == numId; }));
    if (paragraphs > 0) {
      // Qualified because testing::Test has a member named Run that would hide the type inside a
      // test body.
      for (const tessaro::Run* run : listed[0]->runs()) EXPECT_TRUE(run->properties.bold.isOn());
    }
    if (hasTable) {
      EXPECT_EQ(getTables(reread).at(0).rows[0]->cells[0]->getText(), "edited cell");
    }
    reread.close();

    const std::string savedBody = entryMap(output.string()).at("word/document.xml");
    // The recorded text must occur literally in the saved body; this shows that it is present, not
    // where it stands.
    for (const std::string& xml : untouchedParagraphs) EXPECT_NE(savedBody.find(xml), std::string::npos) << xml;
    for (const std::string& xml : untouchedRows) EXPECT_NE(savedBody.find(xml), std::string::npos) << xml;

    // Parts no edit named keep their bytes; the package's lists of parts and
    // relationships may gain the numbering part.
    const std::set<std::string> regenerated = {"word/document.xml", "word/styles.xml", "word/numbering.xml",
                                               "[Content_Types].xml", "word/_rels/document.xml.rels"};
    const auto before = entryMap(input.string());
    const auto after = entryMap(output.string());
    // Goes through the input's parts, so a part lost in saving is caught, while one that is new in
    // the output is not looked at.
    for (const auto& [part, bytes] : before) {
      if (regenerated.count(part)) continue;
      // Comes before at(), which would throw for a missing part.
      ASSERT_TRUE(after.count(part)) << part;
      EXPECT_EQ(after.at(part), bytes) << part;
    }
  }
}

}  // namespace operations_corpus_test
}  // namespace tessaro
