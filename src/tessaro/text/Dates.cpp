#include "tessaro/text/Dates.h"

#include <cstdio>
#include <ctime>

namespace tessaro {

std::string formatISO8601(std::chrono::system_clock::time_point time, bool withMilliseconds) {
  using namespace std::chrono;
  const auto ms = floor<milliseconds>(time);
  const auto secs = floor<seconds>(ms);
  const std::time_t t = system_clock::to_time_t(secs);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[64];  // room for any int year the formatter could be handed
  if (withMilliseconds) {
    const auto frac = static_cast<int>((ms - secs).count());
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, frac);
  } else {
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  }
  return buf;
}

}  // namespace tessaro
