/*
 * Works out where a new child element goes in a parent's bytes and which indentation goes with it.
 * The existing children are mapped to slot numbers from the schema table, the longest run already
 * in order is picked, and the new child is placed against that run. The result is an offset and a
 * text; the part itself is not changed.
 */
#include "tessaro/xml/ChildPlace.h"

#include <algorithm>
#include <vector>

#include "tessaro/errors/WordError.h"

namespace tessaro {
namespace {

std::string_view localNameOf(std::string_view qualified) {
  const std::size_t colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

// Which of `slots` keep the schema's order among themselves: the longest
// run of them in order (not necessarily side by side; equal slots, a
// repeated child, are in order).
std::vector<bool> longestRunInOrder(const std::vector<std::size_t>& slots) {
  std::vector<std::size_t> tails;  // by run length - 1: the index of the run's last slot
  // The size of the list stands for "no earlier slot" and also ends the walk back at the bottom.
  std::vector<std::size_t> before(slots.size(), slots.size());
  for (std::size_t i = 0; i < slots.size(); ++i) {
    // upper_bound, not lower_bound, so that a slot equal to a tail extends its run. With slots 0,
    // 5, 1, 2 the tails hold slots 0, then 0 5, then 0 1, then 0 1 2, and only the child with slot
    // 5 stays unmarked.
    const auto at = std::upper_bound(tails.begin(), tails.end(), slots[i],
                                     [&](std::size_t slot, std::size_t tail) { return slot < slots[tail]; });
    if (at != tails.begin()) before[i] = *(at - 1);
    if (at == tails.end()) {
      tails.push_back(i);
    } else {
      *at = i;
    }
  }
  std::vector<bool> kept(slots.size(), false);
  // Follows the links back from the end of the longest run; an empty list starts at the end mark
  // and the loop does not run.
  for (std::size_t i = tails.empty() ? slots.size() : tails.back(); i < slots.size(); i = before[i]) kept[i] = true;
  return kept;
}

XMLPart::ElementBytes bytesOrThrow(const XMLPart& part, pugi::xml_node element) {
  const auto bytes = part.bytesOf(element);
  if (!bytes) throw WordError::invalidFormat(part.path() + " without usable offsets");
  return *bytes;
}

}  // namespace

std::size_t childSlot(std::span<const std::string_view> order, std::string_view qualifiedName) {
  const std::string_view local = localNameOf(qualifiedName);
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (localNameOf(order[i]) == local) return i;
  }
  return order.size();
}

std::string_view spaceBefore(std::string_view text, std::size_t pos) {
  std::size_t start = pos;
  while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\t' || text[start - 1] == '\n' ||
                       text[start - 1] == '\r')) {
    --start;
  }
  return text.substr(start, pos - start);
}

ChildInsertion childInsertion(const XMLPart& part, pugi::xml_node parent, std::span<const std::string_view> order,
                              std::string_view name, std::string_view element,
                              const std::function<bool(pugi::xml_node)>& leaving) {
  const std::string& text = part.bytes();
  const std::size_t slot = childSlot(order, name);
  std::vector<pugi::xml_node> children;
  std::vector<std::size_t> slots;
  pugi::xml_node firstLeaving;
  for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    if (leaving && leaving(child)) {
      // Only the first leaving child is remembered, for its indentation, in case no other child
      // remains.
      if (!firstLeaving) firstLeaving = child;
      continue;
    }
    children.push_back(child);
    slots.push_back(childSlot(order, child.name()));
  }
  const std::vector<bool> ordered = longestRunInOrder(slots);
  pugi::xml_node last;
  for (std::size_t i = 0; i < children.size(); ++i) {
    // Later matches overwrite earlier ones, and equal slots count, so a new child lands after
    // existing children of the same name.
    if (ordered[i] && slots[i] <= slot) last = children[i];
  }
  if (last) {
    const auto bytes = bytesOrThrow(part, last);
    // The white space goes ahead of the element because the insertion point is directly after the
    // previous child's last byte.
    return {bytes.end, std::string(spaceBefore(text, bytes.begin)).append(element)};
  }
  if (!children.empty()) {
    const auto bytes = bytesOrThrow(part, children.front());
    // Here the white space follows the element. The new child uses the indentation already
    // standing before the first child, and that child needs a copy of it: a line break and two
    // spaces before a become the same before b and again before a.
    return {bytes.begin, std::string(element).append(spaceBefore(text, bytes.begin))};
  }
  // Every child leaves: the new one takes the first one's indentation, so
  // that a child put back where it was leaves the part as it was.
  const std::string_view indent =
      firstLeaving ? spaceBefore(text, bytesOrThrow(part, firstLeaving).begin) : std::string_view();
  return {bytesOrThrow(part, parent).startTagEnd, std::string(indent).append(element)};
}

}  // namespace tessaro
