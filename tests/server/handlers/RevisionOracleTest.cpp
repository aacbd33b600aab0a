// Accepting or rejecting every change, measured against what Word itself gave:
// the public corpus holds documents with tracked changes beside Word's result
// of accepting ("-Accepted") or rejecting ("-Rejected") them all. Each is
// settled through the server on a copy, saved, and its body's paragraphs
// (visible text, table cells, controls and text boxes included) compared
// with Word's, and no revision markup may be left.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/support/FakePackageIO.h"
#include "server/support/ServerHarness.h"
#include "support/Corpus.h"
#include "tessaro/files/FileBytes.h"
#include "tessaro/zip/PackageArchive.h"
#include "tessaro/zip/ZipHelper.h"

namespace velnor::server {
namespace revision_oracle_test {

namespace fs = std::filesystem;
using testing::LibraryHarness;
using testing::quoted;
using testing::TempDir;

// Elements that say a change is still pending.
constexpr std::string_view kRevisionMarkup[] = {
    "w:ins",           "w:del",           "w:moveFrom",        "w:moveTo",         "w:moveFromRangeStart",
    "w:moveFromRangeEnd", "w:moveToRangeStart", "w:moveToRangeEnd", "w:rPrChange",   "w:pPrChange",
    "w:sectPrChange",  "w:tblPrChange",   "w:tblPrExChange",   "w:trPrChange",     "w:tcPrChange",
    "w:tblGridChange", "w:cellIns",       "w:cellDel",         "w:cellMerge",      "w:numberingChange",
};

bool isHidden(std::string_view name) { return name == "w:del" || name == "w:moveFrom"; }

// The visible text of one paragraph: its text and tabs, not what is deleted,
// not the paragraphs nested in it (text boxes), which count on their own.
void collectText(const pugi::xml_node& node, std::string& text) {
  for (const pugi::xml_node& child : node.children()) {
    const std::string_view name = child.name();
    if (name == "w:p" || isHidden(name)) continue;
    if (name == "w:t") {
      text += child.text().get();
    } else if (name == "w:tab" && std::string_view(node.name()) == "w:r") {
      text += '\t';
    } else {
      collectText(child, text);
    }
  }
}

void collectParagraphs(const pugi::xml_node& node, std::vector<std::string>& paragraphs) {
  for (const pugi::xml_node& child : node.children()) {
    if (std::string_view(child.name()) == "w:p") {
      std::string text;
      collectText(child, text);
      paragraphs.push_back(std::move(text));
    }
    collectParagraphs(child, paragraphs);
  }
}

struct Body {
  std::vector<std::string> paragraphs;
  std::vector<std::string> markupLeft;
};

Body bodyOf(const std::string& path) {
  Body body;
  const auto xml = tessaro::PackageArchive::readFile(path).read("word/document.xml");
  if (!xml) return body;
  pugi::xml_document document;
  if (!document.load_buffer(xml->data(), xml->size())) return body;
  const pugi::xml_node root = document.child("w:document").child("w:body");
  collectParagraphs(root, body.paragraphs);
  for (const std::string_view name : kRevisionMarkup) {
    if (root.select_node(("//" + std::string(name)).c_str())) body.markupLeft.emplace_back(name);
  }
  return body;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += "[" + line + "]\n";
  return text;
}

// At most `limit` bytes of the text, cut where a UTF-8 character begins.
std::string clipped(const std::string& text, std::size_t limit = 100) {
  if (text.size() <= limit) return text;
  while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
  return text.substr(0, limit) + "...";
}

// Where two paragraph lists first part, with two paragraphs of context on
// each side: long documents stay readable in a failure.
std::string firstDifference(const std::vector<std::string>& got, const std::vector<std::string>& want) {
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  std::string out = "first difference at paragraph " + std::to_string(at) + " (got " + std::to_string(got.size()) +
                    " paragraphs, Word " + std::to_string(want.size()) + ")\n";
  const std::size_t from = at < 2 ? 0 : at - 2;
  for (const auto& [label, lines] : {std::pair{"got ", &got}, std::pair{"Word", &want}}) {
    for (std::size_t i = from; i < std::min(lines->size(), at + 3); ++i) {
      out += std::string(label) + " " + std::to_string(i) + (i == at ? " > [" : "   [") + clipped((*lines)[i]) + "]\n";
    }
  }
  return out;
}

struct Pair {
  fs::path original;
  fs::path expected;
  const char* tool;
};

std::vector<Pair> oraclePairs() {
  std::vector<Pair> pairs;
  for (const fs::path& file : ::velnor::testing::corpusFiles("public")) {
    const std::string name = file.filename().string();
    if (!name.starts_with("powertools__RP") && !name.starts_with("powertools__RA")) continue;
    for (const auto& [suffix, tool] : {std::pair{"-Accepted.docx", "accept_all_revisions"},
                                       std::pair{"-Rejected.docx", "reject_all_revisions"}}) {
      if (!name.ends_with(suffix)) continue;
      const fs::path original = file.parent_path() / (name.substr(0, name.size() - std::string_view(suffix).size()) + ".docx");
      if (fs::exists(original)) pairs.push_back({original, file, tool});
    }
  }
  return pairs;
}

TEST(RevisionOracleTest, SettlingEveryChangeGivesWhatWordGave) {
  VELNOR_REQUIRE_CORPUS("public");
  const std::vector<Pair> pairs = oraclePairs();
  ASSERT_FALSE(pairs.empty());
  std::size_t same = 0;
  std::size_t clean = 0;
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.original.filename().string() + " " + pair.tool);
    TempDir dir;
    const std::string copy = ::velnor::testing::corpusCopy(pair.original, dir.path);
    const std::string saved = dir.file("settled.docx");
    LibraryHarness h;
    h.ok("open_document", R"({"doc_id":"d","path":)" + quoted(copy) + "}");
    h.ok(pair.tool, R"({"doc_id":"d"})");
    h.ok("save_document", R"({"doc_id":"d","path":)" + quoted(saved) + "}");
    const Body got = bodyOf(saved);
    const Body want = bodyOf(pair.expected.string());
    EXPECT_TRUE(got.paragraphs == want.paragraphs) << firstDifference(got.paragraphs, want.paragraphs);
    EXPECT_EQ(joined(got.markupLeft), "");
    same += got.paragraphs == want.paragraphs;
    clean += got.markupLeft.empty();
  }
  std::cout << "[ oracle   ] " << pairs.size() << " settlements: text as Word's in " << same << ", no markup left in "
            << clean << "\n";
}

// A change the server does not know is kept as read, never dropped, and
// the reply says so; the changes it knows are settled around it.
TEST(RevisionOracleTest, AChangeThatCannotBeSettledIsKeptAndNamed) {
  VELNOR_REQUIRE_CORPUS("public");
  for (const char* tool : {"accept_all_revisions", "reject_all_revisions"}) {
    SCOPED_TRACE(tool);
    TempDir dir;
    const std::string copy = ::velnor::testing::corpusCopy(
        ::velnor::testing::corpusFolder("public") / "powertools__RP002-Deleted-Text.docx", dir.path);
    std::string bytes = tessaro::readFileText(copy);
    std::string xml = *tessaro::PackageArchive::fromBytes(bytes).read("word/document.xml");
    const std::string unknown =
        R"(<w:p><w:pPr><w:jc w:val="left"/><w:jcChange w:id="990" w:author="X"><w:jc w:val="right"/></w:jcChange>)"
        R"(</w:pPr><w:r><w:t>Kept</w:t></w:r></w:p>)";
    xml.insert(xml.find("<w:body>") + 8, unknown);
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << tessaro::ZipHelper::pack(&bytes, {{"word/document.xml", xml}});
    const std::string saved = dir.file("settled.docx");
    LibraryHarness h;
    h.ok("open_document", R"({"doc_id":"d","path":)" + quoted(copy) + "}");
    const std::string reply = h.ok(tool, R"({"doc_id":"d"})");
    EXPECT_TRUE(reply.ends_with("; changes kept as read, not settled: w:jcChange")) << reply;
    h.ok("save_document", R"({"doc_id":"d","path":)" + quoted(saved) + "}");
    const std::string settled = *tessaro::PackageArchive::readFile(saved).read("word/document.xml");
    EXPECT_NE(settled.find(R"(<w:jcChange w:id="990" w:author="X"><w:jc w:val="right"/></w:jcChange>)"),
              std::string::npos);
    EXPECT_EQ(settled.find("<w:del "), std::string::npos);
  }
}

}  // namespace revision_oracle_test
}  // namespace velnor::server
