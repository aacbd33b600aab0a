/*
 * Parses a fixed-layout internet date-time into a UTC time point. Length and separators are
 * checked first, because the digit reader indexes without bounds checks; number ranges, the
 * calendar date and the zone follow, and the offset is subtracted at the end.
 */
#include "tessaro/text/InternetDateTime.h"

namespace tessaro {
namespace {

// `count` ASCII digits at `at` as a number; -1 when any is not a digit.
int digits(std::string_view text, std::size_t at, std::size_t count) noexcept {
  // The caller must make sure that at + count lies within the text.
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

std::optional<std::chrono::system_clock::time_point> parseInternetDateTime(std::string_view text) noexcept {
  using namespace std::chrono;
  if (text.size() != 20 && text.size() != 25) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') return std::nullopt;
  const int y = digits(text, 0, 4);
  const int mo = digits(text, 5, 2);
  const int d = digits(text, 8, 2);
  const int h = digits(text, 11, 2);
  const int mi = digits(text, 14, 2);
  const int s = digits(text, 17, 2);
  // The tests below zero catch the -1 of a failed read, before month and day are cast to unsigned.
  if (y < 0 || mo < 0 || d < 0 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 || s > 59) return std::nullopt;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  if (!date.ok()) return std::nullopt;
  minutes offset{0};
  if (text.size() == 20) {
    if (text[19] != 'Z') return std::nullopt;
  } else {
    const char sign = text[19];
    if ((sign != '+' && sign != '-') || text[22] != ':') return std::nullopt;
    const int oh = digits(text, 20, 2);
    const int om = digits(text, 23, 2);
    if (oh < 0 || oh > 23 || om < 0 || om > 59) return std::nullopt;
    offset = minutes{(oh * 60 + om) * (sign == '-' ? -1 : 1)};
  }
  const sys_seconds local = sys_days{date} + hours{h} + minutes{mi} + seconds{s};
  // An offset can change the date: 2024-03-01T00:30:00+01:00 becomes 2024-02-29T23:30:00 UTC.
  return time_point_cast<system_clock::duration>(local - offset);
}

}  // namespace tessaro
