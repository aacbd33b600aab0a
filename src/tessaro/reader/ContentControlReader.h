#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <optional>

#include "tessaro/reader/XMLPart.h"
#include "tessaro/models/ContentControl.h"

namespace tessaro::reader {

// The properties of a w:sdt (given the w:sdt, not its w:sdtPr): id (a plain
// decimal integer within 64 bits, negatives allowed; anything else leaves it
// empty), tag, alias, lock (unlocked for any value outside the three), the
// building block of the placeholder, the temporary and showing-placeholder
// flags (explicit off values read as off), the kind from the first child
// naming one, and every other child kept for writing back. Defaults when
// there is no w:sdtPr. Never fails.
StructuredDocumentTag parseSdtPr(const XMLPart& part, pugi::xml_node sdt);

// An inline w:sdt: its properties, its w:sdtEndPr, the XML of the children of
// its first w:sdtContent that are not content controls (as read), and each
// nested w:sdt read the same way with this control's id as parent and its
// 1-based place among the nested controls. The control keeps its source for
// writing back unchanged. Never fails.
ContentControl parseSDT(const XMLPart& part, pugi::xml_node sdt, std::optional<std::int64_t> parentSdtId,
                        std::int64_t position);

}  // namespace tessaro::reader
