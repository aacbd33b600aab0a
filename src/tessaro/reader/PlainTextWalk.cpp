#include "tessaro/reader/PlainTextWalk.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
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
  return name == "w:softHyphen" || name == "w:lastRenderedPageBreak" || name == "w:delText" ||
         name == "w:delInstrText" || name == "w:footnoteReference" || name == "w:endnoteReference" ||
         name == "w:commentReference" || name == "w:annotationRef" || name == "w:footnoteRef" ||
         name == "w:endnoteRef";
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
bool appendPlainRunText(const XMLPart& part, pugi::xml_node run, std::string& out, ButtonFieldText& fields) {
  for (pugi::xml_node child = run.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    if (name == "w:t") {
      out += elementText(child);
      continue;
    }
    if (name == "w:rPr") continue;
    if (plainWalkHasElementChild(child)) return false;
    if (name == "w:fldChar") {
      // The type is a view into the element's source: the source outlives it.
      const std::string source = child.first_attribute() ? part.sourceOf(child) : std::string();
      fields.fieldChar(rawAttributeValue(source, "w:fldCharType").value_or(""), out);
    } else if (name == "w:instrText") {
      if (fields.wantsCode()) fields.code(elementText(child));
    } else if (name == "w:tab" || name == "w:ptab") {
      out += '\t';
    } else if (name == "w:br") {
      const bool page = child.first_attribute() && rawAttributeValue(part.sourceOf(child), "w:type") == "page";
      out += page ? kPageBreakMark : '\n';
    } else if (name == "w:cr") {
      out += '\n';
    } else if (name == "w:noBreakHyphen") {
      out += "\u2011";
    } else if (name == "w:sym") {
      const std::string source = part.sourceOf(child);
      appendSymbolCharacter(rawAttributeValue(source, "w:font").value_or(""),
                            rawAttributeValue(source, "w:char").value_or(""), out);
    } else if (!plainWalkShowsNothing(name)) {
      return false;
    }
  }
  return true;
}

bool appendPlainParagraphChildren(const XMLPart& part, pugi::xml_node p, std::string& out) {
  ButtonFieldText fields;
  for (pugi::xml_node child = p.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    if (name == "w:r") {
      if (!appendPlainRunText(part, child, out, fields)) return false;
    } else if (plainWalkIsMarker(name)) {
      if (plainWalkHasElementChild(child)) return false;
    } else if (name != "w:pPr") {
      return false;
    } else if (pugi::xml_node mark = child.child("w:rPr"); mark && (mark.child("w:del") || mark.child("w:moveFrom"))) {
      return false;  // a deleted mark runs the paragraph on into the next: the model's reading knows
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

// The children of `parent` named `item`, each given by `append` and joined by
// `separator`, the first of each name in `properties` passed over; how many,
// or none at any other child or when `append` refuses one.
template <typename Append>
std::optional<std::size_t> appendPlainJoined(pugi::xml_node parent, std::initializer_list<std::string_view> properties,
                                             std::string_view item, char separator, std::string& out,
                                             Append&& append) {
  std::size_t count = 0;
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    if (std::find(properties.begin(), properties.end(), name) != properties.end() && plainWalkIsFirstOfName(child)) {
      continue;
    }
    if (name != item) return std::nullopt;
    if (count++ > 0) out += separator;
    if (!append(child)) return std::nullopt;
  }
  return count;
}

// A cell of paragraphs only, joined by line feeds. A cell without a
// paragraph is given one by its reader: left to it.
bool appendPlainCell(const XMLPart& part, pugi::xml_node tc, std::string& out) {
  const auto paragraphs = appendPlainJoined(tc, {"w:tcPr"}, "w:p", '\n', out, [&](pugi::xml_node p) {
    return appendPlainParagraph(part, p, out);
  });
  return paragraphs && *paragraphs > 0;
}

// A table of rows of such cells, as a table shows: cells joined by a tab,
// rows by a line feed.
bool appendPlainTable(const XMLPart& part, pugi::xml_node tbl, std::string& out) {
  return appendPlainJoined(tbl, {"w:tblPr", "w:tblGrid"}, "w:tr", '\n', out, [&](pugi::xml_node tr) {
           return appendPlainJoined(tr, {"w:trPr", "w:tblPrEx"}, "w:tc", '\t', out,
                                    [&](pugi::xml_node tc) { return appendPlainCell(part, tc, out); })
               .has_value();
         })
      .has_value();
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
