#include <gtest/gtest.h>

#include "support/Corpus.h"
#include <zip.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/reader/CommentsReader.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {
namespace comments_reader_test {

using namespace std::chrono;

const std::string kRoot =
    "<w:comments xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" xmlns:wp=\"urn:wp\">";

CommentsCollection read(const std::string& comments) {
  XMLPart part(kRoot + comments + "</w:comments>", "word/comments.xml");
  return parseComments(part);
}

TEST(CommentsReaderTest, FieldsAndDefaults) {
  const auto before = system_clock::now();
  const CommentsCollection c = read(
      "<w:comment w:id=\"5\" w:author=\"Ann\" w:initials=\"AX\" w:date=\"2024-01-15T10:30:00Z\">"
      "<w:p w14:paraId=\"1A2B3C4D\"><w:r><w:t>Hello</w:t></w:r></w:p><w:p><w:r><w:t>World</w:t></w:r></w:p>"
      "</w:comment>"
      "<w:comment w:id=\"x\"><w:p/></w:comment>"
      "<w:comment><w:p/></w:comment>"
      "<w:comment w:id=\"99999999999999999999\"><w:p/></w:comment>"
      "<w:comment w:id=\"-2\" w:date=\"2024-01-15T10:30:00\"><w:p/></w:comment>"
      "<w:comment w:id=\"3\" w:author=\"Reviewer\" w:date=\"2024-01-15T10:30:00.123Z\"/>");
  const auto after = system_clock::now();
  ASSERT_EQ(c.comments.size(), 3u);

  const Comment& first = c.comments[0];
  EXPECT_EQ(first.id, 5);
  EXPECT_EQ(first.author, "Ann");
  EXPECT_EQ(first.initials, "AX");
  EXPECT_EQ(first.date, sys_days{year{2024} / 1 / 15} + hours{10} + minutes{30});
  EXPECT_EQ(first.text, "HelloWorld");
  EXPECT_EQ(first.paragraphIndex, -1);
  EXPECT_FALSE(first.parentId);
  EXPECT_FALSE(first.done);

  const Comment& unknown = c.comments[1];
  EXPECT_EQ(unknown.id, -2);
  EXPECT_EQ(unknown.author, "Unknown");
  EXPECT_EQ(unknown.initials, "UN");
  // A date without zone is the time of reading.
  EXPECT_GE(unknown.date, before);
  EXPECT_LE(unknown.date, after);

  EXPECT_EQ(c.comments[2].initials, "RE");
  EXPECT_GE(c.comments[2].date, before);  // fractional seconds are not read
  EXPECT_EQ(c.comments[2].text, "");

  EXPECT_TRUE(read("").comments.empty());
}

TEST(CommentsReaderTest, TextOfEveryTElementWithWhitespaceAndWithoutForbiddenCharacters) {
  const CommentsCollection c = read(
      "<w:comment w:id=\"1\" w:author=\"A&#1;n\" w:initials=\"&#2;\"><w:p>"
      "<w:r><w:t>a&#1;b</w:t></w:r><w:r><w:t> </w:t></w:r><w:r><w:delText>gone</w:delText></w:r>"
      "<w:sdt><w:sdtContent><w:r><w:t>c</w:t></w:r></w:sdtContent></w:sdt></w:p></w:comment>");
  ASSERT_EQ(c.comments.size(), 1u);
  EXPECT_EQ(c.comments[0].text, "ab c");
  EXPECT_EQ(c.comments[0].author, "An");
  EXPECT_EQ(c.comments[0].initials, "");
}

TEST(CommentsReaderTest, ACommentReadAndNotChangedIsWrittenAsRead) {
  const std::string element =
      "<w:comment w:id=\"1\" w:author=\"Ann\" w:date=\"2024-01-15T12:30:00+02:00\" w:initials=\"A\">"
      "<w:p w14:paraId=\"0000000A\" w14:textId=\"77777777\"><w:pPr><w:pStyle w:val=\"CommentText\"/></w:pPr>"
      "<w:r><w:annotationRef/></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>Bold</w:t></w:r></w:p>"
      "<w:p w14:paraId=\"0000000B\"><w:r><w:tab/><w:t xml:space=\"preserve\"> text</w:t></w:r>"
      "<wp:inline>x</wp:inline></w:p></w:comment>";
  CommentsCollection c = read(element);
  ASSERT_EQ(c.comments.size(), 1u);
  EXPECT_EQ(c.comments[0].paraId, "0000000B");  // the last paragraph names the comment
  const std::string xml = c.toXML();
  EXPECT_NE(xml.find(element), std::string::npos) << xml;
  // The prefixes the kept paragraphs use stay declared.
  EXPECT_NE(xml.find(" xmlns:wp=\"urn:wp\">"), std::string::npos);

  // A changed date regenerates the start tag and keeps the paragraphs.
  c.comments[0].date += hours{1};
  const std::string redated = c.comments[0].toXML();
  EXPECT_NE(redated.find(" w:date=\"2024-01-15T11:30:00Z\" "), std::string::npos) << redated;
  EXPECT_NE(redated.find("<w:b/></w:rPr><w:t>Bold</w:t>"), std::string::npos);

  // New text replaces them with one paragraph that keeps the comment's id.
  c.comments[0].text = "new";
  const std::string edited = c.comments[0].toXML();
  EXPECT_EQ(edited.find("<w:b/>"), std::string::npos);
  EXPECT_NE(edited.find("<w:p w14:paraId=\"0000000B\""), std::string::npos);
}

// The part is written in the vocabulary it was read in: a Strict package's
// comments written under the Transitional main namespace would be markup of
// another vocabulary beside the rest of the package. Other names are not kept.
TEST(CommentsReaderTest, ThePartKeepsTheMainAndRelationshipsNamespacesItWasReadIn) {
  const std::string strictMain = "http://purl.oclc.org/ooxml/wordprocessingml/main";
  const std::string strictRelationships = "http://purl.oclc.org/ooxml/officeDocument/relationships";
  const std::string main = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
  const std::string relationships = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
  const struct {
    std::string readMain, readRelationships, writtenMain, writtenRelationships;
  } cases[] = {
      {strictMain, strictRelationships, strictMain, strictRelationships},
      {strictMain, "", strictMain, relationships},
      {main, relationships, main, relationships},
      {"urn:other", "urn:other-r", main, relationships},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.readMain + " " + c.readRelationships);
    std::string root = "<w:comments xmlns:w=\"" + c.readMain + "\"";
    if (!c.readRelationships.empty()) root += " xmlns:r=\"" + c.readRelationships + "\"";
    root += "><w:comment w:id=\"0\" w:author=\"Ann\"><w:p><w:r><w:t>as read</w:t></w:r></w:p></w:comment></w:comments>";
    CommentsCollection read = parseComments(XMLPart(root, "word/comments.xml"));
    ParagraphIdAllocator ids;
    read.addComment(Comment::topLevel(1, "Bo", "new", 0, Comment::Date{}, std::nullopt, ids));
    const std::string xml = read.toXML();
    const std::size_t rootEnd = xml.find('>', xml.find("<w:comments"));
    const std::string start = xml.substr(0, rootEnd);
    EXPECT_NE(start.find(" xmlns:w=\"" + c.writtenMain + "\""), std::string::npos) << start;
    EXPECT_NE(start.find(" xmlns:r=\"" + c.writtenRelationships + "\""), std::string::npos) << start;
    EXPECT_EQ(start.find("urn:other"), std::string::npos) << start;
    EXPECT_NE(xml.find(">as read</w:t>"), std::string::npos);
    EXPECT_NE(xml.find(">new</w:t>"), std::string::npos);
  }
}

TEST(CommentsReaderTest, WrittenAsReadUntilAShownFieldChanges) {
  // Spelled as the model would not write it: single quotes, attribute order,
  // a kept paragraph property.
  const std::string element =
      "<w:comment w:initials='AB' w:id='3' w:date='2024-01-15T10:30:00Z' w:author='Ann'>"
      "<w:p w14:paraId='0000000A'><w:pPr><w:jc w:val='left'/></w:pPr><w:r><w:t>x</w:t></w:r></w:p></w:comment>";
  // Also after the extended pass, which sets fields not shown in the element.
  CommentsCollection unchanged = read(element);
  parseCommentsExtended(XMLPart("<w15:commentsEx xmlns:w15=\"urn:w15\"><w15:commentEx w15:paraId=\"0000000A\" "
                                "w15:done=\"1\"/></w15:commentsEx>",
                                "word/commentsExtended.xml"),
                        unchanged);
  ASSERT_TRUE(unchanged.comments[0].done);
  EXPECT_EQ(unchanged.comments[0].toXML(), element);

  struct Case {
    const char* name;
    void (*change)(Comment&);
    bool keepsParagraphs;
  };
  const Case cases[] = {
      {"id", [](Comment& c) { c.id = 4; }, true},
      {"author, one byte", [](Comment& c) { c.author = "Anm"; }, true},
      {"date", [](Comment& c) { c.date += seconds{1}; }, true},
      {"initials", [](Comment& c) { c.initials = "AC"; }, true},
      {"text, one byte", [](Comment& c) { c.text = "y"; }, false},
      {"paragraph id", [](Comment& c) { c.paraId = "0000000B"; }, false},
  };
  for (const auto& k : cases) {
    CommentsCollection c = read(element);
    k.change(c.comments[0]);
    const std::string xml = c.comments[0].toXML();
    EXPECT_NE(xml, element) << k.name;
    EXPECT_TRUE(xml.starts_with("<w:comment w:id=\"")) << k.name << ": " << xml;
    EXPECT_EQ(xml.find("<w:jc w:val='left'/>") != std::string::npos, k.keepsParagraphs) << k.name << ": " << xml;
  }
  // A copy shares the bytes as read, and is written from them while the
  // fields it shows are as read: the list is copied whenever one comment of
  // a shared document changes, and the others must not be rewritten.
  Comment copy = unchanged.comments[0];
  EXPECT_EQ(copy.toXML(), element);
  EXPECT_EQ(copy, unchanged.comments[0]);
  copy.text = "y";
  EXPECT_NE(copy.toXML(), element);
  EXPECT_EQ(unchanged.comments[0].toXML(), element);
  // A document holds its comments shared: a change to the list in one copy
  // leaves the comments it did not change as read, in both.
  const Shared<CommentsCollection> held(read(element));
  Shared<CommentsCollection> documentCopy = held;
  EXPECT_EQ(documentCopy->comments[0].toXML(), element);
  documentCopy.edit().comments.push_back(Comment{});
  EXPECT_EQ(documentCopy->comments[0].toXML(), element);
  EXPECT_EQ(held->comments[0].toXML(), element);
}

TEST(CommentsReaderTest, UnusableParagraphIdsAreReplacedInModelAndKeptXML) {
  ParagraphIdAllocator ids({0x0000000C});  // a body paragraph has 0000000C
  ParagraphIdReplacements replaced;
  XMLPart part(kRoot +
                   "<w:comment w:id=\"1\"><w:p w14:paraId='0000000A'><w:r><w:t>a</w:t></w:r></w:p></w:comment>"
                   "<w:comment w:id=\"2\"><w:p w14:paraId=\"0000000A\"><w:r><w:t>dup</w:t></w:r></w:p></w:comment>"
                   "<w:comment w:id=\"3\"><w:p w14:paraId=\"80000000\"><w:r><w:t>high</w:t></w:r></w:p></w:comment>"
                   "<w:comment w:id=\"4\"><w:p w14:paraId=\"0000000C\"><w:r><w:t>body</w:t></w:r></w:p></w:comment>"
                   "<w:comment w:id=\"5\"><w:p><w:r><w:b/><w:t>none</w:t></w:r></w:p></w:comment>"
                   "<w:comment w:id=\"6\"><w:tbl><w:tr><w:tc><w:p/></w:tc></w:tr></w:tbl></w:comment>" +
                   "</w:comments>",
               "word/comments.xml");
  const CommentsCollection c = parseComments(part, ids, &replaced);
  ASSERT_EQ(c.comments.size(), 6u);
  EXPECT_EQ(c.comments[0].paraId, "0000000A");
  std::set<std::string> seen{"0000000C"};
  for (const auto& comment : c.comments) {
    ASSERT_TRUE(comment.paraId);
    EXPECT_TRUE(parseParagraphId(*comment.paraId)) << *comment.paraId;
    EXPECT_TRUE(seen.insert(*comment.paraId).second) << *comment.paraId;
    EXPECT_TRUE(ids.isInUse(*comment.paraId));
    // The written comment carries the model's id, and only that one.
    const std::string xml = comment.toXML();
    EXPECT_NE(xml.find(*comment.paraId), std::string::npos) << xml;
  }
  EXPECT_EQ(replaced, (ParagraphIdReplacements{{"80000000", *c.comments[2].paraId},
                                               {"0000000C", *c.comments[3].paraId}}));
  // A duplicate keeps no link: commentsExtended.xml names the first holder.
  EXPECT_EQ(c.comments[1].toXML().find("0000000A"), std::string::npos);
  EXPECT_NE(c.comments[4].toXML().find("<w:b/>"), std::string::npos);
  // Without a paragraph of its own to carry the id, the comment is rebuilt.
  EXPECT_EQ(c.comments[5].toXML().find("<w:tbl>"), std::string::npos);
}

TEST(CommentsReaderTest, SetStartTagAttribute) {
  struct Case {
    std::string xml, expected;
  };
  const std::vector<Case> cases = {
      {"<w:p>x</w:p>", "<w:p w14:paraId=\"0000000F\">x</w:p>"},
      {"<w:p/>", "<w:p w14:paraId=\"0000000F\"/>"},
      {"<w:p w14:paraId = 'zz' w:rsidR=\"1\">", "<w:p w14:paraId = \"0000000F\" w:rsidR=\"1\">"},
      {"<w:p a=\"w14:paraId='q'\" w14:paraId=\"80000000\"/>", "<w:p a=\"w14:paraId='q'\" w14:paraId=\"0000000F\"/>"},
      {"<w:p\n  w:rsidR=\"1\">", "<w:p w14:paraId=\"0000000F\"\n  w:rsidR=\"1\">"},
  };
  for (const auto& c : cases) EXPECT_EQ(setStartTagAttribute(c.xml, "w14:paraId", "0000000F"), c.expected);
}

const std::string kExtendedRoot =
    "<w15:commentsEx xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\">";

void applyExtended(CommentsCollection& c, const std::string& elements,
                   const ParagraphIdReplacements* replaced = nullptr) {
  XMLPart part(kExtendedRoot + elements + "</w15:commentsEx>", "word/commentsExtended.xml");
  parseCommentsExtended(part, c, replaced);
}

TEST(CommentsReaderTest, ExtendedThreadsAndDoneFlags) {
  const std::string two =
      "<w:comment w:id=\"10\"><w:p w14:paraId=\"1A2B3C4D\"/></w:comment>"
      "<w:comment w:id=\"20\"><w:p w14:paraId=\"5E6F7081\"/></w:comment>";
  CommentsCollection c = read(two);
  applyExtended(c, "<w15:commentEx w15:paraId=\"5E6F7081\" w15:paraIdParent=\"1A2B3C4D\"/>"
                   "<w15:commentEx w15:paraId=\"1A2B3C4D\" w15:done=\"1\"/>");
  EXPECT_EQ(c.comments[1].parentId, 10);
  EXPECT_FALSE(c.comments[0].parentId);
  EXPECT_TRUE(c.comments[0].done);
  EXPECT_FALSE(c.comments[1].done);

  // Every on/off spelling; an explicit off is off, an unknown value changes nothing.
  struct Case {
    std::string value;
    bool before, expected;
  };
  const std::vector<Case> cases = {
      {"1", false, true},   {"true", false, true},  {"on", false, true},    {"0", true, false},
      {"false", true, false}, {"off", true, false}, {"yes", true, true},    {"yes", false, false},
  };
  for (const auto& k : cases) {
    CommentsCollection d = read(two);
    d.comments[0].done = k.before;
    applyExtended(d, "<w15:commentEx w15:paraId=\"1A2B3C4D\" w15:done=\"" + k.value + "\"/>");
    EXPECT_EQ(d.comments[0].done, k.expected) << k.value;
  }

  // Unknown comment, unknown parent, no id, a comment answering itself,
  // unprefixed attribute names.
  CommentsCollection e = read(two);
  applyExtended(e, "<w15:commentEx w15:paraId=\"0BADBAD0\" w15:done=\"1\"/>"
                   "<w15:commentEx w15:done=\"1\"/>"
                   "<w15:commentEx w15:paraId=\"1A2B3C4D\" w15:paraIdParent=\"0BADBAD0\"/>"
                   "<w15:commentEx w15:paraId=\"1A2B3C4D\" w15:paraIdParent=\"1A2B3C4D\"/>"
                   "<commentEx paraId=\"5E6F7081\" paraIdParent=\"1A2B3C4D\" done=\"1\"/>");
  EXPECT_FALSE(e.comments[0].parentId);
  EXPECT_FALSE(e.comments[0].done);
  EXPECT_EQ(e.comments[1].parentId, 10);
  EXPECT_TRUE(e.comments[1].done);
}

TEST(CommentsReaderTest, ExtendedMatchesAnyKeptParagraphAndReplacedIds) {
  ParagraphIdAllocator ids;
  ParagraphIdReplacements replaced;
  XMLPart part(kRoot +
                   "<w:comment w:id=\"1\"><w:p w14:paraId=\"00000001\"/><w:p w14:paraId=\"00000002\"/></w:comment>"
                   "<w:comment w:id=\"2\"><w:p w14:paraId=\"FFFFFFFF\"/></w:comment></w:comments>",
               "word/comments.xml");
  CommentsCollection c = parseComments(part, ids, &replaced);
  // Named by its first paragraph, and by an id the reader had to replace.
  applyExtended(c, "<w15:commentEx w15:paraId=\"00000001\" w15:done=\"1\"/>"
                   "<w15:commentEx w15:paraId=\"FFFFFFFF\" w15:paraIdParent=\"00000001\"/>", &replaced);
  EXPECT_TRUE(c.comments[0].done);
  EXPECT_EQ(c.comments[1].parentId, 1);
  // Written back, the reply names its parent by the id the parent now has.
  const auto extended = c.toExtendedXML();
  ASSERT_TRUE(extended);
  EXPECT_NE(extended->find("w15:paraId=\"" + *c.comments[1].paraId + "\" w15:paraIdParent=\"00000002\""),
            std::string::npos)
      << *extended;
}

TEST(RevisionPropagatorTest, TagsCopiesWithContainerAndWalkPosition) {
  const auto revision = [](std::int64_t id, RevisionType type) {
    return Revision::make(id, type, "a", 99, std::nullopt, "t", {});
  };
  std::vector<Revision> all;
  RevisionPropagator walk(RevisionSource::header("h1"), all);
  // A paragraph with an insertion, a 2 x 2 table with one paragraph per cell
  // (row 1, column 0 holds a deletion), a last paragraph with a deletion.
  walk.paragraph({revision(1, RevisionType::insertion)});
  walk.cellParagraph({}, 0, 0, 0);
  walk.cellParagraph({}, 0, 1, 0);
  walk.cellParagraph({revision(2, RevisionType::deletion)}, 1, 0, 0);
  walk.cellParagraph({}, 1, 1, 0);
  walk.paragraph({revision(3, RevisionType::deletion)});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(walk.paragraphsSeen(), 6);
  EXPECT_EQ(all[0].paragraphIndex, 0);
  EXPECT_EQ(all[1].paragraphIndex, 3);
  EXPECT_EQ(all[2].paragraphIndex, 5);
  EXPECT_EQ(all[1].tableRow, 1);
  EXPECT_EQ(all[1].tableColumn, 0);
  EXPECT_EQ(all[1].cellParagraphIndex, 0);
  EXPECT_FALSE(all[0].tableRow);
  for (const auto& r : all) EXPECT_EQ(r.source, RevisionSource::header("h1"));
}

// One entry of a package, or nothing when it is not there.
std::optional<std::string> packageEntry(const std::filesystem::path& package, const char* name) {
  int error = 0;
  zip_t* archive = zip_open(package.c_str(), ZIP_RDONLY, &error);
  if (!archive) return std::nullopt;
  std::optional<std::string> bytes;
  zip_stat_t stat;
  if (zip_stat(archive, name, 0, &stat) == 0) {
    if (zip_file_t* file = zip_fopen(archive, name, 0)) {
      std::string data(stat.size, '\0');
      if (zip_fread(file, data.data(), stat.size) == static_cast<zip_int64_t>(stat.size)) bytes = std::move(data);
      zip_fclose(file);
    }
  }
  zip_close(archive);
  return bytes;
}

// Every prefix used on an element or attribute is declared (on the root, or
// inside the kept XML where the source declared it).
void expectPrefixesDeclared(const std::string& xml) {
  const std::regex used("[< ]([A-Za-z][A-Za-z0-9]*):[A-Za-z]");
  std::set<std::string> prefixes;
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), used); it != std::sregex_iterator(); ++it) {
    prefixes.insert((*it)[1]);
  }
  for (const auto& prefix : prefixes) {
    if (prefix == "xml" || prefix == "xmlns") continue;
    EXPECT_NE(xml.find("xmlns:" + prefix + "="), std::string::npos) << prefix;
  }
}

TEST(CommentsReaderTest, RealCommentsPartsSurviveARewrite) {
  VELNOR_REQUIRE_CORPUS("public");
  int packages = 0, replies = 0;
  for (const auto& entry : std::filesystem::directory_iterator(velnor::testing::corpusFolder("public"))) {
    if (entry.path().extension() != ".docx") continue;
    const auto comments = packageEntry(entry.path(), "word/comments.xml");
    if (!comments) continue;
    ++packages;
    SCOPED_TRACE(entry.path().filename().string());
    const auto extended = packageEntry(entry.path(), "word/commentsExtended.xml");

    ParagraphIdAllocator ids;
    ParagraphIdReplacements replaced;
    const XMLPart part(*comments, "word/comments.xml");
    CommentsCollection read = parseComments(part, ids, &replaced);
    if (extended) parseCommentsExtended(XMLPart(*extended, "word/commentsExtended.xml"), read, &replaced);

    // Unchanged comments go back byte for byte, or with only their
    // paragraph ids repaired.
    const std::string written = read.toXML();
    expectPrefixesDeclared(written);
    for (const auto& c : read.comments) {
      ASSERT_TRUE(c.paraId);
      EXPECT_TRUE(parseParagraphId(*c.paraId));
      EXPECT_NE(written.find("paraId=\"" + *c.paraId + "\""), std::string::npos) << *c.paraId;
    }

    // Read again, the written parts give the same comments and threads.
    ParagraphIdAllocator againIds;
    CommentsCollection again = parseComments(XMLPart(written, "word/comments.xml"), againIds);
    if (const auto writtenExtended = read.toExtendedXML()) {
      parseCommentsExtended(XMLPart(*writtenExtended, "word/commentsExtended.xml"), again);
    }
    ASSERT_EQ(again.comments.size(), read.comments.size());
    for (std::size_t i = 0; i < read.comments.size(); ++i) {
      const Comment &a = read.comments[i], &b = again.comments[i];
      EXPECT_EQ(b.id, a.id);
      EXPECT_EQ(b.author, a.author);
      EXPECT_EQ(b.text, a.text);
      EXPECT_EQ(b.initials, a.initials);
      EXPECT_EQ(b.paraId, a.paraId);
      EXPECT_EQ(b.parentId, a.parentId);
      if (a.parentId) ++replies;
      EXPECT_EQ(b.done, a.done);
    }
  }
  EXPECT_GT(packages, 0);
  EXPECT_GT(replies, 0);
}

}  // namespace comments_reader_test
}  // namespace tessaro::reader
