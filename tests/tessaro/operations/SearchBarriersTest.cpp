// Searches and replacements never match across what stands between two
// texts of a paragraph and is not text: a tab, a break, a symbol, a picture,
// a note reference, a complex field's boundaries, text the search does not
// read. A run boundary, a soft hyphen or a bookmark keeps nothing apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tessaro/operations/FormattedText.h"
#include "tessaro/operations/ReadPackage.h"
#include "tessaro/operations/RevisionReview.h"
#include "tessaro/operations/TextReplacement.h"
#include "tessaro/operations/TextSearch.h"
#include "tessaro/operations/TrackChanges.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace search_barriers_test {

// The two option sets differ only in the second value, which makes the find text a regular
// expression. A case that passes with one and fails with the other therefore points at the
// matching mode, not at the scope.
constexpr ReplaceOptions kLiteral{ReplaceScope::bodyAndTables, false, true};
constexpr ReplaceOptions kPattern{ReplaceScope::bodyAndTables, true, true};

// Neither helper escapes what it is given: run() takes XML that is put in as it stands, and text()
// takes characters that must already be valid inside an element.
std::string run(const std::string& content) { return "<w:r>" + content + "</w:r>"; }
std::string text(const std::string& t) { return "<w:t>" + t + "</w:t>"; }

// "abcd", what stands between, "efgh": one paragraph.
struct Fixture {
  // Traced on failure, so it has to tell one fixture from the next.
  const char* name;
  // A whole w:p element, ready to be the body of a read package.
  std::string paragraph;
  bool apart;  // whether what stands between keeps "abcd" and "efgh" apart
};

// Two shapes cover the two places a barrier can stand. The callers rely on the sides being exactly
// "abcd" and "efgh", since the expected offsets and replaced texts are written out for the joined
// text "abcdefgh".
std::vector<Fixture> fixtures() {
  const std::string abcd = run(text("abcd"));
  const std::string efgh = run(text("efgh"));
  // Puts the content next to the runs, at paragraph level, so an element that belongs in a run
  // must come wrapped in run(). Empty content leaves a bare run boundary.
  const auto between = [&](const std::string& content) { return "<w:p>" + abcd + content + efgh + "</w:p>"; };
  // Keeps both texts in one run with the element between them, so the barrier has to be noticed
  // within a run and not only where a run ends.
  const auto inside = [](const std::string& element) {
    return "<w:p>" + run(text("abcd") + element + text("efgh")) + "</w:p>";
  };
  // Declares the wp prefix on the element itself, so the fragment does not depend on what the
  // surrounding part declares.
  const std::string drawing =
      "<w:drawing xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\"><wp:inline>"
      "<wp:extent cx=\"914400\" cy=\"457200\"/><wp:docPr id=\"1\" name=\"Picture 1\"/></wp:inline></w:drawing>";
  return {
      {"tab between runs", between(run("<w:tab/>")), true},
      {"tab inside a run", inside("<w:tab/>"), true},
      {"tab after a run's text", "<w:p>" + run(text("abcd") + "<w:tab/>") + efgh + "</w:p>", true},
      {"tab before a run's text", "<w:p>" + abcd + run("<w:tab/>" + text("efgh")) + "</w:p>", true},
      {"positional tab", inside("<w:ptab w:relativeTo=\"margin\" w:alignment=\"right\" w:leader=\"none\"/>"), true},
      {"line break inside a run", inside("<w:br/>"), true},
      {"page break between runs", between(run("<w:br w:type=\"page\"/>")), true},
      {"carriage return", inside("<w:cr/>"), true},
      {"symbol", inside("<w:sym w:font=\"Wingdings\" w:char=\"F04A\"/>"), true},
      {"picture between runs", between(run(drawing)), true},
      {"picture inside a run", inside(drawing), true},
      {"old picture", between(run("<w:pict/>")), true},
      {"footnote reference", between(run("<w:footnoteReference w:id=\"1\"/>")), true},
      {"complex field", between(run("<w:fldChar w:fldCharType=\"begin\"/>") + run("<w:instrText>PAGE</w:instrText>") +
                                run("<w:fldChar w:fldCharType=\"end\"/>")),
       true},
      {"inline content control", between("<w:sdt><w:sdtContent>" + run(text("XY")) + "</w:sdtContent></w:sdt>"), true},
      {"equation",
       between("<m:oMath xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\"><m:r><m:t>x</m:t>"
               "</m:r></m:oMath>"),
       true},
      {"run boundary", between(""), false},
      {"soft hyphen", inside("<w:softHyphen/>"), false},
      {"no-break hyphen", inside("<w:noBreakHyphen/>"), false},
      {"last rendered page break", inside("<w:lastRenderedPageBreak/>"), false},
      {"bookmark", between("<w:bookmarkStart w:id=\"0\" w:name=\"b\"/><w:bookmarkEnd w:id=\"0\"/>"), false},
      {"proofing mark", between("<w:proofErr w:type=\"spellStart\"/>"), false},
      {"comment range", between("<w:commentRangeStart w:id=\"0\"/>"), false},
      {"comment reference", inside("<w:commentReference w:id=\"0\"/>"), false},
      {"comment reference between runs", between(run("<w:commentReference w:id=\"0\"/>")), false},
  };
}

// The body's text as written, "^" for each element between texts that is
// not a range mark, "|" after each paragraph.
std::string writtenText(const WordDocument& document) {
  // Reads the XML the writer produces and not the model, so a barrier that was lost or moved in
  // saving shows up too. A run with "abcd", a tab and "efgh" gives "abcd^efgh|".
  const std::string xml = DocxWriter::documentXML(document);
  std::string out;
  const std::size_t body = xml.find("<w:body");
  for (std::size_t at = body; (at = xml.find('<', at + 1)) != std::string::npos;) {
    // Compares only the start of the tag. That is why w:t is asked for as "<w:t>" and "<w:t ": the
    // bare prefix "<w:t" would also take "<w:tab" for text.
    const auto is = [&](const char* tag) { return xml.compare(at, std::char_traits<char>::length(tag), tag) == 0; };
    if (is("<w:sdt>")) {
      out += '^';  // its own text is not the paragraph's
      // Jumps to the closing tag, so the texts inside the control are not visited and the whole
      // control counts as one mark.
      at = xml.find("</w:sdt>", at);
    } else if (is("<w:t>") || is("<w:t ")) {
      const std::size_t open = xml.find('>', at) + 1;
      // The character before ">" is "/" when the element closes itself; such an element has no
      // content to copy.
      if (xml[open - 2] != '/') out += xml.substr(open, xml.find('<', open) - open);
    } else if (is("<w:tab") || is("<w:ptab") || is("<w:br") || is("<w:cr") || is("<w:sym") || is("<w:drawing") ||
               is("<w:pict") || is("<w:footnoteReference") || is("<w:fldChar") ||
               is("<m:oMath ")) {
      // A complex field adds a mark for its begin and another for its end, while its instruction
      // adds nothing. The pass after the loop folds them, so "abcd^^efgh" becomes "abcd^efgh".
      out += '^';
    } else if (is("</w:p>")) {
      out += '|';
    }
  }
  // Elements side by side are one "^".
  out.erase(std::unique(out.begin(), out.end(), [](char a, char b) { return a == '^' && b == '^'; }), out.end());
  return out;
}

// Gives each hit as "paragraph:start:text", so "0:2:cdef" is a hit in the first paragraph from
// offset 2. The paragraph index is dereferenced unchecked, so the hits must lie in body paragraphs
// that have one.
std::vector<std::string> hits(const WordDocument& document, const char* query) {
  std::vector<std::string> out;
  for (const TextSearchHit& hit : searchText(document, query, true)) {
    out.push_back(std::to_string(*hit.paragraph) + ":" + std::to_string(hit.start) + ":" + hit.text);
  }
  return out;
}

// Asks the matcher about the paragraph directly, without replaceText, so a failure here separates
// finding from replacing. The first body child must be a paragraph.
std::size_t occurrences(const WordDocument& document, const char* find, const ReplaceOptions& options) {
  TextMatcher matcher(find, "", options);
  return findTextOccurrences(*document.body.children[0].asParagraph(), matcher, 2).size();
}

// Offsets count text characters only. "ef" is expected at 4 in every fixture, whether or not a
// barrier stands before it, so a barrier must split the text without taking up a position.
TEST(SearchBarriersTest, SearchesFindNothingAcrossABarrierAndKeepThePlacesOfWhatTheyFind) {
  for (const Fixture& f : fixtures()) {
    SCOPED_TRACE(f.name);
    operationstest::ReadPackage read(f.paragraph);
    const WordDocument& document = read.document;
    // Joined, the text is "abcdefgh" and "cdef" starts at 2; apart, no single stretch holds it.
    const std::vector<std::string> across = f.apart ? std::vector<std::string>{}
                                                    : std::vector<std::string>{"0:2:cdef"};
    EXPECT_EQ(hits(document, "cdef"), across);
    EXPECT_EQ(hits(document, "d"), std::vector<std::string>{"0:3:d"});
    EXPECT_EQ(hits(document, "ef"), std::vector<std::string>{"0:4:ef"});
    // Several queries in one call must give the same hits, in the same order, as one call for each
    // query.
    EXPECT_EQ(searchTexts(document, {{"cdef", true}, {"gh", true}}),
              (std::vector<std::vector<TextSearchHit>>{searchText(document, "cdef", true),
                                                       searchText(document, "gh", true)}));
    EXPECT_EQ(occurrences(document, "cdef", kLiteral), f.apart ? 0u : 1u);
    // The pattern allows nothing between the letters, so it matches "de" in the joined text. With
    // a barrier even ".*" must not step over it.
    EXPECT_EQ(occurrences(document, "d.*e", kPattern), f.apart ? 0u : 1u);
    EXPECT_EQ(occurrences(document, "ef", kLiteral), 1u);
  }
}

// Each fixture is run through each replacement twice, directly and tracked, and both ways must end
// in the same written text.
TEST(SearchBarriersTest, ReplacementsNeverReachAcrossABarrierAndKeepItWhereItStands) {
  // Each side of a barrier is matched as a text of its own. "\w+" therefore replaces twice, giving
  // "W^W|", but once in the joined text. The anchors follow the same rule: "cd$" matches just
  // before a barrier, while in "abcdefgh" nothing ends after "cd" and the text stays as it was.
  const struct {
    const char* find;
    const char* with;
    ReplaceOptions options;
    const char* apart;   // the text after the replacement, "^" where the barrier stands
    const char* joined;  // the same with nothing keeping the sides apart
  } replacements[] = {
      {"cdef", "X", kLiteral, "abcd^efgh|", "abXgh|"},
      {"c.*f", "X", kPattern, "abcd^efgh|", "abXgh|"},
      {"d\\s*e", "X", kPattern, "abcd^efgh|", "abcXfgh|"},
      {"\\w+", "W", kPattern, "W^W|", "W|"},
      {"cd", "X", kLiteral, "abX^efgh|", "abXefgh|"},
      {"ef", "X", kLiteral, "abcd^Xgh|", "abcdXgh|"},
      {"\\bef", "X", kPattern, "abcd^Xgh|", "abcdefgh|"},
      {"cd$", "X", kPattern, "abX^efgh|", "abcdefgh|"},
      {"^ef", "X", kPattern, "abcd^Xgh|", "abcdefgh|"},
  };
  for (const Fixture& f : fixtures()) {
    for (const auto& r : replacements) {
      for (const bool tracked : {false, true}) {
        SCOPED_TRACE(std::string(f.name) + ", " + r.find + (tracked ? ", tracked" : ""));
        operationstest::ReadPackage read(f.paragraph);
        WordDocument& document = read.document;
        const std::string before = writtenText(document);
        // Has to come before the replacement, which is only then recorded as revisions that can be
        // rejected or accepted.
        if (tracked) enableTrackChanges(document, "Tess");
        replaceText(document, r.find, r.with, r.options);
        if (tracked) {
          // Rejecting uses a copy, because the document itself must still hold its revisions for
          // the acceptance below. Rejection must bring back the first text, and acceptance must
          // lead to the result of an untracked replacement.
          WordDocument rejected = document;
          rejectAllRevisions(rejected);
          EXPECT_EQ(writtenText(rejected), before);
          acceptAllRevisions(document);
        }
        // The table writes "^" wherever the sides are apart. If the text written before the
        // replacement has no such mark, the sides still stay apart but the mark is taken out of
        // the expectation: "abX^efgh|" becomes "abXefgh|".
        std::string expected = f.apart ? r.apart : r.joined;
        // What stands between without keeping the sides apart is not written as "^".
        if (f.apart && before.find('^') == std::string::npos) expected.erase(expected.find('^'), 1);
        EXPECT_EQ(writtenText(document), expected);
      }
    }
  }
}

// An inline content control's text is replaced in its XML, with the same
// barriers between its text elements.
TEST(SearchBarriersTest, AContentControlsTextIsReplacedWithinItsBarriers) {
  // In the last case a deletion with a tab stands between the texts and "cdef" is still replaced
  // once: what lies in a deletion neither counts as text nor keeps its neighbours apart.
  const struct {
    const char* content;
    std::int64_t cdef;  // replacements of "cdef"
  } cases[] = {
      {"<w:r><w:t>abcd</w:t><w:tab/><w:t>efgh</w:t></w:r>", 0},
      {"<w:r><w:t>abcd</w:t></w:r><w:r><w:br/></w:r><w:r><w:t>efgh</w:t></w:r>", 0},
      {"<w:r><w:t>abcd</w:t></w:r><m:oMath xmlns:m=\"http://schemas.openxmlformats.org/officeDocument/2006/math\">"
       "<m:r><m:t>x</m:t></m:r></m:oMath><w:r><w:t>efgh</w:t></w:r>",
       0},
      {"<w:r><w:t>abcd</w:t><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:t>efgh</w:t></w:r>", 0},
      {"<w:r><w:t>abcd</w:t></w:r><w:r><w:rPr><w:b/></w:rPr><w:t>efgh</w:t></w:r>", 1},
      {"<w:r><w:t>abcd</w:t><w:softHyphen/><w:t>efgh</w:t></w:r>", 1},
      {"<w:r><w:t>abcd</w:t></w:r><w:del w:id=\"1\" w:author=\"A\"><w:r><w:delText>X</w:delText><w:tab/></w:r>"
       "</w:del><w:r><w:t>efgh</w:t></w:r>",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    const std::string paragraph =
        std::string("<w:p><w:sdt><w:sdtContent>") + c.content + "</w:sdtContent></w:sdt></w:p>";
    // Reads the package anew for each call, so that one replacement does not change the text the
    // next one searches. The result is the count replaceText returns.
    const auto replacements = [&](const char* find, const ReplaceOptions& options) {
      operationstest::ReadPackage read(paragraph);
      return replaceText(read.document, find, "X", options);
    };
    EXPECT_EQ(replacements("cdef", kLiteral), c.cdef);
    EXPECT_EQ(replacements("c.*f", kPattern), c.cdef);
    // "ef" lies within one text element, so it is replaced once in every case. This shows that a
    // count of 0 for "cdef" comes from the barrier and not from the control being passed over.
    EXPECT_EQ(replacements("ef", kLiteral), 1);
  }
}

}  // namespace search_barriers_test
}  // namespace tessaro
