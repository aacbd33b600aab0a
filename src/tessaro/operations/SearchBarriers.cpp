#include "tessaro/operations/SearchBarriers.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "tessaro/models/RunContent.h"
#include "tessaro/models/TrackedRuns.h"

namespace tessaro {
namespace {

bool endsWith(std::string_view name, std::string_view end) {
  return name.size() >= end.size() && name.substr(name.size() - end.size()) == end;
}

// Marks that show nothing and stand between characters without keeping
// them apart: range starts and ends, proofing marks, and what a tracked
// deletion or move away holds (none of it shows).
bool keepsNothingApart(std::string_view name) {
  return endsWith(name, "RangeStart") || endsWith(name, "RangeEnd") || name == "bookmarkStart" ||
         name == "bookmarkEnd" || name == "permStart" || name == "permEnd" || name == "proofErr" || name == "del" ||
         name == "moveFrom";
}

}  // namespace

bool isSearchBarrier(std::string_view name) noexcept {
  // Hyphens Word finds across, and a mark of where a page ended when last laid out.
  if (name == "softHyphen" || name == "noBreakHyphen" || name == "lastRenderedPageBreak") return false;
  return !keepsNothingApart(name);
}

bool standsApart(const ParagraphChild& child) noexcept {
  switch (child.kind()) {
    case ParagraphChild::Kind::contentControl:
    case ParagraphChild::Kind::alternateContent:
      return true;
    case ParagraphChild::Kind::kept:
      return !keepsNothingApart(child.as<RawElement>()->name);
    case ParagraphChild::Kind::run:
    case ParagraphChild::Kind::hyperlink:
    case ParagraphChild::Kind::field:
    case ParagraphChild::Kind::bookmarkMarker:
    case ParagraphChild::Kind::commentMarker:
    case ParagraphChild::Kind::permissionMarker:
    case ParagraphChild::Kind::proofError:
      return false;
  }
  return false;
}

void appendSearchedRun(FlatText& flat, std::size_t piece, const Run& run, bool withText) {
  if (!withText || run.rawXML) {
    flat.addBarrier();
    if (withText) flat.append(piece, run.text);
    flat.addBarrier();
    return;
  }
  const std::size_t begin = flat.text().size();
  flat.append(piece, run.text);
  if (!holdsKeptContent(run)) return;
  const std::size_t size = run.text.size();
  std::size_t element = 0;
  const std::size_t elements = run.rawElements ? run.rawElements->size() : 0;
  for (const StandingPiece& place : standingContent(run)) {
    bool barrier = true;
    if (place.kind == RunContentPiece::Kind::element) {
      barrier = element < elements && isSearchBarrier((*run.rawElements)[element].name);
      ++element;
    }
    if (barrier) flat.addBarrierAt(begin + std::min(place.at, size));
  }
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

FlatText searchedParagraphText(const Paragraph& paragraph) {
  FlatText flat;
  const RemovedRuns removed(paragraph.extras->revisions);
  const auto shown = [&](const Run& run) {
    if (!removed.holds(run)) appendSearchedRun(flat, 0, run);
  };
  for (const ParagraphChild& child : paragraph.children) {
    if (const Run* run = child.asRun()) {
      shown(*run);
    } else if (const auto* link = child.as<Hyperlink>()) {
      for (const Run& run : link->runs) shown(run);
    } else if (const auto* field = child.as<FieldSimple>()) {
      for (const Run& run : field->runs) shown(run);
    } else if (standsApart(child)) {
      flat.addBarrier();
    }
  }
  return flat;
}

}  // namespace tessaro
