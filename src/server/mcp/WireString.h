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

}  // namespace velnor::mcp
