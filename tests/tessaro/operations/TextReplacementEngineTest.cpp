/*
 * Checks literal and regular-expression find and replace over runs of text, over raw content XML
 * and over alternate-content blocks, along with the matcher and the flattened text beneath them.
 * Most tests are tables: a loop feeds each row to the code and compares both the resulting text
 * and the replacement count, with the row named in a trace. Small shapes of text plus mark stand
 * in for full runs, built before a call and read back after it. The matcher tests work on
 * flattened text directly and compare hit positions counted in characters, not bytes. A seeded
 * loop of random token mixes covers input the tables do not think of.
 */
#include "tessaro/operations/TextReplacementEngine.h"
#include "tessaro/xml/ContentXMLText.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "tessaro/errors/ReplaceError.h"
#include "tessaro/text/Text.h"

namespace tessaro {
namespace text_replacement_engine_test {

// Wraps a single run in the given number of customXml elements, so the text sits at the bottom of
// a chain as deep as the caller wants. At 20000 levels, a reader that used a stack frame per
// element could run out of stack; the expected result is still "deep".
std::string nested(int depth) {
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<w:customXml>";
  xml += "<w:r><w:t>deep</w:t></w:r>";
  for (int i = 0; i < depth; ++i) xml += "</w:customXml>";
  return xml;
}

TEST(TextReplacementEngineTest, FlatTextOfContentXMLReadsTheTextElements) {
  // Two rules are easy to miss in these rows. Text of another prefix is read only when a w:t is
  // present too: m:t alone gives "", while w:t, m:t and a:t together give "wmd". Of the alternate
  // content, the first Choice is read and the second Choice and Fallback are not, so a, b, c, d, e
  // comes out as "abe". Content that is not well-formed gives an empty string, not the part read
  // before the error.
  const struct {
    const char* name;
    std::string xml;
    std::string text;
  } cases[] = {
      {"empty", "", ""},
      {"no w:t", "<m:r><m:t>x</m:t></m:r>", ""},
      {"plain text", "just <w:t text", ""},
      {"runs in order, entities decoded",
       "<w:r><w:t>a &amp; </w:t></w:r><w:r><w:t xml:space=\"preserve\"> b </w:t></w:r>", "a &  b "},
      {"any prefix counts once there is a w:t",
       "<w:r><w:t>w</w:t></w:r><m:oMath><m:r><m:t>m</m:t></m:r></m:oMath><a:t>d</a:t>", "wmd"},
      {"deleted text, field instructions and nested controls skipped",
       "<w:r><w:t>a</w:t><w:delText>x</w:delText><w:instrText>PAGE</w:instrText></w:r>"
       "<w:sdt><w:sdtContent><w:r><w:t>inner</w:t></w:r></w:sdtContent></w:sdt><w:r><w:t>b</w:t></w:r>",
       "ab"},
      {"text of everything below a t element", "<w:t>a<![CDATA[<b>]]><x>c</x></w:t>", "a<b>c"},
      {"alternate content read in the branch shown",
       "<w:r><w:t>a</w:t></w:r><mc:AlternateContent><mc:Choice Requires=\"w14\"><w:r><w:t>b</w:t></w:r>"
       "</mc:Choice><mc:Choice Requires=\"w15\"><w:r><w:t>c</w:t></w:r></mc:Choice><mc:Fallback><w:r><w:t>d</w:t>"
       "</w:r></mc:Fallback></mc:AlternateContent><w:r><w:t>e</w:t></w:r>",
       "abe"},
      {"white space alone in a w:t", "<w:r><w:t> </w:t></w:r>", " "},
      {"not well-formed", "<w:r><w:t>a</w:r>", ""},
      {"unbalanced end", "<w:t>a</w:t></w:r>", ""},
      {"deep nesting", nested(20000), "deep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(flatTextOfContentXML(c.xml), c.text);
  }
}


// A run as the tables below write it: text and one mark ("b", "i", "" for
// plain; "raw" for a run kept as XML, "tab" for a run holding only a tab).
struct RunShape {
  std::string text;
  // The default lets the tables write a plain run as {"orld"}, with no second value.
  std::string mark = "";

  // Whole vectors of shapes are compared in the expectations, which needs equality on the element;
  // both text and mark have to agree.
  friend bool operator==(const RunShape&, const RunShape&) = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it when an expectation fails, so a
// mismatch prints as 'HeX'(b) instead of a dump of bytes.
void PrintTo(const RunShape& run, std::ostream* out) { *out << "'" << run.text << "'(" << run.mark << ")"; }

// Turns a shape into a run by setting the one field its mark stands for; an unknown mark silently
// gives a plain run. The mark "kept" puts raw XML among the extras of the run's properties, not on
// the run itself. Such a run still carries its text, so the row that looks for "cd" in it shows
// that it is passed over for its XML and not for want of text.
tessaro::Run makeRun(const RunShape& shape) {
  tessaro::Run run(shape.text, {});
  if (shape.mark == "b") run.properties.bold = OnOff::on();
  if (shape.mark == "i") run.properties.italic = OnOff::on();
  if (shape.mark == "raw") run.rawXML = "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r>";
  if (shape.mark == "tab") run.rawElements = std::vector<RawElement>{{"tab", "<w:tab/>"}};
  if (shape.mark == "kept") run.properties.extras.edit().rawXML = "<w:r><w:sym w:char=\"F04A\"/></w:r>";
  return run;
}

// The reverse of makeRun, so a run that was not touched comes back as the shape it was made from.
// The first check that holds decides the mark: kept XML and raw elements come before bold and
// italic, and a run with several of these set would show just the first. A new mark needs a branch
// both here and in makeRun.
RunShape shapeOf(const tessaro::Run& run) {
  if (run.rawXML) return {run.text.str(), "raw"};
  if (run.rawElements) return {run.text.str(), "tab"};
  if (run.properties.extras->rawXML) return {run.text.str(), "kept"};
  if (run.properties.bold == OnOff::on()) return {run.text.str(), "b"};
  if (run.properties.italic == OnOff::on()) return {run.text.str(), "i"};
  return {run.text.str(), ""};
}

// Builds fresh runs, replaces in them in place and reads them back as shapes. The count is
// assigned only once the engine returns, so if it throws, the caller's count keeps its earlier
// value.
std::vector<RunShape> replaced(const std::vector<RunShape>& shapes, const std::string& find, const std::string& with,
                              ReplaceOptions options, std::int64_t& count) {
  std::vector<tessaro::Run> runs;
  for (const auto& shape : shapes) runs.push_back(makeRun(shape));
  count = TextReplacementEngine::replace(runs, find, with, options);
  std::vector<RunShape> out;
  for (const auto& run : runs) out.push_back(shapeOf(run));
  return out;
}

// The two flags are positional: first whether the search text is a regular expression, then
// whether case must match. Both kLiteral and kRegex therefore fold case, and kLiteralCase is the
// one that does not.
constexpr ReplaceOptions kLiteral{ReplaceScope::bodyAndTables, false, false};
constexpr ReplaceOptions kLiteralCase{ReplaceScope::bodyAndTables, false, true};
constexpr ReplaceOptions kRegex{ReplaceScope::bodyAndTables, true, false};

TEST(TextReplacementEngineTest, ReplacesAcrossRunsKeepingTheFormattingWhereEachMatchBegins) {
  // In the first row the runs read "Hello World" and the match covers characters 2 to 7. The
  // replacement goes into the bold run where the match begins, giving "HeX"; the italic run lies
  // wholly inside the match and is removed; the last run loses its "o" and stays as "rld". The run
  // where a match ends is kept even when nothing is left of it, as is a run that was already empty
  // between the two ends. Kept XML and tab-only runs act as walls that no match crosses.
  const struct {
    const char* name;
    std::vector<RunShape> runs;
    std::string find;
    std::string with;
    ReplaceOptions options;
    std::vector<RunShape> expected;
    std::int64_t count;
  } cases[] = {
      {"across three runs: the middle one goes",
       {{"Hel", "b"}, {"lo W", "i"}, {"orld"}}, "llo Wo", "X", kLiteral, {{"HeX", "b"}, {"rld"}}, 1},
      {"a kept-XML run is neither searched nor moved",
       {{"ab"}, {"", "raw"}, {"cd"}}, "b", "X", kLiteral, {{"aX"}, {"", "raw"}, {"cd"}}, 1},
      {"a kept-XML run keeps the runs on its sides apart",
       {{"ab"}, {"", "raw"}, {"cd"}}, "bc", "X", kLiteral, {{"ab"}, {"", "raw"}, {"cd"}}, 0},
      {"inside one run", {{"hello world"}}, "lo w", "X", kLiteral, {{"helXorld"}}, 1},
      {"exactly one run", {{"a"}, {"bc", "b"}, {"d"}}, "bc", "X", kLiteral, {{"a"}, {"X", "b"}, {"d"}}, 1},
      {"empty replacement leaves the end run, even empty",
       {{"ab"}, {"cd", "i"}}, "abcd", "", kLiteral, {{""}, {"", "i"}}, 1},
      {"hits do not overlap", {{"aaa"}}, "aa", "b", kLiteral, {{"ba"}}, 1},
      {"a replacement is never searched again", {{"aa"}}, "a", "aa", kLiteral, {{"aaaa"}}, 2},
      {"case folded", {{"a WORD"}}, "word", "x", kLiteral, {{"a x"}}, 1},
      {"case kept when asked", {{"a WORD"}}, "word", "x", kLiteralCase, {{"a WORD"}}, 0},
      {"full case folding", {{"STRASSE"}}, "straße", "x", kLiteral, {{"x"}}, 1},
      {"precomposed finds decomposed", {{"cafe\xCC\x81!"}}, "caf\xC3\xA9", "X", kLiteral, {{"X!"}}, 1},
      {"decomposed finds precomposed", {{"caf\xC3\xA9"}}, "cafe\xCC\x81", "X", kLiteral, {{"X"}}, 1},
      {"never half a character", {{"cafe\xCC\x81"}}, "cafe", "X", kLiteral, {{"cafe\xCC\x81"}}, 0},
      {"ideographs are their own keys", {{"\xE6\x95\xB8\xE6\x93\x9A\xE5\x88\x86\xE6\x9E\x90 Data"}},
       "\xE5\x88\x86\xE6\x9E\x90 data", "X", kLiteral, {{"\xE6\x95\xB8\xE6\x93\x9AX"}}, 1},
      {"never half of a CR LF", {{"a\r\nb"}}, "\r", "X", kLiteral, {{"a\r\nb"}}, 0},
      {"never part of an emoji sequence", {{"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"}},
       "\xF0\x9F\x91\xA9", "X", kLiteral, {{"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9"}}, 0},
      {"literal text is not a pattern, $1 not a group", {{"a.c abc"}}, "a.c", "$1", kLiteral, {{"$1 abc"}}, 1},
      {"a run written as kept XML from its properties is not searched either",
       {{"ab"}, {"cd", "kept"}, {"ef"}}, "cd", "X", kLiteral, {{"ab"}, {"cd", "kept"}, {"ef"}}, 0},
      {"a tab-only run after the match stays",
       {{"Name:"}, {"", "tab"}, {"Value"}}, "Name:", "Key:", kLiteral, {{"Key:"}, {"", "tab"}, {"Value"}}, 1},
      {"a tab-only run before the match stays",
       {{"ab"}, {"", "tab"}, {"cd"}}, "c", "X", kLiteral, {{"ab"}, {"", "tab"}, {"Xd"}}, 1},
      {"no match across a tab-only run",
       {{"ab"}, {"", "tab"}, {"cd"}}, "bc", "X", kLiteral, {{"ab"}, {"", "tab"}, {"cd"}}, 0},
      {"a match across runs with nothing between them",
       {{"ab"}, {"", "i"}, {"cd"}}, "bc", "X", kLiteral, {{"aX"}, {"", "i"}, {"d"}}, 1},
      {"groups swapped", {{"left-right"}}, R"((\w+)-(\w+))", "$2 $1", kRegex, {{"right left"}}, 1},
      {"regular expressions fold case unless asked", {{"Word"}}, "w.rd", "x", kRegex, {{"x"}}, 1},
      {"empty matches: before each character and appended to the last text run",
       {{"a"}, {"b", "i"}, {"", "raw"}}, "x*", "X", kRegex, {{"Xa"}, {"XbX", "i"}, {"", "raw"}}, 3},
      {"an empty match inside a character is none", {{"e\xCC\x81"}}, "(?=\\x{301})", "X", kRegex,
       {{"e\xCC\x81"}}, 0},
      {"a match of part of a character takes the whole character", {{"ae\xCC\x81z"}}, "\\x{301}", "X", kRegex,
       {{"aXz"}}, 1},
      {"nothing to find", {{"abc"}}, "", "X", kLiteral, {{"abc"}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts at a value no row expects, so a count that was never set cannot pass for a correct
    // zero.
    std::int64_t count = -1;
    // This has to come before the check of the count, since the call inside it is what fills the
    // count in.
    EXPECT_EQ(replaced(c.runs, c.find, c.with, c.options, count), c.expected);
    EXPECT_EQ(count, c.count);
  }
}

TEST(TextReplacementEngineTest, ChangedRunsAreWrittenFromTheModelUnchangedOnesAsRead) {
  std::vector<tessaro::Run> runs{tessaro::Run("ab", {}), tessaro::Run("cd", {}), tessaro::Run("ef", {})};
  // Gives each run the XML it would have been read from. A run that still has its source can be
  // written back from it, so a changed run has to stop using its source or the edit would be lost
  // on writing.
  for (tessaro::Run& run : runs) run.source = SourceText::copyOf("<w:r><w:t>" + run.text + "</w:t></w:r>");
  EXPECT_EQ(TextReplacementEngine::replace(runs, "b", "X", kLiteral), 1);
  // The source of this run still said "ab"; getting "aX" shows that the output came from the
  // edited text.
  EXPECT_EQ(runs[0].toXML(), "<w:r><w:t>aX</w:t></w:r>");
  EXPECT_TRUE(runs[1].source);
  EXPECT_TRUE(runs[2].source);
}

TEST(TextReplacementEngineTest, TemplatesExpandGroupsAndEscapes) {
  // Expansion runs with one group, where $0 is "ab" and $1 is "b". "$12" gives "b2": there is no
  // group 12, so the reference stops at $1 and the 2 is plain text. "$9" gives nothing, although
  // the callback would answer "b" for it, so the group count decides and not the callback. A
  // dollar sign with no digit after it and a backslash at the very end stand for themselves.
  const struct {
    std::string pattern;
    std::string expected;
  } cases[] = {
      {"$1-$0", "b-ab"},          {"$", "$"},           {"a$", "a$"},    {"$x", "$x"},
      {"\\$1", "$1"},             {"\\\\", "\\"},       {"x\\", "x\\"},  {"$12", "b2"},
      {"$9", ""},                 {"\\\xC3\xA9", "\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(expandReplacementTemplate(c.pattern, 1, [](std::int32_t n) { return std::string(n == 0 ? "ab" : "b"); }),
              c.expected);
  }
}

TEST(TextReplacementEngineTest, BadPatternsFailOnlyWhereThereIsTextAndChangeNothing) {
  const std::vector<RunShape> withText{{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab"}};
  // Neither run has text to search, one being kept XML and the other a lone tab. A bad pattern
  // goes unreported here: the result is zero replacements and unchanged runs.
  const std::vector<RunShape> withoutText{{"", "raw"}, {"", "tab"}};
  // The last pattern is not valid UTF-8. The error must still hand back the same bytes the caller
  // passed in, both from pattern() and within its message.
  for (const std::string pattern : {"(", "[a-", "\xFF("}) {
    SCOPED_TRACE(pattern);
    std::int64_t count = -1;
    EXPECT_EQ(replaced(withoutText, pattern, "x", kRegex, count), withoutText);
    EXPECT_EQ(count, 0);
    std::vector<tessaro::Run> runs{makeRun(withText[0])};
    try {
      TextReplacementEngine::replace(runs, pattern, "x", kRegex);
      // Reached only if the call returns normally. Without it, a pattern wrongly accepted would
      // skip the catch block and its checks unnoticed.
      ADD_FAILURE() << "no error";
    } catch (const ReplaceError& error) {
      EXPECT_EQ(error.errorCase(), ReplaceError::Case::invalidRegex);
      EXPECT_EQ(error.pattern(), pattern);
      EXPECT_EQ(std::string(error.what()), "invalid regex pattern '" + pattern + "'");
    }
    // An error must leave the runs as they were, so a caller can catch it and go on with the same
    // document.
    EXPECT_EQ(runs[0].text, withText[0].text);
  }

  // A pattern that backtracks without end is stopped, with the same error
  // (the text holds what the pattern needs, so the engine runs).
  std::vector<tessaro::Run> runs{makeRun(withText[0])};
  // The nested plus signs allow the row of a's to be split up in exponentially many ways, and a b
  // required after the end of the text can never match, so a backtracking engine would go through
  // them without success. The test needs the search to be cut short by the matcher's last argument
  // rather than run to its end.
  TextMatcher matcher("(a+)+$b", "x", kRegex, 1);
  EXPECT_THROW(TextReplacementEngine::replace(runs, matcher), ReplaceError);
  EXPECT_EQ(runs[0].text, withText[0].text);
}

TEST(TextReplacementEngineTest, ReplacesInContentXMLChangingOnlyTheTextElements) {
  // Elements emptied by a match stay in place: "Hel" and "lo" become "X" and an empty w:t. When a
  // replacement brings leading white space, xml:space="preserve" is added so that the space
  // survives reading. In alternate content the branch shown sets the count while the other branch
  // is edited along with it; if the branch shown has no match, the other is left alone even where
  // it contains the search text. Content that is not well-formed comes back unchanged with a count
  // of zero, including content that closes an element it did not open.
  const struct {
    const char* name;
    std::string xml;
    std::string find;
    std::string with;
    std::string expected;
    std::int64_t count;
  } cases[] = {
      {"across elements: the later one emptied but kept",
       "<w:r><w:t>Hel</w:t></w:r><w:r><w:t>lo</w:t></w:r>", "Hello", "X",
       "<w:r><w:t>X</w:t></w:r><w:r><w:t></w:t></w:r>", 1},
      {"everything else byte for byte",
       "<w:r><w:rPr><w:b  w:val='1'/></w:rPr><w:t xml:space='preserve'>a b</w:t></w:r><!-- note -->", "b", "c",
       "<w:r><w:rPr><w:b  w:val='1'/></w:rPr><w:t xml:space='preserve'>a c</w:t></w:r><!-- note -->", 1},
      {"replacement escaped, white space kept",
       "<w:r><w:t>ab</w:t></w:r>", "a", " <&", "<w:r><w:t xml:space=\"preserve\"> &lt;&amp;b</w:t></w:r>", 1},
      {"math and drawing text count",
       "<m:r><m:t>x</m:t></m:r><a:t>x</a:t><w:r><w:t>x</w:t></w:r>", "x", "y",
       "<m:r><m:t>y</m:t></m:r><a:t>y</a:t><w:r><w:t>y</w:t></w:r>", 3},
      {"nested controls, deleted text and field codes left alone",
       "<w:r><w:delText>x</w:delText><w:instrText>x</w:instrText></w:r>"
       "<w:sdt><w:sdtContent><w:r><w:t>x</w:t></w:r></w:sdtContent></w:sdt>", "x", "y",
       "<w:r><w:delText>x</w:delText><w:instrText>x</w:instrText></w:r>"
       "<w:sdt><w:sdtContent><w:r><w:t>x</w:t></w:r></w:sdtContent></w:sdt>", 0},
      // What Word shows once, written for two readers: counted once, both edited.
      {"alternate content counted in the branch shown",
       "<mc:AlternateContent><mc:Choice Requires=\"w14\"><w:r><w:t>Glow x</w:t></w:r></mc:Choice>"
       "<mc:Fallback><w:r><w:t>Glow x</w:t></w:r></mc:Fallback></mc:AlternateContent><w:r><w:t>x</w:t></w:r>",
       "x", "y",
       "<mc:AlternateContent><mc:Choice Requires=\"w14\"><w:r><w:t>Glow y</w:t></w:r></mc:Choice>"
       "<mc:Fallback><w:r><w:t>Glow y</w:t></w:r></mc:Fallback></mc:AlternateContent><w:r><w:t>y</w:t></w:r>",
       2},
      {"a text box in both branches",
       "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:txbx><w:txbxContent><w:p><w:r>"
       "<w:t>box</w:t></w:r></w:p></w:txbxContent></wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:pict>"
       "<v:textbox><w:txbxContent><w:p><w:r><w:t>box</w:t></w:r></w:p></w:txbxContent></v:textbox></w:pict>"
       "</mc:Fallback></mc:AlternateContent></w:r>",
       "box", "crate",
       "<w:r><mc:AlternateContent><mc:Choice Requires=\"wps\"><w:drawing><wps:txbx><w:txbxContent><w:p><w:r>"
       "<w:t>crate</w:t></w:r></w:p></w:txbxContent></wps:txbx></w:drawing></mc:Choice><mc:Fallback><w:pict>"
       "<v:textbox><w:txbxContent><w:p><w:r><w:t>crate</w:t></w:r></w:p></w:txbxContent></v:textbox></w:pict>"
       "</mc:Fallback></mc:AlternateContent></w:r>",
       1},
      {"a fallback alone is what is shown",
       "<mc:AlternateContent><mc:Fallback><w:r><w:t>x</w:t></w:r></mc:Fallback></mc:AlternateContent>", "x", "y",
       "<mc:AlternateContent><mc:Fallback><w:r><w:t>y</w:t></w:r></mc:Fallback></mc:AlternateContent>", 1},
      {"nothing in the branch shown: nothing changes",
       "<mc:AlternateContent><mc:Choice Requires=\"w14\"><w:r><w:t>a</w:t></w:r></mc:Choice>"
       "<mc:Fallback><w:r><w:t>x</w:t></w:r></mc:Fallback></mc:AlternateContent>",
       "x", "y",
       "<mc:AlternateContent><mc:Choice Requires=\"w14\"><w:r><w:t>a</w:t></w:r></mc:Choice>"
       "<mc:Fallback><w:r><w:t>x</w:t></w:r></mc:Fallback></mc:AlternateContent>",
       0},
      {"not well-formed", "<w:r><w:t>x</w:r>", "x", "y", "<w:r><w:t>x</w:r>", 0},
      {"wrapper closed from inside", "<w:t>x</w:t></__sdtcontent><__sdtcontent>", "x", "y",
       "<w:t>x</w:t></__sdtcontent><__sdtcontent>", 0},
      {"empty content", "", "x", "y", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = TextReplacementEngine::replaceInContentXML(c.xml, c.find, c.with, kLiteral);
    EXPECT_EQ(result.xml, c.expected);
    EXPECT_EQ(result.replacements, c.count);
  }
  // Same rule as for runs: a bad pattern throws once there is text to search, while content
  // without a text element returns zero replacements and no error.
  EXPECT_THROW(TextReplacementEngine::replaceInContentXML("<w:t>x</w:t>", "(", "y", kRegex), ReplaceError);
  EXPECT_EQ(TextReplacementEngine::replaceInContentXML("<w:r/>", "(", "y", kRegex).replacements, 0);
}

// Holds "Hello" three times: in the Choice, in a run directly under the Fallback, and in a text
// box inside the Fallback. The test below expects the first two to change and the third to stay.
constexpr const char* kAlternate =
    "<mc:AlternateContent><mc:Choice Requires=\"w14\"><w:r><w:rPr><w14:glow/></w:rPr><w:t>Hello</w:t></w:r>"
    "</mc:Choice><mc:Fallback><w:r><w:t>Hello</w:t></w:r>"
    "<w:r><w:pict><v:textbox><w:txbxContent><w:p><w:r><w:t>Hello</w:t></w:r></w:p></w:txbxContent></v:textbox>"
    "</w:pict></w:r></mc:Fallback></mc:AlternateContent>";

TEST(TextReplacementEngineTest, AlternateContentGetsTheEditInEveryBranchOfItsKeptXML) {
  // Stands for the Fallback's second run, the one with the text box. Its content is a raw element
  // and not text, so the block's runs contain "Hello" just once and the count is 1.
  tessaro::Run picture("", {});
  picture.rawElements = std::vector<RawElement>{{"pict", "<w:pict/>"}};
  AlternateContent block(kAlternate, {tessaro::Run("Hello", {}), picture});
  TextMatcher matcher("hello", "Bye", kLiteral);
  EXPECT_EQ(TextReplacementEngine::replaceInAlternateContent(block, matcher), 1);
  EXPECT_EQ(block.rawXML,
            "<mc:AlternateContent><mc:Choice Requires=\"w14\"><w:r><w:rPr><w14:glow/></w:rPr><w:t>Bye</w:t></w:r>"
            "</mc:Choice><mc:Fallback><w:r><w:t>Bye</w:t></w:r>"
            "<w:r><w:pict><v:textbox><w:txbxContent><w:p><w:r><w:t>Hello</w:t></w:r></w:p></w:txbxContent>"
            "</v:textbox></w:pict></w:r></mc:Fallback></mc:AlternateContent>");
  EXPECT_EQ(block.fallbackRuns()[0].text, "Bye");
  // The kept XML and the parsed runs have both received the edit and agree again, so the block
  // must not report its runs as modified.
  EXPECT_FALSE(block.fallbackRunsModified());

  // No match: untouched. Runs whose text the kept XML lacks: nothing done.
  AlternateContent same(kAlternate, {tessaro::Run("Hello", {})});
  TextMatcher other("absent", "x", kLiteral);
  EXPECT_EQ(TextReplacementEngine::replaceInAlternateContent(same, other), 0);
  // Compares against a newly built block, which would reveal any change to the XML or the runs
  // after a search without a hit.
  EXPECT_EQ(same, AlternateContent(kAlternate, {tessaro::Run("Hello", {})}));
  // With empty kept XML there is nowhere to make the matching edit. The runs are then left alone
  // as well, since changing them by themselves would let the two fall out of step.
  AlternateContent built("", {tessaro::Run("Hello", {})});
  TextMatcher again("Hello", "Bye", kLiteral);
  EXPECT_EQ(TextReplacementEngine::replaceInAlternateContent(built, again), 0);
  EXPECT_EQ(built.fallbackRuns()[0].text, "Hello");
}


// Arbitrary bytes in the pattern, the replacement, the runs and the XML:
// ill-formed UTF-8, markup pieces, pattern syntax, characters that fold or
// compose. Every entry point answers or refuses with its own error.
TEST(TextReplacementEngineTest, ArbitraryBytesNeverBreakTheEntryPoints) {
  // The NUL token is built with an explicit length because a string made from a plain literal
  // would end before it. Other tokens are deliberately cut short, such as a lone lead byte, so
  // that joining them yields ill-formed text as well as pieces of markup and pattern syntax.
  const std::vector<std::string> tokens{
      "a", "A", "b", "\xC3\xA9", "e\xCC\x81", "\xCC\x81", "\xC3\x9F", "ss", "\xEF\xAC\x83", "\xC4\xB0", "\xFF",
      "\xC3", "\xE2\x80", "\xF0\x9F\x91\x8D", "\xE2\x80\x8D", std::string(1, '\0'), "\r\n", "\t", "$", "$1",
      "$0", "$99", "\\", "(", ")", "*", "+", "?", "[", "]", "{2}", "|", ".", "^", "\\x{301}", "(?=", "<w:t>",
      "</w:t>", "<w:t/>", "<w:r>", "</w:r>", "<m:t>", "</m:t>", "<w:sdt>", "</w:sdt>", "&amp;", "&", "<", ">",
      "\"", "<![CDATA[", "]]>", "<!--", "-->", "<!DOCTYPE", "<mc:Choice>", "</mc:Choice>", "<mc:Fallback>",
      "</mc:Fallback>", "<w:r><w:t>"};
  // A fixed seed repeats the same inputs on every run, so a failure can be reproduced. The C++
  // standard fixes this generator's sequence, and taking remainders avoids the library
  // distributions, whose results may differ between implementations.
  std::mt19937 random(20261217);
  // Joins between zero and the given number of tokens, both ends included, so empty patterns,
  // replacements and XML come up too.
  auto some = [&](int most) {
    std::string out;
    for (int n = static_cast<int>(random() % static_cast<unsigned>(most + 1)); n > 0; --n) {
      out += tokens[random() % tokens.size()];
    }
    return out;
  };
  for (int i = 0; i < 3000; ++i) {
    const ReplaceOptions options{ReplaceScope::all, random() % 2 == 0, random() % 2 == 0};
    const std::string find = some(3);
    const std::string with = some(2);
    std::vector<tessaro::Run> runs;
    for (int n = static_cast<int>(random() % 4); n > 0; --n) runs.push_back(tessaro::Run(some(4), {}));
    const std::string xml = some(8);
    // Each entry point has its own try block, so a pattern refused by one does not keep the next
    // from being exercised. Only ReplaceError is accepted; any other exception escapes and fails
    // the test.
    try {
      TextReplacementEngine::replace(runs, find, with, options);
    } catch (const ReplaceError&) {
    }
    try {
      TextReplacementEngine::replaceInContentXML(xml, find, with, options);
    } catch (const ReplaceError&) {
    }
    try {
      AlternateContent block("<mc:AlternateContent><mc:Fallback>" + xml + "</mc:Fallback></mc:AlternateContent>",
                             {tessaro::Run(some(3), {})});
      TextMatcher matcher(find, with, options);
      TextReplacementEngine::replaceInAlternateContent(block, matcher);
    } catch (const ReplaceError&) {
    }
    // These two calls stand outside the try blocks because they are expected not to throw for any
    // input, not even ReplaceError. Their results are ignored.
    flatTextOfContentXML(xml);
    expandReplacementTemplate(with, 2, [](std::int32_t n) { return std::to_string(n); });
  }
}

}  // namespace text_replacement_engine_test
}  // namespace tessaro

namespace tessaro {
namespace text_replacement_engine_test {

// Long search texts take the linear finder: the hits must be those of the
// plain search, case folded or not, across runs of near misses.
TEST(TextMatcherTest, LongSearchTextsFindWhatShortOnesWould) {
  // The needle is 100 characters long. In the text, 150 a's and a b put the first hit at 150 - 99
  // = 51. The upper-case copy fills 151 to 250 and counts only when case is folded. After the near
  // miss "aab" at 251 to 253, the last hit starts at 254.
  const std::string needle = std::string(99, 'a') + "b";
  const std::string text = std::string(150, 'a') + "b" + std::string(99, 'A') + "B" + "aab" + needle;
  for (const bool matchCase : {false, true}) {
    FlatText flat;
    flat.append(0, text);
    TextMatcher matcher(needle, "", ReplaceOptions{ReplaceScope::bodyAndTables, false, matchCase});
    std::vector<std::size_t> starts;
    for (const TextMatch& m : matcher.findAll(flat)) starts.push_back(m.start);
    const std::vector<std::size_t> expected =
        matchCase ? std::vector<std::size_t>{51, 254} : std::vector<std::size_t>{51, 151, 254};
    EXPECT_EQ(starts, expected) << matchCase;
  }
}

// However many places of its first byte fail before a hit, short needles and
// long ones are found, and found again right after.
TEST(TextMatcherTest, NearMissesNeverHideAHit) {
  for (const std::size_t length : {1, 2, 5, 64, 65, 300}) {
    // With length 2 and 3 letters before it, the text is "aaaabAab" and the hits start at 3 and at
    // 3 + 2 + 1 = 6. The "A" between the copies adds a further near miss when case is folded, but
    // never a hit.
    const std::string needle = std::string(length - 1, 'a') + "b";
    for (const std::size_t before : {0, 3, 4, 5, 40}) {
      // Made once and searched by both matchers, so the second search meets a text that has
      // already been searched in the other mode.
      FlatText flat(std::string(before, 'a') + needle + "A" + needle);
      for (const bool matchCase : {false, true}) {
        TextMatcher matcher(needle, "", ReplaceOptions{ReplaceScope::bodyAndTables, false, matchCase});
        std::vector<std::size_t> starts;
        for (const TextMatch& m : matcher.findAll(flat)) starts.push_back(m.start);
        EXPECT_EQ(starts, (std::vector<std::size_t>{before, before + length + 1}))
            << length << " " << before << " " << matchCase;
      }
    }
  }
}

// One text searched by matchers of every kind, and then grown, answers each
// as a fresh text would: what a search of one kind learnt about the text is
// never taken for another kind's, nor kept past an append.
TEST(TextMatcherTest, AKeptTextAnswersEverySearchAsAFreshOne) {
  // The four ways of comparing that one text has to serve. Lower-casing has its own constructor
  // tag; the others come from the options, where folded is the only kind that ignores case and
  // pattern is a case-sensitive regular expression.
  enum class Kind { matchCase, lowerCased, folded, pattern };
  auto starts = [](const FlatText& flat, const std::string& find, Kind kind) {
    std::unique_ptr<TextMatcher> matcher =
        kind == Kind::lowerCased
            ? std::make_unique<TextMatcher>(find, false, TextMatcher::LowerCased{})
            : std::make_unique<TextMatcher>(find, "",
                                            ReplaceOptions{ReplaceScope::bodyAndTables, kind == Kind::pattern,
                                                           kind != Kind::folded});
    std::vector<std::size_t> out;
    for (const TextMatch& m : matcher->findAll(flat)) {
      out.push_back(m.start);
      // Its bytes are its characters.
      EXPECT_EQ(flat.text().substr(m.firstByte, m.endByte - m.firstByte), flat.characters(m.start, m.end)) << find;
    }
    return out;
  };
  const std::string upper = "\xC3\x84rger", lower = "\xC3\xA4rger";  // "Ärger", "ärger"
  FlatText flat;
  flat.append(0, "Rger ");
  // The rows share one growing text and depend on their order. "Rger " fills characters 0 to 4,
  // the next piece puts "Ärger" at 5 and "ärger" at 11, the decomposed é is the single character
  // 16, and "Straße" starts at 18 after a space. The literal is split before its final "e" because
  // that letter is a hex digit and would otherwise be read as part of the escape.
  const struct {
    std::string grow;  // appended as the next piece first
    std::string find;
    Kind kind;
    std::vector<std::size_t> starts;
  } cases[] = {
      {"", "rger", Kind::lowerCased, {0}},
      {"", "RGER", Kind::matchCase, {}},
      {upper + " " + lower, lower, Kind::matchCase, {11}},
      {"", lower, Kind::lowerCased, {5, 11}},
      {"", "\xC3\x84RGER", Kind::folded, {5, 11}},
      {"", "rger", Kind::folded, {0, 6, 12}},
      {"", lower, Kind::matchCase, {11}},
      {"", ".rger", Kind::pattern, {5, 11}},
      {"e\xCC\x81", "", Kind::matchCase, {}},
      {"", "\xC3\xA9", Kind::lowerCased, {16}},
      {"", "r\\X$", Kind::pattern, {15}},
      // Folding makes "ß" "ss", lower-casing keeps it: each kind keeps keys of its own.
      {" Stra\xC3\x9F" "e", "strasse", Kind::folded, {18}},
      {"", "stra\xC3\x9F" "e", Kind::lowerCased, {18}},
      {"", "STRASSE", Kind::lowerCased, {}},
      {"", "STRASSE", Kind::folded, {18}},
  };
  std::size_t piece = 1;
  for (const auto& c : cases) {
    // Piece 0 was appended above, so numbering goes on from 1 and advances only when a row really
    // adds text.
    if (!c.grow.empty()) flat.append(piece++, c.grow);
    EXPECT_EQ(starts(flat, c.find, c.kind), c.starts) << flat.text() << " / " << c.find;
    // Checked after every row, so a character count remembered from before an append would show up
    // here.
    EXPECT_EQ(static_cast<std::int64_t>(flat.characterCount()), text::characterCount(flat.text())) << flat.text();
  }
}

// The piece of a character, found without segmenting, is the one the map
// names: empty pieces hold none, multi-byte characters count once.
TEST(TextMatcherTest, PieceOfACharacterAgreesWithTheMap) {
  FlatText flat;
  flat.append(0, "ab");
  flat.append(1, "");
  flat.append(2, "\xc3\xa9z");
  flat.append(3, "q");
  // Asked before anything calls for the map, and out of order: the step from character 3 back to 1
  // shows that the lookup does not rely on rising positions.
  const std::vector<std::size_t> viaWalk = {flat.pieceOfCharacter(0), flat.pieceOfCharacter(2),
                                            flat.pieceOfCharacter(3), flat.pieceOfCharacter(1),
                                            flat.pieceOfCharacter(4)};
  EXPECT_EQ(flat.characterCount(), 5u);
  std::vector<std::size_t> viaMap;
  for (std::size_t c : {0, 2, 3, 1, 4}) viaMap.push_back(flat.map()[c].piece);
  EXPECT_EQ(viaWalk, viaMap);
  // "ab" holds characters 0 and 1, "éz" holds 2 and 3, and "q" holds 4. Piece 1 is empty and so
  // never appears. Spelling the answer out also catches the case where both lookups are wrong in
  // the same way.
  EXPECT_EQ(viaWalk, (std::vector<std::size_t>{0, 2, 2, 0, 3}));
}

}  // namespace text_replacement_engine_test
}  // namespace tessaro
