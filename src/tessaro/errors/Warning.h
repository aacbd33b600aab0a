#pragma once

#include <string>
#include <string_view>

namespace tessaro {

// The message as it appears on one warning line: ill-formed UTF-8 repaired,
// control characters (which could end the line or forge another) written as
// "\xHH".
std::string warningText(std::string_view message);

// Writes "Warning: " + warningText(message) and a line feed to standard
// error, as one write. Standard output carries the protocol only.
void writeWarning(std::string_view message);

}  // namespace tessaro
