/*
 * Builds the root start tag of a story part and makes a root ready for extension markup.
 * extensionsUsedIn scans XML text for known extension prefixes; declareIgnorable adds to an
 * attribute list, in place, the namespace declarations and the Ignorable entry such an extension
 * needs; StoryRootTag::render turns a finished list into text. No state is kept between calls, so
 * whatever the tag should declare must be in the list before render.
 */
#include "tessaro/models/StoryRootTag.h"

#include <algorithm>
#include <cctype>

#include "tessaro/xml/XMLEscape.h"
#include "tessaro/xml/XMLName.h"
#include "tessaro/xml/Namespaces.h"

namespace tessaro {
namespace {

// Only the value is escaped. The name goes out as it is, so callers pass fixed names or ones that
// isXMLName accepted.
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

// What declareIgnorable needs of an attribute list, whatever its container.
template <typename Attributes>
const std::string* findAttribute(const Attributes& attributes, std::string_view name) {
  // The pointer leads into the list itself and may not outlast a change to it. Null means absent,
  // which differs from an empty value.
  for (const auto& [key, value] : attributes) {
    if (key == name) return &value;
  }
  return nullptr;
}

void setAttribute(KeptAttributes& attributes, std::string name, std::string value) {
  attributes[std::move(name)] = std::move(value);
}

// Replaces the value where it stands or appends, so the order of the list is kept. With the
// overload for KeptAttributes it lets declareIgnorableIn work on both containers.
void setAttribute(std::vector<std::pair<std::string, std::string>>& attributes, std::string name, std::string value) {
  for (auto& [key, old] : attributes) {
    if (key == name) {
      old = std::move(value);
      return;
    }
  }
  attributes.emplace_back(std::move(name), std::move(value));
}

// Compares whole tokens: the list "w14 w15" holds w15 but not w1.
bool holdsToken(std::string_view list, std::string_view token) {
  std::size_t at = 0;
  while (at < list.size()) {
    const std::size_t start = list.find_first_not_of(" \t\r\n", at);
    if (start == std::string_view::npos) return false;
    const std::size_t end = std::min(list.find_first_of(" \t\r\n", start), list.size());
    if (list.substr(start, end - start) == token) return true;
    at = end;
  }
  return false;
}

// The prefix the root binds to `uri`, preferring `preferred`; empty when none.
template <typename Attributes>
std::string prefixBoundTo(const Attributes& attributes, std::string_view uri, std::string_view preferred) {
  const std::string declaration = "xmlns:" + std::string(preferred);
  if (const std::string* bound = findAttribute(attributes, declaration); bound && *bound == uri) {
    return std::string(preferred);
  }
  for (const auto& [key, value] : attributes) {
    // 6 is the length of "xmlns:". A default namespace, plain xmlns, is passed over because it
    // gives no prefix to name.
    if (startsWith(key, "xmlns:") && value == uri) return key.substr(6);
  }
  return {};
}

// `base` when the root does not bind it, else the first of base_2, base_3, ...
template <typename Attributes>
std::string freePrefix(const Attributes& attributes, std::string_view base) {
  std::string prefix(base);
  // With mc and mc_2 bound, prefix goes from mc to mc_2 to mc_3 and stops there.
  for (int n = 2; findAttribute(attributes, "xmlns:" + prefix); ++n) {
    prefix = std::string(base) + "_" + std::to_string(n);
  }
  return prefix;
}

// For a root that binds only w and an extension with the prefix w14, this adds xmlns:w14, xmlns:mc
// and mc:Ignorable with the value w14, and returns true. A second call finds all three and returns
// false.
template <typename Attributes>
bool declareIgnorableIn(Attributes& attributes, ExtensionNamespace extension) {
  bool changed = false;
  // A root that binds the extension's usual prefix to another namespace (a
  // pre-release one) keeps it: the extension gets a prefix of its own there,
  // and the markup written declares its namespace itself.
  std::string prefix = prefixBoundTo(attributes, extension.uri, extension.prefix);
  if (prefix.empty()) {
    prefix = freePrefix(attributes, extension.prefix);
    setAttribute(attributes, "xmlns:" + prefix, std::string(extension.uri));
    changed = true;
  }
  std::string mc = prefixBoundTo(attributes, ns::markupCompatibility, "mc");
  if (mc.empty()) {
    mc = freePrefix(attributes, "mc");
    setAttribute(attributes, "xmlns:" + mc, std::string(ns::markupCompatibility));
    changed = true;
  }
  const std::string ignorableName = mc + ":Ignorable";
  const std::string* ignorable = findAttribute(attributes, ignorableName);
  if (ignorable && holdsToken(*ignorable, prefix)) return changed;
  // A copy, since setAttribute overwrites or may relocate the string that ignorable points to.
  std::string list = ignorable ? *ignorable : std::string();
  if (list.find_first_not_of(" \t\r\n") != std::string::npos) list += ' ';
  list += prefix;
  setAttribute(attributes, ignorableName, std::move(list));
  return true;
}

}  // namespace

bool usesPrefix(std::string_view xml, std::string_view prefix) {
  const std::string qualified = std::string(prefix) + ":";
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  // A hit is only a candidate: the character before it and what follows the local name decide.
  // With the prefix w14, a start tag w14:checkbox counts, while aw14:id does not, and neither does
  // the declaration xmlns:w14, where no colon follows the prefix.
  for (std::size_t at = xml.find(qualified); at != std::string_view::npos; at = xml.find(qualified, at + 1)) {
    const char before = at > 0 ? xml[at - 1] : '\0';
    std::size_t end = at + qualified.size();
    // Bytes from 0x80 up belong to multi-byte UTF-8 characters and are taken as part of the name.
    // The cast matters: isalnum is undefined for most negative values.
    while (end < xml.size() && (std::isalnum(static_cast<unsigned char>(xml[end])) || xml[end] == '_' ||
                                xml[end] == '-' || xml[end] == '.' || static_cast<unsigned char>(xml[end]) >= 0x80)) {
      ++end;
    }
    if (end == at + qualified.size()) continue;  // no local name
    const char after = end < xml.size() ? xml[end] : '\0';
    if ((before == '<' || before == '/') && (space(after) || after == '>' || after == '/')) return true;
    if (space(before)) {
      // XML allows white space between an attribute's name and its equals sign; a word with no
      // equals sign after it does not count.
      std::size_t next = end;
      while (next < xml.size() && space(xml[next])) ++next;
      if (next < xml.size() && xml[next] == '=') return true;
    }
  }
  return false;
}

std::vector<ExtensionNamespace> extensionsUsedIn(std::string_view xml) {
  std::vector<ExtensionNamespace> used;
  for (const ExtensionNamespace& extension : {kWord2010Extension, kWord2012Extension}) {
    if (usesPrefix(xml, extension.prefix)) used.push_back(extension);
  }
  return used;
}

bool declareIgnorable(KeptAttributes& attributes, ExtensionNamespace extension) {
  return declareIgnorableIn(attributes, extension);
}

bool declareIgnorable(std::vector<std::pair<std::string, std::string>>& attributes, ExtensionNamespace extension) {
  return declareIgnorableIn(attributes, extension);
}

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
  // One entry is enough to leave the defaults out. Then only w and r are sure to be declared, so
  // v, o and w10 must be in the list if the content uses them.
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
    // w and r are taken aside because they are written first and in every case; listing them again
    // would repeat an attribute, which XML forbids.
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
