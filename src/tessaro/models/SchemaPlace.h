#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/RawElement.h"

namespace tessaro {

// One modelled child as a writer produces it: its local name and its XML
// (empty when the field is not set).
struct ModelledChild {
  std::string_view name;
  std::string xml;
};

// Writes a parent's modelled children in the writer's own order with the
// children kept from a read element put back in their schema place: a kept
// child goes before the first modelled child written after it whose name
// comes later in `schemaOrder`, else after all of them. Kept children keep
// their list order; a name the order does not know sorts just before
// `lastName` (extensions precede a change record), or at the end when
// `lastName` is empty. A kept child is dropped when a modelled child of the
// same name is written: the model's value replaced what was read.
std::string writeWithKeptChildren(std::span<const ModelledChild> modelled, const std::vector<RawElement>* kept,
                                  std::span<const std::string_view> schemaOrder, std::string_view lastName = {});

}  // namespace tessaro
