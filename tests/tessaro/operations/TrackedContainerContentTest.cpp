#include "tessaro/operations/TrackedContainerContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tessaro/models/ShownText.h"
#include "tessaro/models/TrackedRuns.h"
#include "tessaro/operations/RevisionReview.h"
#include "tessaro/operations/TextReplacement.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/support/WrittenText.h"
#include "tessaro/threads/SideBySide.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace tracked_container_content_test {

constexpr ReplaceOptions kBody{ReplaceScope::bodyAndTables, false, false};

WordDocument readTracked(const packagetest::TemporaryRoot& root, const std::string& body, const std::string& name) {
  const std::string path = packagetest::Package::minimal(body).writeTo(root.input(name));
  WordDocument document = DocxReader::read(path);
  document.revisions.settings.enabled = true;
  document.revisions.settings.author = "Me";
  return document;
}

WordDocument savedAndRead(const packagetest::TemporaryRoot& root, const WordDocument& document,
                          const std::string& name) {
  const std::string path = root.input(name).string();
  DocxWriter::write(document, path);
  return DocxReader::read(path);
}

// The body as written, its dates left out.
std::string bodyXML(const WordDocument& document) { return writtentest::bodyXMLWithoutDates(document); }

// Every change listed: id, type and author; in id order when `byId`.
std::string listing(const WordDocument& document, bool byId = false) {
  std::vector<ListedChange> changes = listChanges(document);
  if (byId) {
    std::sort(changes.begin(), changes.end(),
              [](const ListedChange& a, const ListedChange& b) { return a.id < b.id; });
  }
  std::string out;
  for (const ListedChange& change : changes) {
    out += std::to_string(change.id) + " " + change.type + " " + change.author + "|";
  }
  return out;
}

// What get_paragraphs and search_text read (the visible text) and what
// get_text reads (the shown text), paragraph by paragraph.
std::string texts(const WordDocument& document) {
  std::string out;
  for (const BodyChild& child : document.body.children.get()) {
    const Paragraph* paragraph = child.asParagraph();
    if (!paragraph) continue;
    out += visibleText(*paragraph) + " / " + shownText(*paragraph) + "|";
  }
  return out;
}

// Accepting every change gives `accepted`, rejecting every change `rejected`.
void expectSettledTexts(const WordDocument& document, const std::string& accepted, const std::string& rejected) {
  WordDocument all = document;
  acceptAllRevisions(all);
  EXPECT_EQ(texts(all), accepted);
  all = document;
  rejectAllRevisions(all);
  EXPECT_EQ(texts(all), rejected);
}

// The ids of the change wrappers in the XML, in order.
std::vector<std::int64_t> wrapperIds(const std::string& xml) {
  std::vector<std::int64_t> ids;
  for (std::size_t at = xml.find("w:id=\""); at != std::string::npos; at = xml.find("w:id=\"", at + 1)) {
    const std::size_t tag = xml.rfind('<', at);
    const std::string name = xml.substr(tag, 7);
    if (name != "<w:ins " && name != "<w:del ") continue;
    ids.push_back(std::stoll(xml.substr(at + 6, xml.find('"', at + 6) - at - 6)));
  }
  return ids;
}

// A tracked replacement inside a link, a simple field, an inline control
// and alternate content is written as the change markup Word writes there, with the
// run's formatting on both sides and the container's other children where
// they stood; every reader of the text shows the new text; the changes are
// listed with the session's author; accepting or rejecting them all gives
// the new or the old text; and a save read again holds the same.
TEST(TrackedContainerContentTest, AReplacementInsideAContainerIsWrittenAsItsChangeMarkup) {
  const struct {
    const char* name;
    std::string body;
    std::int64_t count;  // matches
    std::int64_t ids;    // changes written
    std::string written;
    std::string newTexts;
    std::string oldTexts;
  } cases[] = {
      {"a link, its bookmark and proofing mark kept in place",
       "<w:p><w:hyperlink w:anchor=\"x\"><w:r><w:rPr><w:b/></w:rPr><w:t>the old site</w:t></w:r>"
       "<w:bookmarkStart w:id=\"40\" w:name=\"m\"/><w:proofErr w:type=\"spellStart\"/>"
       "<w:r><w:t xml:space=\"preserve\"> old </w:t></w:r></w:hyperlink></w:p>",
       2, 4,
       "<w:p><w:hyperlink w:anchor=\"x\"><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">the </w:t></w:r>"
       "<w:del w:id=\"1\" w:author=\"Me\"><w:r><w:rPr><w:b/></w:rPr><w:delText xml:space=\"preserve\">old</w:delText>"
       "</w:r></w:del><w:ins w:id=\"2\" w:author=\"Me\"><w:r><w:rPr><w:b/></w:rPr><w:t>new</w:t></w:r></w:ins>"
       "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\"> site</w:t></w:r>"
       "<w:bookmarkStart w:id=\"40\" w:name=\"m\"/><w:proofErr w:type=\"spellStart\"/>"
       "<w:r><w:t xml:space=\"preserve\"> </w:t></w:r><w:del w:id=\"3\" w:author=\"Me\"><w:r>"
       "<w:delText xml:space=\"preserve\">old</w:delText></w:r></w:del><w:ins w:id=\"4\" w:author=\"Me\"><w:r>"
       "<w:t>new</w:t></w:r></w:ins><w:r><w:t xml:space=\"preserve\"> </w:t></w:r></w:hyperlink></w:p>",
       "the new site new  / the new site new |", "the old site old  / the old site old |"},
      {"a simple field",
       "<w:p><w:fldSimple w:instr=\" AUTHOR \"><w:r><w:t>old name</w:t></w:r></w:fldSimple></w:p>", 1, 2,
       "<w:p><w:fldSimple w:instr=\" AUTHOR \"><w:del w:id=\"1\" w:author=\"Me\"><w:r>"
       "<w:delText xml:space=\"preserve\">old</w:delText></w:r></w:del><w:ins w:id=\"2\" w:author=\"Me\"><w:r>"
       "<w:t>new</w:t></w:r></w:ins><w:r><w:t xml:space=\"preserve\"> name</w:t></w:r></w:fldSimple></w:p>",
       "new name / new name|", "old name / old name|"},
      {"an inline content control, its properties as read",
       "<w:p><w:sdt><w:sdtPr><w:alias w:val=\"A\"/></w:sdtPr><w:sdtContent><w:r><w:rPr><w:i/></w:rPr>"
       "<w:t>an old one</w:t></w:r></w:sdtContent></w:sdt></w:p>",
       1, 2,
       "<w:p><w:sdt><w:sdtPr><w:alias w:val=\"A\"/></w:sdtPr><w:sdtContent><w:r><w:rPr><w:i/></w:rPr>"
       "<w:t xml:space=\"preserve\">an </w:t></w:r><w:del w:id=\"1\" w:author=\"Me\"><w:r><w:rPr><w:i/></w:rPr>"
       "<w:delText xml:space=\"preserve\">old</w:delText></w:r></w:del><w:ins w:id=\"2\" w:author=\"Me\"><w:r>"
       "<w:rPr><w:i/></w:rPr><w:t>new</w:t></w:r></w:ins><w:r><w:rPr><w:i/></w:rPr>"
       "<w:t xml:space=\"preserve\"> one</w:t></w:r></w:sdtContent></w:sdt></w:p>",
       // A control's text is not among a paragraph's visible text.
       " / an new one|", " / an old one|"},
      {"controls nested in a control, as template tools write them",
       "<w:p><w:sdt><w:sdtPr><w:alias w:val=\"O\"/></w:sdtPr><w:sdtContent><w:sdt><w:sdtPr><w:alias w:val=\"N\"/>"
       "</w:sdtPr><w:sdtContent><w:r><w:rPr><w:i/></w:rPr><w:t>an old one</w:t></w:r></w:sdtContent></w:sdt>"
       "</w:sdtContent></w:sdt></w:p>",
       1, 2,
       "<w:p><w:sdt><w:sdtPr><w:alias w:val=\"O\"/></w:sdtPr><w:sdtContent><w:sdt><w:sdtPr><w:alias w:val=\"N\"/>"
       "</w:sdtPr><w:sdtContent><w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\">an </w:t></w:r>"
       "<w:del w:id=\"1\" w:author=\"Me\"><w:r><w:rPr><w:i/></w:rPr><w:delText xml:space=\"preserve\">old</w:delText>"
       "</w:r></w:del><w:ins w:id=\"2\" w:author=\"Me\"><w:r><w:rPr><w:i/></w:rPr><w:t>new</w:t></w:r></w:ins>"
       "<w:r><w:rPr><w:i/></w:rPr><w:t xml:space=\"preserve\"> one</w:t></w:r></w:sdtContent></w:sdt>"
       "</w:sdtContent></w:sdt></w:p>",
       " / an new one|", " / an old one|"},
      {"a control's own text before a control nested two deep, a stretch without a match kept as read",
       "<w:p><w:sdt><w:sdtContent><w:r><w:t xml:space=\"preserve\">old </w:t></w:r><w:sdt><w:sdtContent>"
       "<w:r><w:t xml:space=\"preserve\">and </w:t></w:r><w:sdt><w:sdtContent><w:r><w:t>old</w:t></w:r>"
       "</w:sdtContent></w:sdt></w:sdtContent></w:sdt></w:sdtContent></w:sdt></w:p>",
       2, 4,
       "<w:p><w:sdt><w:sdtContent><w:del w:id=\"1\" w:author=\"Me\"><w:r><w:delText xml:space=\"preserve\">old"
       "</w:delText></w:r></w:del><w:ins w:id=\"2\" w:author=\"Me\"><w:r><w:t>new</w:t></w:r></w:ins><w:r>"
       "<w:t xml:space=\"preserve\"> </w:t></w:r><w:sdt><w:sdtContent><w:r><w:t xml:space=\"preserve\">and </w:t>"
       "</w:r><w:sdt><w:sdtContent><w:del w:id=\"3\" w:author=\"Me\"><w:r><w:delText xml:space=\"preserve\">old"
       "</w:delText></w:r></w:del><w:ins w:id=\"4\" w:author=\"Me\"><w:r><w:t>new</w:t></w:r></w:ins>"
       "</w:sdtContent></w:sdt></w:sdtContent></w:sdt></w:sdtContent></w:sdt></w:p>",
       " / new and new|", " / old and old|"},
      {"alternate content: every branch, each change an id of its own",
       "<w:p><mc:AlternateContent><mc:Choice Requires=\"w14\"><w:r><w:rPr><w14:glow w14:rad=\"63500\"/></w:rPr>"
       "<w:t>an old one</w:t></w:r></mc:Choice><mc:Fallback><w:r><w:t>an old one</w:t></w:r></mc:Fallback>"
       "</mc:AlternateContent></w:p>",
       1, 4,
       "<w:p><mc:AlternateContent><mc:Choice Requires=\"w14\"><w:r><w:rPr><w14:glow w14:rad=\"63500\"/></w:rPr>"
       "<w:t xml:space=\"preserve\">an </w:t></w:r><w:del w:id=\"1\" w:author=\"Me\"><w:r><w:rPr>"
       "<w14:glow w14:rad=\"63500\"/></w:rPr><w:delText xml:space=\"preserve\">old</w:delText></w:r></w:del>"
       "<w:ins w:id=\"2\" w:author=\"Me\"><w:r><w:rPr><w14:glow w14:rad=\"63500\"/></w:rPr><w:t>new</w:t></w:r>"
       "</w:ins><w:r><w:rPr><w14:glow w14:rad=\"63500\"/></w:rPr><w:t xml:space=\"preserve\"> one</w:t></w:r>"
       "</mc:Choice><mc:Fallback><w:r><w:t xml:space=\"preserve\">an </w:t></w:r><w:del w:id=\"3\" w:author=\"Me\">"
       "<w:r><w:delText xml:space=\"preserve\">old</w:delText></w:r></w:del><w:ins w:id=\"4\" w:author=\"Me\"><w:r>"
       "<w:t>new</w:t></w:r></w:ins><w:r><w:t xml:space=\"preserve\"> one</w:t></w:r></mc:Fallback>"
       "</mc:AlternateContent></w:p>",
       // Nor is the text of alternate content.
       " / an new one|", " / an old one|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    packagetest::TemporaryRoot root;
    WordDocument document = readTracked(root, c.body, "read.docx");
    EXPECT_EQ(replaceText(document, "old", "new", kBody), c.count);
    EXPECT_EQ(bodyXML(document), c.written);
    EXPECT_EQ(texts(document), c.newTexts);
    std::string expected;
    for (std::int64_t id = 1; id <= c.ids; ++id) {
      expected += std::to_string(id) + (id % 2 == 1 ? " del Me|" : " ins Me|");
    }
    EXPECT_EQ(listing(document), expected);
    // No record lists them: a later change is numbered above them.
    EXPECT_TRUE(document.revisions.revisions.empty());
    EXPECT_EQ(allocateRevisionId(document), c.ids + 1);

    const WordDocument reread = savedAndRead(root, document, "saved.docx");
    EXPECT_EQ(bodyXML(reread), c.written);
    EXPECT_EQ(texts(reread), c.newTexts);
    EXPECT_EQ(listing(reread), expected);

    for (const bool accept : {true, false}) {
      SCOPED_TRACE(accept ? "accepted" : "rejected");
      WordDocument settled = document;
      accept ? acceptAllRevisions(settled) : rejectAllRevisions(settled);
      EXPECT_EQ(texts(settled), accept ? c.newTexts : c.oldTexts);
      EXPECT_EQ(listing(settled), "");
      const WordDocument settledRead = savedAndRead(root, settled, "settled.docx");
      EXPECT_EQ(texts(settledRead), accept ? c.newTexts : c.oldTexts);
      EXPECT_EQ(listing(settledRead), "");
    }
  }
}

// Ids are taken in text order, a container's between those of the
// paragraph's own matches around it, and stay unique across the document:
// a second tracked replacement numbers above them. Settling one id settles
// that change alone, in the session and once saved and read again.
TEST(TrackedContainerContentTest, IdsFollowTheTextAndOneIdSettlesOneChange) {
  packagetest::TemporaryRoot root;
  WordDocument document = readTracked(
      root,
      "<w:p><w:r><w:t xml:space=\"preserve\">old </w:t></w:r><w:hyperlink w:anchor=\"x\"><w:r><w:t>old</w:t></w:r>"
      "</w:hyperlink><w:r><w:t xml:space=\"preserve\"> old</w:t></w:r></w:p>"
      "<w:p><w:sdt><w:sdtContent><w:r><w:t>old</w:t></w:r></w:sdtContent></w:sdt>"
      "<w:fldSimple w:instr=\" TITLE \"><w:r><w:t>old</w:t></w:r></w:fldSimple><w:r><w:t>old</w:t></w:r></w:p>",
      "ids.docx");
  EXPECT_EQ(replaceText(document, "old", "new", kBody), 6);
  EXPECT_EQ(wrapperIds(bodyXML(document)), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(texts(document), "new new new / new new new|newnew / newnewnew|");

  const WordDocument saved = savedAndRead(root, document, "saved.docx");
  for (const WordDocument* start : {static_cast<const WordDocument*>(&document), &saved}) {
    SCOPED_TRACE(start == &document ? "in the session" : "read again");
    WordDocument one = *start;
    rejectRevision(one, 3);  // the link's deletion: its old text comes back
    acceptRevision(one, 8);  // the control's insertion: kept, unmarked
    // By paragraph: its records, then the changes kept in its containers.
    EXPECT_EQ(listing(one), "1 del Me|2 ins Me|5 del Me|6 ins Me|4 ins Me|11 del Me|12 ins Me|7 del Me|9 del Me|"
                            "10 ins Me|");
    EXPECT_EQ(texts(one), "new oldnew new / new oldnew new|newnew / newnewnew|");
    const std::string xml = bodyXML(one);
    EXPECT_NE(xml.find("<w:hyperlink w:anchor=\"x\"><w:r><w:t xml:space=\"preserve\">old</w:t></w:r>"
                       "<w:ins w:id=\"4\""),
              std::string::npos)
        << xml;
  }

  // A second request numbers above every id the first wrote, kept markup
  // included, and finds the insertions of the first in containers too. Text
  // an insertion put in is taken out, not marked deleted: each match takes
  // one id, for its insertion, and rejecting everything gives the text as
  // it was before both.
  EXPECT_EQ(replaceText(document, "new", "newer", kBody), 6);
  std::set<std::int64_t> ids;
  for (const ListedChange& change : listChanges(document)) {
    EXPECT_TRUE(ids.insert(change.id).second) << change.id;
    EXPECT_FALSE(change.renumbered) << change.id;
  }
  EXPECT_EQ(*ids.rbegin(), 18);
  EXPECT_TRUE(ids.contains(13));
  EXPECT_EQ(texts(document), "newer newer newer / newer newer newer|newernewer / newernewernewer|");
  const WordDocument twice = savedAndRead(root, document, "twice.docx");
  for (const WordDocument* start : {static_cast<const WordDocument*>(&document), &twice}) {
    SCOPED_TRACE(start == &document ? "twice, in the session" : "twice, read again");
    expectSettledTexts(*start, "newer newer newer / newer newer newer|newernewer / newernewernewer|",
                       "old old old / old old old|oldold / oldoldold|");
  }
}

// A control holding a nested control takes ids in text order: its own text
// before the nested control, the nested control's, its own after it. One id
// settles one change there too, in the session and read again.
TEST(TrackedContainerContentTest, ANestedControlTakesIdsWhereItsTextStands) {
  packagetest::TemporaryRoot root;
  WordDocument document = readTracked(
      root,
      "<w:p><w:r><w:t xml:space=\"preserve\">old </w:t></w:r><w:sdt><w:sdtContent>"
      "<w:r><w:t xml:space=\"preserve\">old </w:t></w:r><w:sdt><w:sdtContent><w:r><w:t>old</w:t></w:r>"
      "</w:sdtContent></w:sdt><w:r><w:t xml:space=\"preserve\"> old</w:t></w:r></w:sdtContent></w:sdt>"
      "<w:r><w:t xml:space=\"preserve\"> old</w:t></w:r></w:p>",
      "nested.docx");
  EXPECT_EQ(replaceText(document, "old", "new", kBody), 5);
  EXPECT_EQ(wrapperIds(bodyXML(document)), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  // The model shows a control's own text before its nested controls'.
  EXPECT_EQ(texts(document), "new  new / new new  newnew new|");
  EXPECT_EQ(allocateRevisionId(document), 11);

  const WordDocument saved = savedAndRead(root, document, "saved.docx");
  EXPECT_EQ(bodyXML(saved), bodyXML(document));
  for (const WordDocument* start : {static_cast<const WordDocument*>(&document), &saved}) {
    SCOPED_TRACE(start == &document ? "in the session" : "read again");
    WordDocument one = *start;
    rejectRevision(one, 5);  // the nested control's deletion: its old text comes back
    acceptRevision(one, 8);  // the insertion after it: kept, unmarked
    EXPECT_EQ(listing(one), "1 del Me|2 ins Me|9 del Me|10 ins Me|3 del Me|4 ins Me|6 ins Me|7 del Me|");
    EXPECT_EQ(texts(one), "new  new / new new  newoldnew new|");
    const WordDocument oneRead = savedAndRead(root, one, "one.docx");
    EXPECT_EQ(listing(oneRead), listing(one));
    EXPECT_EQ(texts(oneRead), texts(one));
  }
}

// Text a tracked change inserted inside a link, a field or a control (read
// so, or put there by a tracked replacement of this session) is found again
// and replaced as the same text in a paragraph's own inserted runs is,
// tracked or not (untracked, it changes inside the insertion): the text
// shown, the changes listed and what accepting or rejecting them all leaves
// are the same, in the session and read again.
TEST(TrackedContainerContentTest, TextInsertedInAContainerIsReplacedAsInTheParagraphsOwnRuns) {
  const struct {
    const char* name;
    std::string open;
    std::string close;
  } containers[] = {
      {"a link", "<w:hyperlink w:anchor=\"x\">", "</w:hyperlink>"},
      {"a simple field", "<w:fldSimple w:instr=\" TITLE \">", "</w:fldSimple>"},
      {"an inline control", "<w:sdt><w:sdtContent>", "</w:sdtContent></w:sdt>"},
      {"a control nested in a control", "<w:sdt><w:sdtContent><w:sdt><w:sdtContent>",
       "</w:sdtContent></w:sdt></w:sdtContent></w:sdt>"},
  };
  const struct {
    const char* name;
    std::string runs;
    // The replacements made one after another, and what the last one finds.
    std::vector<std::pair<std::string, std::string>> replacements;
    std::int64_t lastCount;
  } cases[] = {
      {"an insertion read from the file",
       "<w:r><w:t xml:space=\"preserve\">the </w:t></w:r><w:ins w:id=\"7\" w:author=\"Ann\" "
       "w:date=\"2020-01-01T00:00:00Z\"><w:r><w:rPr><w:b/></w:rPr><w:t>a new one</w:t></w:r></w:ins>",
       {{"new", "newer"}},
       1},
      {"a move-to read from the file",
       "<w:moveTo w:id=\"7\" w:author=\"Ann\" w:date=\"2020-01-01T00:00:00Z\"><w:r><w:t>a new one</w:t></w:r>"
       "</w:moveTo>",
       {{"new", "newer"}},
       1},
      {"the insertion of a tracked replacement of this session",
       "<w:r><w:t>an old one</w:t></w:r>",
       {{"old", "new"}, {"new", "newer"}},
       1},
      {"a match running from an insertion into the text after it",
       "<w:ins w:id=\"7\" w:author=\"Ann\" w:date=\"2020-01-01T00:00:00Z\"><w:r><w:t>a ne</w:t></w:r></w:ins>"
       "<w:r><w:t>w one</w:t></w:r>",
       {{"new", "newer"}},
       1},
  };
  for (const auto& c : cases) {
    for (const bool tracked : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (tracked ? ", tracked" : ", untracked"));
      packagetest::TemporaryRoot root;
      // The same runs as the paragraph's own, then inside each container.
      const auto replaced = [&](const std::string& open, const std::string& close, std::int64_t& last) {
        WordDocument document = readTracked(root, "<w:p>" + open + c.runs + close + "</w:p>", "read.docx");
        document.revisions.settings.enabled = tracked;
        for (const auto& [find, with] : c.replacements) last = replaceText(document, find, with, kBody);
        return document;
      };
      std::int64_t ownCount = 0;
      const WordDocument own = replaced("", "", ownCount);
      ASSERT_EQ(ownCount, c.lastCount);
      // A container's changes are kept markup, listed as a read of the file lists them.
      const WordDocument ownRead = savedAndRead(root, own, "own.docx");
      const auto shown = [](const WordDocument& document) {
        return shownText(*document.body.children.get().at(0).asParagraph());
      };
      const auto settled = [](WordDocument document, bool accept) {
        accept ? acceptAllRevisions(document) : rejectAllRevisions(document);
        return document;
      };
      for (const auto& container : containers) {
        SCOPED_TRACE(container.name);
        std::int64_t count = 0;
        const WordDocument document = replaced(container.open, container.close, count);
        EXPECT_EQ(count, c.lastCount);
        EXPECT_EQ(shown(document), shown(own));
        EXPECT_EQ(listing(document, true), listing(ownRead, true));
        const WordDocument reread = savedAndRead(root, document, "saved.docx");
        EXPECT_EQ(shown(reread), shown(own));
        EXPECT_EQ(listing(reread, true), listing(ownRead, true));
        for (const bool accept : {true, false}) {
          SCOPED_TRACE(accept ? "accepted" : "rejected");
          const std::string expected = shown(settled(ownRead, accept));
          EXPECT_EQ(shown(settled(own, accept)), expected);
          EXPECT_EQ(shown(settled(document, accept)), expected);
          const WordDocument settledRead = savedAndRead(root, settled(reread, accept), "settled.docx");
          EXPECT_EQ(shown(settledRead), expected);
          EXPECT_EQ(listing(settledRead), "");
        }
      }
    }
  }
}

// Each container is searched on its own: a match running from a link's
// text into the text after it is not found, tracked or not.
TEST(TrackedContainerContentTest, AMatchDoesNotRunOutOfAContainer) {
  packagetest::TemporaryRoot root;
  for (const bool tracked : {true, false}) {
    WordDocument document = readTracked(
        root,
        "<w:p><w:hyperlink w:anchor=\"x\"><w:r><w:t>the site</w:t></w:r></w:hyperlink>"
        "<w:r><w:t xml:space=\"preserve\"> now</w:t></w:r></w:p>",
        "edge.docx");
    document.revisions.settings.enabled = tracked;
    const WordDocument before = document;
    EXPECT_EQ(replaceText(document, "site now", "x", kBody), 0);
    EXPECT_EQ(document, before);
  }
}

// Alternate content whose branches do not match alike cannot be marked
// alike in each: it is replaced in place, as untracked, the fallback's
// matches counted.
TEST(TrackedContainerContentTest, BranchesThatMatchApartAreReplacedInPlace) {
  packagetest::TemporaryRoot root;
  WordDocument document = readTracked(
      root,
      "<w:p><mc:AlternateContent><mc:Choice Requires=\"w14\"><w:r><w:t>an old one</w:t></w:r></mc:Choice>"
      "<mc:Fallback><w:r><w:t>an old old one</w:t></w:r></mc:Fallback></mc:AlternateContent></w:p>",
      "apart.docx");
  EXPECT_EQ(replaceText(document, "old", "new", kBody), 2);
  EXPECT_EQ(bodyXML(document),
            "<w:p><mc:AlternateContent><mc:Choice Requires=\"w14\"><w:r><w:t>an new one</w:t></w:r></mc:Choice>"
            "<mc:Fallback><w:r><w:t>an new new one</w:t></w:r></mc:Fallback></mc:AlternateContent></w:p>");
  EXPECT_EQ(listing(document), "");
}

// A long body is replaced in stretches side by side: the ids written into
// links of every stretch are moved into place with the records', so the
// ids of the whole body are unique and ascend in document order, as one
// walk numbers them.
TEST(TrackedContainerContentTest, LinksInStretchesSideBySideAreNumberedInDocumentOrder) {
  WordDocument original;
  auto& body = original.body.children;
  for (std::size_t i = 0; i < 6000; ++i) {
    Paragraph paragraph;
    paragraph.children.emplace_back(tessaro::Run("data ", {}));
    if (i % 9 == 4) paragraph.children.emplace_back(Hyperlink::internal("1", "data and data", "m"));
    if (i % 5 == 2) paragraph.children.emplace_back(FieldSimple{" TITLE ", {tessaro::Run("data", {})}});
    if (i % 7 == 1) {
      paragraph.children.emplace_back(AlternateContent(
          "<mc:AlternateContent><mc:Choice Requires=\"w14\"><w:r><w:t>data</w:t></w:r></mc:Choice>"
          "<mc:Fallback><w:r><w:t>data</w:t></w:r></mc:Fallback></mc:AlternateContent>",
          {tessaro::Run("data", {})}));
    }
    paragraph.children.emplace_back(tessaro::Run(" more data", {}));
    body.push_back(BodyChild::paragraph(std::move(paragraph)));
  }
  original.revisions.settings.enabled = true;
  original.revisions.settings.author = "Me";
  original.modifiedParts.clear();

  WordDocument alone = original;
  {
    const StretchLimit oneThread(1);
    replaceText(alone, "data", "DATA", kBody);
  }
  WordDocument together = original;
  const std::int64_t count = replaceText(together, "data", "DATA", kBody);
  const std::string xml = bodyXML(together);
  EXPECT_EQ(xml, bodyXML(alone));
  const std::vector<std::int64_t> ids = wrapperIds(xml);
  ASSERT_EQ(ids.size(), static_cast<std::size_t>(2 * count + 2 * 857));  // each choice of alternate content too
  for (std::size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(ids[i], static_cast<std::int64_t>(i + 1)) << i;
  EXPECT_EQ(allocateRevisionId(together), static_cast<std::int64_t>(ids.size()) + 1);
  EXPECT_EQ(listChanges(together).size(), ids.size());
}

// A match in text a tracked change put in takes that text out instead of
// marking it deleted, in a paragraph's own runs as in a link: a deletion of
// inserted text would come back as plain text when everything is rejected,
// and an insertion left with no text could not be settled. What the
// insertion holds besides the text taken out stays in it.
TEST(TrackedContainerContentTest, TextAnInsertionPutInIsTakenOutNotDeleted) {
  const struct {
    const char* name;
    std::string body;
    std::vector<std::pair<std::string, std::string>> replacements;  // made in turn
    std::string listed;    // by id
    std::string accepted;  // the texts once all are accepted
    std::string rejected;  // and once all are rejected
  } cases[] = {
      {"replaced twice in the paragraph's runs", "<w:p><w:r><w:t>Say old here.</w:t></w:r></w:p>",
       {{"old", "new"}, {"new", "newer"}}, "1 del Me|3 ins Me|", "Say newer here. / Say newer here.|",
       "Say old here. / Say old here.|"},
      {"replaced twice in a link",
       "<w:p><w:hyperlink w:anchor=\"x\"><w:r><w:t>Say old here.</w:t></w:r></w:hyperlink></w:p>",
       {{"old", "new"}, {"new", "newer"}}, "1 del Me|3 ins Me|", "Say newer here. / Say newer here.|",
       "Say old here. / Say old here.|"},
      {"a match over inserted and original text deletes the original only",
       "<w:p><w:r><w:t>Say old here.</w:t></w:r></w:p>", {{"old", "new"}, {"new here", "there"}},
       "1 del Me|3 del Me|4 ins Me|", "Say there. / Say there.|", "Say old here. / Say old here.|"},
      {"an insertion of the replacing author read from the file",
       "<w:p><w:r><w:t xml:space=\"preserve\">Keep </w:t></w:r><w:ins w:id=\"7\" w:author=\"Me\" "
       "w:date=\"2020-01-01T00:00:00Z\"><w:r><w:t>data x</w:t></w:r></w:ins></w:p>",
       {{"data", "DATA"}}, "7 ins Me|8 ins Me|", "Keep DATA x / Keep DATA x|", "Keep  / Keep |"},
      {"a tab after the text taken out stays in the insertion",
       "<w:p><w:r><w:t xml:space=\"preserve\">Keep </w:t></w:r><w:ins w:id=\"7\" w:author=\"Me\" "
       "w:date=\"2020-01-01T00:00:00Z\"><w:r><w:t>data</w:t><w:tab/></w:r></w:ins><w:r><w:t>end</w:t></w:r></w:p>",
       {{"data", "DATA"}}, "7 ins Me|8 ins Me|", "Keep DATAend / Keep DATA\tend|", "Keep end / Keep end|"},
      // Another author's inserted text is marked deleted inside that insertion,
      // as Word writes it: rejecting the replacement alone gives it back.
      {"another author's insertion read from the file",
       "<w:p><w:r><w:t xml:space=\"preserve\">Keep </w:t></w:r><w:ins w:id=\"7\" w:author=\"Ann\" "
       "w:date=\"2020-01-01T00:00:00Z\"><w:r><w:t>data x</w:t></w:r></w:ins></w:p>",
       {{"data", "DATA"}}, "7 ins Ann|8 del Me|9 ins Me|10 ins Ann|", "Keep DATA x / Keep DATA x|", "Keep  / Keep |"},
      {"another author's insertion with a tab after the text deleted",
       "<w:p><w:r><w:t xml:space=\"preserve\">Keep </w:t></w:r><w:ins w:id=\"7\" w:author=\"Ann\" "
       "w:date=\"2020-01-01T00:00:00Z\"><w:r><w:t>data</w:t><w:tab/></w:r></w:ins><w:r><w:t>end</w:t></w:r></w:p>",
       {{"data", "DATA"}}, "7 ins Ann|8 del Me|9 ins Me|10 ins Ann|", "Keep DATAend / Keep DATA\tend|",
       "Keep end / Keep end|"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    packagetest::TemporaryRoot root;
    WordDocument document = readTracked(root, c.body, "taken.docx");
    for (const auto& [find, replace] : c.replacements) EXPECT_EQ(replaceText(document, find, replace, kBody), 1);
    const WordDocument saved = savedAndRead(root, document, "saved.docx");
    for (const WordDocument* start : {static_cast<const WordDocument*>(&document), &saved}) {
      SCOPED_TRACE(start == &document ? "in the session" : "read again");
      EXPECT_EQ(listing(*start, true), c.listed);
      expectSettledTexts(*start, c.accepted, c.rejected);
    }
  }
}

// Insertions read inside links of every stretch keep their ids while the
// ids a stretch took are moved into place: side by side gives what one walk
// gives, and every id stays unique.
TEST(TrackedContainerContentTest, InsertionsReadInLinksKeepTheirIdsSideBySide) {
  packagetest::TemporaryRoot root;
  std::string body;
  for (std::size_t i = 0; i < 4000; ++i) {
    body += "<w:p><w:r><w:t xml:space=\"preserve\">data </w:t></w:r>";
    if (i % 3 == 0) {
      body += "<w:hyperlink w:anchor=\"m\"><w:ins w:id=\"" + std::to_string(i + 1) +
              "\" w:author=\"Ann\" w:date=\"2020-01-01T00:00:00Z\"><w:r><w:t xml:space=\"preserve\">data x</w:t></w:r></w:ins></w:hyperlink>";
    }
    body += "</w:p>";
  }
  const WordDocument original = readTracked(root, body, "long.docx");
  WordDocument alone = original;
  {
    const StretchLimit oneThread(1);
    replaceText(alone, "data", "DATA", kBody);
  }
  WordDocument together = original;
  EXPECT_EQ(replaceText(together, "data", "DATA", kBody), 4000 + 1334);
  EXPECT_EQ(bodyXML(together), bodyXML(alone));
  std::set<std::int64_t> ids;
  for (const ListedChange& change : listChanges(together)) {
    EXPECT_TRUE(ids.insert(change.id).second) << change.id;
    EXPECT_FALSE(change.renumbered) << change.id;
  }
  // Ann's insertions, a deletion and an insertion per match in the paragraphs' own
  // runs, and per match in her text a deletion nested in it, an insertion and
  // the end of hers after it.
  EXPECT_EQ(ids.size(), static_cast<std::size_t>(1334 + 2 * 4000 + 3 * 1334));
}

// An untracked replacement in a link that holds a change removing text (kept
// as read) leaves that change listed, as the saved link still holds it.
TEST(TrackedContainerContentTest, AnUntrackedReplacementInALinkKeepsTheRemovalItHolds) {
  const struct {
    const char* name;
    const char* kind;
  } removals[] = {{"a deletion", "del"}, {"a move away", "moveFrom"}};
  for (const auto& r : removals) {
    SCOPED_TRACE(r.name);
    packagetest::TemporaryRoot root;
    const std::string body = std::string("<w:p><w:hyperlink w:anchor=\"x\"><w:r><w:t>example.co</w:t></w:r><w:") +
                             r.kind + " w:id=\"1\" w:author=\"Ann\" w:date=\"2026-01-01T00:00:00Z\"><w:r>" +
                             "<w:delText>m</w:delText></w:r></w:" + r.kind + "></w:hyperlink></w:p>";
    WordDocument document = readTracked(root, body, "in.docx");
    document.revisions.settings.enabled = false;
    const std::string before = listing(document);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(replaceText(document, "ample", "", kBody), 1);
    EXPECT_EQ(listing(document), before);
    EXPECT_EQ(listing(savedAndRead(root, document, "saved.docx")), before);
  }
}

}  // namespace tracked_container_content_test
}  // namespace tessaro
