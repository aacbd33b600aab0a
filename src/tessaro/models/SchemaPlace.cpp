#include "tessaro/models/SchemaPlace.h"

#include <algorithm>
#include <cstddef>

namespace tessaro {
namespace {

// Twice the schema index, so unknown names can sit between two known ones.
std::size_t rank(std::string_view name, std::span<const std::string_view> order, std::string_view lastName) {
  const auto at = [&](std::string_view n) {
    return static_cast<std::size_t>(std::find(order.begin(), order.end(), n) - order.begin());
  };
  const std::size_t i = at(name);
  if (i < order.size()) return 2 * i + 1;
  const std::size_t last = lastName.empty() ? order.size() : at(lastName);
  return 2 * last;
}

}  // namespace

std::string writeWithKeptChildren(std::span<const ModelledChild> modelled, const std::vector<RawElement>* kept,
                                  std::span<const std::string_view> schemaOrder, std::string_view lastName) {
  std::string out;
  std::vector<const RawElement*> pending;
  if (kept) {
    for (const auto& child : *kept) {
      const bool replaced = std::any_of(modelled.begin(), modelled.end(), [&](const ModelledChild& m) {
        return !m.xml.empty() && m.name == child.name;
      });
      if (!replaced) pending.push_back(&child);
    }
  }
  for (const auto& m : modelled) {
    if (m.xml.empty()) continue;
    const std::size_t r = rank(m.name, schemaOrder, lastName);
    auto it = pending.begin();
    while (it != pending.end()) {
      if (rank((*it)->name, schemaOrder, lastName) < r) {
        out += (*it)->xml;
        it = pending.erase(it);
      } else {
        ++it;
      }
    }
    out += m.xml;
  }
  for (const RawElement* child : pending) out += child->xml;
  return out;
}

}  // namespace tessaro
