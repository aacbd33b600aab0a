/*
 * Small helpers that read names, text, attributes and on/off values from pugixml nodes, and the
 * bookkeeping that sorts a parent's children into claimed, dropped and kept. The claim methods and
 * drop record nodes in two lists, which kept() then checks while it walks the parent again. So
 * kept() has to come after the claims, releases and drops, or a child held by a typed field would
 * be returned as raw XML too. Nodes are compared by identity, not by name.
 */
#include "tessaro/reader/ReaderSupport.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>

#include "tessaro/unicode/Utf8.h"
#include "tessaro/xml/XMLEscape.h"

namespace tessaro::reader {

std::string_view localName(pugi::xml_node node) noexcept {
  // The result is a view into the node's own name, so it must not outlive the document. A name
  // ending in its colon gives an empty view, which kept() skips.
  const std::string_view name = node.name();
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

void appendStringValue(pugi::xml_node node, std::string& out) {
  for (pugi::xml_node child : node.children()) {
    // Comments and processing instructions match neither branch and add nothing.
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      out += child.value();
    } else if (child.type() == pugi::node_element) {
      appendStringValue(child, out);
    }
  }
}

bool hasLocalName(pugi::xml_node node, std::initializer_list<std::string_view> names) noexcept {
  if (node.type() != pugi::node_element) return false;
  const std::string_view local = localName(node);
  for (std::string_view n : names) {
    if (local == n) return true;
  }
  return false;
}

pugi::xml_node findFirstDescendant(pugi::xml_node start, std::initializer_list<std::string_view> names) {
  for (pugi::xml_node child = start.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    // The match is tested before descending, so an outer element wins over a matching one inside
    // it.
    if (hasLocalName(child, names)) return child;
    if (pugi::xml_node found = findFirstDescendant(child, names)) return found;
  }
  return {};
}

std::optional<std::string> textAttribute(pugi::xml_node element, const char* name) {
  pugi::xml_attribute a = element.attribute(name);
  if (!a) return std::nullopt;
  return keepXMLCharacters(a.value());
}

std::optional<OnOff> onOffValue(pugi::xml_node element) noexcept {
  const pugi::xml_attribute val = element.attribute("w:val");
  // A missing w:val is passed as no value, which keeps it distinct from an empty one.
  return OnOff::fromRawValue(val ? std::optional<std::string_view>(val.value()) : std::nullopt);
}

std::string joinedSummary(const std::vector<std::string>& items, std::string_view nothing) {
  if (items.empty()) return std::string(nothing);
  std::string out;
  for (const auto& item : items) {
    if (!out.empty()) out += ", ";
    out += item;
  }
  return out;
}

KeptAttributes keptAttributes(pugi::xml_node element, std::initializer_list<std::string_view> typed) {
  KeptAttributes out;
  for (pugi::xml_attribute a : element.attributes()) {
    const std::string_view name = a.name();
    bool isTyped = false;
    for (std::string_view t : typed) isTyped = isTyped || t == name;
    if (!isTyped) out.emplace(std::string(name), keepXMLCharacters(a.value()));
  }
  return out;
}

pugi::xml_node ClaimedChildren::claim(const char* name) {
  pugi::xml_node child = parent_.child(name);
  // A null node must not enter the list.
  if (child) claim(child);
  return child;
}

void ClaimedChildren::claim(pugi::xml_node child) {
  // Claiming the same node twice leaves one entry.
  if (!claimed(child)) claimed_.push_back(child);
}

void ClaimedChildren::release(pugi::xml_node child) { std::erase(claimed_, child); }

OnOff ClaimedChildren::onOff(const char* name) {
  pugi::xml_node child = claim(name);
  if (!child) return {};
  const std::optional<OnOff> value = onOffValue(child);
  // Without the release, kept() would pass over the child and its unknown value would be lost.
  if (!value) release(child);  // a value Word does not know stays as written
  return value.value_or(OnOff{});
}

bool ClaimedChildren::claimed(pugi::xml_node child) const {
  return std::find(claimed_.begin(), claimed_.end(), child) != claimed_.end();
}

void ClaimedChildren::drop(pugi::xml_node child) { dropped_.push_back(child); }

void ClaimedChildren::dropRepeats(std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    bool first = true;
    for (pugi::xml_node child : parent_.children()) {
      if (child.type() != pugi::node_element || child.name() != name) continue;
      // Of three w:b children, the second and third are dropped; the first is left for a claim or
      // for kept().
      if (!first) drop(child);
      first = false;
    }
  }
}

std::vector<RawElement> ClaimedChildren::kept() const {
  std::vector<RawElement> out;
  for (pugi::xml_node child : parent_.children()) {
    // Claiming by name takes the first match alone, so a later w:b still comes out here unless
    // dropRepeats has dropped it.
    if (child.type() != pugi::node_element || localName(child).empty() || claimed(child)) continue;
    if (std::find(dropped_.begin(), dropped_.end(), child) != dropped_.end()) continue;
    // A child of another namespace keeps its prefix, so that it never takes
    // the slot (or the place) of the main-namespace element of its local
    // name: w14:shadow is not w:shadow.
    const std::string_view name = child.name();
    // The prefix text decides, not the namespace URI: "w:b" and "b" both become "b", while
    // "w14:shadow" stays whole.
    const bool main = name.find(':') == std::string_view::npos || name.starts_with("w:");
    out.push_back({std::string(main ? localName(child) : name), part_.sourceOf(child)});
  }
  return out;
}

}  // namespace tessaro::reader
