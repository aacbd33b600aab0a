#include "tessaro/reader/PlainTextWalk.h"

#include <algorithm>
#include <string_view>

#include "tessaro/models/ShownText.h"
#include "tessaro/reader/RunReader.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro::reader {
namespace {

bool plainWalkHasElementChild(pugi::xml_node node) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() == pugi::node_element) return true;
  }
  return false;
}

// Run children the model keeps as elements that show no text.
bool plainWalkShowsNothing(std::string_view name) {
  return name == "w:softHyphen" || name == "w:lastRenderedPageBreak" || name == "w:sym" || name == "w:fldChar" ||
         name == "w:instrText" || name == "w:delText" || name == "w:delInstrText" || name == "w:footnoteReference" ||
         name == "w:endnoteReference" || name == "w:commentReference" || name == "w:annotationRef" ||
         name == "w:footnoteRef" || name == "w:endnoteRef";
}

// Paragraph children that show nothing, read as markers (or, when their
// attributes do not make one, kept as read: with no element inside, that
// shows nothing either).
bool plainWalkIsMarker(std::string_view name) {
  return name == "w:bookmarkStart" || name == "w:bookmarkEnd" || name == "w:commentRangeStart" ||
         name == "w:commentRangeEnd" || name == "w:permStart" || name == "w:permEnd" || name == "w:proofErr";
}

// A run's shown text in the order of its children, as appendShownRunText
// gives it for the run read: the text of each w:t, and what each element the
// run keeps shows (an element with elements inside could hold a text box:
// not vouched for).
bool appendPlainRunText(const XMLPart& part, pugi::xml_node run, std::string& out) {
  for (pugi::xml_node child = run.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    if (name == "w:t") {
      out += elementText(child);
      continue;
    }
    if (name == "w:rPr") continue;
    if (plainWalkHasElementChild(child)) return false;
    if (name == "w:tab" || name == "w:ptab") {
      out += '\t';
    } else if (name == "w:br") {
      const bool page = child.first_attribute() && rawAttributeValue(part.sourceOf(child), "w:type") == "page";
      out += page ? kPageBreakMark : '\n';
    } else if (name == "w:cr") {
      out += '\n';
    } else if (name == "w:noBreakHyphen") {
      out += "\u2011";
    } else if (!plainWalkShowsNothing(name)) {
      return false;
    }
  }
  return true;
}

bool appendPlainParagraphChildren(const XMLPart& part, pugi::xml_node p, std::string& out) {
  for (pugi::xml_node child = p.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    if (name == "w:r") {
      if (!appendPlainRunText(part, child, out)) return false;
    } else if (plainWalkIsMarker(name)) {
      if (plainWalkHasElementChild(child)) return false;
    } else if (name != "w:pPr") {
      return false;
    }
  }
  return true;
}

// A paragraph's text as a block shows it, page breaks as line feeds, without
// the line feed after it.
bool appendPlainParagraph(const XMLPart& part, pugi::xml_node p, std::string& out) {
  const std::size_t start = out.size();
  if (!appendPlainParagraphChildren(part, p, out)) return false;
  std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), kPageBreakMark, '\n');
  return true;
}

// Whether `child` is the first element of its name under its parent: a
// reader takes that one as the properties, and keeps any later one as read.
bool plainWalkIsFirstOfName(pugi::xml_node child) { return child.parent().child(child.name()) == child; }

// A cell of paragraphs only: their texts joined by line feeds.
bool appendPlainCell(const XMLPart& part, pugi::xml_node tc, std::string& out) {
  bool first = true;
  for (pugi::xml_node child = tc.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    if (name == "w:tcPr" && plainWalkIsFirstOfName(child)) continue;
    if (name != "w:p") return false;
    if (!first) out += '\n';
    first = false;
    if (!appendPlainParagraph(part, child, out)) return false;
  }
  // A cell without a paragraph is given one by its reader: left to it.
  return !first;
}

// A table of rows of such cells, as a table shows: cells joined by a tab,
// rows by a line feed.
bool appendPlainTable(const XMLPart& part, pugi::xml_node tbl, std::string& out) {
  bool firstRow = true;
  for (pugi::xml_node row = tbl.first_child(); row; row = row.next_sibling()) {
    if (row.type() != pugi::node_element) continue;
    const std::string_view name = row.name();
    if ((name == "w:tblPr" || name == "w:tblGrid") && plainWalkIsFirstOfName(row)) continue;
    if (name != "w:tr") return false;
    if (!firstRow) out += '\n';
    firstRow = false;
    bool firstCell = true;
    for (pugi::xml_node cell = row.first_child(); cell; cell = cell.next_sibling()) {
      if (cell.type() != pugi::node_element) continue;
      const std::string_view cellName = cell.name();
      if ((cellName == "w:trPr" || cellName == "w:tblPrEx") && plainWalkIsFirstOfName(cell)) continue;
      if (cellName != "w:tc") return false;
      if (!firstCell) out += '\t';
      firstCell = false;
      if (!appendPlainCell(part, cell, out)) return false;
    }
  }
  return true;
}

}  // namespace

bool appendPlainBlockText(const XMLPart& part, pugi::xml_node block, std::string& out) {
  const std::size_t start = out.size();
  const std::string_view name = block.name();
  const bool vouched = name == "w:p"     ? appendPlainParagraph(part, block, out)
                       : name == "w:tbl" ? appendPlainTable(part, block, out)
                                         : false;
  if (!vouched) {
    out.resize(start);
    return false;
  }
  out += '\n';
  return true;
}

}  // namespace tessaro::reader
