/*
 * Decides whether a stored equation can be replaced by a new component tree without losing
 * document content, and cuts out a math paragraph's properties unchanged. The first check parses
 * the XML, finds the single top-level element, and then walks everything math owns below it,
 * stopping at the first thing it does not. The properties are instead found by scanning the text,
 * so that they come back byte for byte.
 */
#include "tessaro/math/OMMLEquation.h"
#include "tessaro/xml/StartTagScanner.h"

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include <pugixml.hpp>

namespace tessaro::OMMLEquation {
namespace {

// A name without a colon has no prefix and gives an empty view.
std::string_view ommlPrefix(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? std::string_view() : name.substr(0, colon);
}

std::string_view ommlLocalName(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Word content a math run may hold that is part of the math's own text:
// replaced with it.
bool isMathRunContent(std::string_view name) {
  // These are compared as whole names including the prefix, so the same elements under a prefix
  // other than "w" count as foreign.
  static constexpr std::array<std::string_view, 9> kNames{
      "w:t",   "w:br",          "w:tab",           "w:cr", "w:sym", "w:softHyphen", "w:noBreakHyphen",
      "w:lastRenderedPageBreak", "w:proofErr"};
  return std::find(kNames.begin(), kNames.end(), name) != kNames.end();
}

std::string droppedReason(std::string_view what, std::string_view name) {
  return "holds " + std::string(what) + " (" + std::string(name) + ") that a new component tree would drop";
}

std::string foreignReason(std::string_view name) {
  const std::string_view local = ommlLocalName(name);
  if (ommlPrefix(name) == "w") {
    // The prefix tests also cover range markers such as w:moveFromRangeStart and w:moveToRangeEnd.
    if (local == "ins" || local == "del" || local.starts_with("moveFrom") || local.starts_with("moveTo")) {
      return droppedReason("a tracked change", name);
    }
    if (local.starts_with("bookmark")) return droppedReason("a bookmark", name);
    if (local.starts_with("comment")) return droppedReason("a comment anchor", name);
  }
  return droppedReason("content that is not math", name);
}

bool isOMMLElement(pugi::xml_node node) { return node.type() == pugi::node_element; }

// The first element below `root` (in document order) that the math does
// not own, with the bookmarks it opens and closes; walked without
// recursion, as an equation may nest deeper than any stack.
std::optional<std::string> firstForeignElement(pugi::xml_node root) {
  // Math is recognised by the root's own prefix, so an equation bound to something other than "m"
  // is walked the same way.
  const std::string_view mathPrefix = ommlPrefix(root.name());
  std::set<std::string> goBackIds;
  std::vector<std::string> endedIds;
  pugi::xml_node node = root.first_child();
  while (node && node != root) {
    bool enter = false;
    if (isOMMLElement(node)) {
      const std::string_view name = node.name();
      if (ommlPrefix(name) == mathPrefix) {
        enter = true;
      } else if (name == "w:rPr" || isMathRunContent(name)) {
        // Formatting and text of the math: replaced with it.
      } else if (name == "w:bookmarkStart" && std::string_view(node.attribute("w:name").value()) == "_GoBack") {
        // Word's mark of the last edit, which it moves freely.
        goBackIds.insert(node.attribute("w:id").value());
      } else if (name == "w:bookmarkEnd") {
        // A bookmark end carries only an id, not the name, so it cannot be judged until the
        // "_GoBack" ids have been collected.
        endedIds.emplace_back(node.attribute("w:id").value());
      } else {
        return foreignReason(name);
      }
    }
    // Only math elements are entered. Text, run formatting and run content are passed over
    // together with their children.
    if (enter && node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node != root && !node.next_sibling()) node = node.parent();
    // The climb above stops at an ancestor with a next sibling, or at the root, which ends the
    // walk.
    if (node != root) node = node.next_sibling();
  }
  // An end whose id matches no "_GoBack" start closes a real bookmark, even when that bookmark
  // opened outside the equation.
  for (const std::string& id : endedIds) {
    if (goBackIds.count(id) == 0) return foreignReason("w:bookmarkEnd");
  }
  return std::nullopt;
}

}  // namespace

std::optional<KeptContent> keptContent(std::string_view xml) {
  pugi::xml_document document;
  // Parsing as a fragment accepts text without any top-level element; pugixml does not resolve
  // namespaces, so undeclared prefixes are no error.
  const pugi::xml_parse_result parsed =
      document.load_buffer(xml.data(), xml.size(),
                           pugi::parse_default | pugi::parse_ws_pcdata_single | pugi::parse_fragment,
                           pugi::encoding_utf8);
  if (!parsed) return KeptContent{false, "is not well-formed XML, which a new component tree would replace unseen"};
  pugi::xml_node root;
  for (pugi::xml_node child : document.children()) {
    if (!isOMMLElement(child)) continue;
    // A second top-level element means that replacing the whole text would remove that one too.
    if (root) return KeptContent{true, "shares its place with other content that a new component tree would drop"};
    root = child;
  }
  // With no element at all the name is empty, which takes the same branch as a w:r or any other
  // non-math root.
  const std::string_view local = root ? ommlLocalName(root.name()) : std::string_view();
  if (local != "oMath" && local != "oMathPara") {
    return KeptContent{true, "shares its run with other content that a new component tree would drop"};
  }
  if (local == "oMathPara") {
    std::size_t equations = 0;
    for (pugi::xml_node child : root.children()) equations += ommlLocalName(child.name()) == "oMath" ? 1 : 0;
    // One equation in the paragraph passes; two give "holds 2 equations in one math paragraph".
    if (equations > 1) {
      return KeptContent{false, "holds " + std::to_string(equations) +
                                    " equations in one math paragraph, which one component tree cannot replace"};
    }
  }
  if (auto foreign = firstForeignElement(root)) return KeptContent{false, std::move(*foreign)};
  return std::nullopt;
}

// The result is a view into the caller's text and is valid only as long as that text.
std::string_view mathParagraphProperties(std::string_view xml) {
  static constexpr std::string_view kParagraph = "<m:oMathPara";
  static constexpr std::string_view kOpen = "<m:oMathParaPr";
  static constexpr std::string_view kClose = "</m:oMathParaPr>";
  // The name must end here: "<m:oMathParaPr>" also starts with "<m:oMathPara", but the "P" that
  // follows rules it out.
  const auto endsName = [](std::string_view text, std::size_t at) {
    return at < text.size() && (text[at] == '>' || text[at] == '/' || text[at] == ' ' || text[at] == '\t' ||
                                text[at] == '\n' || text[at] == '\r');
  };
  if (!xml.starts_with(kParagraph) || !endsName(xml, kParagraph.size())) return {};
  // Its first child, right after the paragraph's start tag.
  const std::size_t tagEnd = startTagClose(xml);
  if (tagEnd == std::string_view::npos) return {};
  std::size_t start = tagEnd + 1;
  while (start < xml.size() && (xml[start] == ' ' || xml[start] == '\t' || xml[start] == '\n' || xml[start] == '\r')) {
    ++start;
  }
  // Only the first child is considered; properties placed after an equation are not found.
  if (xml.substr(start, kOpen.size()) != kOpen || !endsName(xml, start + kOpen.size())) return {};
  const std::size_t openEnd = startTagClose(xml, start);
  if (openEnd == std::string_view::npos) return {};
  // A self-closing element ends at its own start tag, so looking for an end tag would fail or run
  // too far.
  if (xml[openEnd - 1] == '/') return xml.substr(start, openEnd + 1 - start);
  const std::size_t close = xml.find(kClose, openEnd);
  if (close == std::string_view::npos) return {};
  return xml.substr(start, close + kClose.size() - start);
}

}  // namespace tessaro::OMMLEquation
