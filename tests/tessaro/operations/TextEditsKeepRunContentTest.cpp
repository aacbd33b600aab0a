// Edits of a run's text leave what the run holds beside it (a tab, a line
// break) where it stood, tracked or not, and accepting or rejecting a
// tracked edit never takes it away.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/TextInsertion.h"
#include "tessaro/operations/ReadPackage.h"
#include "tessaro/operations/RevisionReview.h"
#include "tessaro/operations/TextReplacement.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/operations/TrackedEdits.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace text_edits_keep_run_content_test {

constexpr ReplaceOptions kCased{ReplaceScope::bodyAndTables, false, true};

// One run: "Name:", a tab, "John Smith", a line break, "Street".
constexpr const char* kAddress =
    "<w:p><w:r><w:t>Name:</w:t><w:tab/><w:t xml:space=\"preserve\">John Smith</w:t><w:br/><w:t>Street</w:t></w:r></w:p>"
    "<w:p><w:r><w:t>Other</w:t></w:r></w:p>";

// The body's text as written: text, deleted text, "\t" for a tab, "\n" for a
// break, "|" after each paragraph.
std::string writtenText(const WordDocument& document) {
  const std::string xml = DocxWriter::documentXML(document);
  std::string out;
  for (std::size_t at = xml.find("<w:body"); (at = xml.find('<', at + 1)) != std::string::npos;) {
    const auto is = [&](const char* tag) { return xml.compare(at, std::char_traits<char>::length(tag), tag) == 0; };
    if (is("<w:t>") || is("<w:t ") || is("<w:delText>") || is("<w:delText ")) {
      const std::size_t open = xml.find('>', at) + 1;
      if (xml[open - 2] != '/') out += xml.substr(open, xml.find('<', open) - open);
    } else if (is("<w:tab/>")) {
      out += '\t';
    } else if (is("<w:br/>")) {
      out += '\n';
    } else if (is("</w:p>")) {
      out += '|';
    }
  }
  return out;
}

struct Case {
  const char* name;
  std::function<void(WordDocument&)> edit;
  bool tracked;
  const char* accepted;  // untracked: the text after the edit
  const char* rejected;
};

TEST(TextEditsKeepRunContentTest, TabsAndBreaksStandWhereTheyStoodAfterAnEdit) {
  const char* original = "Name:\tJohn Smith\nStreet|Other|";
  const auto replace = [](const char* find, const char* with) {
    return [=](WordDocument& d) { replaceText(d, find, with, kCased); };
  };
  const Case cases[] = {
      {"replace inside", replace("John", "Jane"), false, "Name:\tJane Smith\nStreet|Other|", nullptr},
      {"replace up to a break", replace("Smith", "S."), false, "Name:\tJohn S.\nStreet|Other|", nullptr},
      {"replace up to a tab", replace("Name:", "N:"), false, "N:\tJohn Smith\nStreet|Other|", nullptr},
      {"replace after a break", replace("Street", "Road"), false, "Name:\tJohn Smith\nRoad|Other|", nullptr},
      {"no replacement across a tab", replace("e:J", "-"), false, "Name:\tJohn Smith\nStreet|Other|", nullptr},
      {"insert before a tab", [](WordDocument& d) { insertTextInParagraph(d, 0, "X", 5); }, false,
       "Name:X\tJohn Smith\nStreet|Other|", nullptr},
      {"tracked replace inside", replace("John", "Jane"), true, "Name:\tJane Smith\nStreet|Other|", original},
      {"tracked replace up to a break", replace("Smith", "S."), true, "Name:\tJohn S.\nStreet|Other|", original},
      {"tracked replace up to a tab", replace("Name:", "N:"), true, "N:\tJohn Smith\nStreet|Other|", original},
      {"tracked replace after a break", replace("Street", "Road"), true, "Name:\tJohn Smith\nRoad|Other|",
       original},
      {"tracked insertion", [](WordDocument& d) { insertTextAsRevision(d, "X", 0, 5); }, true,
       "Name:X\tJohn Smith\nStreet|Other|", original},
      {"tracked deletion after a tab", [](WordDocument& d) { deleteTextAsRevision(d, 0, 5, 9); }, true,
       "Name:\t Smith\nStreet|Other|", original},
      {"tracked deletion up to a tab", [](WordDocument& d) { deleteTextAsRevision(d, 0, 0, 5); }, true,
       "\tJohn Smith\nStreet|Other|", original},
      {"tracked deletion across a tab", [](WordDocument& d) { deleteTextAsRevision(d, 0, 3, 7); }, true,
       "Namhn Smith\nStreet|Other|", original},
      {"tracked move", [](WordDocument& d) { moveTextAsRevision(d, 0, 0, 5, 1, 5); }, true,
       "\tJohn Smith\nStreet|OtherName:|", original},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    operationstest::ReadPackage read(kAddress);
    WordDocument& document = read.document;
    ASSERT_EQ(writtenText(document), original);
    if (c.tracked) enableTrackChanges(document, "Tess");
    c.edit(document);
    if (!c.tracked) {
      EXPECT_EQ(writtenText(document), c.accepted);
      continue;
    }
    WordDocument accepted = document;
    acceptAllRevisions(accepted);
    EXPECT_EQ(writtenText(accepted), c.accepted);
    rejectAllRevisions(document);
    EXPECT_EQ(writtenText(document), c.rejected);
  }
}

// The body read, with tracking on, after `edit`.
std::unique_ptr<operationstest::ReadPackage> editedWithTracking(const char* body,
                                                              const std::function<void(WordDocument&)>& edit) {
  auto read = std::make_unique<operationstest::ReadPackage>(body);
  enableTrackChanges(read->document, "Tess");
  edit(read->document);
  return read;
}

std::size_t occurrences(const std::string& text, const std::string& what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// A link's runs keep their tabs where they stood, and the link its other
// children between its runs.
TEST(TextEditsKeepRunContentTest, AReplacementInALinkKeepsItsChildrenInOrder) {
  operationstest::ReadPackage read(
      "<w:p><w:hyperlink w:anchor=\"x\"><w:r><w:t>ab</w:t><w:tab/><w:t>cd</w:t></w:r>"
      "<w:proofErr w:type=\"spellStart\"/><w:r><w:t>ef</w:t></w:r></w:hyperlink></w:p>");
  ASSERT_EQ(replaceText(read.document, "cd", "XY", kCased), 1);
  EXPECT_EQ(writtenText(read.document), "ab\tXYef|");
  const std::string xml = DocxWriter::documentXML(read.document);
  EXPECT_LT(xml.find("<w:proofErr"), xml.find(">ef<"));
}

// Deleted text and text whose formatting change is tracked are written in
// the order read too: the tab stays inside the deleted text, and where it
// stood in the run whose formatting changed.
TEST(TextEditsKeepRunContentTest, DeletedAndReformattedRunsAreWrittenInTheOrderRead) {
  const char* original = "Name:\tJohn Smith\nStreet|Other|";
  RunProperties bold;
  bold.bold = true;
  const std::function<void(WordDocument&)> edits[] = {
      [](WordDocument& d) { deleteTextAsRevision(d, 0, 3, 7); },
      [](WordDocument& d) { deleteTextAsRevision(d, 0, 0, 21); },
      [&](WordDocument& d) { applyRunPropertiesAsRevision(d, 0, 0, bold); },
  };
  for (std::size_t k = 0; k < std::size(edits); ++k) {
    SCOPED_TRACE(k);
    const auto read = editedWithTracking(kAddress, edits[k]);
    EXPECT_EQ(writtenText(read->document), original);
  }
}

// A tracked change across runs takes what stands between its pieces along:
// one deletion, not two under one id with the break between them.
TEST(TextEditsKeepRunContentTest, WhatStandsInsideAChangeAcrossRunsGoesWithIt) {
  const char* body = "<w:p><w:r><w:t>Projects</w:t><w:br/></w:r><w:r><w:t>Pending</w:t></w:r></w:p>";
  const std::function<void(WordDocument&)> edits[] = {
      [](WordDocument& d) { replaceText(d, "(\\w+)ing\\b", "$1ed", {ReplaceScope::bodyAndTables, true, true}); },
      [](WordDocument& d) { deleteTextAsRevision(d, 0, 4, 11); },
  };
  // The pattern's match stops at the break; the deletion does not.
  const char* accepted[] = {"Projects\nPended|", "Projding|"};
  for (std::size_t k = 0; k < std::size(edits); ++k) {
    SCOPED_TRACE(k);
    const auto read = editedWithTracking(body, edits[k]);
    WordDocument& document = read->document;
    EXPECT_EQ(occurrences(DocxWriter::documentXML(document), "<w:del "), 1u);
    WordDocument acceptedDocument = document;
    acceptAllRevisions(acceptedDocument);
    EXPECT_EQ(writtenText(acceptedDocument), accepted[k]);
    rejectAllRevisions(document);
    EXPECT_EQ(writtenText(document), "Projects\nPending|");
  }
}

// Thousands of tracked matches in one run are made in stretches side by
// side: a tab between two matches, at a cut or not, stays between them.
TEST(TextEditsKeepRunContentTest, ManyTrackedMatchesInOneRunKeepTheTabsBetweenThem) {
  std::string run = "<w:p><w:r>";
  std::string accepted;
  std::string rejected;
  for (int i = 0; i < 3000; ++i) {
    run += i % 3 == 0 ? "<w:t>ab</w:t><w:tab/>" : "<w:t xml:space=\"preserve\">ab </w:t>";
    accepted += i % 3 == 0 ? "X\t" : "X ";
    rejected += i % 3 == 0 ? "ab\t" : "ab ";
  }
  run += "</w:r></w:p>";
  operationstest::ReadPackage read(run);
  WordDocument& document = read.document;
  enableTrackChanges(document, "Tess");
  ASSERT_EQ(replaceText(document, "ab", "X", kCased), 3000);
  WordDocument acceptedDocument = document;
  acceptAllRevisions(acceptedDocument);
  EXPECT_EQ(writtenText(acceptedDocument), accepted + "|");
  rejectAllRevisions(document);
  EXPECT_EQ(writtenText(document), rejected + "|");
}

// Text put into a paragraph leaves what stands between its runs where it
// stood: an inline control or smart tag keeps its place in the text, and a
// bookmark or comment range still marks the text it marked.
TEST(TextEditsKeepRunContentTest, InsertedTextLeavesWhatStandsBetweenTheRunsInPlace) {
  const std::string control =
      "<w:sdt><w:sdtPr><w:id w:val=\"7\"/><w:text/></w:sdtPr><w:sdtContent><w:r><w:t>X</w:t></w:r></w:sdtContent>"
      "</w:sdt>";
  const std::string smartTag = "<w:smartTag w:uri=\"urn:x\" w:element=\"place\"><w:r><w:t>X</w:t></w:r></w:smartTag>";
  const auto around = [](const std::string& middle) {
    return "<w:p><w:r><w:t xml:space=\"preserve\">A </w:t></w:r>" + middle +
           "<w:r><w:t xml:space=\"preserve\"> B</w:t></w:r></w:p>";
  };
  struct Marked {
    const char* name;
    std::string body;
    std::optional<std::int64_t> position;
    const char* text;
    const char* marker;  // stands between "!A " and " B" as it stood between "A " and " B"
  };
  const Marked cases[] = {
      {"control, at the end", around(control), std::nullopt, "A X B!|", nullptr},
      {"control, at the start", around(control), 0, "!A X B|", nullptr},
      {"smart tag, at the end", around(smartTag), std::nullopt, "A X B!|", nullptr},
      {"bookmark, at the start", around("<w:bookmarkStart w:id=\"1\" w:name=\"b\"/>"), 0, "!A  B|",
       "<w:bookmarkStart"},
      {"comment range, at the start", around("<w:commentRangeStart w:id=\"3\"/>"), 0, "!A  B|",
       "<w:commentRangeStart"},
  };
  for (const Marked& c : cases) {
    SCOPED_TRACE(c.name);
    operationstest::ReadPackage read(c.body);
    insertTextInParagraph(read.document, 0, "!", c.position);
    EXPECT_EQ(writtenText(read.document), c.text);
    const std::string xml = DocxWriter::documentXML(read.document);
    if (c.marker) {
      const std::size_t before = xml.find(">!A <");
      const std::size_t marker = xml.find(c.marker);
      const std::size_t after = xml.find("> B<");
      EXPECT_NE(after, std::string::npos) << xml;
      EXPECT_LT(before, marker) << xml;
      EXPECT_LT(marker, after) << xml;
    }
  }
}

}  // namespace text_edits_keep_run_content_test
}  // namespace tessaro
