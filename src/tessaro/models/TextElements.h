#pragma once

#include <string>
#include <string_view>

namespace tessaro {

// A run's text as elements `name` (w:t, w:delText), each carriage return in one
// of its own; xml:space="preserve" on every one, or where the piece needs it.
// textElementXML writes w:t through it.
void appendTextElements(std::string_view text, std::string& out, std::string_view name, bool alwaysPreserve);

}  // namespace tessaro
