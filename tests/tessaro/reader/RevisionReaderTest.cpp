/*
 * Tests turning tracked-change markup into revision records and the runs that refer to them by id.
 * A wrapper such as w:ins is read in one call that returns its revision, runs, nested changes,
 * markers and format changes, or, when it holds something else, the whole element as raw XML. A
 * run's own format change is read in a second step, after the run has been parsed, and marks that
 * run. The last test writes a run and its records back out to show that the ids still tie them
 * together.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ReaderFixture.h"
#include "tessaro/models/Paragraph.h"
#include "tessaro/reader/RevisionReader.h"
#include "tessaro/reader/RunReader.h"
#include "tessaro/text/Dates.h"

namespace tessaro::reader {
namespace revision_reader_test {

using readertest::Fixture;
using namespace std::chrono;

const RelationshipsCollection kNoRelationships;
// Stands in wherever a change has no usable date. It differs from the dates in the test markup, so
// a fallback cannot be mistaken for a parsed value.
const Revision::Date kReadingTime = sys_days{year{2030} / 1 / 1};

// The fixture is destroyed on return, and the result's markers hold nodes of its part. A test that
// looks into markers must keep a Fixture of its own and call the parser directly.
RevisionWrapperRead read(const std::string& xml) {
  Fixture f(xml);
  return parseRevisionWrapper(*f.part, f.element(), kNoRelationships, kReadingTime);
}

TEST(RevisionReaderTest, InsertionsDeletionsAndMoves) {
  const RevisionWrapperRead ins = read(
      "<w:ins w:id=\"5\" w:author=\"Ann\" w:date=\"2024-01-15T10:30:00Z\"><w:r><w:t>ab</w:t></w:r>"
      "<w:r><w:t>cd</w:t></w:r></w:ins>");
  EXPECT_EQ(ins.revision.type, RevisionType::insertion);
  EXPECT_EQ(ins.revision.id, 5);
  EXPECT_EQ(ins.revision.author, "Ann");
  EXPECT_EQ(ins.revision.date, sys_days{year{2024} / 1 / 15} + hours{10} + minutes{30});
  EXPECT_EQ(ins.revision.content, "abcd");
  // Inserted text is new text only, while a deletion fills originalText instead; the unused side
  // stays nullopt rather than empty.
  EXPECT_EQ(ins.revision.newText, "abcd");
  EXPECT_EQ(ins.revision.originalText, std::nullopt);
  ASSERT_EQ(ins.runs.size(), 2u);
  for (const auto& run : ins.runs) EXPECT_EQ(run.revisionId, 5);

  // The single space in the second run must survive, giving "x" + " " = "x ".
  const RevisionWrapperRead del = read(
      "<w:del w:id=\"6\"><w:r><w:delText>x</w:delText></w:r><w:r><w:delText xml:space=\"preserve\"> </w:delText>"
      "</w:r></w:del>");
  EXPECT_EQ(del.revision.type, RevisionType::deletion);
  EXPECT_EQ(del.revision.content, "x ");
  EXPECT_EQ(del.revision.originalText, "x ");
  EXPECT_EQ(del.revision.newText, std::nullopt);
  EXPECT_EQ(del.runs.size(), 2u);

  // Text in w:delText does not count inside a moveFrom, so the content is an empty string, though
  // still set.
  const RevisionWrapperRead from = read("<w:moveFrom><w:r><w:delText>x</w:delText></w:r></w:moveFrom>");
  EXPECT_EQ(from.revision.type, RevisionType::moveFrom);
  EXPECT_EQ(from.revision.content, "");
  EXPECT_EQ(from.revision.originalText, "");
  EXPECT_EQ(read("<w:moveTo><w:r><w:t>y</w:t></w:r></w:moveTo>").revision.newText, "y");

  // An empty wrapper has empty content, not nullopt; nullopt is what a wrapper kept whole gives.
  const RevisionWrapperRead empty = read("<w:ins/>");
  EXPECT_EQ(empty.revision.content, "");
  EXPECT_TRUE(empty.runs.empty());
}

TEST(RevisionReaderTest, AttributeFallbacks) {
  // Fractional seconds are not accepted, so this date falls back to the reading time, as does the
  // next one, which lacks a zone.
  const RevisionWrapperRead r = read("<w:ins w:date=\"2024-01-15T10:30:00.123Z\"/>");
  EXPECT_EQ(r.revision.id, 0);
  EXPECT_EQ(r.revision.author, "Unknown");
  EXPECT_EQ(r.revision.date, kReadingTime);
  EXPECT_EQ(read("<w:ins w:id=\"x\" w:date=\"2024-01-15T10:30:00\"/>").revision.date, kReadingTime);
  EXPECT_EQ(read("<w:ins w:id=\"99999999999999999999\"/>").revision.id, 0);  // never wrapped
  // The offset is taken off to reach UTC: 12:30 at +02:00 is 10:30.
  EXPECT_EQ(read("<w:ins w:date=\"2024-01-15T12:30:00+02:00\"/>").revision.date,
            sys_days{year{2024} / 1 / 15} + hours{10} + minutes{30});
}

TEST(RevisionReaderTest, InternetDateTimeIsStrict) {
  // These cover a day that does not exist, hour 24, a space for the T, a one-digit offset hour, a
  // one-digit month, empty text and a lower-case z.
  for (const char* bad : {"2024-02-30T00:00:00Z", "2024-01-15T24:00:00Z", "2024-01-15 10:30:00Z",
                          "2024-01-15T10:30:00+2:00", "2024-1-15T10:30:00Z", "", "2024-01-15T10:30:00z"}) {
    EXPECT_EQ(parseISO8601(bad), std::nullopt) << bad;
  }
  // A negative offset is added back: 23:59:59 plus 30 minutes is 00:29:59 the next day, which is 1
  // March because 29 February ends the month in a leap year.
  EXPECT_EQ(parseISO8601("2024-02-29T23:59:59-00:30"),
            sys_days{year{2024} / 3 / 1} + minutes{29} + seconds{59});
}

TEST(RevisionReaderTest, WrappersHoldingMoreThanRunsAndMarkersAreKeptWhole) {
  // The last two have the unsuitable content inside a nested w:del, which is enough to keep the
  // outer w:ins whole.
  const char* const sources[] = {
      "<w:ins w:id=\"3\"><w:r><w:t>a</w:t></w:r><w:hyperlink w:anchor=\"m\"><w:r><w:t>b</w:t></w:r></w:hyperlink></w:ins>",
      "<w:ins w:id=\"3\"><w:r><w:t>a</w:t></w:r><w:smartTag w:element=\"x\"/><w:proofErr w:type=\"gramEnd\"/></w:ins>",
      // Markers with no run to carry the change.
      "<w:ins w:id=\"3\"><w:bookmarkStart w:id=\"0\" w:name=\"b\"/><w:bookmarkEnd w:id=\"0\"/></w:ins>",
      "<w:ins w:id=\"3\"><w:r><w:t>a</w:t></w:r><w:del w:id=\"4\"><w:proofErr w:type=\"spellStart\"/></w:del></w:ins>",
      "<w:ins w:id=\"3\"><w:del w:id=\"4\"><w:r><w:delText>a</w:delText></w:r><w:fldSimple/></w:del></w:ins>",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    const RevisionWrapperRead r = read(source);
    EXPECT_TRUE(r.revision.isMixedContentWrapper);
    EXPECT_EQ(r.revision.content, std::nullopt);
    EXPECT_TRUE(r.runs.empty());
    EXPECT_TRUE(r.markers.empty());
    // The name loses its prefix, but the XML must equal the source exactly, so that nothing in the
    // wrapper is lost.
    EXPECT_EQ(r.mixedContent, (RawElement{"ins", source}));
  }
}

// Markers among a change's runs (and a nested change's) leave the runs read
// as they are read without them, each marker placed after the runs before it.
TEST(RevisionReaderTest, MarkersAmongTheRunsArePlacedBetweenThem) {
  // The markers are nodes of the part read: it lives as long as they are looked at.
  Fixture f(
      "<w:ins w:id=\"3\"><w:proofErr w:type=\"spellStart\"/><w:r><w:t>ab</w:t></w:r>"
      "<w:bookmarkStart w:id=\"0\" w:name=\"_GoBack\"/><w:del w:id=\"4\"><w:r><w:delText>x</w:delText></w:r>"
      "<w:commentRangeEnd w:id=\"1\"/><w:r><w:delText>y</w:delText></w:r></w:del><w:r><w:t>c</w:t></w:r>"
      "<w:permEnd w:id=\"p\"/></w:ins>");
  const RevisionWrapperRead r = parseRevisionWrapper(*f.part, f.element(), kNoRelationships, kReadingTime);
  EXPECT_FALSE(r.mixedContent);
  // Text of the nested deletion counts towards the outer change in document order: "ab", "x", "y",
  // "c".
  EXPECT_EQ(r.revision.content, "abxyc");
  ASSERT_EQ(r.runs.size(), 4u);
  // A run inside the nested deletion carries the inner id 4 as its own and the enclosing
  // insertion's id 3 in its extras.
  EXPECT_EQ(r.runs[1].revisionId, 4);
  EXPECT_EQ(r.runs[1].extras->additionRevisionId, 3);
  EXPECT_EQ(r.runs[3].revisionId, 3);
  ASSERT_EQ(r.nested.size(), 1u);
  EXPECT_EQ(r.nested[0].content, "xy");
  std::vector<std::pair<std::size_t, std::string>> placed;
  for (const auto& marker : r.markers) placed.emplace_back(marker.runsBefore, marker.node.name());
  // The count runs across the nested change without restarting: commentRangeEnd follows "ab" and
  // "x", so it gets 2, and permEnd follows all four runs.
  EXPECT_EQ(placed, (std::vector<std::pair<std::size_t, std::string>>{
                        {0, "w:proofErr"}, {1, "w:bookmarkStart"}, {2, "w:commentRangeEnd"}, {4, "w:permEnd"}}));
}

// A format change read from a file marks its run and carries the previous
// formatting, so rejecting it restores the old formatting; accepting it
// drops the change from what is written.
TEST(RevisionReaderTest, FormatChangesMarkTheirRunAndKeepThePreviousFormatting) {
  Fixture f("<w:r><w:rPr><w:i/><w:caps/><w:rPrChange w:id=\"8\" w:author=\"Bo\" w:date=\"2024-01-15T10:30:00Z\">"
            "<w:rPr><w:b/><w:sz w:val=\"24\"/></w:rPr></w:rPrChange></w:rPr><w:t>x</w:t></w:r>");
  // The run has to be parsed first, because readFormatChange records the change's id in it.
  tessaro::Run run = parseRun(*f.part, f.element(), kNoRelationships);
  const std::optional<Revision> change = readFormatChange(*f.part, f.element(), run, kReadingTime);
  ASSERT_TRUE(change);
  EXPECT_EQ(change->type, RevisionType::formatChange);
  EXPECT_EQ(change->id, 8);
  EXPECT_EQ(change->author, "Bo");
  ASSERT_TRUE(change->previousFormat);
  EXPECT_TRUE(change->previousFormat->bold);
  EXPECT_FALSE(change->previousFormat->italic);
  // Sizes are held in half-points, so 24 here is described as 12pt below.
  EXPECT_EQ(change->previousFormat->fontSize, 24);
  EXPECT_EQ(change->previousFormatDescription, "bold, 12pt");
  EXPECT_EQ(run.extras->formatChangeRevisionId, 8);
  // The run keeps its current formatting; only the revision holds the earlier one.
  EXPECT_TRUE(run.properties.italic);
  // The change now lives in the revision; the run writes no second copy.
  EXPECT_EQ(run.toXML(), "<w:r><w:rPr><w:i/><w:caps/></w:rPr><w:t>x</w:t></w:r>");

  Fixture bare("<w:r><w:rPr><w:rPrChange w:id=\"9\"/></w:rPr></w:r>");
  tessaro::Run b = parseRun(*bare.part, bare.element(), kNoRelationships);
  const std::optional<Revision> plain = readFormatChange(*bare.part, bare.element(), b, kReadingTime);
  // A change that lists no earlier properties still yields a previous format, a default one,
  // unlike a run with no change, which yields no revision.
  EXPECT_EQ(plain->previousFormat, RunProperties{});
  EXPECT_EQ(plain->previousFormatDescription, "no prior formatting");

  Fixture none("<w:r><w:rPr><w:b/></w:rPr></w:r>");
  tessaro::Run n = parseRun(*none.part, none.element(), kNoRelationships);
  // Copied beforehand to show that a run without a format change is left exactly as parsed.
  const tessaro::Run before = n;
  EXPECT_EQ(readFormatChange(*none.part, none.element(), n, kReadingTime), std::nullopt);
  EXPECT_EQ(n, before);
}

// A run whose change is not read into a revision (inside a wrapper or a
// link) still writes it back when the run is changed.
// Inserted text formatted afterwards carries two changes: the insertion and
// a format change of its own, which accepting or rejecting must reach.
TEST(RevisionReaderTest, FormatChangesOfWrappedRunsAreRecorded) {
  const RevisionWrapperRead r =
      read("<w:ins w:id=\"1\"><w:r><w:rPr><w:rPrChange w:id=\"2\"><w:rPr><w:b/></w:rPr></w:rPrChange></w:rPr>"
           "<w:t>a</w:t></w:r></w:ins>");
  ASSERT_EQ(r.runs.size(), 1u);
  EXPECT_EQ(r.runs[0].revisionId, 1);
  EXPECT_EQ(r.runs[0].extras->formatChangeRevisionId, 2);
  ASSERT_EQ(r.formatChanges.size(), 1u);
  EXPECT_EQ(r.formatChanges[0].type, RevisionType::formatChange);
  EXPECT_EQ(r.formatChanges[0].id, 2);
  ASSERT_TRUE(r.formatChanges[0].previousFormat);
  EXPECT_TRUE(r.formatChanges[0].previousFormat->bold);
  // Written again with its records, the paragraph keeps both changes.
  tessaro::Paragraph paragraph;
  paragraph.children.emplace_back(r.runs[0]);
  // The run names its changes only by id, so both records have to be in the paragraph for the
  // writer to find them.
  paragraph.extras.edit().revisions = {r.revision, r.formatChanges[0]};
  const std::string xml = paragraph.toXML();
  EXPECT_NE(xml.find("<w:ins w:id=\"1\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<w:rPrChange w:id=\"2\""), std::string::npos) << xml;
}

}  // namespace revision_reader_test
}  // namespace tessaro::reader
