#pragma once

#include <chrono>
#include <string>

namespace tessaro {

// ISO 8601 in UTC with "Z": "2026-01-02T03:04:05Z", or with three fraction
// digits ("2026-01-02T03:04:05.678Z") when withMilliseconds is set.
std::string formatISO8601(std::chrono::system_clock::time_point time, bool withMilliseconds = false);

}  // namespace tessaro
