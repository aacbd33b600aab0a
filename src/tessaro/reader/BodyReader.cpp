/*
 * Turns the parsed XML of a body, a story or a single block into model objects, keeping elements
 * it has no model for as raw source at their place in the order. Entry points go through
 * BlockWalker, which sends tables to parseTable, then parseRow, then parseTableCell; a cell builds
 * a walker one table level deeper for its content controls, so the recursion closes there. The
 * depth passed along this path decides when a nested table stays raw. A content control around
 * rows or cells is opened only after wrapsOnlyItems accepts it, because readWrappedItems relies on
 * what that check established.
 */
#include "tessaro/reader/BodyReader.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>

#include "tessaro/errors/WordError.h"
#include "tessaro/reader/ContentControlReader.h"
#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/reader/SectionPropertiesReader.h"
#include "tessaro/reader/StrictValues.h"
#include "tessaro/reader/TablePropertiesReader.h"

namespace tessaro::reader {
namespace {

// Stops at the first element nested deeper than the limit (the walk itself
// does not recurse).
KeptAttributes attributesOf(pugi::xml_node element) {
  KeptAttributes kept;
  for (pugi::xml_attribute a : element.attributes()) kept[a.name()] = keepXMLCharacters(a.value());
  return kept;
}

// Fallback for whatever the readers do not model: the element's source is carried along under its
// local name, or under "unknown" when that name is empty.
RawElement rawOf(const XMLPart& part, pugi::xml_node element) {
  const std::string_view local = localName(element);
  return {local.empty() ? std::string("unknown") : std::string(local), part.sourceOf(element)};
}

// Reads the block children of one container. It holds the part and the context by reference, so it
// must not outlive them. A null `section` means the caller wants no section, and a closing
// w:sectPr then stays in the list as a raw block.
class BlockWalker {
 public:
  // Tables met are read at `tableDepth`; deeper than the reader reads, they
  // stay as read.
  BlockWalker(const XMLPart& part, const BlockReadContext& context, std::optional<SectionProperties>* section,
              std::int64_t tableDepth = 0)
      : part_(part), context_(context), section_(section), tableDepth_(tableDepth) {}

  // `top` is true for the container the caller named and false for a control's content, so a
  // w:sectPr that ends a w:sdtContent is never taken for the body's section.
  std::vector<BodyChild> walk(pugi::xml_node container, bool top) {
    std::vector<BodyChild> children;
    // A block child is large: growing the list by doubling would copy and
    // touch every block again, so it is sized once.
    std::size_t count = 0;
    for (pugi::xml_node child : container.children()) count += child.type() == pugi::node_element ? 1 : 0;
    children.reserve(count);
    // Looks for the last element rather than the last node, so that text after a closing w:sectPr
    // does not hide it.
    pugi::xml_node last = container.last_child();
    while (last && last.type() != pugi::node_element) last = last.previous_sibling();
    for (pugi::xml_node child : container.children()) {
      if (child.type() != pugi::node_element) continue;
      // Position matters as much as the name: among p, sectPr, p the w:sectPr is not the last
      // element and becomes a raw block, while in p, p, sectPr it fills the section and only two
      // children are returned.
      if (top && section_ && child == last && localName(child) == "sectPr") {
        *section_ = parseSectionProperties(part_, child);
      } else {
        children.push_back(block(child));
      }
    }
    return children;
  }

  // One block element, the section aside.
  BodyChild block(pugi::xml_node child) {
    // A table beyond the depth limit fails the second test and drops through to the raw fallback,
    // so it is kept as source and parseTable, which would throw, is not called.
    const std::string_view local = localName(child);
    if (local == "p") return BodyChild::paragraph(parseParagraph(part_, child, context_));
    if (local == "tbl" && tableDepth_ <= kMaxTableDepth) {
      return BodyChild::table(parseTable(part_, child, context_, tableDepth_));
    }
    if (local == "sdt") return blockControl(child);
    if (local == "bookmarkStart" || local == "bookmarkEnd") return marker(child, local == "bookmarkStart");
    return BodyChild::rawBlockElement(rawOf(part_, child));
  }

  // Reads the wrapped blocks through walk(), which comes back here for a control inside a control.
  // The table depth stays the same through such nesting, since only tables count towards it. A
  // control without w:sdtContent gets an empty child list.
  BodyChild blockControl(pugi::xml_node sdt) {
    ContentControl control;
    control.sdt = parseSdtPr(part_, sdt);
    if (pugi::xml_node end = sdt.child("w:sdtEndPr")) control.endProperties = part_.sourceOf(end);
    std::vector<BodyChild> inner;
    if (pugi::xml_node content = sdt.child("w:sdtContent")) inner = walk(content, false);
    // Must come before `inner` is moved into the block below: the texts are gathered from the
    // children just read.
    if (control.sdt.showsContentAsRead()) control.contentAsRead.blocks = BlockContentControl::textsOf(inner);
    if (control.sdt.showingPlaceholder.value_or(false)) {
      control.contentAsRead.placeholderStyle = placeholderTextStyle(context_.styles);
    }
    BlockContentControl block{std::move(control), std::move(inner), {}};
    block.source = part_.sourceText(sdt);
    return BodyChild::contentControl(std::move(block));
  }

 private:
  // A bookmark marker without a readable w:id could not be paired with its other end, so it is
  // kept raw. Only a start carries a name; an end is matched by id alone.
  BodyChild marker(pugi::xml_node element, bool start) {
    const std::optional<std::int64_t> id = intAttribute(element, "w:id");
    if (!id) return BodyChild::rawBlockElement(rawOf(part_, element));
    BookmarkRangeMarker m{start ? RangeMarkerKind::start : RangeMarkerKind::end, *id, std::nullopt, {}};
    if (start) m.name = textAttribute(element, "w:name");
    m.source = part_.sourceText(element);
    return BodyChild::bookmarkMarker(std::move(m));
  }

  const XMLPart& part_;
  const BlockReadContext& context_;
  std::optional<SectionProperties>* section_;
  std::int64_t tableDepth_;
};

// Whether the blocks hold a paragraph of their own or inside a content
// control: a cell needs one.
bool holdsParagraph(const std::vector<BodyChild>& children) {
  // Only paragraphs at this level or inside content controls count. One inside a nested table does
  // not, so a cell holding just a table is given an empty paragraph after it.
  for (const BodyChild& child : children) {
    if (child.asParagraph()) return true;
    if (const BlockContentControl* control = child.asContentControl(); control && holdsParagraph(control->children)) {
      return true;
    }
  }
  return false;
}

TableConditionalStyle conditionalStyle(pugi::xml_node stylePr, TableConditionalStyleType type) {
  TableConditionalStyle style;
  style.type = type;
  if (pugi::xml_node rPr = stylePr.child("w:rPr")) {
    // On, off or not set, with the spelling read; a value Word does not know sets nothing.
    if (pugi::xml_node b = rPr.child("w:b")) style.properties.bold = onOffValue(b).value_or(OnOff());
    if (pugi::xml_node i = rPr.child("w:i")) style.properties.italic = onOffValue(i).value_or(OnOff());
    style.properties.color = textAttribute(rPr.child("w:color"), "w:val");
    style.properties.fontSize = intAttribute(rPr.child("w:sz"), "w:val");
  }
  // In pugixml, child() on a null node gives another null node, so a style without w:tcPr or w:shd
  // needs no test of its own here.
  style.properties.backgroundColor = textAttribute(stylePr.child("w:tcPr").child("w:shd"), "w:fill");
  return style;
}

// Content controls around rows or cells nested deeper than this stay whole.
constexpr int kMaxWrappedControlDepth = 8;

// Elements that may stand beside the rows (cells) a content control wraps:
// they mark a place and hold nothing shown.
bool isMarkerBesideWrapped(std::string_view name) {
  // Compared with the prefix included. A name listed here may stand among wrapped rows or cells
  // without stopping the control from being opened; readWrappedItems then keeps the element raw
  // between them.
  static constexpr std::string_view kMarkers[] = {
      "w:bookmarkStart",          "w:bookmarkEnd",         "w:commentRangeStart",
      "w:commentRangeEnd",        "w:proofErr",            "w:permStart",
      "w:permEnd",                "w:moveFromRangeStart",  "w:moveFromRangeEnd",
      "w:moveToRangeStart",       "w:moveToRangeEnd",      "w:customXmlInsRangeStart",
      "w:customXmlInsRangeEnd",   "w:customXmlDelRangeStart", "w:customXmlDelRangeEnd",
      "w:customXmlMoveFromRangeStart", "w:customXmlMoveFromRangeEnd", "w:customXmlMoveToRangeStart",
      "w:customXmlMoveToRangeEnd"};
  return std::find(std::begin(kMarkers), std::end(kMarkers), name) != std::end(kMarkers);
}

bool isBlankPcdata(pugi::xml_node node) {
  if (node.type() != pugi::node_pcdata) return false;
  for (const char* c = node.value(); *c; ++c) {
    if (*c != ' ' && *c != '\t' && *c != '\n' && *c != '\r') return false;
  }
  return true;
}

// Whether the w:sdt wraps nothing but `item` elements ("w:tr" or "w:tc"),
// markers and such controls of its own, at least one item in each, with
// its bytes at hand: only such a control is read around its rows (cells).
bool wrapsOnlyItems(const XMLPart& part, pugi::xml_node sdt, std::string_view item, int depth) {
  // Callers start at depth 1, so eight nested controls are accepted. With nine, the innermost call
  // sees 9 > 8 and returns false, each outer call passes that on, and the outermost control is
  // kept whole. The byte test matters because readWrappedItems dereferences bytesOf(sdt) without
  // checking.
  if (depth > kMaxWrappedControlDepth || !part.bytesOf(sdt)) return false;
  pugi::xml_node content;
  for (pugi::xml_node child : sdt.children()) {
    if (isBlankPcdata(child)) continue;
    if (child.type() != pugi::node_element) return false;
    const std::string_view name = child.name();
    // A second w:sdtContent fails this test because `content` is already set, then lands in the
    // branch below and rejects the control.
    if (name == "w:sdtContent" && !content) {
      content = child;
    } else if (name != "w:sdtPr" && name != "w:sdtEndPr") {
      return false;
    }
  }
  if (!content) return false;
  bool holdsItem = false;
  for (pugi::xml_node child : content.children()) {
    if (isBlankPcdata(child)) continue;
    if (child.type() != pugi::node_element) return false;
    const std::string_view name = child.name();
    if (name == item) {
      holdsItem = true;
    } else if (name == "w:sdt") {
      if (!wrapsOnlyItems(part, child, item, depth + 1)) return false;
      holdsItem = true;
    } else if (!isMarkerBesideWrapped(name)) {
      return false;
    }
  }
  // False for content that is empty or holds only markers. readWrappedItems depends on this: its
  // search for the last element has to find one.
  return holdsItem;
}

// The control's opening, what it wraps and its closing, added to `list`;
// the control is one wrapsOnlyItems() vouched for.
template <typename T, typename ReadItem>
void readWrappedItems(const XMLPart& part, pugi::xml_node sdt, std::string_view item, NodeList<T>& list,
                      const ReadItem& read, const BlockReadContext& context, bool showingAsRead = false,
                      const std::optional<std::string>& outerStyle = std::nullopt) {
  // The control is split by byte offsets. If it spans [100, 400), its content's start tag ends at
  // 180 and the last wrapped element ends at 360, the opening is [100, 180), properties included,
  // and the closing is [360, 400), which also takes in a w:sdtEndPr that follows the content.
  const XMLPart::ElementBytes outer = *part.bytesOf(sdt);
  pugi::xml_node content = sdt.child("w:sdtContent");
  const XMLPart::ElementBytes inner = *part.bytesOf(content);
  pugi::xml_node last = content.last_child();
  while (last.type() != pugi::node_element) last = last.previous_sibling();
  const std::size_t lastEnd = part.bytesOf(last)->end;
  const std::string& bytes = part.bytes();
  const std::string_view opening = std::string_view(bytes).substr(outer.begin, inner.startTagEnd - outer.begin);
  list.keep({std::string(kControlOpeningName), std::string(opening)});
  // What such a control wraps remembers what it showed, so that formatting
  // it keeps the binding or the flag.
  const bool placeholder = opening.find("showingPlcHdr") != std::string_view::npos;
  // Passed down through the recursion: rows in a plain control nested in a bound or placeholder
  // one still record their text, and they take the outer placeholder style when their own control
  // shows none.
  showingAsRead = showingAsRead || placeholder || opening.find("dataBinding") != std::string_view::npos;
  const std::optional<std::string> style = placeholder ? placeholderTextStyle(context.styles) : outerStyle;
  for (pugi::xml_node child : content.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    if (name == item) {
      T node = read(child);
      if (showingAsRead) node.textAsRead.text = wrappedText(node);
      if (style) node.textAsRead.placeholderStyle = *style;
      list.push_back(Shared<T>(std::move(node)));
    } else if (name == "w:sdt") {
      readWrappedItems(part, child, item, list, read, context, showingAsRead, style);
    } else {
      list.keep(rawOf(part, child));
    }
  }
  // Added after the wrapped items so that openings and closings nest properly in the list: a
  // control inside another has added both of its own by the time the outer closing is added.
  list.keep({std::string(kControlClosingName), bytes.substr(lastEnd, outer.end - lastEnd)});
}

// `depth` is that of the table the row belongs to and goes to the cells unchanged; parseTableCell
// is where it grows.
TableRow parseRow(const XMLPart& part, pugi::xml_node tr, const BlockReadContext& context, std::int64_t depth) {
  TableRow row;
  if (KeptAttributes kept = attributesOf(tr); !kept.empty()) row.rawAttributes.edit() = std::move(kept);
  pugi::xml_node trPr = tr.child("w:trPr");
  pugi::xml_node exceptions = tr.child("w:tblPrEx");
  if (trPr) row.properties = parseTableRowProperties(part, trPr);
  if (exceptions) row.propertyExceptionsXML = part.sourceOf(exceptions);
  for (pugi::xml_node child : tr.children()) {
    // Compares nodes, not names, so only the first w:trPr and w:tblPrEx, already read above, are
    // skipped. A repeated one reaches the last branch and is kept raw.
    if (child.type() != pugi::node_element || child == trPr || child == exceptions) continue;
    if (std::string_view(child.name()) == "w:tc") {
      row.cells.push_back(parseTableCell(part, child, context, depth));
    } else if (std::string_view(child.name()) == "w:sdt" && wrapsOnlyItems(part, child, "w:tc", 1)) {
      readWrappedItems(part, child, "w:tc", row.cells,
                       [&](pugi::xml_node tc) { return parseTableCell(part, tc, context, depth); }, context);
    } else {
      // Also takes a w:sdt that wrapsOnlyItems refused, which then stays in one piece with its
      // cells unread.
      row.cells.keep(rawOf(part, child));
    }
  }
  row.source = part.sourceText(tr);
  return row;
}

}  // namespace

// The section is filled in during the walk and stays unset when the last element is not a
// w:sectPr. "Last" is judged among the children of the node given, so a node holding only some of
// the blocks must not end in a w:sectPr that is not the body's own.
ParsedBody parseBody(const XMLPart& part, pugi::xml_node body, const BlockReadContext& context) {
  ParsedBody parsed;
  parsed.children = BlockWalker(part, context, &parsed.section).walk(body, true);
  return parsed;
}

// With no section to fill, passing `true` for `top` changes nothing: a closing w:sectPr comes back
// as a raw block among the children.
std::vector<BodyChild> parseStoryBodyChildren(const XMLPart& part, pugi::xml_node container,
                                                       const BlockReadContext& context) {
  return BlockWalker(part, context, nullptr).walk(container, true);
}

// Handles one element as the walk would, without looking at its siblings, so a w:sectPr given here
// comes back raw.
BodyChild parseStoryBodyChild(const XMLPart& part, pugi::xml_node element, const BlockReadContext& context) {
  return BlockWalker(part, context, nullptr).block(element);
}

// The throw is for a caller that passes too great a depth itself. BlockWalker::block and
// parseTableCell test the limit first and keep the table raw instead.
Table parseTable(const XMLPart& part, pugi::xml_node tbl, const BlockReadContext& context, std::int64_t depth) {
  if (depth > kMaxTableDepth) {
    throw WordError::invalidDocx("nested table depth exceeds " + std::to_string(kMaxTableDepth));
  }
  Table table;
  if (KeptAttributes kept = attributesOf(tbl); !kept.empty()) table.rawAttributes.edit() = std::move(kept);
  pugi::xml_node tblPr = tbl.child("w:tblPr");
  pugi::xml_node grid = tbl.child("w:tblGrid");
  if (tblPr) {
    table.properties = parseTableProperties(part, tblPr);
    table.tableIndent = StrictValues::width(part, tblPr.child("w:tblInd"));
    if (pugi::xml_attribute type = tblPr.child("w:tblLayout").attribute("w:type")) {
      table.explicitLayout = fromRawValue<TableLayout>(type.value());
    }
    for (pugi::xml_node stylePr : tblPr.children("w:tblStylePr")) {
      pugi::xml_attribute type = stylePr.attribute("w:type");
      // An entry without a type, or with one fromRawValue does not know, adds no conditional
      // style, and the ones after it are still read.
      if (!type) continue;
      if (auto t = fromRawValue<TableConditionalStyleType>(type.value())) {
        table.conditionalStyles.push_back(conditionalStyle(stylePr, *t));
      }
    }
  }
  if (grid) {
    for (pugi::xml_node col : grid.children("w:gridCol")) {
      std::optional<std::int64_t> width = intAttribute(col, "w:w");
      // One column without a width discards them all: 2000, none, 3000 gives an empty list.
      // Skipping just the bad one would move 3000 from the third column to the second. The grid
      // change below is still read.
      if (!width) {
        table.gridColumns.clear();  // rebuilt from the first row when written
        break;
      }
      table.gridColumns.push_back(*width);
    }
    if (pugi::xml_node change = grid.child("w:tblGridChange")) table.gridChangeXML = part.sourceOf(change);
  }
  for (pugi::xml_node child : tbl.children()) {
    if (child.type() != pugi::node_element || child == tblPr || child == grid) continue;
    if (std::string_view(child.name()) == "w:tr") {
      table.rows.push_back(parseRow(part, child, context, depth));
    } else if (std::string_view(child.name()) == "w:sdt" && wrapsOnlyItems(part, child, "w:tr", 1)) {
      readWrappedItems(part, child, "w:tr", table.rows,
                       [&](pugi::xml_node tr) { return parseRow(part, tr, context, depth); }, context);
    } else {
      // Keeps what stands between rows, such as a bookmark marker, in its place relative to the
      // rows already added.
      table.rows.keep(rawOf(part, child));
    }
  }
  table.source = part.sourceText(tbl);
  return table;
}

TableCell parseTableCell(const XMLPart& part, pugi::xml_node tc, const BlockReadContext& context, std::int64_t depth) {
  // A copy of a blank cell shares its empty paragraph instead of making one
  // for every cell only to drop it.
  static const TableCell kBlank;
  TableCell cell = kBlank;
  // The blank cell brings its own empty paragraph, which would otherwise stand before the blocks
  // read from the part.
  cell.children.clear();
  if (KeptAttributes kept = attributesOf(tc); !kept.empty()) cell.rawAttributes.edit() = std::move(kept);
  pugi::xml_node tcPr = tc.child("w:tcPr");
  if (tcPr) cell.properties = parseTableCellProperties(part, tcPr);
  // A content control around blocks of the cell is read as in the body, so
  // that its paragraphs are the cell's as a reader sees them.
  BlockWalker blocks(part, context, nullptr, depth + 1);
  // A table directly in the cell and one inside a control stop at the same level. In a cell at
  // depth kMaxTableDepth, `depth < kMaxTableDepth` fails for the first, and the walker, made with
  // depth + 1, fails its own `<=` test for the second; both stay raw.
  for (pugi::xml_node child : tc.children()) {
    if (child.type() != pugi::node_element || child == tcPr) continue;
    const std::string_view name = child.name();
    if (name == "w:p") {
      cell.children.push_back(BodyChild::paragraph(parseParagraph(part, child, context)));
    } else if (name == "w:tbl" && depth < kMaxTableDepth) {
      cell.children.push_back(BodyChild::table(parseTable(part, child, context, depth + 1)));
    } else if (name == "w:sdt") {
      cell.children.push_back(blocks.blockControl(child));
    } else {
      cell.children.push_back(BodyChild::rawBlockElement(rawOf(part, child)));
    }
  }
  // A cell always holds a paragraph.
  if (!holdsParagraph(cell.children)) cell.children.push_back(BodyChild::paragraph(Paragraph{}));
  // Taken from the element as it stands in the part, so an empty paragraph added just above is in
  // the children but not in the source.
  cell.source = part.sourceText(tc);
  return cell;
}

}  // namespace tessaro::reader
