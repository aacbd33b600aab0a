#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/RawElement.h"

namespace tessaro {

// The one writer of a parent's children in schema order: the modelled
// children as the model writes them, with the children kept from a read
// element put back in their schema place.
//
// `order` names the parent's children in schema order ("w:pStyle", or "b"
// where the kept names are local); a kept child's name (local, or
// qualified) matches the "w:" name of the same local name. A kept child goes
// before the first modelled child written after it whose name comes later
// in `order`, else after all of them; kept children that go to the same
// place are written in schema order, those of one name in their list order.
// A kept child whose name `order` does not know goes just before
// `lastName` (extensions precede a change record), or at the end when
// `lastName` is empty.

// One modelled child as a writer produces it: its name as `order` spells
// it and its XML (empty when the field is not set).
struct ModelledChild {
  std::string_view name;
  std::string xml;
};

// The modelled children in the writer's own order. A kept child is dropped
// when a modelled child of the same name is written: the model's value
// replaced what was read.
std::string writeInSchemaOrder(std::span<const ModelledChild> modelled, const std::vector<RawElement>& kept,
                               std::span<const std::string_view> order, std::string_view lastName = {});

// The modelled children slot by slot: writeSlot(i) appends the modelled
// content of `order[i]` (or nothing), so kept children of a slot follow its
// modelled content. No kept child is dropped: the caller leaves out those a
// typed field stands for (keptExcept), and keeps those that stand beside
// the modelled ones (a repeated header reference, a level the model could
// not read).
void writeInSchemaOrder(std::string& out, std::span<const std::string_view> order, const std::vector<RawElement>& kept,
                        const std::function<void(std::size_t slot)>& writeSlot, std::string_view lastName = {});

}  // namespace tessaro
