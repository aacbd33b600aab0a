#include "tessaro/operations/SearchBarriers.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "tessaro/models/RunContent.h"
#include "tessaro/models/TrackedRuns.h"
#include "tessaro/xml/ContentXMLText.h"

namespace tessaro {
namespace {

bool barrierNameEndsWith(std::string_view name, std::string_view end) {
  return name.size() >= end.size() && name.substr(name.size() - end.size()) == end;
}

// Marks that show nothing and stand between characters without keeping
// them apart: range starts and ends, proofing marks, a comment's anchor
// (a word commented in its middle is still found), and what a tracked
// deletion or move away holds (none of it shows).
bool keepsNothingApart(std::string_view name) {
  return barrierNameEndsWith(name, "RangeStart") || barrierNameEndsWith(name, "RangeEnd") ||
         name == "bookmarkStart" || name == "bookmarkEnd" || name == "permStart" || name == "permEnd" ||
         name == "proofErr" || name == "del" || name == "moveFrom" || name == "commentReference";
}

}  // namespace

bool isSearchBarrier(std::string_view name) noexcept {
  // Hyphens Word finds across, and a mark of where a page ended when last laid out.
  if (name == "softHyphen" || name == "noBreakHyphen" || name == "lastRenderedPageBreak") return false;
  return !keepsNothingApart(name);
}

bool keptChildStandsApart(const RawElement& child) noexcept { return !keepsNothingApart(child.name); }

namespace {

// Appends a run to `out` (a FlatText, or a text and its barriers being
// gathered): what appendSearchedRun says.
template <typename Out>
void appendSearchedRunTo(Out& out, std::size_t piece, const Run& run, bool withText) {
  if (withText && holdsTextAlone(run)) {
    out.append(piece, run.text);
    return;
  }
  if (!withText || run.rawXML) {
    out.addBarrier();
    if (withText) out.append(piece, run.text);
    out.addBarrier();
    return;
  }
  const std::size_t begin = out.size();
  out.append(piece, run.text);
  if (!holdsKeptContent(run)) return;
  const std::size_t size = run.text.size();
  const std::size_t elements = run.rawElements ? run.rawElements->size() : 0;
  const auto barrierAt = [&](std::size_t element) {
    return element < elements && isSearchBarrier((*run.rawElements)[element].name);
  };
  if (size == 0 || !contentOrderFits(run)) {
    // Everything stands where the empty text does, or as a built run writes
    // it: the picture first, the kept elements after the text.
    if (run.drawing) out.addBarrierAt(begin);
    for (std::size_t element = 0; element < elements; ++element) {
      if (barrierAt(element)) {
        out.addBarrierAt(begin + size);
        break;
      }
    }
    return;
  }
  std::size_t element = 0;
  for (const StandingPiece& place : standingContent(run)) {
    const bool barrier = place.kind != RunContentPiece::Kind::element || barrierAt(element);
    if (place.kind == RunContentPiece::Kind::element) ++element;
    if (barrier) out.addBarrierAt(begin + std::min(place.at, size));
  }
}

// A FlatText as appendSearchedRunTo fills it.
struct SearchedFlatTextOut {
  FlatText& flat;
  std::size_t size() const { return flat.text().size(); }
  void append(std::size_t piece, std::string_view text) { flat.append(piece, text); }
  void addBarrier() { flat.addBarrier(); }
  void addBarrierAt(std::size_t at) { flat.addBarrierAt(at); }
};

// One text and its barriers, gathered before they make a FlatText of one
// piece: a paragraph of many runs is read without working the text out anew
// at each.
struct SearchedWholeTextOut {
  std::string& text;
  std::vector<std::size_t>& barriers;
  std::size_t size() const { return text.size(); }
  void append(std::size_t, std::string_view more) { text += more; }
  void addBarrier() { addBarrierAt(text.size()); }
  void addBarrierAt(std::size_t at) {
    if (at > 0 && (barriers.empty() || barriers.back() < at)) barriers.push_back(at);
  }
};

}  // namespace

void appendSearchedRunAndContent(FlatText& flat, std::size_t piece, const Run& run, bool withText) {
  SearchedFlatTextOut out{flat};
  appendSearchedRunTo(out, piece, run, withText);
}

bool barrierBetween(pugi::xml_node from, pugi::xml_node to) {
  const auto local = [](pugi::xml_node node) {
    const std::string_view name = node.name();
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
  };
  // In document order from `from` on, not entering what holds no text.
  pugi::xml_node node = from;
  bool enter = false;
  for (;;) {
    if (enter && node.first_child()) {
      node = node.first_child();
    } else {
      while (!node.next_sibling()) {
        node = node.parent();
        if (!node) return false;
        if (local(node) == "p") return true;
      }
      node = node.next_sibling();
    }
    if (node == to) return false;
    enter = false;
    if (node.type() != pugi::node_element) continue;
    const std::string_view name = local(node);
    if (local(node.parent()) == "r") {
      if (name != "t" && name != "rPr" && isSearchBarrier(name)) return true;
      continue;
    }
    if (name == "sdt" || name == "oMath" || name == "oMathPara") return true;
    // Deleted runs show nothing; properties hold no text.
    enter = name != "rPr" && name != "pPr" && name != "del" && name != "moveFrom";
  }
}

void gatherSearchedText(const Paragraph& paragraph, std::string& text, std::vector<std::size_t>& barriers) {
  // The runs appendVisibleText reads, in its order, with what stands between them.
  SearchedWholeTextOut out{text, barriers};
  walkVisibleText(
      paragraph,
      [&](const Run& run) {
        if (holdsTextAlone(run)) {
          text += run.text.view();
        } else {
          appendSearchedRunTo(out, 0, run, true);
        }
      },
      [&](std::string_view xml) { text += flatTextOfContentXML(xml); },
      [&](const ParagraphChild& child) {
        if (standsApart(child)) out.addBarrier();
      });
}

FlatText searchedParagraphText(const Paragraph& paragraph) {
  std::string text;
  std::vector<std::size_t> barriers;
  gatherSearchedText(paragraph, text, barriers);
  return FlatText(std::move(text), std::move(barriers));
}

}  // namespace tessaro
