/*
 * Turns an event and its key-value pairs into one timestamped line, hands it to a sink (standard
 * error by default), then keeps the event in a bounded queue that drops the oldest first. A log
 * that is not enabled returns before any of this.
 */
#include "server/DebugLog.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "tessaro/text/Dates.h"

namespace velnor::server {
namespace {

void writeToStandardError(std::string_view line) {
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n < 0) {
      // A signal cut in before a byte was written, so the same bytes are tried again. Other errors
      // give up the rest of the line.
      if (errno == EINTR) continue;
      return;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

DebugLog::DebugLog(bool enabled, Sink sink)
    : enabled_(enabled), sink_(sink ? std::move(sink) : Sink(writeToStandardError)) {}

bool DebugLog::enabledByEnvironment() {
  const char* value = std::getenv(kEnvironmentVariable);
  return value != nullptr && std::strcmp(value, "debug") == 0;
}

std::string DebugLog::formatLine(std::string_view time, std::string_view event, const Pairs& keyValues) {
  std::string line = "[";
  line += time;
  line += "] DEBUG ";
  line += event;
  for (const auto& [key, value] : keyValues) {
    line += ' ';
    line += key;
    line += '=';
    line += value;
  }
  line += '\n';
  return line;
}

void DebugLog::log(std::string_view event, Pairs keyValues) {
  if (!enabled_) return;
  // A password never reaches a log line, whoever logs it.
  for (auto& [key, value] : keyValues) {
    // Done before formatting and storing, so the kept event holds the replaced value too.
    if (key == "password" || key == "current_password") value = "<redacted>";
  }
  const std::string time = tessaro::formatISO8601(std::chrono::system_clock::now(), true);
  sink_(formatLine(time, event, keyValues));
  // Comes after formatting, since the pairs are moved from here.
  events_.push_back(Event{std::string(event), std::move(keyValues)});
  while (events_.size() > kCapacity) events_.pop_front();
}

}  // namespace velnor::server
