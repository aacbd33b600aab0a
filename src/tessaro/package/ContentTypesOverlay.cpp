/*
 * Reads the package's content types into two maps, Overrides by part name and Defaults by
 * extension, and merges them with the writer's own entries into the text of a new part. The
 * merging methods are const and work on copies, so the entries as read stay available for
 * comparison. What is written and what is reported as dropped both come from the same Override
 * merge, so they agree as long as they are given the same arguments.
 */
#include "tessaro/package/ContentTypesOverlay.h"

#include <algorithm>

#include "tessaro/xml/XMLCharacters.h"
#include "tessaro/xml/XMLEscape.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro {
namespace {

// "ct:Override" gives "Override", and a name without a colon comes back whole. The result is a
// view into the argument and lives only as long as its text does.
std::string_view localName(std::string_view qualified) {
  const std::size_t colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The sizes are compared first because std::equal takes its length from `a` alone and would read
// past the end of a shorter `b`.
bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return lower(x) == lower(y);
         });
}

// A pattern is a plain prefix: "/word/header" covers "/word/header1.xml" and "/word/header12.xml"
// alike. With no patterns nothing is managed.
bool isManaged(std::string_view partName, const std::vector<std::string>& patterns) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return partName.starts_with(p); });
}

}  // namespace

std::map<std::string, std::string> ContentTypesOverlay::parseEntries(std::string_view text, std::string_view tag,
                                                                     std::string_view keyAttr) {
  std::map<std::string, std::string> out;
  if (isXMLBlank(text)) return out;
  XMLPart part(std::string(text), "[Content_Types].xml");
  const std::string key(keyAttr);
  // The tree is walked with an explicit stack instead of recursion, so deep nesting does not use
  // up call stack. Matching elements are found at any depth.
  std::vector<pugi::xml_node> stack{part.root()};
  while (!stack.empty()) {
    pugi::xml_node node = stack.back();
    stack.pop_back();
    if (equalsIgnoringASCIICase(localName(node.name()), tag)) {
      auto k = stringAttribute(node, key.c_str());
      auto type = stringAttribute(node, "ContentType");
      // An entry lacking either attribute is passed over. Assigning through the index lets a later
      // entry replace an earlier one, where emplace would keep the first.
      if (k && type) out[keepXMLCharacters(*k)] = keepXMLCharacters(*type);
    }
    // Pushed last to first, so that the first child is popped first and elements are visited in
    // document order. "The later entry wins" depends on this.
    for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling()) {
      if (child.type() == pugi::node_element) stack.push_back(child);
    }
  }
  return out;
}

ContentTypesOverlay ContentTypesOverlay::fromText(std::string_view text) {
  ContentTypesOverlay overlay;
  overlay.overrides = parseEntries(text, "Override", "PartName");
  overlay.defaults = parseEntries(text, "Default", "Extension");
  return overlay;
}

std::map<std::string, std::string> ContentTypesOverlay::mergedOverrides(
    const std::vector<PartDescriptor>& typedParts, const std::vector<std::string>& managedPatterns,
    const std::set<std::string>& stillUsed) const {
  std::map<std::string, std::string> out;
  for (const auto& [name, type] : overrides) {
    // With the pattern "/word/header", an existing "/word/header3.xml" goes unless `stillUsed`
    // holds it, while "/customXml/itemProps1.xml" stays.
    if (!isManaged(name, managedPatterns) || stillUsed.contains(name)) out.emplace(name, type);
  }
  // This has to follow the copy above: a typed part then overrides the type its name was read
  // with.
  for (const auto& part : typedParts) out[part.partName] = part.contentType;
  return out;
}

std::map<std::string, std::string> ContentTypesOverlay::mergedDefaults(
    const std::map<std::string, std::string>& requiredDefaults) const {
  std::map<std::string, std::string> out = defaults;
  // Each required extension is checked against the growing result, so "PNG" and "png" required
  // together add one entry. The scan is linear because the map's own lookup is case-sensitive. A
  // declared extension keeps the type it was read with, even if the required one differs.
  for (const auto& required : requiredDefaults) {
    const bool declared = std::any_of(out.begin(), out.end(), [&](const auto& entry) {
      return equalsIgnoringASCIICase(entry.first, required.first);
    });
    if (!declared) out.emplace(required);
  }
  return out;
}

std::string ContentTypesOverlay::merge(const std::vector<PartDescriptor>& typedParts,
                                       const std::vector<std::string>& managedPatterns,
                                       const std::map<std::string, std::string>& requiredDefaults,
                                       const std::set<std::string>& stillUsed) const {
  return serialize(mergedDefaults(requiredDefaults), mergedOverrides(typedParts, managedPatterns, stillUsed));
}

std::vector<std::string> ContentTypesOverlay::droppedOverrides(const std::vector<PartDescriptor>& typedParts,
                                                               const std::vector<std::string>& managedPatterns,
                                                               const std::set<std::string>& stillUsed) const {
  // Comparing names against the merged result means that a part whose type merely changes is not
  // reported as dropped.
  const auto merged = mergedOverrides(typedParts, managedPatterns, stillUsed);
  std::vector<std::string> out;
  for (const auto& [name, type] : overrides) {
    if (!merged.contains(name)) out.push_back(name);
  }
  return out;
}

std::string ContentTypesOverlay::serialize(const std::map<std::string, std::string>& defaults,
                                           const std::map<std::string, std::string>& overrides) {
  auto escaped = [](std::string_view value) { return escapeXMLAttributeValue(value, XMLEntities::four); };
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types xmlns=\"";
  out += kContentTypesNamespace;
  out += "\">";
  for (const auto& [extension, type] : defaults) {
    out += "<Default Extension=\"" + escaped(extension) + "\" ContentType=\"" + escaped(type) + "\"/>";
  }
  for (const auto& [name, type] : overrides) {
    out += "<Override PartName=\"" + escaped(name) + "\" ContentType=\"" + escaped(type) + "\"/>";
  }
  out += "</Types>";
  return out;
}

}  // namespace tessaro
