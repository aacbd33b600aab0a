#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "tessaro/models/KeptXML.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader::StrictValues {

// The read side of what writer/StrictSpelling writes: a Strict part (its root
// binds w to the Strict main namespace, XMLPart::strict) spells some values
// otherwise than Transitional, which the model holds. Read from such a part,
// each comes into the model as its Transitional twin, so the read tools show
// it as they show a Transitional file's, and the writer spells it back.
// In a Transitional part everything reads exactly as before.

// An alignment value (w:jc, w:lvlJc): "start" is "left", "end" is "right".
std::string_view alignment(const XMLPart& part, std::string_view value) noexcept;

// A length in twips: an integer, or in a Strict part a universal measure
// ("36pt", "2.54cm", "1in", "10mm", "3pc", "3pi") to the nearest twip.
std::optional<std::int64_t> twips(const XMLPart& part, pugi::xml_node element, const char* name);
// The same for a length kept as text, read as from a Strict part or not
// (an edit of kept XML knows its package's form, not its part).
std::optional<std::int64_t> twips(std::string_view text, bool strict);

// An indent side of w:ind by its Transitional name (w:left, w:right,
// w:firstLine, w:hanging): a Strict part names the sides w:start and w:end.
std::optional<std::int64_t> indent(const XMLPart& part, pugi::xml_node ind, const char* name);
// The attribute such a side is read from: w:start or w:end where a Strict
// part's w:ind holds it, else `name`.
const char* indentName(const XMLPart& part, pugi::xml_node ind, const char* name);

// The w:w of a width element: an integer, or in a Strict part a percentage
// ("50%", held as fiftieths of a percent: 2500) or a universal measure.
std::optional<std::int64_t> width(const XMLPart& part, pugi::xml_node element);

// The attributes of w:ind kept beside the typed fields, which stand for the
// `typed` names (Transitional) and, in a Strict part, for w:start and w:end.
KeptAttributes keptIndentAttributes(const XMLPart& part, pugi::xml_node ind,
                                    std::initializer_list<std::string_view> typed);

}  // namespace tessaro::reader::StrictValues
