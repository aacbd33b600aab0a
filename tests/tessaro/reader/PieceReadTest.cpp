#include <gtest/gtest.h>

#include <string>

#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace piece_read_test {

// A paragraph whose text is an insertion tracked with `id`.
std::string inserted(int id, int n) {
  return "<w:p><w:ins w:id=\"" + std::to_string(id) +
         "\" w:author=\"a\" w:date=\"2024-01-01T00:00:00Z\"><w:r><w:t>inserted " + std::to_string(n) +
         "</w:t></w:r></w:ins></w:p>";
}

// A body of well over a megabyte, read in stretches side by side; `first`
// and `last` stand at its two ends (so in different stretches).
std::string largeBody(const std::string& first, const std::string& last) {
  std::string body = first;
  for (int i = 0; i < 16000; ++i) {
    body += "<w:p><w:pPr><w:pStyle w:val=\"Normal\"/></w:pPr><w:r><w:t>paragraph " + std::to_string(i) +
            "</w:t></w:r></w:p>";
    if (i % 1000 == 0) body += inserted(1000 + i, i);
  }
  return body + last + "<w:sectPr/>";
}

// A large body read in stretches side by side gives what reading its whole
// part in order gives, tracked-change ids included: when two stretches claim
// the same id, the one read later is given a new id, as in order.
TEST(PieceReadTest, StretchesReadSideBySideGiveTheBodyReadInOrder) {
  const struct {
    const char* name;
    std::string body;
    bool fails = false;
  } cases[] = {
      {"distinct ids", largeBody(inserted(1, 0), inserted(2, 1))},
      {"one id at both ends", largeBody(inserted(7, 0), inserted(7, 1))},
      {"an id of the end taken at the start", largeBody(inserted(2000, 0) + inserted(2001, 1), inserted(2000, 2))},
      {"a malformed block at the end", largeBody("", "<w:p><w:r></w:p>"), true},
      {"nesting beyond the limit at the end", largeBody("", [] {
         std::string deep;
         for (int i = 0; i < 130; ++i) deep = "<w:sdt><w:sdtContent>" + deep + "</w:sdtContent></w:sdt>";
         return deep;
       }()),
       true},
  };
  packagetest::TemporaryRoot root;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = packagetest::Package::minimal(c.body).writeTo(root.input("large.docx"));
    std::string piecesError;
    std::string wholeError;
    WordDocument pieces;
    WordDocument whole;
    try {
      pieces = DocxReader::read(path, {.body = BodyReading::inPieces});
    } catch (const std::exception& e) {
      piecesError = e.what();
    }
    try {
      whole = DocxReader::read(path, {.body = BodyReading::whole});
    } catch (const std::exception& e) {
      wholeError = e.what();
    }
    EXPECT_EQ(piecesError, wholeError);
    EXPECT_EQ(!wholeError.empty(), c.fails);
    if (!wholeError.empty()) continue;
    EXPECT_TRUE(pieces.body == whole.body);
    EXPECT_TRUE(pieces.revisions == whole.revisions);
    EXPECT_EQ(DocxWriter::documentXML(pieces), DocxWriter::documentXML(whole));
    EXPECT_GE(pieces.revisions.revisions.size(), 18u);
  }
}

}  // namespace piece_read_test
}  // namespace tessaro
