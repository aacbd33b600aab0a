#pragma once

#include <string>
#include <string_view>

namespace velnor::mcp {

// Appends `text` as a JSON string, quotes included, with exactly the bytes
// toWire gives for the same string: UTF-8 kept as it stands, `"` `\` and the
// C0 controls escaped (\b \t \n \f \r by name, the others as \u00xx in
// lower-case hex), each ill-formed sequence replaced by one U+FFFD. One pass,
// no intermediate copy, never throws on bad bytes: a long tool reply is
// framed with it straight into its response line.
void appendWireString(std::string& out, std::string_view text);

// The same without the quotes. A text cut where a byte is not a UTF-8
// continuation byte (wireCutAtOrAfter) gives, piece after piece, the bytes
// it gives whole: no sequence, well-formed or not, reaches across such a cut.
void appendWireChars(std::string& out, std::string_view text);

// The first position from `at` (at most the text's size) where a byte is not
// a continuation byte: at most three bytes on in well-formed UTF-8.
std::size_t wireCutAtOrAfter(std::string_view text, std::size_t at) noexcept;

}  // namespace velnor::mcp
