/*
 * Merges modelled and kept XML children into one string in schema order. Both public overloads end
 * in write(), which ranks the kept children, sorts them and lets them in ahead of the modelled
 * children that outrank them. The slot overload first cuts its callback's output into modelled
 * children, and has write() keep same-named kept ones.
 */
#include "tessaro/models/SchemaPlace.h"

#include <algorithm>

#include "tessaro/models/KeptXML.h"

namespace tessaro {
namespace {

// Twice the schema index, so unknown names can sit between two known ones.
std::size_t rank(std::string_view name, std::span<const std::string_view> order, std::string_view lastName) {
  const auto at = [&](std::string_view n) {
    return static_cast<std::size_t>(
        std::find_if(order.begin(), order.end(), [&](std::string_view o) { return keptNameMatches(n, o); }) -
        order.begin());
  };
  const std::size_t i = at(name);
  if (i < order.size()) return 2 * i + 1;
  const std::size_t last = lastName.empty() ? order.size() : at(lastName);
  // Known names get odd ranks, so this even one falls between two of them: with order a, b, c and
  // lastName c, an unknown name gets 4, after b (3) and before c (5). Without lastName it gets 6,
  // past them all.
  return 2 * last;
}

std::string write(std::span<const ModelledChild> modelled, const std::vector<RawElement>& kept,
                  std::span<const std::string_view> order, std::string_view lastName, bool replaceSameName) {
  struct Pending {
    std::size_t rank;
    const RawElement* element;
  };
  std::vector<Pending> pending;
  pending.reserve(kept.size());
  for (const auto& child : kept) {
    // A modelled child with empty XML replaces nothing, so the kept child survives while the field
    // is unset.
    const bool replaced = replaceSameName && std::any_of(modelled.begin(), modelled.end(), [&](const ModelledChild& m) {
                            return !m.xml.empty() && keptNameMatches(child.name, m.name);
                          });
    if (!replaced) pending.push_back({rank(child.name, order, lastName), &child});
  }
  // Stable, so that children of equal rank keep their list order.
  std::stable_sort(pending.begin(), pending.end(), [](const Pending& a, const Pending& b) { return a.rank < b.rank; });

  std::string out;
  // What is written of `pending` is always a prefix: every kept child ranked
  // below the highest modelled child so far.
  auto next = pending.begin();
  for (const auto& m : modelled) {
    if (m.xml.empty()) continue;
    const std::size_t r = rank(m.name, order, lastName);
    // Strictly below, so a kept child of the same name follows the modelled one.
    for (; next != pending.end() && next->rank < r; ++next) out += next->element->xml;
    out += m.xml;
  }
  for (; next != pending.end(); ++next) out += next->element->xml;
  return out;
}

}  // namespace

std::string writeInSchemaOrder(std::span<const ModelledChild> modelled, const std::vector<RawElement>& kept,
                               std::span<const std::string_view> order, std::string_view lastName) {
  return write(modelled, kept, order, lastName, true);
}

void writeInSchemaOrder(std::string& out, std::span<const std::string_view> order, const std::vector<RawElement>& kept,
                        const std::function<void(std::size_t slot)>& writeSlot, std::string_view lastName) {
  // Each slot's content is taken back out of `out` and placed by the one writer.
  std::vector<ModelledChild> modelled;
  for (std::size_t slot = 0; slot < order.size(); ++slot) {
    const std::size_t before = out.size();
    writeSlot(slot);
    if (out.size() == before) continue;
    modelled.push_back({order[slot], out.substr(before)});
    // Cut back before the next slot runs, so that `out` ends with its earlier content and the
    // merged children are appended just once.
    out.resize(before);
  }
  out += write(modelled, kept, order, lastName, false);
}

}  // namespace tessaro
