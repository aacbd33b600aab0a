#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace tessaro {

// The internet date-and-time form, strictly: "YYYY-MM-DDTHH:MM:SS" followed
// by "Z" or an offset "+HH:MM" / "-HH:MM", without fractional seconds; a real
// calendar date and time of day. Anything else is empty. No locale.
std::optional<std::chrono::system_clock::time_point> parseInternetDateTime(std::string_view text) noexcept;

}  // namespace tessaro
