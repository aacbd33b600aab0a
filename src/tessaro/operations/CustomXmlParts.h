#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tessaro/zip/PackageArchive.h"

namespace tessaro {

// A custom XML part of a package (customXml/itemN.xml, the data that
// content controls bind to), with what its properties part and its own
// root say of it. A value that is not there, or a part that does not read
// as XML (one holding a document type declaration included), leaves its
// field empty.
struct CustomXmlPart {
  std::string partName;                     // as stored
  std::optional<std::string> itemId;        // ds:itemID of customXml/itemPropsN.xml
  std::vector<std::string> schemaNamespaces; // its ds:schemaRef ds:uri values, in order
  std::optional<std::string> rootElement;   // the root's name as written ("b:Sources")
};

// The package's custom XML parts, by item number.
std::vector<CustomXmlPart> customXmlParts(const PackageArchive& package);

}  // namespace tessaro
