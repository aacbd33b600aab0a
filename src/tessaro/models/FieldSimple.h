#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/Run.h"
#include "tessaro/text/SourceText.h"

namespace tessaro {

// A w:fldSimple kept from a read document: the instruction in one attribute
// and the displayed result as runs.
struct FieldSimple {
  std::string instr;  // unescaped, e.g. " PAGE "
  std::vector<Run> runs;
  // Other attributes by qualified name; a map, so they are written sorted.
  std::map<std::string, std::string> rawAttributes{};
  // The element as read (with any non-run children it held); written back
  // while unchanged.
  SourceText source{};

  // The element as read when unchanged, else generateXML().
  std::string toXML() const;
  // The element, always with an opening and a closing tag. Kept attributes
  // come after w:instr in name order; one named w:instr, or whose name is not
  // an XML name, is not written.
  std::string generateXML() const;

  friend bool operator==(const FieldSimple&, const FieldSimple&) = default;
};

// The five-entity escaper of the field writers. It behaves as the attribute
// escaper: characters XML forbids are dropped and tab, line feed and carriage
// return become character references, so its result is safe both in element
// content and in attribute values.
std::string escapeXMLForField(std::string_view text);

}  // namespace tessaro
