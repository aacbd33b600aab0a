/*
 * Converts between time points and ISO 8601 text, always by way of UTC. The formatter splits a
 * time into whole seconds and milliseconds and prints the calendar fields. The parser checks
 * length and separators first, then digits, then calendar and clock ranges, and applies the zone
 * offset last; a failure at any step gives an empty result.
 */
#include "tessaro/text/Dates.h"

#include <cstdio>
#include <ctime>

namespace tessaro {

std::string formatISO8601(std::chrono::system_clock::time_point time, bool withMilliseconds) {
  using namespace std::chrono;
  // floor rounds toward the past, which keeps the fraction non-negative before 1970: one
  // millisecond before the epoch is second -1 plus 999, printed as 1969-12-31T23:59:59.999Z.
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

namespace tessaro {
namespace {

// Exactly `count` ASCII digits at `at`.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) noexcept {
  if (at + count > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> parseISO8601(std::string_view text) noexcept {
  using namespace std::chrono;
  // 2024-03-01T09:30:00 is 19 characters; the zone adds 1 or 6.
  if (text.size() != 20 && text.size() != 25) return std::nullopt;
  // The length test above makes these fixed positions valid to index.
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  const auto y = digits(text, 0, 4), mo = digits(text, 5, 2), d = digits(text, 8, 2);
  const auto h = digits(text, 11, 2), mi = digits(text, 14, 2), s = digits(text, 17, 2);
  if (!y || !mo || !d || !h || !mi || !s) return std::nullopt;
  // Second 60 is refused, so a leap second does not parse.
  if (*h > 23 || *mi > 59 || *s > 59) return std::nullopt;
  const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
  // Catches month 13 or 30 February; it has to come before sys_days, which needs a valid date to
  // give a meaningful day.
  if (!date.ok()) return std::nullopt;

  int offsetMinutes = 0;
  if (text.size() == 20) {
    if (text[19] != 'Z') return std::nullopt;
  } else {
    const char sign = text[19];
    if ((sign != '+' && sign != '-') || text[22] != ':') return std::nullopt;
    const auto oh = digits(text, 20, 2), om = digits(text, 23, 2);
    if (!oh || !om || *oh > 23 || *om > 59) return std::nullopt;
    // The sign covers hours and minutes together: "-05:30" is -330, and subtracting it below moves
    // the time 330 minutes later.
    offsetMinutes = (*oh * 60 + *om) * (sign == '-' ? -1 : 1);
  }

  // Local time minus its offset is UTC. Years 0000-9999 fit in seconds; the
  // clock's own range (nanoseconds here) is narrower, so check before casting.
  const sys_seconds utc = sys_days{date} + hours{*h} + minutes{*mi} + seconds{*s} - minutes{offsetMinutes};
  // The cast to seconds cuts the fraction toward zero, and one more second is taken off each end,
  // so a time that passes converts back to clock ticks without overflow.
  const auto lowest = time_point_cast<seconds>(system_clock::time_point::min()) + seconds{1};
  const auto highest = time_point_cast<seconds>(system_clock::time_point::max()) - seconds{1};
  if (utc < lowest || utc > highest) return std::nullopt;
  return time_point_cast<system_clock::duration>(utc);
}

}  // namespace tessaro
