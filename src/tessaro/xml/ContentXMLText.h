#pragma once

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tessaro {

// The text a reader sees in run-level content XML (a content control's
// content): the texts of every element named "t" (w:t, m:t, a:t: by local
// name, whatever the prefix), in document order, joined with nothing;
// w:delText, w:instrText and whole nested w:sdt elements are skipped (nested
// controls are read on their own), and so is every branch of an
// mc:AlternateContent but the one shown (its first mc:Choice, else its
// mc:Fallback), which holds the same content again for other readers. The content is parsed inside a root that
// binds the prefix w. Empty when the content holds no "<w:t" or is not
// well-formed. Never fails, for any bytes.
std::string flatTextOfContentXML(std::string_view xml);

// The pieces the readers and editors of content XML share.
namespace contentxml {

// The name after the prefix.
std::string_view localName(pugi::xml_node node);

// The string value of an element: all text below it, in order. Iterative,
// so deeply nested content cannot exhaust the stack.
void appendStringValue(pugi::xml_node element, std::string& out);
std::string stringValue(pugi::xml_node element);

// The text elements of content XML below `root`, depth first in document
// order: "t" is taken whole, w:sdt, w:delText, w:instrText and the branches
// of alternate content not shown are not entered, every other element is.
// Iterative, as above.
std::vector<pugi::xml_node> textElements(pugi::xml_node root);
// The branches of alternate content below `root` that textElements passes
// over, in document order.
std::vector<pugi::xml_node> hiddenBranches(pugi::xml_node root);

// Where each mc:Fallback of XML text begins and where its end tag ends, the
// outermost only, in order, found without parsing: alternate content holds
// what it shows twice, and Word shows the choice. A fallback left open hides
// nothing.
std::vector<std::pair<std::size_t, std::size_t>> fallbackSpans(std::string_view xml);

// Content XML is a run of elements with no root of its own: it is parsed
// between these, which bind the prefix w.
std::string wrapperStart();
inline constexpr std::string_view kWrapperEnd = "</__sdtcontent>";

}  // namespace contentxml
}  // namespace tessaro
