#include "tessaro/reader/SettingsReader.h"

#include <string_view>

#include "tessaro/reader/ReaderSupport.h"

namespace tessaro::reader {

SettingsRead parseSettings(const XMLPart& part) {
  SettingsRead read;
  const pugi::xml_node root = part.root();
  read.evenAndOddHeaders = onOffProperty(root, "w:evenAndOddHeaders").value_or(false);
  read.trackRevisions = onOffProperty(root, "w:trackRevisions").value_or(false);
  for (pugi::xml_attribute a : root.attributes()) read.kept.rootAttributes.emplace(a.name(), a.value());
  // The two switches are written from the model, every copy of them in its place.
  ClaimedChildren claims(part, root);
  claims.claim("w:evenAndOddHeaders");
  claims.claim("w:trackRevisions");
  claims.dropRepeats({"w:evenAndOddHeaders", "w:trackRevisions"});
  // Kept as read like any other child, and also read for the protection tools.
  if (pugi::xml_node protection = root.child("w:documentProtection")) {
    DocumentProtection p;
    for (pugi::xml_attribute a : protection.attributes()) p.attributes.emplace(a.name(), a.value());
    p.asRead = part.sourceOf(protection);
    read.protection = std::move(p);
  }
  read.kept.children = claims.kept();
  return read;
}

}  // namespace tessaro::reader
