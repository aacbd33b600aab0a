// Every tool that names a paragraph by index counts paragraphs as
// get_paragraphs lists them: into block content controls, table cells not.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "support/SchemaValidator.h"

namespace velnor::server {
namespace listed_paragraph_tools_test {

using testing::LibraryHarness;
using namespace tessaro;

// The paragraph texts of a get_paragraphs reply, cut as it cuts them.
std::vector<std::string> listedTexts(const std::string& reply) {
  std::vector<std::string> texts;
  std::size_t at = reply.find('\n');
  while (at != std::string::npos && at + 1 < reply.size()) {
    const std::size_t end = reply.find('\n', at + 1);
    const std::string line = reply.substr(at + 1, end - at - 1);
    const std::size_t text = line.find(") ");
    texts.push_back(line.substr(text + 2, line.size() - text - 5));  // without the "..."
    at = end;
  }
  return texts;
}

// Copies of the listed paragraphs, to compare after an edit.
std::vector<Paragraph> listed(const WordDocument& document) {
  std::vector<Paragraph> out;
  for (const Paragraph* paragraph : document.getParagraphs()) out.push_back(*paragraph);
  return out;
}

std::string withIndex(std::string args, std::int64_t index) {
  const std::size_t at = args.find('#');
  return args.replace(at, 1, std::to_string(index));
}

bool allRunsBold(const Paragraph& paragraph) {
  for (const Run* run : paragraph.runs()) {
    if (run->properties.bold != true) return false;
  }
  return true;
}

bool holdsRaw(const Paragraph& paragraph, const std::string& name) {
  for (const Run* run : paragraph.runs()) {
    if (run->rawElements) {
      for (const RawElement& element : *run->rawElements) {
        if (element.xml.find(name) != std::string::npos) return true;
      }
    }
    if (run->rawXML && run->rawXML->find(name) != std::string::npos) return true;
  }
  return false;
}

struct ListedParagraphToolsTest : ::testing::Test {
  testing::TempDir dir;
  LibraryHarness h;

  // A fresh session "d" on a copy of the corpus file.
  void open(const std::string& file) {
    if (h.server.sessions().contains("d")) h.ok("close_document", R"({"doc_id":"d","discard_changes":true})");
    const std::string source = (velnor::testing::corpusFolder("public") / file).string();
    h.ok("open_document", R"({"doc_id":"d","path":)" + testing::quoted(velnor::testing::corpusCopy(source, dir.path)) + "}");
  }
  std::vector<std::string> listing() { return listedTexts(h.ok("get_paragraphs", R"({"doc_id":"d"})")); }
};

// docx4j__decracdiscrim1.docx lists 48 paragraphs: [0]-[2] and [27], [47]
// stand in the body, the others in twelve block controls (the preamble
// [3]-[17], then two to four per article). openxmlsdk__p_in_sdt.docx nests a
// control in a control: [5] in the outer one, [6] and [7] in the inner one.
TEST_F(ListedParagraphToolsTest, EditingToolsActOnTheParagraphTheListingShowsAtTheIndex) {
  VELNOR_REQUIRE_CORPUS("public");
  const struct {
    std::string tool, args;  // '#' stands for the index
    std::function<bool(const Paragraph& before, const Paragraph& after)> acted;
  } tools[] = {
      {"update_paragraph", R"("index":#,"text":"Rewritten")",
       [](const Paragraph&, const Paragraph& p) { return p.getText() == "Rewritten"; }},
      {"insert_text", R"("paragraph_index":#,"text":"<new>","position":0)",
       [](const Paragraph& b, const Paragraph& p) { return p.getText() == "<new>" + b.getText(); }},
      {"apply_style", R"("paragraph_index":#,"style":"Heading2")",
       [](const Paragraph&, const Paragraph& p) { return p.properties.style == "Heading2"; }},
      {"format_text", R"("paragraph_index":#,"bold":true)",
       [](const Paragraph&, const Paragraph& p) { return allRunsBold(p); }},
      {"set_paragraph_format", R"("paragraph_index":#,"alignment":"center")",
       [](const Paragraph&, const Paragraph& p) { return p.properties.alignment == Alignment::center; }},
      {"set_keep_with_next", R"("paragraph_index":#,"enable":true)",
       [](const Paragraph&, const Paragraph& p) { return p.properties.keepNext == OnOff::on(); }},
      {"insert_footnote", R"("paragraph_index":#,"text":"A note")",
       [](const Paragraph&, const Paragraph& p) { return holdsRaw(p, "w:footnoteReference"); }},
      {"insert_comment", R"("paragraph_index":#,"text":"A comment","author":"Ann")",
       [](const Paragraph& b, const Paragraph& p) { return p.children.size() > b.children.size(); }},
      {"insert_bookmark", R"("paragraph_index":#,"name":"Here")",
       [](const Paragraph& b, const Paragraph& p) { return p.children.size() == b.children.size() + 2; }},
      {"insert_url_hyperlink", R"("paragraph_index":#,"url":"https://example.com","text":"link")",
       [](const Paragraph& b, const Paragraph& p) { return p.getText() == b.getText() + "link"; }},
      {"insert_checkbox", R"("paragraph_index":#,"name":"Box")",
       [](const Paragraph& b, const Paragraph& p) { return p.children.size() == b.children.size() + 1; }},
      {"assign_numbering_to_paragraph", R"("paragraph_index":#,"num_id":$,"level":0)",
       [](const Paragraph&, const Paragraph& p) { return p.properties.numbering.has_value(); }},
  };
  const struct {
    std::string file;
    std::int64_t index;
  } places[] = {
      {"docx4j__decracdiscrim1.docx", 3},   // first of a control: the body's own paragraph 3 is [27]
      {"docx4j__decracdiscrim1.docx", 22},  // inside an article's control
      {"docx4j__decracdiscrim1.docx", 27},  // the body's own, between controls
      {"openxmlsdk__p_in_sdt.docx", 6},     // in a control inside a control
      {"openxmlsdk__p_in_sdt.docx", 8},     // the body's own after them
  };
  for (const auto& place : places) {
    for (const auto& tool : tools) {
      const std::string label = tool.tool + " at " + std::to_string(place.index) + " of " + place.file;
      open(place.file);
      std::string args = withIndex(tool.args, place.index);
      if (const std::size_t num = args.find('$'); num != std::string::npos) {
        const std::string made = h.ok("create_numbering_definition",
                                      R"({"doc_id":"d","levels":[{"ilvl":0,"num_format":"decimal","lvl_text":"%1."}]})");
        args.replace(num, 1, made.substr(made.find(':') + 2, made.find(" }") - made.find(':') - 2));
      }
      const std::vector<Paragraph> before = listed(h.doc());
      const std::vector<std::string> shown = listing();
      ASSERT_EQ(shown.size(), before.size()) << label;
      // The paragraph get_paragraphs shows at the index is the one acted on.
      const auto at = static_cast<std::size_t>(place.index);
      EXPECT_EQ(shown[at], before[at].getText().substr(0, shown[at].size())) << label;
      const auto result = h.call(tool.tool, R"({"doc_id":"d",)" + args + "}");
      ASSERT_FALSE(result.isError) << label << ": " << result.text;
      const std::vector<Paragraph> after = listed(h.doc());
      ASSERT_EQ(after.size(), before.size()) << label;
      EXPECT_TRUE(tool.acted(before[at], after[at])) << label << ": " << after[at].getText();
      for (std::size_t i = 0; i < after.size(); ++i) {
        if (i != at) {
          EXPECT_TRUE(after[i] == before[i]) << label << ": paragraph " << i << " changed";
        }
      }
    }
  }
}

TEST_F(ListedParagraphToolsTest, ReadBackAndIndexedReportsUseTheListingNumbers) {
  VELNOR_REQUIRE_CORPUS("public");
  open("docx4j__decracdiscrim1.docx");
  const std::vector<std::string> shown = listing();
  ASSERT_EQ(shown[20], "Article 2 ");
  EXPECT_NE(h.ok("get_text_with_formatting", R"({"doc_id":"d","paragraph_index":20})").find("Article 2"),
            std::string::npos);
  EXPECT_NE(h.ok("get_paragraph_runs", R"({"doc_id":"d","paragraph_index":20})").find("Article 2"), std::string::npos);
  h.ok("insert_bookmark", R"({"doc_id":"d","paragraph_index":20,"name":"Second"})");
  EXPECT_NE(h.ok("list_bookmarks", R"({"doc_id":"d"})").find("Second"), std::string::npos);
  h.ok("insert_comment", R"({"doc_id":"d","paragraph_index":20,"text":"On article 2","author":"Ann"})");
  EXPECT_NE(h.ok("list_comments", R"({"doc_id":"d"})").find("20"), std::string::npos);
  // Out of the listing is refused as before.
  EXPECT_EQ(h.error("update_paragraph", R"({"doc_id":"d","index":48,"text":"x"})"), "Error: Invalid index: 48");
}

TEST_F(ListedParagraphToolsTest, DeletingTakesTheListedParagraphAndAControlItEmpties) {
  VELNOR_REQUIRE_CORPUS("public");
  const struct {
    std::string file;
    std::int64_t index;
    std::size_t controlsGone;  // block controls removed with it
  } cases[] = {
      {"docx4j__decracdiscrim1.docx", 3, 0},
      {"docx4j__decracdiscrim1.docx", 19, 0},
      {"docx4j__decracdiscrim1.docx", 27, 0},
      {"powertools__ContentControlWithContent.docx", 1, 1},  // the control's only paragraph
  };
  std::vector<std::string> saved;   // each saved copy, then its source
  for (const auto& c : cases) {
    open(c.file);
    const std::vector<std::string> shown = listing();
    const auto controls = [&] {
      const std::string listed = h.ok("list_content_controls", R"({"doc_id":"d"})");
      std::size_t count = 0;
      for (std::size_t at = listed.find("\"id\""); at != std::string::npos; at = listed.find("\"id\"", at + 1)) ++count;
      return count;
    };
    const std::size_t controlsBefore = controls();
    EXPECT_EQ(h.ok("delete_paragraph", R"({"doc_id":"d","index":)" + std::to_string(c.index) + "}"),
              "Deleted paragraph at index " + std::to_string(c.index));
    std::vector<std::string> expected = shown;
    expected.erase(expected.begin() + c.index);
    EXPECT_EQ(listing(), expected) << c.file << " " << c.index;
    EXPECT_EQ(controls() + c.controlsGone, controlsBefore) << c.file << " " << c.index;
    saved.push_back(dir.file("deleted-" + std::to_string(saved.size()) + ".docx"));
    h.ok("save_document", R"({"doc_id":"d","path":)" + testing::quoted(saved.back()) + "}");
    saved.push_back((velnor::testing::corpusFolder("public") / c.file).string());
  }
  // No control is left with an empty content: the saved parts validate no
  // worse than they were read.
  if (velnor::testing::validatorMissing()) GTEST_SKIP() << *velnor::testing::validatorMissing();
  const auto verdicts = velnor::testing::validatePackages(saved, dir.path);
  for (std::size_t i = 0; i < saved.size(); i += 2) {
    EXPECT_TRUE(velnor::testing::regressions(verdicts.at(saved[i + 1]), verdicts.at(saved[i])).empty()) << saved[i + 1];
  }
}

TEST_F(ListedParagraphToolsTest, InsertionsBesideAControlAreListedWhereAsked) {
  VELNOR_REQUIRE_CORPUS("public");
  open("docx4j__decracdiscrim1.docx");
  // After [19], the last paragraph of article 1's control: the break stays
  // in that control, listed at [20].
  const std::vector<std::string> shown = listing();
  h.ok("insert_column_break", R"({"doc_id":"d","paragraph_index":19})");
  std::vector<std::string> now = listing();
  ASSERT_EQ(now.size(), shown.size() + 1);
  EXPECT_EQ(now[19], shown[19]);
  EXPECT_EQ(now[20], "");
  EXPECT_EQ(now[21], shown[20]);
  // At [18], the first paragraph of that control: the new paragraph goes
  // before the control, listed at [18].
  h.ok("insert_index", R"({"doc_id":"d","paragraph_index":18})");
  const std::vector<std::string> after = listing();
  EXPECT_EQ(after[17], now[17]);
  EXPECT_EQ(after[19], now[18]);
  EXPECT_NE(h.doc().getParagraphs()[18]->properties.style, std::nullopt);
  EXPECT_EQ(*h.doc().getParagraphs()[18]->properties.style, "Index");
}

// A body of [0] "open", a control locked as `lock` holding [1] "held" and [2]
// "also", and [3] "after".
WordDocument lockedControl(SDTLockType lock) {
  WordDocument d;
  d.appendParagraph(Paragraph("open"));
  ContentControl control = ContentControl::richText("locked", std::nullopt, "");
  control.sdt.id = 7;
  control.sdt.lockType = lock;
  std::vector<BodyChild> inside;
  inside.push_back(BodyChild::paragraph(Paragraph("held")));
  inside.push_back(BodyChild::paragraph(Paragraph("also")));
  d.body.children.push_back(BodyChild::contentControl(std::move(control), std::move(inside)));
  d.appendParagraph(Paragraph("after"));
  d.modifiedParts.clear();
  return d;
}

TEST_F(ListedParagraphToolsTest, LockedControlsAndSplitsAreRefusedAndChangeNothing) {
  const struct {
    SDTLockType lock;
    std::string tool, args, reply;  // an empty reply: the call succeeds
  } cases[] = {
      {SDTLockType::contentLocked, "update_paragraph", R"("index":1,"text":"x")",
       "Error: Cannot modify locked content control"},
      {SDTLockType::sdtContentLocked, "format_text", R"("paragraph_index":2,"bold":true)",
       "Error: Cannot modify locked content control"},
      {SDTLockType::contentLocked, "delete_paragraph", R"("index":2)", "Error: Cannot modify locked content control"},
      {SDTLockType::contentLocked, "insert_column_break", R"("paragraph_index":1)",
       "Error: Cannot modify locked content control"},
      {SDTLockType::sdtLocked, "update_paragraph", R"("index":1,"text":"x")", ""},
      {SDTLockType::unlocked, "insert_continuous_section_break", R"("paragraph_index":2)",
       "Error: Invalid parameter 'paragraph_index': paragraph 2 stands inside a content control, which a section "
       "break would split"},
      {SDTLockType::unlocked, "insert_drop_cap", R"("paragraph_index":1)",
       "Error: Invalid parameter 'paragraph_index': paragraph 1 stands inside a content control, which a drop cap "
       "would split"},
      // Outside the control a lock does not matter.
      {SDTLockType::sdtContentLocked, "update_paragraph", R"("index":3,"text":"x")", ""},
  };
  for (const auto& c : cases) {
    h.open(lockedControl(c.lock));
    const WordDocument before = h.doc();
    const auto result = h.call(c.tool, R"({"doc_id":"d",)" + c.args + "}");
    if (c.reply.empty()) {
      EXPECT_FALSE(result.isError) << c.tool << ": " << result.text;
      continue;
    }
    EXPECT_TRUE(result.isError) << c.tool;
    EXPECT_EQ(result.text, c.reply) << c.tool;
    EXPECT_TRUE(h.doc() == before) << c.tool;
    EXPECT_FALSE(h.session().dirty) << c.tool;
  }
  // Deleting the last paragraph of a control locked against deletion would
  // take the control with it.
  WordDocument single = lockedControl(SDTLockType::sdtLocked);
  h.open(single);
  h.ok("delete_paragraph", R"({"doc_id":"d","index":2})");
  EXPECT_EQ(h.error("delete_paragraph", R"({"doc_id":"d","index":1})"), "Error: Cannot modify locked content control");
  EXPECT_EQ(h.doc().getParagraphs().size(), 3u);
}

}  // namespace listed_paragraph_tools_test
}  // namespace velnor::server
