#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaro {

// The one integer parser for files and arguments: an optional sign and ASCII
// digits making up the whole text, within int64_t. Anything else is empty.
std::optional<std::int64_t> parseInt64(std::string_view text) noexcept;

// Checked arithmetic: empty on overflow, never a wrap.
std::optional<std::int64_t> checkedAdd(std::int64_t a, std::int64_t b) noexcept;
std::optional<std::int64_t> checkedMultiply(std::int64_t a, std::int64_t b) noexcept;

// The same, throwing WordError::invalidFormat naming `what` on overflow; for
// "largest id + 1" and size products.
std::int64_t addOrThrow(std::int64_t a, std::int64_t b, std::string_view what);
std::int64_t multiplyOrThrow(std::int64_t a, std::int64_t b, std::string_view what);

// The shortest text that reads back as the same double; with
// forceFraction, a whole number gets ".0" ("12.0").
std::string formatDouble(double value, bool forceFraction = false);

// Decimal digits grouped by "," every three, whatever the process locale.
std::string groupThousands(std::int64_t value);

// Six hexadecimal digits (either case), nothing else: an RGB colour as parts
// store it.
bool isSixHexDigits(std::string_view text) noexcept;

}  // namespace tessaro
