#pragma once

#include <pugixml.hpp>

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/KeptXML.h"
#include "tessaro/models/OnOff.h"
#include "tessaro/models/RawElement.h"
#include "tessaro/xml/EnumNames.h"
#include "tessaro/xml/XMLCharacters.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// The part of a qualified name after its prefix ("t" for "w:t").
std::string_view localName(pugi::xml_node node) noexcept;

// Appends the XPath string value of `node` to `out`: the text and CDATA of
// every descendant, in document order.
void appendStringValue(pugi::xml_node node, std::string& out);

// True for an element whose local name is one of `names`, whatever its prefix.
bool hasLocalName(pugi::xml_node node, std::initializer_list<std::string_view> names) noexcept;

// The first element below `start` (not `start` itself), depth first in
// document order, whose local name is one of `names`.
pugi::xml_node findFirstDescendant(pugi::xml_node start, std::initializer_list<std::string_view> names);

// An attribute's value as model text; empty when the attribute is missing.
std::optional<std::string> textAttribute(pugi::xml_node element, const char* name);

// An attribute naming a case of E; empty when missing or naming none.
template <NamedEnum E>
std::optional<E> enumAttribute(pugi::xml_node element, const char* name) {
  const pugi::xml_attribute a = element.attribute(name);
  if (!a) return std::nullopt;
  return fromRawValue<E>(a.value());
}

// The on/off value of an element from its w:val; empty for a value Word does
// not know (the caller keeps such an element as written).
std::optional<OnOff> onOffValue(pugi::xml_node element) noexcept;

// The items of a formatting summary joined by ", "; `nothing` when there are none.
std::string joinedSummary(const std::vector<std::string>& items, std::string_view nothing);

// Every attribute of the element, by qualified name, with its value as model
// text, except the names in `typed` (a typed field stands for them).
KeptAttributes keptAttributes(pugi::xml_node element, std::initializer_list<std::string_view> typed = {});

// The one way a property reader claims the children its typed fields stand
// for; every other child is kept as read, for the writer to put back in its
// schema place. A claimed child whose value the model cannot hold is given
// back (release) and so kept too. A dropped child is neither modelled nor
// kept: a later copy of a modelled name, a change record another reader
// turns into a revision.
class ClaimedChildren {
 public:
  ClaimedChildren(const XMLPart& part, pugi::xml_node parent) : part_(part), parent_(parent) {}

  // The first child of the qualified name, claimed; empty when there is none.
  pugi::xml_node claim(const char* name);
  // A child met while walking the children, claimed.
  void claim(pugi::xml_node child);
  // A claimed child kept as read after all.
  void release(pugi::xml_node child);

  // The on/off value of the first child of the name, claimed; a value Word
  // does not know leaves the child kept and the value not set.
  OnOff onOff(const char* name);
  // The case of E named by an attribute of the first child of the name,
  // claimed; the child is kept when the attribute names no case.
  template <NamedEnum E>
  std::optional<E> enumValue(const char* name, const char* attribute) {
    pugi::xml_node child = claim(name);
    std::optional<E> value = enumAttribute<E>(child, attribute);
    if (child && !value) release(child);
    return value;
  }
  bool claimed(pugi::xml_node child) const;

  void drop(pugi::xml_node child);
  // Every child of the qualified names but the first of each.
  void dropRepeats(std::initializer_list<std::string_view> names);

  // The element children neither claimed nor dropped, as read, in document
  // order: by local name in the main namespace, by qualified name in others.
  std::vector<RawElement> kept() const;

 private:
  const XMLPart& part_;
  pugi::xml_node parent_;
  std::vector<pugi::xml_node> claimed_;
  std::vector<pugi::xml_node> dropped_;
};

}  // namespace tessaro::reader
