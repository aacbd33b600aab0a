#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro {

class ChangePick;

// Tracked changes inside XML the model keeps as read (a revision wrapper
// holding more than runs, math, smart tags, custom XML), resolved on the
// text of that XML.

// Whether the XML text holds a change (a quick look, no parse).
bool holdsKeptChanges(std::string_view xml);
// The change elements the XML text holds, by qualified name ("w:ins"), each
// added to `names` once, in order.
void changeElementNamesIn(std::string_view xml, std::vector<std::string>& names);

// Whether an element of this local name only marks where a move or a
// tracked custom XML change begins or ends (w:moveFromRangeStart,
// w:customXmlInsRangeEnd, ...): settling the change takes it away.
bool isChangeRangeMarker(std::string_view localName);

// Whether an element of this local name marks a range that outlives any
// change around it (bookmarks, comment ranges, permissions).
bool isLastingRangeMarker(std::string_view localName);

// What stands in place of a kept wrapper (`tagEnd` is the end of its start
// tag, `closeAt` the start of its end tag) once it is resolved: its content
// as read, or, when the content goes, the range markers (bookmarks, comment
// ranges, permissions) found in it, so that a range whose other end stands
// outside still closes. With `nestedAccept`, the changes nested in the kept
// content are resolved too, accepted or rejected as it says.
std::string resolvedKeptWrapper(const std::string& wrapperXML, std::size_t tagEnd, std::size_t closeAt,
                                bool keepContent, std::optional<bool> nestedAccept);

// The kept element with every change inside it accepted or rejected: added
// content kept and unwrapped, removed content gone but for its range
// markers, property changes made final, numbering, rows and paragraph marks
// added or removed under tracking kept or taken away. A kept wrapper itself
// gives its content (or nothing). Empty when the element holds
// no change (or is not well-formed), so the caller keeps it untouched.
// With a pick, only the changes it takes are settled (it meets every change
// the element holds, unknown ones too).
std::optional<std::string> settledKeptElement(const std::string& xml, bool accept, ChangePick* pick = nullptr);

}  // namespace tessaro
