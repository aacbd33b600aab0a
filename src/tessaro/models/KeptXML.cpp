#include "tessaro/models/KeptXML.h"

#include <algorithm>

#include "tessaro/io/XMLEscape.h"
#include "tessaro/io/XMLName.h"

namespace tessaro {
namespace {

bool nameMatches(std::string_view kept, std::string_view slot) {
  if (kept == slot) return true;
  // A name held without prefix stands for the main-namespace element.
  return kept.find(':') == std::string_view::npos && slot.size() == kept.size() + 2 &&
         slot.substr(0, 2) == "w:" && slot.substr(2) == kept;
}

std::size_t slotOf(std::string_view name, std::span<const std::string_view> order) {
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (nameMatches(name, order[i])) return i;
  }
  return order.size();
}

}  // namespace

void writeInSchemaOrder(std::string& out, std::span<const std::string_view> order,
                        const std::vector<RawElement>& kept,
                        const std::function<void(std::size_t slot)>& writeSlot) {
  std::vector<std::size_t> slots;
  slots.reserve(kept.size());
  for (const auto& child : kept) slots.push_back(slotOf(child.name, order));
  for (std::size_t slot = 0; slot <= order.size(); ++slot) {
    if (slot < order.size()) writeSlot(slot);
    for (std::size_t i = 0; i < kept.size(); ++i) {
      if (slots[i] == slot) out += kept[i].xml;
    }
  }
}

void appendKeptAttributes(std::string& out, const KeptAttributes& attributes,
                          std::initializer_list<std::string_view> typed) {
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
