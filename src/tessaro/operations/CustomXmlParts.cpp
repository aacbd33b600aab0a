/*
 * Lists a package's custom XML parts by pairing file names that carry the same number. One pass
 * over the names splits them into items and properties parts; then each item is read for its root
 * name, and its partner for the id and schema namespaces. Both reads go through one helper that
 * swallows exceptions, so an item that does not read still gets its entry, with whatever fields
 * could be filled.
 */
#include "tessaro/operations/CustomXmlParts.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <string_view>
#include <utility>

#include "tessaro/text/Numbers.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro {
namespace {

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// N of "customXml/" + stem + N + ".xml" (part names match without case);
// none for any other name.
std::optional<std::int64_t> itemNumber(std::string_view name, std::string_view stem) {
  constexpr std::string_view folder = "customXml/";
  constexpr std::string_view extension = ".xml";
  // At least one character must be left for the number; this also keeps the substr calls below in
  // range and the stem clear of the extension.
  if (name.size() <= folder.size() + stem.size() + extension.size()) return std::nullopt;
  if (!equalsIgnoringAsciiCase(name.substr(0, folder.size()), folder) ||
      !equalsIgnoringAsciiCase(name.substr(folder.size(), stem.size()), stem) ||
      !equalsIgnoringAsciiCase(name.substr(name.size() - extension.size()), extension)) {
    return std::nullopt;
  }
  const std::string_view digits =
      name.substr(folder.size() + stem.size(), name.size() - folder.size() - stem.size() - extension.size());
  // A signed number is turned away here, so "customXml/item-1.xml" is no item.
  if (digits.empty() || digits.front() == '+' || digits.front() == '-') return std::nullopt;
  return parseInt64(digits);
}

// "ds:itemID" gives "itemID"; a name without a colon comes back whole.
std::string_view localName(std::string_view qualified) {
  const std::size_t colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// The part read as XML the way every part is (no document type
// declaration, no entity beyond the predefined ones); none when it does not
// read.
template <typename Read>
void readXML(const PackageArchive& package, const std::string& name, const Read& read) {
  try {
    std::optional<std::string> bytes = package.read(name);
    if (!bytes) return;
    const XMLPart part(std::move(*bytes), name);
    // The node is a handle on the tree `part` holds, which ends with this scope, so `read` must
    // copy what it keeps.
    if (part.root()) read(part.root());
  } catch (const std::exception&) {
    // A part that does not read leaves its values out.
  }
}

}  // namespace

std::vector<CustomXmlPart> customXmlParts(const PackageArchive& package) {
  std::vector<std::pair<std::int64_t, std::string>> items;
  std::vector<std::pair<std::int64_t, std::string>> properties;
  for (std::string& name : package.fileNames()) {
    // With the stem "item", "customXml/itemProps3.xml" leaves "Props3", which is no number, so the
    // name goes on to the second test, still unmoved.
    if (const auto n = itemNumber(name, "item")) {
      items.emplace_back(*n, std::move(name));
    } else if (const auto p = itemNumber(name, "itemProps")) {
      properties.emplace_back(*p, std::move(name));
    }
  }
  // By number and not by text, so item2 comes before item10; equal numbers fall back to name
  // order.
  std::sort(items.begin(), items.end());
  std::vector<CustomXmlPart> parts;
  for (auto& [n, name] : items) {
    CustomXmlPart part;
    part.partName = std::move(name);
    readXML(package, part.partName, [&](pugi::xml_node root) {
      part.rootElement = std::string(root.name());
    });
    const auto props = std::find_if(properties.begin(), properties.end(),
                                    [n = n](const auto& entry) { return entry.first == n; });
    if (props != properties.end()) {
      readXML(package, props->second, [&](pugi::xml_node root) {
        // Names are compared without their prefix, so a part may bind the namespace to another one
        // than "ds".
        if (localName(root.name()) != "datastoreItem") return;
        for (pugi::xml_attribute attribute : root.attributes()) {
          if (localName(attribute.name()) == "itemID") part.itemId = attribute.value();
        }
        for (pugi::xml_node refs : root.children()) {
          if (localName(refs.name()) != "schemaRefs") continue;
          for (pugi::xml_node ref : refs.children()) {
            if (localName(ref.name()) != "schemaRef") continue;
            for (pugi::xml_attribute attribute : ref.attributes()) {
              if (localName(attribute.name()) == "uri") part.schemaNamespaces.emplace_back(attribute.value());
            }
          }
        }
      });
    }
    parts.push_back(std::move(part));
  }
  return parts;
}

}  // namespace tessaro
