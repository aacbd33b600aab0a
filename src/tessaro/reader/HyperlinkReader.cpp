/*
 * Builds a Hyperlink from its element in one pass over the attributes and one over the children,
 * then looks up the address and composes the identifier. Runs are parsed into the model, while
 * other child elements are kept as XML. Both also go into `children`, which alone records how they
 * were interleaved.
 */
#include "tessaro/reader/HyperlinkReader.h"

#include <algorithm>
#include <string_view>

#include "tessaro/reader/ReaderSupport.h"
#include "tessaro/reader/RunReader.h"

namespace tessaro::reader {

Hyperlink parseHyperlink(const XMLPart& part, pugi::xml_node hyperlink, const RelationshipsCollection& relationships,
                         std::int64_t position, const std::optional<std::string>& partFileName) {
  Hyperlink link;
  link.relationshipId = textAttribute(hyperlink, "r:id");
  link.anchor = textAttribute(hyperlink, "w:anchor");
  link.tooltip = textAttribute(hyperlink, "w:tooltip");
  if (pugi::xml_attribute history = hyperlink.attribute("w:history")) {
    link.history = std::string_view(history.value()) != "0";
  }
  // Namespace declarations are attributes to the parser, in document order;
  // a default declaration (plain "xmlns") is not kept.
  const auto& typed = Hyperlink::typedAttributeNames();
  // The names to leave out come from the model's own list, so a newly typed attribute has to be
  // added there. A prefixed declaration such as "xmlns:w14" passes the test and is kept.
  for (pugi::xml_attribute a : hyperlink.attributes()) {
    const std::string name = a.name();
    if (name == "xmlns" || std::find(typed.begin(), typed.end(), name) != typed.end()) continue;
    link.rawAttributes[name] = keepXMLCharacters(a.value());
  }
  for (pugi::xml_node child : hyperlink.children()) {
    if (child.type() != pugi::node_element) continue;
    if (hasLocalName(child, {"r"})) {
      // The link keeps its source; once it changes its runs are written from the model.
      Run run = withoutSource(parseRun(part, child, relationships));
      // The copy into `runs` has to come first, because the next line moves the run away.
      link.runs.push_back(run);
      link.children.emplace_back(std::move(run));
    } else {
      std::string xml = part.sourceOf(child);
      link.rawChildren.push_back(xml);
      link.children.emplace_back(std::move(xml));
    }
  }
  if (link.relationshipId) {
    for (const auto& relationship : relationships.relationships) {
      // Id and type must both match: an id that belongs to an image relationship, for example,
      // leaves the url unset. The first match ends the search.
      if (relationship.id == *link.relationshipId && relationship.type == RelationshipType::hyperlink) {
        link.url = keepXMLCharacters(relationship.target);
        break;
      }
    }
  }
  // The relationship id comes before the anchor. With r:id "rId5" at place 2 the identifier is
  // "rId5@2", and with the part name "header1.xml" it is "header1.xml:rId5@2"; a link with neither
  // gives "hl@2". The place keeps two links of one paragraph apart when they share a relationship.
  const std::string base = link.relationshipId ? *link.relationshipId : link.anchor ? *link.anchor : "hl";
  link.id = base + "@" + std::to_string(position);
  if (partFileName) link.id = *partFileName + ":" + link.id;
  link.source = part.sourceText(hyperlink);
  return link;
}

}  // namespace tessaro::reader
