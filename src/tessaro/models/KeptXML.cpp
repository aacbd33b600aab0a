/*
 * Carries XML that was read but not modelled back into regenerated parts. Finding, replacing and
 * filtering children all rest on keptNameMatches, so a child held as "tab" and one held as "w:tab"
 * are treated alike. keptRootStart opens a part and passes the remaining root attributes to
 * appendKeptAttributes; its caller has to write the end tag.
 */
#include "tessaro/models/KeptXML.h"

#include <algorithm>

#include "tessaro/xml/Namespaces.h"
#include "tessaro/xml/XMLEscape.h"
#include "tessaro/xml/XMLName.h"

namespace tessaro {

bool keptNameMatches(std::string_view kept, std::string_view slot) noexcept {
  if (kept == slot) return true;
  // A name held without prefix stands for the main-namespace element.
  return kept.find(':') == std::string_view::npos && slot.size() == kept.size() + 2 &&
         slot.substr(0, 2) == "w:" && slot.substr(2) == kept;
}

void replaceKept(std::vector<RawElement>& kept, std::string_view qualified, std::string replacement) {
  std::erase_if(kept, [&](const RawElement& e) { return keptNameMatches(e.name, qualified); });
  // The prefix is cut off, so "w:tab" is held as "tab". For a name without a colon, find gives
  // npos, npos + 1 wraps to 0 and the whole name is kept.
  if (!replacement.empty()) kept.push_back({std::string(qualified.substr(qualified.find(':') + 1)), replacement});
}

// The pointer leads into `kept`, so it must not be used after a change to the vector such as
// replaceKept.
const RawElement* findKept(const std::vector<RawElement>& kept, std::string_view qualified) {
  for (const auto& e : kept) {
    if (keptNameMatches(e.name, qualified)) return &e;
  }
  return nullptr;
}

std::vector<RawElement> keptExcept(const std::vector<RawElement>& kept, std::span<const std::string_view> written) {
  std::vector<RawElement> out;
  out.reserve(kept.size());
  for (const auto& child : kept) {
    const bool typed = std::any_of(written.begin(), written.end(),
                                   [&](std::string_view name) { return keptNameMatches(child.name, name); });
    if (!typed) out.push_back(child);
  }
  return out;
}

std::string keptRootStart(std::string_view root, const KeptAttributes& attributes) {
  const auto declared = [&attributes](const char* name, std::string_view standard) {
    auto it = attributes.find(name);
    return it == attributes.end() ? std::string(standard) : escapeXMLAttribute(it->second);
  };
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<";
  out += root;
  out += " xmlns:w=\"";
  out += declared("xmlns:w", ns::wordMain);
  out += "\"\n";
  // The "<" and the space after the name make the 2: "w:styles" has 8 characters, so 10 spaces put
  // both declarations in the same column.
  out.append(root.size() + 2, ' ');
  out += "xmlns:r=\"";
  out += declared("xmlns:r", ns::relationships);
  out += '"';
  // Both namespaces are already written above, and an attribute given twice would make the XML
  // malformed.
  appendKeptAttributes(out, attributes, {"xmlns:w", "xmlns:r"});
  out += '>';
  return out;
}

void appendKeptAttributes(std::string& out, const KeptAttributes& attributes,
                          std::initializer_list<std::string_view> typed) {
  appendKeptAttributes(out, attributes, std::span<const std::string_view>(typed.begin(), typed.size()));
}

void appendKeptAttributes(std::string& out, const KeptAttributes& attributes, std::span<const std::string_view> typed) {
  for (const auto& [name, value] : attributes) {
    if (!isXMLName(name)) continue;
    if (std::find(typed.begin(), typed.end(), std::string_view(name)) != typed.end()) continue;
    out += ' ';
    out += name;
    out += "=\"";
    out += escapeXMLAttribute(value);
    out += '"';
  }
}

}  // namespace tessaro
