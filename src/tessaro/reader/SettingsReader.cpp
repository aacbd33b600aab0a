#include "tessaro/reader/SettingsReader.h"

#include <string_view>

namespace tessaro::reader {

SettingsRead parseSettings(const XMLPart& part) {
  SettingsRead read;
  const pugi::xml_node root = part.root();
  read.evenAndOddHeaders = onOffProperty(root, "w:evenAndOddHeaders").value_or(false);
  read.trackRevisions = onOffProperty(root, "w:trackRevisions").value_or(false);
  for (pugi::xml_attribute a : root.attributes()) read.kept.rootAttributes.emplace(a.name(), a.value());
  for (pugi::xml_node child : root.children()) {
    if (child.type() != pugi::node_element) continue;
    const std::string_view name = child.name();
    if (name == "w:evenAndOddHeaders" || name == "w:trackRevisions") continue;
    const std::size_t colon = name.find(':');
    read.kept.children.push_back(
        {std::string(colon == std::string_view::npos ? name : name.substr(colon + 1)), part.sourceOf(child)});
  }
  return read;
}

}  // namespace tessaro::reader
