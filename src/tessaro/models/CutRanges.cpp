/*
 * Finds the Start and End elements of paired ranges in the XML an edit takes away, works out which
 * of them lost their partner, and puts those back. The cut overloads walk a block down to kept or
 * generated XML and pass each text to rangeHalvesIn, whose records are appended to halves_ in the
 * order of the calls. Pieces therefore have to be cut in document order, or unpaired cannot match
 * a start with a later end. A call to keep takes records out again, so it has to follow the cut
 * that gathered them. The placeCutHalves functions turn leftover halves into paragraph children or
 * blocks.
 */
#include "tessaro/models/CutRanges.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "tessaro/text/Numbers.h"
#include "tessaro/xml/StartTagScanner.h"
#include "tessaro/xml/XMLCharacters.h"

namespace tessaro {
namespace cut_ranges {

// The paired range elements, by the name of their pair; each is written
// with a "Start" and an "End" element.
constexpr std::array<std::string_view, 9> kFamilies = {
    "bookmark",          "commentRange",          "perm",
    "moveFromRange",     "moveToRange",           "customXmlInsRange",
    "customXmlDelRange", "customXmlMoveFromRange", "customXmlMoveToRange",
};

// The family and side of an element's local name; none for another element.
std::optional<std::pair<std::string_view, bool>> familyOf(std::string_view local) {
  // The side has to be the whole rest of the name: "bookmarkStart" gives "bookmark" and true,
  // while "permission" passes the prefix test for "perm" and then fails on "ission". The returned
  // view points into kFamilies, so it outlives the argument.
  for (const std::string_view family : kFamilies) {
    if (local.size() <= family.size() || local.substr(0, family.size()) != family) continue;
    const std::string_view side = local.substr(family.size());
    if (side == "Start") return std::pair{family, true};
    if (side == "End") return std::pair{family, false};
  }
  return std::nullopt;
}

// The child a half becomes: bookmarks and comment ranges as the markers
// the model reads them as (so they are listed and their comment found),
// the others as kept elements.
ParagraphChild paragraphChildOf(const RangeHalf& half) {
  // When the id does not parse as a number, even a bookmark or comment half falls through to the
  // RawElement at the end, with its text unchanged.
  const std::optional<std::int64_t> id = parseInt64(half.id);
  const RangeMarkerKind kind = half.start ? RangeMarkerKind::start : RangeMarkerKind::end;
  if (id && half.family == "bookmark") {
    BookmarkRangeMarker marker{kind, *id, std::nullopt, {}};
    if (half.start) {
      if (const auto name = rawAttributeValue(half.xml, "w:name")) marker.name = std::string(*name);
    }
    // A table bookmark's columns mean nothing where it now stands; any other
    // attribute is written as it stood.
    const bool columns = rawAttributeValue(half.xml, "w:colFirst") || rawAttributeValue(half.xml, "w:colLast");
    // The source text is dropped only for a half with column attributes whose name has no '&'.
    // With w:colFirst and the name "Total" the marker goes without source; with the name "A&amp;B"
    // it keeps it.
    const bool escaped = marker.name && marker.name->find('&') != std::string::npos;
    if (!columns || escaped) marker.source = SourceText::copyOf(half.xml);
    return marker;
  }
  if (id && half.family == "commentRange") return CommentRangeMarker{kind, *id};
  return RawElement{half.family + (half.start ? "Start" : "End"), half.xml};
}

// Goes through paragraphChildOf, so the same half is read the same way at both levels. A comment
// marker is wrapped as a raw block from its own XML.
BodyChild blockOf(const RangeHalf& half) {
  ParagraphChild child = paragraphChildOf(half);
  if (const auto* marker = child.as<BookmarkRangeMarker>()) return BodyChild::bookmarkMarker(*marker);
  if (const auto* comment = child.as<CommentRangeMarker>()) {
    return BodyChild::rawBlockElement(RawElement{half.family + (half.start ? "Start" : "End"), comment->toXML()});
  }
  // paragraphChildOf returns one of three types and two are handled above, so the pointer is not
  // null here.
  return BodyChild::rawBlockElement(*child.as<RawElement>());
}

void append(std::vector<RangeHalf>& out, std::vector<RangeHalf> more) {
  out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

}  // namespace cut_ranges

// Scans the text without building a tree and recognises elements written with the literal prefix
// "w:". Halves come out in the order their start tags stand.
std::vector<RangeHalf> rangeHalvesIn(std::string_view xml, std::size_t piece) {
  std::vector<RangeHalf> out;
  constexpr std::string_view kOpen = "<w:";
  for (std::size_t at = xml.find(kOpen); at != std::string_view::npos; at = xml.find(kOpen, at + 1)) {
    std::size_t nameEnd = at + kOpen.size();
    while (nameEnd < xml.size() && !isXMLSpace(xml[nameEnd]) && xml[nameEnd] != '/' && xml[nameEnd] != '>') {
      ++nameEnd;
    }
    const std::string_view local = xml.substr(at + kOpen.size(), nameEnd - at - kOpen.size());
    const auto family = cut_ranges::familyOf(local);
    if (!family) continue;
    const std::size_t close = startTagClose(xml, at);
    // An unfinished start tag ends the scan; the halves found before it are still returned.
    if (close == std::string_view::npos) break;
    std::size_t end = close + 1;
    // Written with an end tag, the element runs to it.
    if (xml[close - 1] != '/') {
      // The search begins at the end of the start tag. If no end tag follows, the half holds the
      // start tag alone.
      const std::string closing = "</w:" + std::string(local) + ">";
      const std::size_t endTag = xml.find(closing, close);
      if (endTag != std::string_view::npos) end = endTag + closing.size();
    }
    const std::string_view tag = xml.substr(at, close - at);
    // A half without w:id is still recorded, with an empty id.
    const std::optional<std::string_view> id = rawAttributeValue(tag, "w:id");
    out.push_back({std::string(family->first), family->second, std::string(id.value_or("")),
                   std::string(xml.substr(at, end - at)), piece});
    // The loop goes on from at + 1, which is the first character after this element, so nothing
    // inside it is scanned again.
    at = end - 1;
  }
  return out;
}

void CutRanges::cut(std::string_view xml, std::size_t piece) { cut_ranges::append(halves_, rangeHalvesIn(xml, piece)); }

void CutRanges::cut(const Paragraph& paragraph, std::size_t piece) { cut(paragraph.toXML(), piece); }

void CutRanges::cut(const TableCell& cell, std::size_t piece) {
  // Source text stands for the whole cell, so its children are not walked as well; that would
  // record each half twice. Rows follow the same rule.
  if (cell.source) return cut(cell.source.text(), piece);
  for (const BodyChild& child : cell.children) cut(child, piece);
}

void CutRanges::cut(const TableRow& row, std::size_t piece) {
  if (row.source) return cut(row.source.text(), piece);
  // Kept elements between the cells are scanned in their turn, which keeps halves_ in document
  // order.
  for (const auto& entry : row.cells.entries()) {
    if (const RawElement* kept = NodeList<TableCell>::keptOf(entry)) {
      cut(kept->xml, piece);
    } else {
      cut(*std::get<Shared<TableCell>>(entry), piece);
    }
  }
}

void CutRanges::cut(const BodyChild& block, std::size_t piece) {
  // Walked down to what is written from the model, so that nothing is
  // written that could refuse.
  if (const std::optional<std::string_view> kept = keptXMLOfBodyChild(block)) return cut(*kept, piece);
  if (const Paragraph* paragraph = block.asParagraph()) return cut(*paragraph, piece);
  if (const BookmarkRangeMarker* marker = block.asBookmarkMarker()) return cut(marker->toXML(), piece);
  if (const BlockContentControl* control = block.asContentControl()) {
    // A control without kept XML adds the halves of its children, one after the other.
    for (const BodyChild& child : control->children) cut(child, piece);
    return;
  }
  if (const Table* table = block.asTable()) {
    for (const auto& entry : table->rows.entries()) {
      if (const RawElement* kept = NodeList<TableRow>::keptOf(entry)) {
        cut(kept->xml, piece);
      } else {
        cut(*std::get<Shared<TableRow>>(entry), piece);
      }
    }
  }
}

// Reads halves from kept XML or from a bookmark marker. For a block that is neither, the list
// stays empty and halves_ is left as it was.
void CutRanges::keep(const BodyChild& block) {
  std::vector<RangeHalf> kept;
  if (const std::optional<std::string_view> xml = keptXMLOfBodyChild(block)) {
    kept = rangeHalvesIn(*xml);
  } else if (const BookmarkRangeMarker* marker = block.asBookmarkMarker()) {
    kept = rangeHalvesIn(marker->toXML());
  }
  for (const RangeHalf& half : kept) {
    // The piece is not compared, so the first record with the same family, side and id goes,
    // whichever piece it came from. One kept half removes at most one record; a duplicate stays.
    const auto found = std::find_if(halves_.begin(), halves_.end(), [&](const RangeHalf& cut) {
      return cut.family == half.family && cut.start == half.start && cut.id == half.id;
    });
    if (found != halves_.end()) halves_.erase(found);
  }
}

std::vector<RangeHalf> CutRanges::unpaired() const {
  // A start pairs with the first end of its id after it.
  std::vector<bool> paired(halves_.size(), false);
  // For start 5, start 5, end 5, the first start meets the second and stays open, and the second
  // takes the end, so the result is the first start. An end that stands before its start is never
  // reached from it, and both are returned.
  for (std::size_t i = 0; i < halves_.size(); ++i) {
    if (!halves_[i].start) continue;
    for (std::size_t j = i + 1; j < halves_.size(); ++j) {
      const RangeHalf& other = halves_[j];
      // An end already taken by an earlier start is passed over, so no half is used twice.
      if (paired[j] || other.family != halves_[i].family || other.id != halves_[i].id) continue;
      if (other.start) break;  // a second start of the id: this one stays open
      paired[i] = paired[j] = true;
      break;
    }
  }
  std::vector<RangeHalf> out;
  for (std::size_t i = 0; i < halves_.size(); ++i) {
    if (!paired[i]) out.push_back(halves_[i]);
  }
  return out;
}

std::vector<RangeHalf> CutRanges::unpairedOf(std::size_t piece) const {
  // Pairing runs over all pieces before the filter: a start in piece 0 and its end in piece 2
  // cancel out and show up under neither.
  std::vector<RangeHalf> out = unpaired();
  std::erase_if(out, [piece](const RangeHalf& half) { return half.piece != piece; });
  return out;
}

void placeCutHalves(Paragraph& paragraph, std::size_t at, const std::vector<RangeHalf>& halves) {
  std::vector<ParagraphChild> children;
  children.reserve(halves.size());
  for (const RangeHalf& half : halves) children.push_back(cut_ranges::paragraphChildOf(half));
  // A position past the last child means the end. The halves go in as one stretch, so their order
  // holds.
  at = std::min(at, paragraph.children.size());
  paragraph.children.insert(paragraph.children.begin() + static_cast<std::ptrdiff_t>(at),
                            std::make_move_iterator(children.begin()), std::make_move_iterator(children.end()));
}

// With a paragraph and a table in the list and `at` 1, an end is appended to the paragraph, while
// a start, having no paragraph after it, becomes a block of its own before the table.
void placeCutHalves(std::vector<BodyChild>& blocks, std::size_t at, const std::vector<RangeHalf>& halves) {
  if (halves.empty()) return;
  at = std::min(at, blocks.size());
  std::vector<RangeHalf> ends;
  std::vector<RangeHalf> starts;
  for (const RangeHalf& half : halves) (half.start ? starts : ends).push_back(half);
  const auto paragraphAt = [&](std::size_t i) { return i < blocks.size() && blocks[i].asParagraph() != nullptr; };
  // Advances `at` past each block it inserts, so starts handled later land after the ends and
  // paragraphAt(at) still tests the block that followed the cut.
  const auto between = [&](const std::vector<RangeHalf>& some) {
    for (const RangeHalf& half : some) {
      blocks.insert(blocks.begin() + static_cast<std::ptrdiff_t>(at++), cut_ranges::blockOf(half));
    }
  };
  // Where the list begins with a paragraph and nothing stood before, an end
  // goes at its beginning, before the starts that go there too.
  std::size_t startsFrom = 0;
  if (!ends.empty()) {
    if (at > 0 && paragraphAt(at - 1)) {
      Paragraph& before = *blocks[at - 1].editParagraph();
      placeCutHalves(before, before.children.size(), ends);
    } else if (at == 0 && paragraphAt(0)) {
      placeCutHalves(*blocks[0].editParagraph(), 0, ends);
      // Each end became one child, so after two ends the starts go in from index 2.
      startsFrom = ends.size();
    } else {
      between(ends);
    }
  }
  if (starts.empty()) return;
  // startsFrom is above zero only when `at` is 0 and the first block is a paragraph, and this
  // branch is then the one taken.
  if (paragraphAt(at)) {
    placeCutHalves(*blocks[at].editParagraph(), startsFrom, starts);
  } else if (at == blocks.size() && at > 0 && paragraphAt(at - 1)) {
    // Nothing after: at the end of what stands before.
    Paragraph& before = *blocks[at - 1].editParagraph();
    placeCutHalves(before, before.children.size(), starts);
  } else {
    between(starts);
  }
}

}  // namespace tessaro
