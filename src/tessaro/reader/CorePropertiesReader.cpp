/*
 * Fills a DocumentProperties in two passes over the part. The first looks up nine known properties
 * by local name anywhere in the tree; the second keeps the root's attributes and the source text
 * of its other child elements.
 */
#include "tessaro/reader/CorePropertiesReader.h"

#include <algorithm>
#include <array>

#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/xml/XMLCharacters.h"
#include "tessaro/text/Dates.h"
#include "tessaro/text/Numbers.h"

namespace tessaro::reader {
namespace {

// These names must match the lookups in parseCoreProperties: one listed only here would lose its
// element altogether, and one looked up only there would be both modelled and kept raw.
constexpr std::array<const char*, 9> kModelledProperties = {
    "title", "subject", "creator", "keywords", "description", "lastModifiedBy", "revision", "created", "modified",
};

// The string value of the first element, in document order, whose local name
// is `name`.
std::optional<std::string> firstByLocalName(const XMLPart& part, const char* name) {
  // The name goes into the query unescaped, so it must hold no single quote; the callers pass
  // plain literals.
  const std::string query = std::string("//*[local-name()='") + name + "']";
  pugi::xpath_node_set nodes;
  try {
    nodes = part.root().select_nodes(query.c_str());
  } catch (const pugi::xpath_exception&) {
    return std::nullopt;
  }
  nodes.sort();
  const pugi::xml_node node = nodes.first().node();
  // Only a missing element makes the property absent; one that is there but empty still gives a
  // value.
  if (!node) return std::nullopt;
  std::string value;
  appendStringValue(node, value);
  return keepXMLCharacters(value);
}

}  // namespace

DocumentProperties parseCoreProperties(const XMLPart& part) {
  DocumentProperties p;
  p.title = firstByLocalName(part, "title");
  p.subject = firstByLocalName(part, "subject");
  p.creator = firstByLocalName(part, "creator");
  p.keywords = firstByLocalName(part, "keywords");
  p.description = firstByLocalName(part, "description");
  p.lastModifiedBy = firstByLocalName(part, "lastModifiedBy");
  if (auto text = firstByLocalName(part, "revision")) p.revision = parseInt64(*text);
  if (auto text = firstByLocalName(part, "created")) p.created = parseISO8601(*text);
  if (auto text = firstByLocalName(part, "modified")) p.modified = parseISO8601(*text);

  const pugi::xml_node root = part.root();
  for (pugi::xml_attribute a : root.attributes()) p.rootAttributes.emplace(a.name(), a.value());
  for (pugi::xml_node child : root.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = localName(child);
    // The prefix is ignored here as in the XPath lookup, so both agree on what is modelled.
    const bool modelled = std::any_of(kModelledProperties.begin(), kModelledProperties.end(),
                                      [&](const char* m) { return name == m; });
    if (!modelled) p.rawElements.push_back({std::string(name), part.sourceOf(child)});
  }
  return p;
}

}  // namespace tessaro::reader
