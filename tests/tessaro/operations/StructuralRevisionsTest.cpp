// Accepting and rejecting every change, the ones the revision list does not
// hold included: paragraph marks, table rows, changes nested in kept
// wrappers or inside math, repeated ids, formatting changes of inserted text.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "tessaro/operations/KeptRevisionMarkup.h"
#include "tessaro/operations/RevisionReview.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/support/ChangeMarkup.h"
#include "tessaro/support/PackageFixture.h"
#include "tessaro/writer/DocxWriter.h"

namespace tessaro {
namespace structural_revisions_test {

using changetest::del;
using changetest::deleted;
using changetest::ins;
using changetest::run;
// Wraps content in one paragraph. A mark goes into w:pPr/w:rPr, which is where WordprocessingML
// keeps the properties of the paragraph mark, so an insertion or deletion there tracks the
// paragraph's end and not its text. With no mark the w:pPr is left out altogether.
std::string para(const std::string& inner, const std::string& mark = "") {
  return "<w:p>" + (mark.empty() ? std::string() : "<w:pPr><w:rPr>" + mark + "</w:rPr></w:pPr>") + inner + "</w:p>";
}
// An empty element, unlike changetest::ins, which is given the runs it wraps. Its place decides
// what it tracks: in a paragraph's w:rPr it is the paragraph mark, in w:trPr the whole row. The
// caller chooses the id, and nothing here keeps ids distinct.
std::string markIns(int id) { return "<w:ins w:id=\"" + std::to_string(id) + "\" w:author=\"A\"/>"; }
// The deletion twin of markIns, under another author. The two can be joined in one string, as in
// markIns(1) + markDel(2), for a mark or row that was inserted and then deleted again.
std::string markDel(int id) { return "<w:del w:id=\"" + std::to_string(id) + "\" w:author=\"B\"/>"; }
// A row of one cell with one plain paragraph. The mark goes into w:trPr, so the row as a whole is
// tracked while its text carries no change of its own. visible() parts rows only through their
// paragraphs: two such rows read "[r1|r2]".
std::string row(const std::string& text, const std::string& mark = "") {
  return "<w:tr>" + (mark.empty() ? std::string() : "<w:trPr>" + mark + "</w:trPr>") + "<w:tc>" + para(run(text)) +
         "</w:tc></w:tr>";
}
// A text box held twice, as a drawing and as its VML fallback, as Word writes it.
std::string textBox(const std::string& content) {
  // The content is written twice, once under mc:Choice and once under mc:Fallback, so the text
  // expected from a case is doubled too: "a b" in the box reads "a ba b". Tracked ids inside are
  // repeated for the same reason. The prefixes are declared on the element itself, so it does not
  // lean on what the document root declares.
  return "<w:r><mc:AlternateContent"
         " xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\""
         " xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\""
         " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
         " xmlns:wps=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\""
         " xmlns:v=\"urn:schemas-microsoft-com:vml\">"
         "<mc:Choice Requires=\"wps\"><w:drawing><wp:inline><wp:extent cx=\"914400\" cy=\"457200\"/>"
         "<wp:docPr id=\"1\" name=\"Text Box 1\"/><a:graphic><a:graphicData"
         " uri=\"http://schemas.microsoft.com/office/word/2010/wordprocessingShape\"><wps:wsp><wps:spPr/>"
         "<wps:txbx><w:txbxContent>" +
         content +
         "</w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp></a:graphicData></a:graphic></wp:inline></w:drawing>"
         "</mc:Choice><mc:Fallback><w:pict><v:rect style=\"width:72pt;height:36pt\"><v:textbox><w:txbxContent>" +
         content + "</w:txbxContent></v:textbox></v:rect></w:pict></mc:Fallback></mc:AlternateContent></w:r>";
}
// A VML text box alone.
std::string vmlTextBox(const std::string& content) {
  // Here the content stands once, so the expected text is not doubled. Cases built on it settle
  // changes that sit below w:pict alone, with no drawing beside it.
  return "<w:r><w:pict xmlns:v=\"urn:schemas-microsoft-com:vml\"><v:rect style=\"width:72pt;height:36pt\">"
         "<v:textbox><w:txbxContent>" +
         content + "</w:txbxContent></v:textbox></v:rect></w:pict></w:r>";
}
// Takes the whole content of w:pPr as it is given, where para can only fill the mark's w:rPr.
// Nothing is sorted or checked, so the caller decides the order of the properties and adds the
// change record itself.
std::string withProperties(const std::string& pPr, const std::string& inner) {
  return "<w:p><w:pPr>" + pPr + "</w:pPr>" + inner + "</w:p>";
}
// A tracked formatting change stores the old properties inside the record, while the new ones
// stand beside it in the outer w:pPr. Accepting drops the record; rejecting puts the old set in
// place of the new. With "right" outside and "center" passed as old, accepting gives right and
// rejecting gives center.
std::string pPrChange(int id, const std::string& old) {
  return "<w:pPrChange w:id=\"" + std::to_string(id) + "\" w:author=\"A\" w:date=\"2024-01-03T00:00:00Z\"><w:pPr>" +
         old + "</w:pPr></w:pPrChange>";
}
// The same scheme for character formatting. It belongs inside a w:rPr next to the current
// properties, either a run's or a paragraph mark's, and an empty old string would mean that there
// was no formatting before.
std::string rPrChange(int id, const std::string& old) {
  return "<w:rPrChange w:id=\"" + std::to_string(id) + "\" w:author=\"A\"><w:rPr>" + old + "</w:rPr></w:rPrChange>";
}
// Numbering added under tracking.
std::string addedNumbering(int id) {
  // The w:ins inside w:numPr tracks the numbering and not any text. Accepting removes only that
  // w:ins and keeps the level and the list; rejecting removes the whole w:numPr, which is why the
  // rejected side looks for no "w:numPr" at all.
  return "<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/><w:ins w:id=\"" + std::to_string(id) +
         "\" w:author=\"A\" w:date=\"2024-01-04T00:00:00Z\"/></w:numPr>";
}
// The grid has one column without a width, whatever number of cells the rows bring. A case about
// grid changes therefore writes its own w:tbl.
std::string table(const std::string& rows) { return "<w:tbl><w:tblGrid><w:gridCol/></w:tblGrid>" + rows + "</w:tbl>"; }
// Builds the tracked elements that have no helper of their own, such as moveFrom, cellIns or
// cellMerge. Extra attributes are put straight after a closing quote, so the string must start
// with a space, as in " w:vMerge=\"rest\"".
std::string mark(const std::string& name, int id, const std::string& attributes = "") {
  return "<w:" + name + " w:id=\"" + std::to_string(id) + "\" w:author=\"A\"" + attributes + "/>";
}
// A row of one-paragraph cells, each with its own w:tcPr content.
std::string cells(const std::vector<std::pair<std::string, std::string>>& texts) {
  // Each cell's own properties follow a fixed w:tcW, so a cell given an empty string still has a
  // w:tcPr. As each cell holds one paragraph, visible() shows cells parted by "|" just as it shows
  // rows: three cells read "[a|b|c]".
  std::string row = "<w:tr>";
  for (const auto& [text, tcPr] : texts) {
    row += "<w:tc><w:tcPr><w:tcW w:w=\"1000\" w:type=\"dxa\"/>" + tcPr + "</w:tcPr>" + para(run(text)) + "</w:tc>";
  }
  return row + "</w:tr>";
}
// A row of one cell in a vertical merge ("restart", "continue", or "" for
// none), with its row's insertion or deletion mark.
std::string mergedRow(const std::string& text, const std::string& merge, const std::string& rowMark = "") {
  // The row mark goes into w:trPr and the merge into the cell, so a row can be deleted without its
  // cell saying so. The w:tcPr is written even when empty and the paragraph follows it directly,
  // which lets a case look for the merge start, the end of w:tcPr and the text as one piece and so
  // tell which row starts the merge.
  return "<w:tr>" + (rowMark.empty() ? std::string() : "<w:trPr>" + rowMark + "</w:trPr>") + "<w:tc><w:tcPr>" +
         (merge.empty() ? std::string() : "<w:vMerge w:val=\"" + merge + "\"/>") + "</w:tcPr>" + para(run(text)) +
         "</w:tc></w:tr>";
}
std::string fieldChar(const std::string& type, const std::string& inner = "") {
  // A complex field is spread over runs: begin, code, separate, result, end. Each piece gets a run
  // of its own here, so a case can wrap some of them in a change and leave the others outside. The
  // inner string is for what a field character itself may hold, such as a numbering change.
  return "<w:r><w:fldChar w:fldCharType=\"" + type + "\"" + (inner.empty() ? "/>" : ">" + inner + "</w:fldChar>") +
         "</w:r>";
}
// The code is padded with a space on both sides, so PAGE is stored as " PAGE ".
std::string fieldCode(const std::string& code) { return "<w:r><w:instrText> " + code + " </w:instrText></w:r>"; }

// The saved body as its paragraphs' visible text, "|" between paragraphs
// and "[...]" around a table.
std::string visible(const std::string& documentXML) {
  // By default pugixml drops text nodes that hold only white space, so a run with nothing but a
  // space adds nothing to the result. Trailing spaces after other text are kept, which is why
  // expectations such as "x " end in one.
  pugi::xml_document doc;
  doc.load_string(documentXML.c_str());
  std::string out;
  // A lambda has no name inside its own body, so it is handed itself as the first argument in
  // order to recurse. The explicit void return type lets it call itself before its body is
  // complete.
  const auto walk = [&](auto&& self, pugi::xml_node node) -> void {
    for (pugi::xml_node child : node.children()) {
      const std::string name = child.name();
      if (name == "w:p") {
        // No separator is written at the very start or right after "[". An empty paragraph still
        // gets one when something stands before it, so "A" followed by an empty paragraph reads
        // "A|"; an empty first paragraph leaves no trace.
        if (!out.empty() && out.back() != '[') out += '|';
        // Takes the w:t at any depth and does not walk into the paragraph again, so text box
        // paragraphs run together with no "|" between them: boxes holding "a" and "b" twice read
        // "abab". Deleted text (w:delText) and math text (m:t) have other names and are not shown.
        for (const auto& t : child.select_nodes(".//w:t")) out += t.node().text().get();
      } else if (name == "w:tbl") {
        // The table takes its separator along with its opening bracket, so a paragraph and then a
        // table read "p|[r]". The walk then goes on inside, and the bracket just written keeps the
        // first cell from getting a "|".
        out += out.empty() ? "[" : "|[";
        self(self, child);
        out += ']';
      } else if (name != "w:sectPr") {
        // Rows, cells, content controls and custom XML are passed through without a sign of their
        // own. Only the section properties are skipped.
        self(self, child);
      }
    }
  };
  walk(walk, doc.child("w:document").child("w:body"));
  return out;
}

// One body with what it must become either way. The two texts are in the notation of visible() and
// are compared whole; the lists are substrings looked for in the XML after saving and reading
// back, so they have to match the writer's spelling, attribute quotes included. The defaults let a
// case stop after the texts.
struct Case {
  const char* what;
  std::string body;
  std::string accepted;
  std::string rejected;
  // Pieces of the saved body that must (must not) be there.
  std::vector<std::string> acceptedHas{};
  // Pieces that must be gone are mostly short, such as "w:numPr" or a quoted value, so that they
  // match however the rest of the element is written. The quotes keep a number from matching
  // inside a longer one.
  std::vector<std::string> acceptedLacks{};
  std::vector<std::string> rejectedHas{};
  std::vector<std::string> rejectedLacks{};
};

// Each case goes through the full trip twice, once accepted and once rejected: written to a
// package, read, settled, saved, read again, then judged by the XML of the second reading. A
// change that the revision list does not hold would pass a look at that list alone, so the XML is
// searched as well.
TEST(StructuralRevisions, EveryChangeIsResolvedAndNoneComesBackAfterASave) {
  // A trace of the nested case: accepting keeps the insertion's "added " and carries out the
  // deletion of "gone", giving "keep added "; rejecting removes the insertion with everything in
  // it, giving "keep ". In the merge cases, deleting row a of a, b, c moves the restart to b,
  // while deleting one of two rows leaves no w:vMerge. The math case expects empty texts because
  // visible() does not read m:t.
  const Case cases[] = {
      {"deleted paragraph mark joins the paragraphs", para(run("one"), markDel(1)) + para(run("two")), "onetwo",
       "one|two"},
      {"inserted paragraph mark parts them only when accepted", para(run("one"), markIns(1)) + para(run("two")),
       "one|two", "onetwo"},
      {"consecutive deleted marks join three paragraphs",
       para(run("a"), markDel(1)) + para(run("b"), markDel(2)) + para(run("c")), "abc", "a|b|c"},
      {"inserted row", table(row("r1") + row("r2", markIns(1))), "[r1|r2]", "[r1]"},
      {"deleted row", table(row("r1") + row("r2", markDel(1))), "[r1]", "[r1|r2]"},
      {"a table whose only row goes", para(run("p")) + table(row("r", markIns(1))), "p|[r]", "p"},
      {"deletion nested in an insertion", para(run("keep ") + ins(1, run("added ") + del(2, deleted("gone")))),
       "keep added ", "keep "},
      {"an insertion and a deletion sharing an id", para(del(1, deleted("old")) + ins(1, run("new"))), "new", "old"},
      {"a bookmark end inside deleted text outlives it",
       para("<w:bookmarkStart w:id=\"0\" w:name=\"b\"/>" + run("x ") +
            del(1, deleted("y") + "<w:bookmarkEnd w:id=\"0\"/>")),
       "x ", "x y"},
      {"inserted math text",
       para("<m:oMath>" + ins(1, "<m:r><m:t>a</m:t></m:r>") + del(2, "<m:r><m:t>b</m:t></m:r>") + "</m:oMath>"), "",
       ""},
      // Text boxes: the drawing and its fallback settle alike.
      {"text box insertion and deletion",
       para(run("x ") + textBox(para(run("a ") + ins(1, run("b")) + del(2, deleted("c"))))), "x a ba b",
       "x a ca c"},
      {"text box field code deleted",
       para(vmlTextBox(para(del(1, "<w:r><w:delInstrText> PAGE </w:delInstrText></w:r>") + run("t")))), "t", "t",
       {}, {"PAGE"}, {"<w:instrText> PAGE </w:instrText>"}, {"delInstrText"}},
      {"text box paragraph mark deleted", para(textBox(para(run("a"), markDel(1)) + para(run("b")))), "abab",
       "abab", {}, {"</w:p><w:p>"}, {"</w:p><w:p>"}},
      {"text box paragraph mark inserted", para(vmlTextBox(para(run("a"), markIns(1)) + para(run("b")))), "ab", "ab",
       {"</w:p><w:p>"}, {}, {}, {"</w:p><w:p>"}},
      {"text box row inserted", para(vmlTextBox(table(row("r1") + row("r2", markIns(1))) + para(""))), "r1r2", "r1"},
      {"text box formatting changes",
       para(textBox(withProperties("<w:jc w:val=\"right\"/>" + pPrChange(1, "<w:jc w:val=\"center\"/>"),
                                   "<w:r><w:rPr><w:i/>" + rPrChange(2, "<w:b/>") + "</w:rPr><w:t>f</w:t></w:r>"))),
       "ff", "ff", {"<w:jc w:val=\"right\"/>", "<w:i/>"}, {"\"center\"", "<w:b/>"},
       {"<w:jc w:val=\"center\"/>", "<w:b/>"}, {"\"right\"", "<w:i/>"}},
      {"text box numbering added",
       para(vmlTextBox(withProperties(addedNumbering(1), run("n")))), "n", "n", {"<w:numId w:val=\"1\"/>"}, {},
       {}, {"w:numPr"}},
      {"changes inside an inline content control",
       para(run("a ") + "<w:sdt><w:sdtPr><w:id w:val=\"5\"/></w:sdtPr><w:sdtContent>" + ins(1, run("b")) +
            del(2, deleted("c")) + "</w:sdtContent></w:sdt>"),
       "a b", "a c", {"<w:id w:val=\"5\"/>"}, {}, {"<w:id w:val=\"5\"/>"}},
      {"changes inside a link",
       para(run("a ") + "<w:hyperlink w:anchor=\"x\">" + ins(1, run("b")) + del(2, deleted("c")) + "</w:hyperlink>"),
       "a b", "a c", {"w:anchor=\"x\""}, {}, {"w:anchor=\"x\""}},
      {"changes inside a simple field",
       para(run("a ") + "<w:fldSimple w:instr=\" PAGE \">" + ins(1, run("b")) + del(2, deleted("c")) + "</w:fldSimple>"),
       "a b", "a c", {"PAGE"}, {}, {"PAGE"}},
      {"changes inside block custom XML",
       "<w:customXml w:element=\"x\">" + para(run("a ") + ins(1, run("b"))) + "</w:customXml>" + para(run("c")),
       "a b|c", "a |c"},
      {"a row's property exceptions changed",
       table("<w:tr><w:tblPrEx><w:tblInd w:w=\"100\" w:type=\"dxa\"/><w:tblPrExChange w:id=\"1\" w:author=\"A\">"
             "<w:tblPrEx><w:tblInd w:w=\"200\" w:type=\"dxa\"/></w:tblPrEx></w:tblPrExChange></w:tblPrEx><w:tc>" +
             para(run("r")) + "</w:tc></w:tr>"),
       "[r]", "[r]", {"w:w=\"100\""}, {"\"200\""}, {"w:w=\"200\""}, {"\"100\""}},
      // Numbering and the paragraph's own formatting.
      {"numbering without a usable list added",
       withProperties("<w:numPr><w:ilvl w:val=\"0\"/><w:ins w:id=\"1\" w:author=\"A\"/></w:numPr>", run("n")), "n",
       "n", {"<w:numPr><w:ilvl w:val=\"0\"/></w:numPr>"}, {}, {}, {"w:numPr"}},
      {"numbering added", withProperties(addedNumbering(1), run("n")), "n", "n", {"<w:numId w:val=\"1\"/>"}, {}, {},
       {"w:numPr"}},
      {"numbering added with the paragraph's formatting",
       withProperties("<w:jc w:val=\"right\"/>" + addedNumbering(1) + pPrChange(2, "<w:jc w:val=\"center\"/>"),
                      run("n")),
       "n", "n", {"<w:numId w:val=\"1\"/>", "<w:jc w:val=\"right\"/>"}, {"\"center\""},
       {"<w:jc w:val=\"center\"/>"}, {"w:numPr", "\"right\""}},
      {"paragraph formatting change keeps the mark and the section end",
       withProperties("<w:jc w:val=\"right\"/><w:rPr><w:u w:val=\"single\"/></w:rPr>"
                      "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>" +
                          pPrChange(1, "<w:jc w:val=\"center\"/><w:ind w:left=\"720\"/>"),
                      run("p")) +
           para(run("q")),
       "p|q", "p|q", {"<w:jc w:val=\"right\"/>", "<w:u w:val=\"single\"/>", "w:pgSz"}, {"\"center\"", "w:ind"},
       {"<w:jc w:val=\"center\"/>", "<w:ind w:left=\"720\"/>", "<w:u w:val=\"single\"/>", "w:pgSz"},
       {"\"right\""}},
      {"paragraph mark formatting change",
       withProperties("<w:rPr><w:i/>" + rPrChange(1, "<w:b/>") + "</w:rPr>", run("m")), "m", "m", {"<w:i/>"},
       {"<w:b/>"}, {"<w:b/>"}, {"<w:i/>"}},
      {"table, row, cell and grid property changes",
       "<w:tbl><w:tblPr><w:jc w:val=\"right\"/><w:tblPrChange w:id=\"1\" w:author=\"A\"><w:tblPr>"
       "<w:jc w:val=\"center\"/></w:tblPr></w:tblPrChange></w:tblPr><w:tblGrid><w:gridCol w:w=\"3000\"/>"
       "<w:tblGridChange w:id=\"2\"><w:tblGrid><w:gridCol w:w=\"1500\"/></w:tblGrid></w:tblGridChange></w:tblGrid>"
       "<w:tr><w:trPr><w:cantSplit/><w:trPrChange w:id=\"3\" w:author=\"A\"><w:trPr><w:tblHeader/></w:trPr>"
       "</w:trPrChange></w:trPr><w:tc><w:tcPr><w:tcW w:w=\"2000\" w:type=\"dxa\"/><w:tcPrChange w:id=\"4\" "
       "w:author=\"A\"><w:tcPr><w:tcW w:w=\"1000\" w:type=\"dxa\"/></w:tcPr></w:tcPrChange></w:tcPr>" +
           para(run("c")) + "</w:tc></w:tr></w:tbl>",
       "[c]", "[c]", {"<w:jc w:val=\"right\"/>", "<w:cantSplit/>", "w:w=\"2000\"", "<w:gridCol w:w=\"3000\"/>"},
       {"\"center\"", "tblHeader", "\"1000\"", "\"1500\""},
       {"<w:jc w:val=\"center\"/>", "<w:tblHeader/>", "w:w=\"1000\"", "<w:gridCol w:w=\"1500\"/>"},
       {"\"right\"", "cantSplit", "\"2000\"", "\"3000\""}},
      {"section change of the body",
       para(run("b")) + "<w:sectPr><w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:sectPrChange w:id=\"1\" w:author=\"A\">"
                        "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:sectPrChange></w:sectPr>",
       "b", "b", {"\"12240\""}, {"\"11906\""}, {"\"11906\""}, {"\"12240\""}},
      {"section change of a paragraph",
       withProperties("<w:sectPr><w:type w:val=\"nextPage\"/><w:pgSz w:w=\"12240\" w:h=\"15840\"/>"
                      "<w:sectPrChange w:id=\"1\" w:author=\"A\"><w:sectPr><w:type w:val=\"continuous\"/>"
                      "<w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr></w:sectPrChange></w:sectPr>",
                      run("s")) +
           para(run("t")),
       "s|t", "s|t", {"\"nextPage\"", "\"12240\""}, {"\"continuous\"", "\"11906\""},
       {"\"continuous\"", "\"11906\""}, {"\"nextPage\"", "\"12240\""}},
      // A mark inserted and deleted again goes whichever way it is settled.
      {"paragraph mark inserted and deleted", para(run("A"), markIns(1) + markDel(2)) + para(run("B")), "AB", "AB"},
      {"range markers between joined paragraphs move into the joined one",
       para("<w:bookmarkStart w:id=\"0\" w:name=\"b\"/>" + run("A"), markDel(1)) + "<w:bookmarkEnd w:id=\"0\"/>" +
           "<w:commentRangeEnd w:id=\"7\"/>" + para(run("B")),
       "AB", "A|B", {"<w:bookmarkEnd w:id=\"0\"/><w:commentRangeEnd w:id=\"7\"/><w:r>"}, {"</w:p><w:bookmarkEnd"},
       {"w:bookmarkEnd", "w:commentRangeEnd"}},
      {"an empty last paragraph whose mark goes goes whole",
       para(run("A")) + para("<w:bookmarkStart w:id=\"0\" w:name=\"b\"/>", markIns(1)), "A|", "A",
       {}, {}, {"<w:bookmarkStart"}},
      {"row inserted and deleted", table(row("r1") + row("r2", markIns(1) + markDel(2))), "[r1]", "[r1]"},
      {"cells inserted and deleted",
       table(cells({{"a", ""}, {"b", mark("cellIns", 1)}, {"c", mark("cellDel", 2)}})), "[a|b]", "[a|c]", {}, {"w:cell"},
       {}, {"w:cell"}},
      {"a row whose only cell goes", table(cells({{"a", ""}}) + cells({{"b", mark("cellIns", 1)}})), "[a|b]", "[a]"},
      {"vertical merge", table(cells({{"a", mark("cellMerge", 1, " w:vMerge=\"rest\"")}}) +
                               cells({{"b", mark("cellMerge", 2, " w:vMerge=\"cont\"")}})),
       "[a|b]", "[a|b]", {"<w:vMerge w:val=\"restart\"/>", "<w:vMerge w:val=\"continue\"/>"}, {"w:cellMerge"}, {}, {"w:vMerge", "w:cellMerge"}},
      {"vertical merge rejected back to the merge it replaced",
       table(cells({{"a", "<w:vMerge/>" + mark("cellMerge", 1, " w:vMerge=\"rest\" w:vMergeOrig=\"cont\"")}})),
       "[a]", "[a]", {"<w:vMerge w:val=\"restart\"/>"}, {}, {"<w:vMerge w:val=\"continue\"/>"}, {"restart", "w:cellMerge"}},
      {"a cell's properties rejected keep one deletion mark",
       table(cells({{"a", ""}, {"b", mark("cellDel", 1) +
                                         "<w:tcPrChange w:id=\"2\" w:author=\"A\"><w:tcPr><w:tcW w:w=\"500\" "
                                         "w:type=\"dxa\"/>" + mark("cellDel", 3) + "</w:tcPr></w:tcPrChange>"}})),
       "[a]", "[a|b]", {}, {}, {"w:w=\"500\""}, {"w:cellDel"}},
      // A row of a vertical merge taken away leaves the merge whole: the next
      // row starts what is left, one row left is no merge.
      {"the deleted start of a vertical merge",
       table(mergedRow("a", "restart", markDel(1)) + mergedRow("b", "continue") + mergedRow("c", "continue")),
       "[b|c]", "[a|b|c]", {"<w:vMerge w:val=\"restart\"/></w:tcPr><w:p><w:r><w:t xml:space=\"preserve\">b"}, {}, {"restart"}},
      {"the deleted start of a two-row merge",
       table(mergedRow("a", "restart", markDel(1)) + mergedRow("b", "continue")), "[b]", "[a|b]", {}, {"w:vMerge"},
       {"restart", "continue"}},
      {"two deleted rows of a merge, its start among them",
       table(mergedRow("a", "restart", markDel(1)) + mergedRow("b", "continue", markDel(2)) +
             mergedRow("c", "continue") + mergedRow("d", "continue")),
       "[c|d]", "[a|b|c|d]", {"<w:vMerge w:val=\"restart\"/></w:tcPr><w:p><w:r><w:t xml:space=\"preserve\">c"}, {}, {"restart"}},
      {"the deleted end of a two-row merge", table(mergedRow("a", "restart") + mergedRow("b", "continue", markDel(1))),
       "[a]", "[a|b]", {}, {"w:vMerge"}, {"restart", "continue"}},
      {"an inserted row inside a merge rejected",
       table(mergedRow("a", "restart") + mergedRow("b", "continue", markIns(1))), "[a|b]", "[a]",
       {"restart", "continue"}, {}, {}, {"w:vMerge"}},
      // Moves, with their range markers in the body and in a paragraph.
      {"moved-away paragraph mark",
       "<w:moveFromRangeStart w:id=\"5\" w:author=\"A\" w:name=\"m\"/>" +
           para(run("A") + "<w:moveFromRangeEnd w:id=\"5\"/>", mark("moveFrom", 1)) + para(run("B")),
       "AB", "A|B", {}, {"RangeStart", "RangeEnd"}, {}, {"RangeStart", "RangeEnd"}},
      {"moved-to paragraph mark",
       para(run("A"), mark("moveTo", 1)) + "<w:moveToRangeEnd w:id=\"5\"/>" + para(run("B")), "A|B", "AB", {},
       {"RangeEnd"}, {}, {"RangeEnd"}},
      {"move range markers between rows",
       "<w:tbl><w:tblGrid><w:gridCol/></w:tblGrid>" + row("r1") + "<w:moveToRangeEnd w:id=\"5\"/></w:tbl>", "[r1]",
       "[r1]", {}, {"RangeEnd"}, {}, {"RangeEnd"}},
      // Numbering changes wherever they stand.
      {"numbering change in a field character",
       para(fieldChar("begin", "<w:numberingChange w:id=\"1\" w:author=\"A\" w:original=\"1.\"/>") +
            fieldCode("LISTNUM") + fieldChar("end")),
       "", "", {"fldCharType=\"begin\"", "LISTNUM"}, {}, {"fldCharType=\"begin\"", "LISTNUM"}},
      // A field partly tracked stays a field.
      {"field whose separator, result and end were inserted",
       para(run("x ") + fieldChar("begin") + fieldCode("PAGE") + ins(1, fieldChar("separate") + run("3") + fieldChar("end"))),
       "x 3", "x ", {"fldCharType=\"end\"", "PAGE"}, {}, {}, {"fldChar", "instrText"}},
      {"field whose start and code were deleted",
       para(del(1, fieldChar("begin") + "<w:r><w:delInstrText> PAGE </w:delInstrText></w:r>") + fieldChar("separate") +
            run("3") + fieldChar("end")),
       "3", "3", {}, {"fldChar", "instrText"}, {"fldCharType=\"end\"", "PAGE"}},
      {"deleted paragraph mark with a formatting change",
       para(run("one"), markDel(1) + "<w:i/>" + rPrChange(2, "<w:b/>")) + para(run("two")), "onetwo", "one|two", {},
       {}, {"<w:b/>"}, {"<w:i/>"}},
  };
  packagetest::TemporaryRoot root;
  int n = 0;
  for (const Case& c : cases) {
    // Settling changes the document in place, so each direction starts from a file and a reading
    // of its own.
    for (const bool accept : {true, false}) {
      // The root is shared by all cases, so the counter keeps file names apart. Counting from 0,
      // case k is written to 2k.docx when accepted and to 2k+1.docx when rejected.
      const std::string name = std::to_string(n++);
      const std::string path = packagetest::Package::minimal(c.body).writeTo(root.input(name + ".docx"));
      WordDocument document = DocxReader::read(path);
      if (accept) {
        acceptAllRevisions(document);
      } else {
        rejectAllRevisions(document);
      }
      // Checked before saving as well as after reading back, so a list that is only emptied by the
      // round trip still fails here.
      EXPECT_TRUE(document.revisions.revisions.get().empty()) << c.what;
      const std::string saved = root.input(name + "-saved.docx").string();
      DocxWriter::write(document, saved);
      document.close();
      WordDocument reread = DocxReader::read(saved);
      // Taken from the document that was read back and not from the one settled in memory, so a
      // change that survives in the saved file is seen.
      const std::string xml = DocxWriter::documentXML(reread);
      EXPECT_TRUE(reread.revisions.revisions.get().empty()) << c.what << (accept ? " accepted" : " rejected");
      // The space at the end matters: "<w:ins " does not match w:instrText, nor "<w:del "
      // w:delText, nor "<w:moveFrom " the range markers. "PrChange" covers the run, paragraph,
      // table, row, cell and section records at once. Move range markers, cell marks and
      // w:tblPrExChange match none of these, so cases look for traces of them through their own
      // lists.
      for (const char* mark : {"<w:ins ", "<w:del ", "<w:moveFrom ", "<w:moveTo ", "PrChange", "w:delText",
                               "w:numberingChange", "GridChange"}) {
        EXPECT_EQ(xml.find(mark), std::string::npos) << c.what << (accept ? " accepted: " : " rejected: ") << xml;
      }
      for (const std::string& piece : accept ? c.acceptedHas : c.rejectedHas) {
        EXPECT_NE(xml.find(piece), std::string::npos) << c.what << (accept ? " accepted, " : " rejected, ") << piece
                                                      << " missing: " << xml;
      }
      for (const std::string& piece : accept ? c.acceptedLacks : c.rejectedLacks) {
        EXPECT_EQ(xml.find(piece), std::string::npos) << c.what << (accept ? " accepted, " : " rejected, ") << piece
                                                      << " left: " << xml;
      }
      // The math case is picked out by its name, so renaming it in the table sends it down the
      // other branch, where its empty expected texts would say nothing about the math.
      if (std::string(c.what) != "inserted math text") {
        EXPECT_EQ(visible(xml), accept ? c.accepted : c.rejected) << c.what << (accept ? " accepted" : " rejected")
                                                                  << xml;
      } else {
        // Accepting must leave the inserted "a" and drop the deleted "b", and rejecting the
        // reverse. Both are checked, since finding the one does not show that the other went.
        EXPECT_NE(xml.find(accept ? "<m:t>a</m:t>" : "<m:t>b</m:t>"), std::string::npos) << xml;
        EXPECT_EQ(xml.find(accept ? "<m:t>b</m:t>" : "<m:t>a</m:t>"), std::string::npos) << xml;
      }
      // Also chosen by name. The bookmark's end lies inside the deleted text while its start lies
      // outside, so dropping it with the deletion would leave a start without an end. It must be
      // there in both directions.
      if (std::string(c.what).starts_with("a bookmark")) {
        EXPECT_NE(xml.find("w:bookmarkEnd"), std::string::npos) << xml;
      }
      reread.close();
    }
  }
}

// A story of a few thousand blocks is looked at in stretches side by side
// (whether it holds a change the walk settles, whether its runs hold field
// pieces): a change in the first block, the middle or the last is settled as
// in a short story.
TEST(StructuralRevisions, ALongStoryIsSettledWhereverItsChangeStands) {
  // Blocks may hold several paragraphs, and the two texts cover only these blocks; the filler's
  // text is added around them.
  struct Change {
    const char* what;
    std::string blocks;
    std::string accepted;
    std::string rejected;
  };
  // Both bodies also stand in the short-story test with the same results, so a failure only here
  // points to the length of the story or the place of the change.
  const Change changes[] = {
      {"deleted paragraph mark", para(run("one"), markDel(1)) + para(run("two")), "onetwo", "one|two"},
      {"field whose separator, result and end were inserted",
       para(run("x ") + fieldChar("begin") + fieldCode("PAGE") + ins(1, fieldChar("separate") + run("3") + fieldChar("end"))),
       "x 3", "x "},
  };
  constexpr int kBlocks = 3000;
  packagetest::TemporaryRoot root;
  for (const Change& change : changes) {
    // The number of filler paragraphs in front of the change: 0 puts it first, 1500 in the middle,
    // 3000 last. The rest of the 3000 follow it, so the story is equally long each time.
    for (const int before : {0, kBlocks / 2, kBlocks}) {
      std::string body;
      std::string shownBefore;
      std::string shownAfter;
      for (int i = 0; i < before; ++i) {
        body += para(run("f"));
        // The separator is on the right of the filler before the change and on the left of the
        // filler after it, so the parts simply join. With one filler on each side, the accepted
        // first change would read "f|onetwo|f".
        shownBefore += "f|";
      }
      body += change.blocks;
      for (int i = before; i < kBlocks; ++i) {
        body += para(run("f"));
        shownAfter += "|f";
      }
      const std::string path = packagetest::Package::minimal(body).writeTo(root.input("long.docx"));
      const WordDocument read = DocxReader::read(path);
      for (const bool accept : {true, false}) {
        SCOPED_TRACE(std::string(change.what) + " after " + std::to_string(before) + (accept ? ", accepted" : ", rejected"));
        // The file is read once per position, and both directions work on their own copy because
        // settling alters the document.
        WordDocument document = read;
        // The call takes the direction as a flag and reports what failed and what stayed
        // unsettled. Both lists must be empty, apart from what the XML shows below.
        const AllChangesSettled settled = settleAllChanges(document, accept);
        EXPECT_TRUE(settled.failed.empty());
        EXPECT_TRUE(settled.unsettled.empty());
        // Written straight from the settled document, with no saving and reading back in between.
        const std::string xml = DocxWriter::documentXML(document);
        EXPECT_EQ(visible(xml), shownBefore + (accept ? change.accepted : change.rejected) + shownAfter);
        for (const char* left : {"<w:ins ", "<w:del ", "w:delText"}) EXPECT_EQ(xml.find(left), std::string::npos) << left;
        // A field left with only its start and code is no field.
        if (!accept) {
          // Rejecting takes away the inserted separator, result and end, so only the begin and the
          // code would remain; they must go too. When accepted the field is whole and keeps its
          // characters, hence the condition. The paragraph mark change has no field and passes
          // either way.
          EXPECT_EQ(xml.find("fldChar"), std::string::npos);
        }
      }
    }
  }
}

// A content control whose whole content was a change that went holds what the
// saved file holds (a control is never written empty): the session listed it
// empty while a reopening read an empty run.
TEST(StructuralRevisions, AControlLeftEmptyBySettlingHoldsWhatItIsSavedWith) {
  // An inline plain text control whose content is nothing but the change passed in, so settling
  // that change the right way leaves the control with no content of its own.
  const auto control = [](const std::string& content) {
    return "<w:sdt><w:sdtPr><w:id w:val=\"7\"/><w:text/></w:sdtPr><w:sdtContent>" + content +
           "</w:sdtContent></w:sdt>";
  };
  // The two ways in which a change takes its text away: a deletion accepted and an insertion
  // rejected. The opposite directions would leave "ab" in the control.
  const struct {
    const char* what;
    std::string content;
    bool accept;
  } cases[] = {
      {"deletion accepted", del(1, deleted("ab")), true},
      {"insertion rejected", ins(1, run("ab")), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    packagetest::TemporaryRoot root;
    const std::string path =
        packagetest::Package::minimal(para(run("x ") + control(c.content))).writeTo(root.input("c.docx"));
    WordDocument document = DocxReader::read(path);
    if (c.accept) {
      acceptAllRevisions(document);
    } else {
      rejectAllRevisions(document);
    }
    const std::string saved = root.input("c-saved.docx").string();
    DocxWriter::write(document, saved);
    WordDocument reread = DocxReader::read(saved);
    // Looks only at the direct children of the first body block, which must be a paragraph, and
    // returns null when none of them is a control. The results are used before either document is
    // closed.
    const auto controlOf = [](const WordDocument& d) -> const ContentControl* {
      for (const ParagraphChild& child : d.body.children[0].asParagraph()->children) {
        if (const ContentControl* found = child.as<ContentControl>()) return found;
      }
      return nullptr;
    };
    // These are assertions and not expectations because the lines below dereference both results.
    ASSERT_NE(controlOf(document), nullptr);
    ASSERT_NE(controlOf(reread), nullptr);
    // The settled document is compared with the one read back and not with a fixed string, so the
    // test does not depend on what the writer puts into an empty control.
    EXPECT_EQ(controlOf(document)->content, controlOf(reread)->content);
    // Equality alone would also hold if both still contained the old text, so this shows that the
    // change really went.
    EXPECT_EQ(controlOf(reread)->content.find("ab"), std::string::npos);
    document.close();
    reread.close();
  }
}

// The body holds the ids 1, 1 and 2 in that order, with a deletion and an insertion sharing the
// first. The whole list is compared, so the order in which the revisions are listed is fixed here
// along with the new ids.
TEST(StructuralRevisions, RepeatedIdsAreMadeDistinctOnReading) {
  packagetest::TemporaryRoot root;
  const std::string path =
      packagetest::Package::minimal(para(del(1, deleted("old")) + ins(1, run("new"))) + para(ins(2, run("more"))))
          .writeTo(root.input("ids.docx"));
  WordDocument document = DocxReader::read(path);
  std::vector<std::int64_t> ids;
  for (const Revision& r : document.revisions.revisions.get()) ids.push_back(r.id);
  // The second "1" takes the next id above all seen so far; the later "2" is
  // then taken too and moves on.
  EXPECT_EQ(ids, (std::vector<std::int64_t>{1, 2, 3}));
  document.close();
}

TEST(StructuralRevisions, FormatChangeOfInsertedTextIsListedAndRejectedWithIt) {
  packagetest::TemporaryRoot root;
  // Bold text whose record holds an empty old w:rPr, meaning that it was plain before. The run is
  // then wrapped in an insertion, so two changes lie on the same text.
  const std::string formatted =
      "<w:r><w:rPr><w:b/><w:rPrChange w:id=\"2\" w:author=\"C\"><w:rPr/></w:rPrChange></w:rPr><w:t>bold</w:t></w:r>";
  const std::string path = packagetest::Package::minimal(para(run("x ") + ins(1, formatted))).writeTo(root.input("f.docx"));
  WordDocument document = DocxReader::read(path);
  // An assertion, because the next line reads the second entry. The insertion is expected first
  // and the formatting change inside it second.
  ASSERT_EQ(document.revisions.revisions.get().size(), 2u);
  EXPECT_EQ(document.revisions.revisions.get()[1].type, RevisionType::formatChange);
  // The copy is accepted so that the document as read is still there to be rejected below.
  WordDocument accepted = document;
  acceptAllRevisions(accepted);
  const std::string xml = DocxWriter::documentXML(accepted);
  EXPECT_EQ(xml.find("w:rPrChange"), std::string::npos) << xml;
  // Accepting settles both layers: the run stays and keeps its bold, and only the record of the
  // old formatting is gone.
  EXPECT_NE(xml.find("<w:b/>"), std::string::npos) << xml;
  rejectAllRevisions(document);
  // Rejecting the insertion removes the run together with its formatting change, so only the text
  // outside it is left.
  EXPECT_EQ(visible(DocxWriter::documentXML(document)), "x ");
  document.close();
}

// Calls settledKeptElement directly on fragments, with no package, reader or writer in between, so
// each result is compared to the letter.
TEST(KeptRevisionMarkup, SettlesChangesAtAnyDepth) {
  const struct {
    std::string xml;
    bool accept;
    // Three outcomes are told apart. No value comes back when the fragment holds no change or does
    // not parse, like the unclosed smartTag. An empty string means that the element itself went,
    // like numbering whose insertion is rejected. Other text replaces the element and may be
    // several elements, as when an accepted insertion leaves its two runs.
    std::optional<std::string> settled;
  } cases[] = {
      {"<w:smartTag><w:r/></w:smartTag>", true, std::nullopt},
      {"<w:smartTag>" + ins(1, "<w:r><w:t>a</w:t></w:r>") + "</w:smartTag>", true,
       "<w:smartTag><w:r><w:t>a</w:t></w:r></w:smartTag>"},
      {"<w:smartTag>" + ins(1, "<w:r><w:t>a</w:t></w:r>") + "</w:smartTag>", false, "<w:smartTag/>"},
      {"<w:customXml>" + del(1, "<w:bookmarkEnd w:id=\"3\"/>" + deleted("z")) + "</w:customXml>", true,
       "<w:customXml><w:bookmarkEnd w:id=\"3\"/></w:customXml>"},
      {"<w:customXml><w:r><w:rPr><w:i/><w:rPrChange w:id=\"4\"><w:rPr><w:b/></w:rPr></w:rPrChange></w:rPr></w:r>"
       "</w:customXml>",
       false, "<w:customXml><w:r><w:rPr><w:b/></w:rPr></w:r></w:customXml>"},
      {"<w:smartTag><w:ins w:id=\"1\">", true, std::nullopt},
      {"<w:numPr><w:numId w:val=\"x\"/><w:ins w:id=\"1\"/></w:numPr>", true,
       "<w:numPr><w:numId w:val=\"x\"/></w:numPr>"},
      {"<w:numPr><w:numId w:val=\"x\"/><w:ins w:id=\"1\"/></w:numPr>", false, ""},
      {ins(1, "<w:r><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r>"), true, "<w:r><w:t>a</w:t></w:r><w:r><w:t>b</w:t></w:r>"},
      {"<w:txbxContent><w:p><w:pPr><w:rPr><w:del w:id=\"1\"/></w:rPr></w:pPr><w:r><w:t>a</w:t></w:r></w:p>"
       "<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr><w:r><w:t> </w:t></w:r></w:p></w:txbxContent>",
       true,
       "<w:txbxContent><w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr><w:r><w:t>a</w:t></w:r><w:r><w:t> </w:t></w:r>"
       "</w:p></w:txbxContent>"},
      // A mark inserted and deleted goes either way; markers between move in; moves' range markers go.
      {"<w:txbxContent><w:p><w:pPr><w:rPr><w:ins w:id=\"1\"/><w:del w:id=\"2\"/></w:rPr></w:pPr><w:r><w:t>a</w:t>"
       "</w:r></w:p><w:bookmarkEnd w:id=\"4\"/><w:moveToRangeEnd w:id=\"5\"/><w:p><w:r><w:t>b</w:t></w:r></w:p>"
       "</w:txbxContent>",
       false,
       "<w:txbxContent><w:p><w:r><w:t>a</w:t></w:r><w:bookmarkEnd w:id=\"4\"/><w:r><w:t>b</w:t></w:r></w:p>"
       "</w:txbxContent>"},
      {"<w:tr><w:tc><w:tcPr><w:cellMerge w:id=\"1\" w:vMerge=\"cont\"/></w:tcPr></w:tc><w:tc><w:tcPr><w:cellIns "
       "w:id=\"2\"/></w:tcPr></w:tc></w:tr>",
       true, "<w:tr><w:tc><w:tcPr><w:vMerge/></w:tcPr></w:tc><w:tc><w:tcPr/></w:tc></w:tr>"},
      {"<w:tr><w:tc><w:tcPr><w:vMerge/><w:cellMerge w:id=\"1\" w:vMerge=\"cont\"/></w:tcPr></w:tc><w:tc><w:tcPr>"
       "<w:cellIns w:id=\"2\"/></w:tcPr></w:tc></w:tr>",
       false, "<w:tr><w:tc><w:tcPr/></w:tc></w:tr>"},
      // The record's copy of a mark is not restored beside the present one.
      {"<w:tc><w:tcPr><w:tcW w:w=\"2\"/><w:cellMerge w:id=\"1\" w:vMerge=\"rest\"/><w:tcPrChange w:id=\"3\">"
       "<w:tcPr><w:tcW w:w=\"1\"/><w:cellMerge w:id=\"4\" w:vMerge=\"rest\"/></w:tcPr></w:tcPrChange></w:tcPr></w:tc>",
       false, "<w:tc><w:tcPr><w:tcW w:w=\"1\"/></w:tcPr></w:tc>"},
      {"<w:fldChar w:fldCharType=\"begin\"><w:numberingChange w:id=\"1\" w:original=\"1.\"/></w:fldChar>", true,
       "<w:fldChar w:fldCharType=\"begin\"/>"},
  };
  // The comparison is between optionals, so an empty string and no value are different results. In
  // the joined text box paragraphs the outcome carries the second paragraph's w:jc, since the
  // first one's mark is the one that went.
  for (const auto& c : cases) EXPECT_EQ(settledKeptElement(c.xml, c.accept), c.settled) << c.xml;
}

}  // namespace structural_revisions_test
}  // namespace tessaro
