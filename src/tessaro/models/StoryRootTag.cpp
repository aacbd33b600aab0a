#include "tessaro/models/StoryRootTag.h"

#include "tessaro/xml/XMLEscape.h"
#include "tessaro/xml/XMLName.h"
#include "tessaro/xml/Namespaces.h"

namespace tessaro {
namespace {

void appendAttribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  out += escapeXMLAttributeValue(value, XMLEntities::four);
  out += '"';
}

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

std::vector<StoryRootTag::Attribute> StoryRootTag::defaultAttributes(std::string_view elementName) {
  std::vector<Attribute> attributes{{"xmlns:w", std::string(ns::wordMain)}};
  if (elementName == "w:hdr" || elementName == "w:ftr") {
    attributes.emplace_back("xmlns:r", ns::relationships);
    attributes.emplace_back("xmlns:v", ns::vml);
    attributes.emplace_back("xmlns:o", ns::office);
    attributes.emplace_back("xmlns:w10", ns::wordVml);
  } else if (elementName == "w:footnotes" || elementName == "w:endnotes") {
    attributes.emplace_back("xmlns:r", ns::relationships);
  }
  return attributes;
}

std::string StoryRootTag::render(std::string_view elementName, const KeptAttributes& attributes) {
  std::string out = "<";
  out += elementName;
  if (attributes.empty()) {
    for (const auto& [name, value] : defaultAttributes(elementName)) appendAttribute(out, name, value);
    out += '>';
    return out;
  }

  // An empty prefix declaration is not allowed in XML 1.0 namespaces; it is
  // taken as missing. Names that are not XML names could only break the tag.
  std::string_view mainNamespace = ns::wordMain;
  std::string_view relationshipsNamespace = ns::relationships;
  std::vector<const KeptAttributes::value_type*> namespaces;
  std::vector<const KeptAttributes::value_type*> others;
  for (const auto& entry : attributes) {
    const auto& [name, value] = entry;
    if (name == "xmlns:w") {
      if (!value.empty()) mainNamespace = value;
    } else if (name == "xmlns:r") {
      if (!value.empty()) relationshipsNamespace = value;
    } else if (!isXMLName(name)) {
      continue;
    } else if (startsWith(name, "xmlns:")) {
      if (!value.empty()) namespaces.push_back(&entry);
    } else {
      others.push_back(&entry);
    }
  }
  // The map is ordered by name (bytes of UTF-8, hence code points), so both
  // lists are already sorted.
  appendAttribute(out, "xmlns:w", mainNamespace);
  appendAttribute(out, "xmlns:r", relationshipsNamespace);
  for (const auto* entry : namespaces) appendAttribute(out, entry->first, entry->second);
  for (const auto* entry : others) appendAttribute(out, entry->first, entry->second);
  out += '>';
  return out;
}

}  // namespace tessaro
