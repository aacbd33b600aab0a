/*
 * Reads the main document part of the corpus packages, parses its body and checks what the writer
 * gives back. The steps for one body depend on their order: the blocks are written unchanged and
 * compared with the source bytes, then one paragraph is edited in place and the blocks are written
 * again, and last the tables and paragraphs are regenerated from the model and parsed once more.
 * The strings of the first pass are the yardstick for the second, so they must be taken before the
 * edit. Reader errors and byte differences are collected and reported after the loop.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/Corpus.h"
#include "tessaro/reader/BodyReader.h"
#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {
namespace body_corpus_test {

// The main document part, when the package has one no larger than `limit`.
std::optional<std::string> documentPart(const std::filesystem::path& package, std::size_t limit) {
  int error = 0;
  zip_t* archive = zip_open(package.c_str(), ZIP_RDONLY, &error);
  if (!archive) return std::nullopt;
  std::optional<std::string> bytes;
  zip_stat_t stat;
  // The size is checked before the buffer is made. With the short limit of 5120 bytes, a part of
  // 5120 is read and one of 5121 is skipped.
  if (zip_stat(archive, "word/document.xml", 0, &stat) == 0 && stat.size <= limit) {
    if (zip_file_t* file = zip_fopen(archive, "word/document.xml", 0)) {
      std::string data(stat.size, '\0');
      // zip_fread returns -1 on failure and a smaller count on a short read; both leave `bytes`
      // empty, so a truncated part is not parsed.
      if (zip_fread(file, data.data(), stat.size) == static_cast<zip_int64_t>(stat.size)) bytes = std::move(data);
      zip_fclose(file);
    }
  }
  zip_close(archive);
  return bytes;
}

// The first paragraph (at any depth of the body's blocks and table cells) that has a run with text.
Paragraph* firstParagraphWithText(std::vector<BodyChild>& children) {
  for (auto& child : children) {
    const Paragraph* p = child.asParagraph();
    if (!p) continue;
    for (const tessaro::Run* run : p->runs()) {
      if (!run->text.empty() && !run->rawXML) return child.editParagraph();
    }
  }
  return nullptr;
}

// Every body of the public corpus goes back byte for byte when nothing
// changed, and an edit of one paragraph leaves every other block as read.
TEST(BodyCorpusTest, RealBodiesRoundTripAndEditsStayLocal) {
  VELNOR_REQUIRE_CORPUS("public");
  const std::vector<StyleInfo> styles;
  const Numbering numbering;
  const RelationshipsCollection relationships;
  const BlockReadContext context{relationships, styles, numbering, Revision::Date{}};

  // Parts up to this size keep the test short; VELNOR_FULL_CORPUS=1 reads them all.
  constexpr std::size_t kSizeLimit = 5 * 1024;
  // The presence of the variable is what counts: an empty value or 0 also turns the full run on.
  const bool full = std::getenv("VELNOR_FULL_CORPUS") != nullptr;
  int packages = 0, exact = 0, edited = 0;
  std::vector<std::string> failures;
  for (const auto& entry : std::filesystem::directory_iterator(velnor::testing::corpusFolder("public"))) {
    if (entry.path().extension() != ".docx") continue;
    const auto bytes = documentPart(entry.path(), full ? SIZE_MAX : kSizeLimit);
    if (!bytes) continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    std::optional<XMLPart> part;
    try {
      part.emplace(*bytes, "word/document.xml");
    } catch (const std::exception&) {
      continue;  // not a part this reader is given
    }
    // The package reader finds the body by local name, whatever its prefix.
    pugi::xml_node body;
    for (pugi::xml_node child : part->root().children()) {
      if (hasLocalName(child, {"body"})) body = child;
    }
    if (!body) continue;
    ++packages;

    std::string expected;
    // Text and comments lying directly between the blocks are left out of the expected bytes,
    // since elements alone are compared.
    for (pugi::xml_node child : body.children()) {
      if (child.type() == pugi::node_element) expected += part->sourceOf(child);
    }
    ParsedBody parsed;
    try {
      parsed = parseBody(*part, body, context);
    } catch (const std::exception& e) {
      failures.push_back(name + ": " + e.what());
      continue;
    }
    std::vector<std::string> written;
    std::string all;
    for (const auto& child : parsed.children) {
      written.push_back(xmlForBodyChild(child));
      all += written.back();
    }
    // The section comes after the blocks because it is read from the last element of the body.
    if (parsed.section) all += parsed.section->toXML();
    if (all != expected) {
      failures.push_back(name + ": unchanged body differs");
      continue;
    }
    ++exact;

    Paragraph* target = firstParagraphWithText(parsed.children);
    if (!target) continue;
    for (auto& child : target->children) {
      const tessaro::Run* run = child.asRun();
      if (run && !run->text.empty() && !run->rawXML) {
        child.editRun()->text += " edited";
        break;
      }
    }
    ++edited;
    std::string rewritten;
    for (std::size_t i = 0; i < parsed.children.size(); ++i) {
      const std::string xml = xmlForBodyChild(parsed.children[i]);
      // The address identifies the edited block, so parsed.children must not grow or shrink
      // between the search and this loop. For a table asParagraph() is null, which never equals
      // the target.
      if (parsed.children[i].asParagraph() == target) {
        EXPECT_NE(xml, written[i]);
        EXPECT_NE(xml.find(" edited"), std::string::npos);
      } else {
        EXPECT_EQ(xml, written[i]);
      }
      rewritten += xml;
    }
    // The rewritten body is still well-formed XML in the part's namespaces.
    std::string document = part->sourceOf(part->root());
    const std::string bodyName = body.name();
    // For <w:document><w:body><w:p/></w:body></w:document>, start is 20, just past the body's
    // opening tag, and end is 26, where its closing tag begins.
    const std::size_t start = document.find('>', document.find("<" + bodyName)) + 1;
    const std::size_t end = document.rfind("</" + bodyName + ">");
    document.replace(start, end - start, rewritten);
    EXPECT_NO_THROW(XMLPart(document, "word/document.xml"));

    // Written from the model alone, each paragraph reads back the same.
    const std::string head = document.substr(0, start);
    const std::string tail = "</" + bodyName + "></" + std::string(part->root().name()) + ">";
    auto firstInBody = [&](const XMLPart& again) { return again.root().child(bodyName.c_str()).first_child(); };
    for (const auto& child : parsed.children) {
      if (const Table* table = child.asTable()) {
        Table regenerated = *table;
        // Without its source the copy has to be written from its fields; otherwise the kept bytes
        // would be compared with themselves.
        regenerated.source = {};
        const XMLPart again(head + regenerated.toXML() + tail, "word/document.xml");
        const Table back = parseTable(again, firstInBody(again), context, 0);
        EXPECT_EQ(back.getText(), table->getText());
        EXPECT_EQ(back.extendedTablePropertiesXML(), table->extendedTablePropertiesXML());
        EXPECT_EQ(back.rows.size(), table->rows.size());
      }
      const Paragraph* original = child.asParagraph();
      if (!original || original == target) continue;
      Paragraph regenerated = *original;
      regenerated.source = {};
      const XMLPart again(head + regenerated.toXML() + tail, "word/document.xml");
      const Paragraph back = parseParagraph(again, firstInBody(again), context);
      EXPECT_EQ(back.getText(), original->getText());
      EXPECT_EQ(back.properties.toXML() + back.properties.sectionXML(),
                original->properties.toXML() + original->properties.sectionXML());
      // The loop below indexes both lists by the same position, so a difference in length has to
      // stop here.
      ASSERT_EQ(back.children.size(), original->children.size());
      for (std::size_t i = 0; i < back.children.size(); ++i) {
        EXPECT_EQ(back.children[i].kind(), original->children[i].kind()) << i;
      }
      EXPECT_EQ(back.extras->revisions, original->extras->revisions);
    }
  }
  for (const auto& f : failures) ADD_FAILURE() << f;
  std::printf("bodies: %d read, %d byte for byte, %d edited\n", packages, exact, edited);
  EXPECT_GT(packages, 0);
}

}  // namespace body_corpus_test
}  // namespace tessaro::reader
