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
#include <set>
#include <sstream>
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

// The ids of a get_revisions listing, in order.
std::vector<std::int64_t> listedIds(const std::string& listing) {
  std::vector<std::int64_t> ids;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("[")) ids.push_back(std::stoll(line.substr(1)));
  }
  return ids;
}

std::string documentXML(const std::string& path) {
  return tessaro::PackageArchive::readFile(path).read("word/document.xml").value_or("");
}

// The part without the layout white space between tags (content kept as
// read keeps its file's indentation), which means nothing to a reader.
std::string withoutLayout(const std::string& xml) {
  std::string out;
  out.reserve(xml.size());
  for (std::size_t i = 0; i < xml.size(); ++i) {
    if (xml[i] == '>') {
      std::size_t next = i + 1;
      while (next < xml.size() && (xml[next] == ' ' || xml[next] == '\n' || xml[next] == '\r' || xml[next] == '\t')) ++next;
      if (next < xml.size() && xml[next] == '<') {
        out += '>';
        i = next - 1;
        continue;
      }
    }
    // Nor before the end of an empty element's tag.
    if (xml[i] == ' ' && xml.compare(i, 3, " />") == 0) continue;
    out += xml[i];
  }
  return out;
}

// Every listed change settled one by one, by its id, in listing order,
// gives what Word gave and what the all-changes tool gives; that tool
// counts the changes listed, and nothing is listed afterwards. A change that
// went with one settled before it (a mark on a paragraph mark that went) is
// no longer found, and no longer listed.
TEST(RevisionOracleTest, SettlingEachListedChangeGivesWhatSettlingAllGives) {
  VELNOR_REQUIRE_CORPUS("public");
  const std::vector<Pair> pairs = oraclePairs();
  ASSERT_FALSE(pairs.empty());
  std::set<std::string> documents;
  std::size_t listed = 0, gone = 0, asWord = 0, asAll = 0, sameXML = 0, clean = 0;
  for (const Pair& pair : pairs) {
    const bool accept = std::string_view(pair.tool).starts_with("accept");
    SCOPED_TRACE(pair.original.filename().string() + (accept ? " one by one, accepted" : " one by one, rejected"));
    documents.insert(pair.original.string());
    TempDir dir;
    const std::string copy = ::velnor::testing::corpusCopy(pair.original, dir.path);
    const std::string all = dir.file("all.docx");
    const std::string each = dir.file("each.docx");
    LibraryHarness h;
    h.ok("open_document", R"({"doc_id":"a","path":)" + quoted(copy) + "}");
    h.ok("open_document", R"({"doc_id":"e","path":)" + quoted(copy) + "}");
    const std::vector<std::int64_t> ids = listedIds(h.ok("get_revisions", R"({"doc_id":"e"})"));
    listed += ids.size();
    const std::string count = std::to_string(ids.size()) + " revision(s)";
    EXPECT_EQ(h.ok(pair.tool, R"({"doc_id":"a"})"), (accept ? "Accepted " : "Rejected ") + count);
    EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"a"})"), "No revisions in document");
    h.ok("save_document", R"({"doc_id":"a","path":)" + quoted(all) + "}");
    const std::string one = accept ? "accept_revision" : "reject_revision";
    for (const std::int64_t id : ids) {
      const auto reply = h.call(one, R"({"doc_id":"e","revision_id":)" + std::to_string(id) + "}");
      if (!reply.isError) {
        EXPECT_EQ(reply.text, (accept ? "Accepted revision " : "Rejected revision ") + std::to_string(id));
        continue;
      }
      EXPECT_EQ(reply.text, "Error: Revision with id " + std::to_string(id) + " not found");
      const std::vector<std::int64_t> left = listedIds(h.ok("get_revisions", R"({"doc_id":"e"})"));
      EXPECT_EQ(std::count(left.begin(), left.end(), id), 0) << id;
      ++gone;
    }
    EXPECT_EQ(h.ok("get_revisions", R"({"doc_id":"e"})"), "No revisions in document");
    h.ok("save_document", R"({"doc_id":"e","path":)" + quoted(each) + "}");
    const Body got = bodyOf(each);
    const Body word = bodyOf(pair.expected.string());
    const Body once = bodyOf(all);
    EXPECT_TRUE(got.paragraphs == word.paragraphs) << firstDifference(got.paragraphs, word.paragraphs);
    EXPECT_TRUE(got.paragraphs == once.paragraphs) << firstDifference(got.paragraphs, once.paragraphs);
    EXPECT_EQ(joined(got.markupLeft), "");
    asWord += got.paragraphs == word.paragraphs;
    asAll += got.paragraphs == once.paragraphs;
    const bool same = withoutLayout(documentXML(each)) == withoutLayout(documentXML(all));
    EXPECT_TRUE(same) << "document.xml settled one by one differs from all at once";
    sameXML += same;
    clean += got.markupLeft.empty();
  }
  std::cout << "[ oracle   ] " << documents.size() << " documents, " << pairs.size() << " settlements of " << listed
            << " listed changes one by one (" << gone << " went with another): text as Word's in " << asWord
            << ", as all at once in " << asAll << " (same document.xml in " << sameXML << "), no markup left in "
            << clean << "\n";
}

// Files whose only changes are paragraph marks, rows, cells or table and
// section properties were answered "No revisions in document" while the
// all-changes tools changed them: each change is now listed, counted and
// settled, one by one as all at once.
TEST(RevisionOracleTest, ChangesOfStructureAreListedAndSettledOneByOne) {
  VELNOR_REQUIRE_CORPUS("public");
  const struct {
    const char* file;
    std::vector<std::string> shown;
  } cases[] = {
      {"pandoc__paragraph_insertion_deletion.docx", {"(paragraph mark)"}},
      {"powertools__RP006-Inserted-Paragraph-Mark.docx", {"INS by", "(paragraph mark)"}},
      {"powertools__021-TableGridChange.docx", {"TBLGRIDCHANGE by", "TBLPRCHANGE by", "TCPRCHANGE by"}},
      {"powertools__024-RowPropertiesChange.docx", {"TBLPRCHANGE by", "TCPRCHANGE by"}},
      {"powertools__RP033-Table-Prop-Ex-Change.docx", {"TBLPREXCHANGE by", "TRPRCHANGE by"}},
      {"powertools__CZ002-Multi-Paragraphs-Mod.docx", {"(paragraph mark)"}},
  };
  for (const auto& c : cases) {
    for (const bool accept : {true, false}) {
      SCOPED_TRACE(std::string(c.file) + (accept ? " accepted" : " rejected"));
      TempDir dir;
      const std::string copy =
          ::velnor::testing::corpusCopy(::velnor::testing::corpusFolder("public") / c.file, dir.path);
      LibraryHarness h;
      h.ok("open_document", R"({"doc_id":"a","path":)" + quoted(copy) + "}");
      h.ok("open_document", R"({"doc_id":"e","path":)" + quoted(copy) + "}");
      const std::string listing = h.ok("get_revisions", R"({"doc_id":"e"})");
      for (const std::string& shown : c.shown) EXPECT_NE(listing.find(shown), std::string::npos) << listing;
      const std::vector<std::int64_t> ids = listedIds(listing);
      ASSERT_FALSE(ids.empty());
      EXPECT_EQ(h.ok(accept ? "accept_all_revisions" : "reject_all_revisions", R"({"doc_id":"a"})"),
                std::string(accept ? "Accepted " : "Rejected ") + std::to_string(ids.size()) + " revision(s)");
      for (const std::int64_t id : ids) {
        h.call(accept ? "accept_revision" : "reject_revision", R"({"doc_id":"e","revision_id":)" + std::to_string(id) + "}");
      }
      for (const char* doc : {"a", "e"}) {
        EXPECT_EQ(h.ok("get_revisions", std::string(R"({"doc_id":")") + doc + "\"}"), "No revisions in document");
      }
      const std::string all = dir.file("all.docx");
      const std::string each = dir.file("each.docx");
      h.ok("save_document", R"({"doc_id":"a","path":)" + quoted(all) + "}");
      h.ok("save_document", R"({"doc_id":"e","path":)" + quoted(each) + "}");
      EXPECT_NE(documentXML(all), documentXML(copy));
      EXPECT_EQ(documentXML(each), documentXML(all));
      EXPECT_EQ(joined(bodyOf(each).markupLeft), "");
    }
  }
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
    EXPECT_NE(h.ok("get_revisions", R"({"doc_id":"d"})")
                  .find("[990] JCCHANGE by X at paragraph 0 (not a change this server can settle: kept as read)\n"),
              std::string::npos);
    const bool accept = std::string_view(tool).starts_with("accept");
    EXPECT_EQ(h.error(accept ? "accept_revision" : "reject_revision", R"({"doc_id":"d","revision_id":990})"),
              std::string(accept ? "Error: Cannot accept revision: " : "Error: Cannot reject revision: ") +
                  "w:jcChange (revision 990) is not a change this server can settle; it is kept as read");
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
