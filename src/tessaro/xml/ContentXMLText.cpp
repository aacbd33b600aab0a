/*
 * Pulls the visible text out of run-level XML that has no root of its own. The text is wrapped in
 * a root that binds w, parsed, walked for its text elements, and the string value of each is
 * joined. One shared walk serves both textElements and hiddenBranches, so the two agree on which
 * branch of alternate content is shown. fallbackSpans works on the raw text instead and needs no
 * parse.
 */
#include "tessaro/xml/ContentXMLText.h"

#include "tessaro/xml/Namespaces.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro {
namespace contentxml {

std::string_view localName(pugi::xml_node node) {
  const std::string_view name = node.name();
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void appendStringValue(pugi::xml_node element, std::string& out) {
  // Goes down to the first child where there is one, otherwise climbs until a node has a next
  // sibling. Reaching the element again ends the walk, so its own siblings are not visited.
  for (pugi::xml_node node = element.first_child(); node && node != element;) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) out += node.value();
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node != element && !node.next_sibling()) node = node.parent();
    if (node != element) node = node.next_sibling();
  }
}

std::string stringValue(pugi::xml_node element) {
  std::string text;
  appendStringValue(element, text);
  return text;
}

namespace {

// The branch of an mc:AlternateContent a reader shows: its first mc:Choice
// (what Word wrote for itself), else its mc:Fallback.
pugi::xml_node shownBranch(pugi::xml_node alternate) {
  pugi::xml_node fallback;
  for (pugi::xml_node branch : alternate.children()) {
    if (branch.type() != pugi::node_element) continue;
    const std::string_view local = localName(branch);
    if (local == "Choice") return branch;
    // A Fallback is only remembered, not returned, because a Choice may still follow it.
    if (local == "Fallback" && !fallback) fallback = branch;
  }
  return fallback;
}

// The parent is checked too: an element named Choice or Fallback outside an AlternateContent is
// walked like any other. When there are several Choice branches, all but the first are hidden.
bool isHiddenBranch(pugi::xml_node node) {
  const std::string_view local = localName(node);
  if (local != "Choice" && local != "Fallback") return false;
  const pugi::xml_node parent = node.parent();
  return localName(parent) == "AlternateContent" && shownBranch(parent) != node;
}

// The walk of textElements: each text element to `text`, each branch of
// alternate content not shown to `hidden` (and not entered).
template <typename Text, typename Hidden>
void walkContent(pugi::xml_node root, Text text, Hidden hidden) {
  for (pugi::xml_node node = root.first_child(); node && node != root;) {
    bool enter = false;
    if (node.type() == pugi::node_element) {
      const std::string_view local = localName(node);
      if (local == "t") {
        text(node);
      } else if (isHiddenBranch(node)) {
        hidden(node);
      } else {
        // Nodes that are reported are not entered, so a text element inside another is not
        // reported twice and a hidden branch inside a hidden one is not listed separately.
        enter = local != "sdt" && local != "delText" && local != "instrText";
      }
    }
    if (enter && node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node != root && !node.next_sibling()) node = node.parent();
    if (node != root) node = node.next_sibling();
  }
}

}  // namespace

std::vector<pugi::xml_node> textElements(pugi::xml_node root) {
  // The nodes are handles into the parsed document, so they may be used only while that document
  // lives.
  std::vector<pugi::xml_node> found;
  walkContent(root, [&](pugi::xml_node t) { found.push_back(t); }, [](pugi::xml_node) {});
  return found;
}

std::vector<pugi::xml_node> hiddenBranches(pugi::xml_node root) {
  std::vector<pugi::xml_node> found;
  walkContent(root, [](pugi::xml_node) {}, [&](pugi::xml_node branch) { found.push_back(branch); });
  return found;
}

std::string wrapperStart() { return std::string("<__sdtcontent xmlns:w=\"") + std::string(ns::wordMain) + "\">"; }

std::vector<std::pair<std::size_t, std::size_t>> fallbackSpans(std::string_view xml) {
  constexpr std::string_view kOpen = "<mc:Fallback", kClose = "</mc:Fallback>";
  std::vector<std::pair<std::size_t, std::size_t>> spans;
  std::size_t at = 0;
  while ((at = xml.find(kOpen, at)) != std::string_view::npos) {
    const std::size_t from = at;
    if (const std::size_t tagEnd = startTagClose(xml, at); tagEnd != std::string_view::npos && xml[tagEnd - 1] == '/') {
      at = tagEnd;  // "<mc:Fallback/>" holds nothing
      continue;
    }
    // Counts nested fallbacks so that the span ends at the outermost end tag. Open, open, close,
    // close takes the depth through 1, 2, 1, 0 and gives one span. The first pass finds the
    // opening at `from` again, which brings the depth to 1.
    std::size_t depth = 0;
    while (at != std::string_view::npos) {
      const std::size_t open = xml.find(kOpen, at);
      const std::size_t close = xml.find(kClose, at);
      // This covers the missing opening as well: below here close is a real offset, and an open of
      // npos compares greater than it, so the end tag is taken.
      if (close == std::string_view::npos) return spans;  // not closed: nothing after it is left out
      if (open < close) {
        // "<mc:Fallback/>" opens nothing.
        const std::size_t tagEnd = startTagClose(xml, open);
        if (tagEnd != std::string_view::npos && xml[tagEnd - 1] != '/') ++depth;
        at = open + kOpen.size();
        continue;
      }
      at = close + kClose.size();
      if (--depth == 0) break;
    }
    spans.emplace_back(from, at);
  }
  return spans;
}

}  // namespace contentxml

std::string flatTextOfContentXML(std::string_view xml) {
  // A cheap test that spares the parse for content with no text. It lets some content without text
  // through as well, such as a w:tab, which then yields an empty string.
  if (xml.find("<w:t") == std::string_view::npos) return {};
  std::string wrapped = contentxml::wrapperStart();
  wrapped += xml;
  wrapped += contentxml::kWrapperEnd;
  pugi::xml_document document;
  // parse_ws_pcdata_single keeps white space that is an element's only content, so a text element
  // holding a single space keeps it, while indentation between elements is dropped.
  if (!document.load_buffer(wrapped.data(), wrapped.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                            pugi::encoding_utf8)) {
    return {};
  }
  const pugi::xml_node root = document.first_child();
  if (!root) return {};
  std::string text;
  for (pugi::xml_node element : contentxml::textElements(root)) contentxml::appendStringValue(element, text);
  return text;
}

}  // namespace tessaro
