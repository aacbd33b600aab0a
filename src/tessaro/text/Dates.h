#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tessaro {

// ISO 8601 in UTC with "Z": "2026-01-02T03:04:05Z", or with three fraction
// digits ("2026-01-02T03:04:05.678Z") when withMilliseconds is set.
std::string formatISO8601(std::chrono::system_clock::time_point time, bool withMilliseconds = false);

// The internet date-time of RFC 3339 with whole seconds:
// "YYYY-MM-DDThh:mm:ss" then "Z" or a "+hh:mm"/"-hh:mm" offset. Anything else
// (fractional seconds, no zone, a date alone, an impossible day, a time the
// clock cannot hold) is empty.
std::optional<std::chrono::system_clock::time_point> parseISO8601(std::string_view text) noexcept;

}  // namespace tessaro
