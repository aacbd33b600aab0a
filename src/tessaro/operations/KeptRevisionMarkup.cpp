#include "tessaro/operations/KeptRevisionMarkup.h"

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>
#include <string_view>
#include <vector>

#include "tessaro/operations/ChangePick.h"

namespace tessaro {
namespace {

std::string_view unprefixed(std::string_view name) {
  return name.starts_with("w:") ? name.substr(2) : std::string_view();
}

bool isRangeMarker(std::string_view name) { return isLastingRangeMarker(unprefixed(name)); }

// `both`: added and removed again (a mark holding w:ins and w:del), which
// goes whichever way the change is settled.
enum class Wrapper { none, adds, removes, both };

Wrapper wrapperOf(std::string_view name) {
  if (name == "w:ins" || name == "w:moveTo") return Wrapper::adds;
  if (name == "w:del" || name == "w:moveFrom") return Wrapper::removes;
  return Wrapper::none;
}

bool takesAway(Wrapper wrapper, bool accept) {
  return wrapper == Wrapper::both || wrapper == (accept ? Wrapper::removes : Wrapper::adds);
}

void printRangeMarkers(pugi::xml_node node, std::ostringstream& out) {
  for (pugi::xml_node child : node.children()) {
    if (isRangeMarker(child.name())) {
      child.print(out, "", pugi::format_raw, pugi::encoding_utf8);
    } else if (wrapperOf(child.name()) != Wrapper::none) {
      printRangeMarkers(child, out);
    }
  }
}

bool taken(pugi::xml_node change, ChangePick* pick) { return !pick || pick->take(metChangeOf(change)); }

// The change marks among the element's children that the pick settles now.
std::vector<pugi::xml_node> pickedMarks(pugi::xml_node properties, ChangePick* pick) {
  std::vector<pugi::xml_node> picked;
  for (pugi::xml_node child : properties.children()) {
    if (wrapperOf(child.name()) != Wrapper::none && taken(child, pick)) picked.push_back(child);
  }
  return picked;
}

// Whether settling these marks takes the marked thing away: one of them
// does on its own (an insertion rejected, a deletion accepted), so a mark
// both added and removed goes when both are settled, either way.
bool picksAway(const std::vector<pugi::xml_node>& picked, bool accept) {
  return std::any_of(picked.begin(), picked.end(),
                     [&](pugi::xml_node mark) { return takesAway(wrapperOf(mark.name()), accept); });
}

void removeAll(const std::vector<pugi::xml_node>& nodes) {
  for (pugi::xml_node node : nodes) node.parent().remove_child(node);
}

std::vector<pugi::xml_node> nodesOf(const pugi::xpath_node_set& hits) {
  std::vector<pugi::xml_node> nodes;
  for (const pugi::xpath_node& hit : hits) nodes.push_back(hit.node());
  return nodes;
}

// Numbering added under tracking (a w:ins inside w:numPr) stays, unmarked,
// when accepted and goes when rejected; a w:numberingChange record goes
// wherever it stands (in a w:numPr or a field character).
void settleNumbering(pugi::xml_node node, bool accept, ChangePick* pick) {
  for (pugi::xml_node numPr : nodesOf(node.select_nodes(".//w:numPr[w:ins]"))) {
    std::vector<pugi::xml_node> picked;
    for (pugi::xml_node change : numPr.children("w:ins")) {
      if (taken(change, pick)) picked.push_back(change);
    }
    if (picked.empty()) continue;
    if (!accept) {
      numPr.parent().remove_child(numPr);
      continue;
    }
    removeAll(picked);
  }
  for (pugi::xml_node change : nodesOf(node.select_nodes(".//w:numberingChange"))) {
    if (taken(change, pick)) change.parent().remove_child(change);
  }
}

// The markers of where a move or a tracked custom XML change begins and
// ends go with the change.
void removeChangeRangeMarkers(pugi::xml_node node, ChangePick* pick) {
  for (pugi::xml_node child = node.first_child(); child;) {
    const pugi::xml_node next = child.next_sibling();
    if (isChangeRangeMarker(unprefixed(child.name()))) {
      if (taken(child, pick)) node.remove_child(child);
    } else {
      removeChangeRangeMarkers(child, pick);
    }
    child = next;
  }
}

// A w:cellMerge made final: accepted, the merge it records becomes the
// cell's w:vMerge; rejected, the cell is left as it was before, unmerged
// unless the record keeps an earlier merge.
void settleCellMerge(pugi::xml_node tcPr, pugi::xml_node record, bool accept) {
  const std::string_view merge = record.attribute(accept ? "w:vMerge" : "w:vMergeOrig").value();
  tcPr.remove_child(record);
  if (accept && merge.empty()) return;
  pugi::xml_node vMerge = tcPr.child("w:vMerge");
  if (merge != "rest" && merge != "cont") {
    if (vMerge) tcPr.remove_child(vMerge);
    return;
  }
  if (!vMerge) {
    // Its place in CT_TcPr: after the last of these that is there, else first.
    pugi::xml_node after;
    for (const char* before : {"w:cnfStyle", "w:tcW", "w:gridSpan", "w:hMerge"}) {
      if (pugi::xml_node found = tcPr.child(before)) after = found;
    }
    vMerge = after ? tcPr.insert_child_after("w:vMerge", after) : tcPr.prepend_child("w:vMerge");
  }
  vMerge.remove_attribute("w:val");
  if (merge == "rest") vMerge.append_attribute("w:val") = "restart";
}

// Cells added or removed under tracking: one taken away goes (a row left
// without cells goes with it); one that stays loses its mark; merges are
// settled.
void settleCells(pugi::xml_node node, bool accept, ChangePick* pick) {
  for (pugi::xml_node tcPr : nodesOf(node.select_nodes(".//w:tc/w:tcPr[w:cellIns or w:cellDel or w:cellMerge]"))) {
    std::vector<pugi::xml_node> marks;
    std::vector<pugi::xml_node> merges;
    bool added = false;
    bool removed = false;
    for (pugi::xml_node child : tcPr.children()) {
      const std::string_view name = child.name();
      if (name != "w:cellIns" && name != "w:cellDel" && name != "w:cellMerge") continue;
      if (!taken(child, pick)) continue;
      (name == "w:cellMerge" ? merges : marks).push_back(child);
      added = added || name == "w:cellIns";
      removed = removed || name == "w:cellDel";
    }
    if (accept ? removed : added) {
      pugi::xml_node cell = tcPr.parent();
      pugi::xml_node row = cell.parent();
      row.remove_child(cell);
      // A content control around cells stays, if empty.
      if (std::string_view(row.name()) == "w:tr" && !row.child("w:tc")) row.parent().remove_child(row);
      continue;
    }
    removeAll(marks);
    for (pugi::xml_node record : merges) settleCellMerge(tcPr, record, accept);
  }
}

// Rows added or removed under tracking: one taken away goes, and a table
// left without rows goes with it; one that stays loses its mark.
void settleRows(pugi::xml_node node, bool accept, ChangePick* pick) {
  for (pugi::xml_node row : nodesOf(node.select_nodes(".//w:tr[w:trPr/w:ins or w:trPr/w:del or w:trPr/w:moveFrom "
                                                      "or w:trPr/w:moveTo]"))) {
    pugi::xml_node trPr = row.child("w:trPr");
    const std::vector<pugi::xml_node> picked = pickedMarks(trPr, pick);
    if (!picksAway(picked, accept)) {
      removeAll(picked);
      continue;
    }
    pugi::xml_node table = row.parent();
    table.remove_child(row);
    // A content control around rows stays, if empty.
    if (std::string_view(table.name()) == "w:tbl" && !table.child("w:tr")) table.parent().remove_child(table);
  }
}

// Paragraph marks added or removed under tracking. Taking a mark away joins
// its paragraph with the next one (whose properties stay), the range
// markers between them moving into it; the last paragraph of its list keeps
// its mark. From the last to the first, so that a paragraph joins a next one
// already resolved.
void settleParagraphMarks(pugi::xml_node node, bool accept, ChangePick* pick) {
  const std::vector<pugi::xml_node> marked = nodesOf(node.select_nodes(
      ".//w:p[w:pPr/w:rPr/w:ins or w:pPr/w:rPr/w:del or w:pPr/w:rPr/w:moveFrom or w:pPr/w:rPr/w:moveTo]"));
  for (auto it = marked.rbegin(); it != marked.rend(); ++it) {
    pugi::xml_node paragraph = *it;
    pugi::xml_node rPr = paragraph.child("w:pPr").child("w:rPr");
    const std::vector<pugi::xml_node> picked = pickedMarks(rPr, pick);
    const bool goes = picksAway(picked, accept);
    removeAll(picked);
    if (!goes) continue;
    std::vector<pugi::xml_node> between;
    pugi::xml_node next = paragraph.next_sibling();
    while (next && (next.type() != pugi::node_element || isRangeMarker(next.name()))) {
      if (next.type() == pugi::node_element) between.push_back(next);
      next = next.next_sibling();
    }
    if (std::string_view(next.name()) != "w:p") continue;
    pugi::xml_node at = next.child("w:pPr");
    const auto moveIn = [&](pugi::xml_node child) {
      at = at ? next.insert_move_after(child, at) : next.prepend_move(child);
    };
    for (pugi::xml_node child = paragraph.first_child(); child;) {
      const pugi::xml_node following = child.next_sibling();
      if (std::string_view(child.name()) != "w:pPr") moveIn(child);
      child = following;
    }
    for (pugi::xml_node marker : between) moveIn(marker);
    paragraph.parent().remove_child(paragraph);
  }
}

// What a property change record does not hold, by the element that holds
// the record: those children stay when the old properties come back.
struct Unrecorded {
  std::string_view holder;
  std::vector<std::string_view> names;
  // Whether they stand before the recorded properties (else after).
  bool leading;
};

const Unrecorded* unrecordedOf(std::string_view holder) {
  static const Unrecorded kUnrecorded[] = {
      {"w:rPr", {"w:ins", "w:del", "w:moveFrom", "w:moveTo"}, true},
      {"w:pPr", {"w:rPr", "w:sectPr"}, false},
      {"w:sectPr", {"w:headerReference", "w:footerReference"}, true},
      {"w:trPr", {"w:ins", "w:del"}, false},
      {"w:tcPr", {"w:cellIns", "w:cellDel", "w:cellMerge"}, false},
  };
  for (const Unrecorded& entry : kUnrecorded) {
    if (entry.holder == holder) return &entry;
  }
  return nullptr;
}

// Property changes below the node made final: accepted, the record goes;
// rejected, the properties it recorded (those before the change) come back
// in place of the present ones.
void settleFormatChanges(pugi::xml_node node, bool accept, ChangePick* pick) {
  std::vector<pugi::xml_node> changes =
      nodesOf(node.select_nodes(".//w:rPrChange | .//w:pPrChange | .//w:tblPrChange | .//w:trPrChange | "
                                ".//w:tcPrChange | .//w:sectPrChange | .//w:tblGridChange | .//w:tblPrExChange"));
  std::erase_if(changes, [&](pugi::xml_node change) { return !taken(change, pick); });
  // Innermost last in document order: from the end, so no record is
  // handled after its holder has been rebuilt.
  for (auto it = changes.rbegin(); it != changes.rend(); ++it) {
    pugi::xml_node change = *it;
    pugi::xml_node holder = change.parent();
    if (accept) {
      holder.remove_child(change);
      continue;
    }
    const Unrecorded* unrecorded = unrecordedOf(holder.name());
    const auto stays = [&](pugi::xml_node child) {
      return unrecorded && std::find(unrecorded->names.begin(), unrecorded->names.end(),
                                     std::string_view(child.name())) != unrecorded->names.end();
    };
    pugi::xml_node firstStaying;
    std::vector<pugi::xml_node> current;
    for (pugi::xml_node child : holder.children()) {
      if (child.type() == pugi::node_element && stays(child)) {
        if (!firstStaying) firstStaying = child;
      } else if (child != change) {
        current.push_back(child);
      }
    }
    pugi::xml_node previous;  // the recorded properties; none: plain ones
    for (pugi::xml_node child = change.first_child(); child && !previous; child = child.next_sibling()) {
      if (child.type() == pugi::node_element) previous = child;
    }
    const bool before = firstStaying && !unrecorded->leading;
    for (pugi::xml_node old : previous.children()) {
      // The record's copy of a mark or merge is not written twice.
      if (stays(old)) continue;
      if (before) {
        holder.insert_copy_before(old, firstStaying);
      } else {
        holder.append_copy(old);
      }
    }
    for (pugi::xml_node child : current) holder.remove_child(child);
    holder.remove_child(change);
  }
}

// Deleted text below the node made text again, for a deletion rejected.
void undeleteText(pugi::xml_node node) {
  for (const pugi::xpath_node& hit : node.select_nodes(".//w:delText | .//w:delInstrText")) {
    pugi::xml_node element = hit.node();
    element.set_name(std::string_view(element.name()) == "w:delText" ? "w:t" : "w:instrText");
  }
}

// Every wrapper below the node resolved in place, innermost first: one that
// stays is replaced by its children, one that goes by its range markers.
void settleWrappers(pugi::xml_node node, bool accept, ChangePick* pick) {
  for (pugi::xml_node child = node.first_child(); child;) {
    const pugi::xml_node next = child.next_sibling();
    settleWrappers(child, accept, pick);
    // A mark in properties (a paragraph mark's, a row's, numbering's) is
    // no wrapper: its own step met it.
    if (const Wrapper wrapper = wrapperOf(child.name());
        wrapper != Wrapper::none && !std::string_view(node.name()).ends_with("Pr") && taken(child, pick)) {
      const bool goes = takesAway(wrapper, accept);
      if (!goes && wrapper == Wrapper::removes) undeleteText(child);
      for (pugi::xml_node inner : child.children()) {
        if (!goes || isRangeMarker(inner.name())) node.insert_copy_before(inner, child);
      }
      node.remove_child(child);
    }
    child = next;
  }
}

bool isChangeElement(std::string_view localName);

// A change element this walk knows how to settle.
bool isKnownChange(std::string_view localName) {
  static constexpr std::string_view kKnown[] = {
      "ins",          "del",           "moveFrom",       "moveTo",        "rPrChange", "pPrChange",
      "tblPrChange",  "trPrChange",    "tcPrChange",     "sectPrChange",  "tblGridChange",
      "tblPrExChange", "numberingChange", "cellIns",     "cellDel",       "cellMerge"};
  return std::find(std::begin(kKnown), std::end(kKnown), localName) != std::end(kKnown) ||
         isChangeRangeMarker(localName);
}

// Changes below the node that no step settles are shown to the pick, which
// lists them; they stay as read.
void meetUnknownChanges(pugi::xml_node node, ChangePick& pick) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view local = unprefixed(child.name());
    if (!local.empty() && isChangeElement(local) && !isKnownChange(local)) {
      MetChange met = metChangeOf(child);
      met.unknown = true;
      pick.take(std::move(met));
    }
    meetUnknownChanges(child, pick);
  }
}

// Every change below the node. The marks of structure (numbering, rows,
// paragraph marks) first, as the wrapper pass would take them for content.
void settleAll(pugi::xml_node node, bool accept, ChangePick* pick = nullptr) {
  if (pick) meetUnknownChanges(node, *pick);
  settleNumbering(node, accept, pick);
  removeChangeRangeMarkers(node, pick);
  settleFormatChanges(node, accept, pick);
  settleRows(node, accept, pick);
  settleCells(node, accept, pick);
  settleParagraphMarks(node, accept, pick);
  settleWrappers(node, accept, pick);
}

}  // namespace

namespace {

bool isChangeElement(std::string_view localName) {
  return localName == "ins" || localName == "del" || localName == "moveFrom" || localName == "moveTo" ||
         localName.ends_with("Change") || localName == "cellIns" || localName == "cellDel" ||
         localName == "cellMerge" || isChangeRangeMarker(localName);
}

// Calls `visit` with the local name of each w: start tag in order, until it
// answers true.
template <typename Visit>
void forEachWordStartTag(std::string_view xml, Visit&& visit) {
  constexpr std::string_view kOpen = "<w:";
  for (std::size_t at = xml.find(kOpen); at != std::string_view::npos; at = xml.find(kOpen, at + kOpen.size())) {
    const std::size_t begin = at + kOpen.size();
    const std::size_t end = xml.find_first_of(" \t\r\n/>", begin);
    if (end == std::string_view::npos) return;
    if (visit(xml.substr(begin, end - begin))) return;
  }
}

}  // namespace

bool holdsKeptChanges(std::string_view xml) {
  // One pass over the start tags: a change wrapper or mark (w:ins, w:del,
  // w:moveFrom, w:moveTo) or a change record (w:rPrChange, w:pPrChange, ...,
  // w:tblGridChange, w:numberingChange).
  bool found = false;
  forEachWordStartTag(xml, [&](std::string_view name) { return found = isChangeElement(name); });
  return found;
}

void changeElementNamesIn(std::string_view xml, std::vector<std::string>& names) {
  forEachWordStartTag(xml, [&](std::string_view name) {
    if (isChangeElement(name)) {
      std::string qualified = "w:" + std::string(name);
      if (std::find(names.begin(), names.end(), qualified) == names.end()) names.push_back(std::move(qualified));
    }
    return false;
  });
}

bool isChangeRangeMarker(std::string_view localName) {
  if (!localName.ends_with("RangeStart") && !localName.ends_with("RangeEnd")) return false;
  const std::string_view change = localName.substr(0, localName.size() - (localName.ends_with("End") ? 8 : 10));
  return change == "moveFrom" || change == "moveTo" || change == "customXmlIns" || change == "customXmlDel" ||
         change == "customXmlMoveFrom" || change == "customXmlMoveTo";
}

bool isLastingRangeMarker(std::string_view localName) {
  return localName == "bookmarkStart" || localName == "bookmarkEnd" || localName == "commentRangeStart" ||
         localName == "commentRangeEnd" || localName == "permStart" || localName == "permEnd";
}

namespace {

bool parse(pugi::xml_document& doc, const std::string& xml) {
  // A space standing alone in a text element is text, not layout.
  return doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                         pugi::encoding_utf8) &&
         doc.first_child();
}

}  // namespace

std::string resolvedKeptWrapper(const std::string& wrapperXML, std::size_t tagEnd, std::size_t closeAt,
                                bool keepContent, std::optional<bool> nestedAccept) {
  const bool deletedText = wrapperXML.find("<w:delText") != std::string::npos ||
                           wrapperXML.find("<w:delInstrText") != std::string::npos;
  const bool removal = wrapperXML.starts_with("<w:del") || wrapperXML.starts_with("<w:moveFrom");
  if (keepContent && !nestedAccept && !(removal && deletedText)) {
    return closeAt != std::string::npos && closeAt > tagEnd ? wrapperXML.substr(tagEnd + 1, closeAt - tagEnd - 1)
                                                            : std::string();
  }
  pugi::xml_document doc;
  if (!parse(doc, wrapperXML)) return {};
  std::ostringstream out;
  if (!keepContent) {
    printRangeMarkers(doc.first_child(), out);
    return out.str();
  }
  if (removal) undeleteText(doc.first_child());
  if (nestedAccept) settleAll(doc.first_child(), *nestedAccept);
  for (pugi::xml_node child : doc.first_child().children()) {
    child.print(out, "", pugi::format_raw, pugi::encoding_utf8);
  }
  return out.str();
}

std::optional<std::string> settledKeptElement(const std::string& xml, bool accept, ChangePick* pick) {
  if (!holdsKeptChanges(xml)) return std::nullopt;
  pugi::xml_document doc;
  if (!parse(doc, xml)) return std::nullopt;
  settleAll(doc, accept, pick);
  // Every top-level node: a wrapper kept whole stands in for its content.
  std::ostringstream out;
  for (pugi::xml_node node : doc.children()) node.print(out, "", pugi::format_raw, pugi::encoding_utf8);
  return out.str();
}

}  // namespace tessaro
