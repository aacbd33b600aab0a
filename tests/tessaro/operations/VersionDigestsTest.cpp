#include "tessaro/operations/VersionDigests.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/Corpus.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"

namespace tessaro {
namespace version_digests_test {

namespace fs = std::filesystem;
using packagetest::Package;

WordDocument readScoped(const std::string& path) {
  return DocxReader::read(path, {.scope = ReadScope::bodyAndComments});
}

WordDocument readStreamed(const std::string& path, std::optional<reader::BodyBlockStream>& body,
                          const BodyBeside& beside) {
  return DocxReader::readLeavingBody(path, body, beside, ReadScope::bodyAndComments);
}

std::string errorOf(const VersionDigest& version) {
  if (!version.error) return "";
  try {
    std::rethrow_exception(version.error);
  } catch (const std::exception& e) {
    return e.what();
  }
}

// The versions digested with the body read as the package is, and with it
// streamed beside the rest: each version gives the same, its error included.
void expectTheSameBothWaysAtOnce(const std::vector<std::string>& paths, const VersionStreamReader& stream) {
  for (const bool withSnapshots : {true, false}) {
    const auto whole = digestVersions(paths, withSnapshots, readScoped);
    const auto streamed = digestVersions(paths, withSnapshots, readScoped, stream);
    ASSERT_EQ(whole.size(), streamed.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
      SCOPED_TRACE(paths[i] + (withSnapshots ? " with snapshots" : ""));
      EXPECT_EQ(errorOf(streamed[i]), errorOf(whole[i]));
      EXPECT_EQ(streamed[i].bodyRevisions, whole[i].bodyRevisions);
      EXPECT_EQ(streamed[i].comments, whole[i].comments);
      EXPECT_EQ(streamed[i].body.bodyWords, whole[i].body.bodyWords);
      EXPECT_EQ(streamed[i].body.info, whole[i].body.info);
      EXPECT_TRUE(streamed[i].body.snapshots == whole[i].body.snapshots);
    }
  }
}

// Each version alone (read by one reader with every processor, so a long
// body is read in stretches side by side), then all of them at once.
void expectTheSameBothWays(const std::vector<std::string>& paths, const VersionStreamReader& stream = readStreamed) {
  for (const std::string& path : paths) expectTheSameBothWaysAtOnce({path}, stream);
  expectTheSameBothWaysAtOnce(paths, stream);
}

std::string paragraph(const std::string& text) { return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>"; }

// A paragraph with a tracked insertion, a deletion and a comment's range:
// every one of a body's carries the same ids, so stretches read side by
// side claim them twice.
std::string revised(int i) {
  return "<w:p><w:commentRangeStart w:id=\"0\"/><w:ins w:id=\"7\" w:author=\"Ann\" w:date=\"2024-01-01T00:00:00Z\">"
         "<w:r><w:t>added " +
         std::to_string(i) +
         "</w:t></w:r></w:ins><w:del w:id=\"8\" w:author=\"Bob\"><w:r><w:delText>gone</w:delText></w:r></w:del>"
         "<w:r><w:t xml:space=\"preserve\"> words of paragraph " +
         std::to_string(i) + "</w:t></w:r><w:commentRangeEnd w:id=\"0\"/></w:p>";
}

std::string table(const std::string& cellContent) {
  return "<w:tbl><w:tr><w:tc>" + cellContent + "</w:tc><w:tc>" + paragraph("two") + "</w:tc></w:tr></w:tbl>";
}

std::string control(const std::string& content) { return "<w:sdt><w:sdtContent>" + content + "</w:sdtContent></w:sdt>"; }

const char* kComments =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:comments "
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:comment w:id=\"0\" "
    "w:author=\"Ann\"><w:p><w:r><w:t>note</w:t></w:r></w:p></w:comment></w:comments>";

TEST(VersionDigestsTest, AStreamedBodyDigestsAsTheBodyRead) {
  packagetest::TemporaryRoot root;
  std::string mixed;
  for (int i = 0; i < 30; ++i) {
    mixed += revised(i) + table(revised(i)) + control(paragraph("inside " + std::to_string(i)) + table("")) +
             paragraph("  ") + "<w:bookmarkStart w:id=\"1\" w:name=\"b\"/>";
  }
  // Long enough to be read in stretches side by side (a megabyte and more).
  std::string longBody;
  for (int i = 0; longBody.size() < 1500 * 1024; ++i) longBody += revised(i) + paragraph("cafe\u0301 " + std::to_string(i));
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<w:sdt><w:sdtContent>";
  deep += paragraph("deep");
  for (int i = 0; i < 300; ++i) deep += "</w:sdtContent></w:sdt>";
  const struct {
    const char* name;
    std::string zip;
  } cases[] = {
      {"one paragraph", Package::minimal().zipData()},
      {"an empty body", Package::minimal("").zipData()},
      {"tables, controls and revisions", Package::minimal(mixed).set("word/comments.xml", kComments).zipData()},
      {"a long body with ids claimed in every stretch",
       Package::minimal(longBody + "<w:sectPr/>").set("word/comments.xml", kComments).zipData()},
      {"a block nested too deep", Package::minimal(longBody + deep).zipData()},
      {"a block that is not well-formed", Package::minimal(mixed + "<w:p><w:r><1w:t/></w:r></w:p>").zipData()},
      {"comments that do not parse", Package::minimal(longBody).set("word/comments.xml", "<w:comments>").zipData()},
      {"no main part", Package::minimal().remove("word/document.xml").zipData()},
      {"not a package", "plain text"},
  };
  std::vector<std::string> paths;
  for (const auto& c : cases) {
    const fs::path path = root.input(std::string(c.name) + ".docx");
    packagetest::writeFile(path, c.zip);
    paths.push_back(path.string());
  }
  paths.push_back((root.base() / "missing.docx").string());
  expectTheSameBothWays(paths);
  // What the road itself fails with, and a stream that cannot take the
  // body, leave the version to the usual read.
  expectTheSameBothWays(paths, [](const std::string&, std::optional<reader::BodyBlockStream>&,
                                  const BodyBeside&) -> WordDocument { throw std::runtime_error("stream failed"); });
  expectTheSameBothWays(paths, [](const std::string& path, std::optional<reader::BodyBlockStream>& body,
                                  const BodyBeside&) {
    body.reset();
    return readScoped(path);
  });
}

TEST(VersionDigestsTest, CorpusVersionsDigestAsTheBodyRead) {
  VELNOR_REQUIRE_CORPUS("public");
  std::vector<std::string> paths;
  for (const auto& file : velnor::testing::corpusSample("public", 60, 3)) paths.push_back(file.string());
  for (const char* sub : {"malformed", "large"}) {
    for (const auto& file : velnor::testing::corpusFiles(sub)) paths.push_back(file.string());
  }
  expectTheSameBothWays(paths);
}

}  // namespace version_digests_test
}  // namespace tessaro
