#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace sumerel::TokenDictionary {

// Command name (with its backslash) to the text that stands for it. Each
// table is built once, on first use (safe from several threads), and never
// changed.
using Table = std::unordered_map<std::string_view, std::string_view>;

const Table& lowercaseGreek();
const Table& uppercaseGreek();
const Table& variantGreek();
// Symbols, arrows, dots and spaces; \, is the one name that is not letters.
const Table& operators();
// The large operators that take limits: \sum, \int, \prod, \oint, \bigcup, \bigcap.
const Table& bareNary();
// The union of the five tables above (their names do not overlap).
const Table& all();
// Combining characters placed over a braced base.
const Table& accents();
// \sup, \inf and \lim with the text written for them.
const Table& limitOps();
// \sin, \log and the other names written upright before an argument.
const std::unordered_set<std::string_view>& functionNames();

// The character of a large operator's command; absent for any other name.
std::optional<std::string_view> naryOperator(std::string_view command);

}  // namespace sumerel::TokenDictionary
