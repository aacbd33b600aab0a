#include "tessaro/models/KeptXML.h"

#include <algorithm>
#include <limits>

#include "tessaro/xml/XMLEscape.h"
#include "tessaro/xml/XMLName.h"

namespace tessaro {

bool keptNameMatches(std::string_view kept, std::string_view slot) noexcept {
  if (kept == slot) return true;
  // A name held without prefix stands for the main-namespace element.
  return kept.find(':') == std::string_view::npos && slot.size() == kept.size() + 2 &&
         slot.substr(0, 2) == "w:" && slot.substr(2) == kept;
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

void writeByPosition(std::size_t modelledCount, const std::vector<std::int64_t>& keptPositions,
                     const std::function<void(std::size_t index)>& writeModelled,
                     const std::function<void(std::size_t index)>& writeKept) {
  std::vector<std::size_t> order(keptPositions.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keptPositions[a] < keptPositions[b]; });
  std::size_t modelled = 0;
  std::size_t kept = 0;
  // The place being filled; a position at or before it is due.
  std::int64_t place = 1;
  while (modelled < modelledCount || kept < order.size()) {
    const bool keptDue = kept < order.size() && (modelled == modelledCount || keptPositions[order[kept]] <= place);
    if (keptDue) {
      writeKept(order[kept++]);
    } else {
      writeModelled(modelled++);
    }
    if (place < std::numeric_limits<std::int64_t>::max()) ++place;
  }
}

std::string sourceOr(const SourceXML& source, std::string generated) {
  if (source && fingerprintOf(generated) == source.fingerprint) return source.xml;
  return generated;
}

std::string keptRootStart(std::string_view root, const KeptAttributes& attributes) {
  const auto declared = [&attributes](const char* name, std::string_view standard) {
    auto it = attributes.find(name);
    return it == attributes.end() ? std::string(standard) : escapeXMLAttribute(it->second);
  };
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<";
  out += root;
  out += " xmlns:w=\"";
  out += declared("xmlns:w", "http://schemas.openxmlformats.org/wordprocessingml/2006/main");
  out += "\"\n";
  out.append(root.size() + 2, ' ');
  out += "xmlns:r=\"";
  out += declared("xmlns:r", "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
  out += '"';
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
