#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaro {

// Texts that every match of an ICU regular expression must hold, read from
// the pattern without running it, so that a text without one of them can be
// passed over without the engine. Each is a run of literal characters that
// stands, unquantified or repeated at least once, in the pattern's main
// sequence or in a group that every match goes through (no alternation, not
// optional, no look-around); a run ends at anything else. Anything the
// reading is not sure of (inline flags, \Q quoting, nested sets, a
// quantifier without an atom, ill-formed UTF-8) gives no texts at all, and
// so does any alternation at the top. The texts are UTF-8, in pattern
// order, never empty.
std::vector<std::string> requiredLiterals(std::string_view pattern);

}  // namespace tessaro
