/*
 * Finds the pictures in a fragment of document XML and reports each one's relationship id,
 * description and name in document order. picturesInXML() turns away text that cannot hold a
 * picture, wraps the rest in one root and parses it; walk() then goes down the tree and collects
 * from pic and imagedata elements. Elements are matched by local name, whatever their prefix,
 * while attributes are looked up by the exact names given. Text that does not parse gives an empty
 * list.
 */
#include "tessaro/models/KeptPictures.h"

#include <initializer_list>

#include <pugixml.hpp>

namespace tessaro {
namespace {

// The view points into the name passed in, so it lasts no longer than that name. "a:blip" gives
// "blip".
std::string_view localNameOf(std::string_view name) {
  const std::size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// Searches depth first in document order. The start node itself is not tested, and a null node
// means nothing was found.
pugi::xml_node firstDescendant(pugi::xml_node node, std::string_view local) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (localNameOf(child.name()) == local) return child;
    if (pugi::xml_node found = firstDescendant(child, local)) return found;
  }
  return {};
}

// The first of the attributes the element has.
std::string firstOf(pugi::xml_node element, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    // An attribute that is present but empty still ends the search, so later names are not tried.
    if (pugi::xml_attribute attribute = element.attribute(name)) return attribute.value();
  }
  return {};
}

void walk(pugi::xml_node node, std::vector<KeptPicture>& out) {
  for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view local = localNameOf(child.name());
    // Text box content is not searched. Choice and Fallback are handled only through their
    // AlternateContent parent, so one met elsewhere is passed over.
    if (local == "txbxContent" || local == "Choice" || local == "Fallback") continue;
    if (local == "AlternateContent") {
      std::vector<KeptPicture> chosen;
      // The branches are alternatives for the same content, so collecting from more than one would
      // list a picture twice. Fallback is tried first.
      for (pugi::xml_node branch : child.children()) {
        if (branch.type() == pugi::node_element && localNameOf(branch.name()) == "Fallback") walk(branch, chosen);
      }
      for (pugi::xml_node branch : child.children()) {
        // Choice branches count only when Fallback gave nothing, and the first one holding a
        // picture ends the search.
        if (!chosen.empty()) break;
        if (branch.type() == pugi::node_element && localNameOf(branch.name()) == "Choice") walk(branch, chosen);
      }
      out.insert(out.end(), chosen.begin(), chosen.end());
      continue;
    }
    if (local == "pic") {
      const pugi::xml_node blip = firstDescendant(child, "blip");
      std::string id = blip ? firstOf(blip, {"r:embed", "embed"}) : std::string();
      if (id.empty()) continue;
      // A pic without cNvPr is still listed: pugixml's null node yields empty strings for both
      // texts.
      const pugi::xml_node properties = firstDescendant(child, "cNvPr");
      out.push_back({std::move(id), properties.attribute("descr").value(), properties.attribute("name").value()});
      continue;
    }
    if (local == "imagedata") {
      std::string id = firstOf(child, {"r:id", "o:relid"});
      if (id.empty()) continue;
      // In VML the alternative text belongs to the shape around the imagedata, hence the parent.
      out.push_back({std::move(id), child.parent().attribute("alt").value(), child.attribute("o:title").value()});
      continue;
    }
    walk(child, out);
  }
}

}  // namespace

std::vector<KeptPicture> picturesInXML(std::string_view xml) {
  std::vector<KeptPicture> pictures;
  // Cheap test first: most kept elements (tabs, breaks, marks) hold none.
  if (xml.find("imagedata") == std::string_view::npos && xml.find("blip") == std::string_view::npos) return pictures;
  // pugixml reads prefixes as part of the names, so a fragment needs no
  // namespace declarations: only one root around it.
  std::string wrapped = "<fragment>";
  wrapped += xml;
  wrapped += "</fragment>";
  pugi::xml_document document;
  if (!document.load_buffer(wrapped.data(), wrapped.size(), pugi::parse_default, pugi::encoding_utf8)) return pictures;
  // The first child is the added root, whose children are the fragment's own elements.
  walk(document.first_child(), pictures);
  return pictures;
}

}  // namespace tessaro
