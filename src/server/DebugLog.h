#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace velnor::server {

// Traces the session store's write-back path. Off, it does nothing at all;
// on, each event is one line on standard error and the latest events are kept.
class DebugLog {
 public:
  using Pairs = std::vector<std::pair<std::string, std::string>>;

  struct Event {
    std::string event;
    Pairs keyValues;
    friend bool operator==(const Event&, const Event&) = default;
  };

  static constexpr std::size_t kCapacity = 1000;
  static constexpr const char* kEnvironmentVariable = "VELNOR_WORD_MCP_LOG_LEVEL";

  // Where a finished line goes; by default one unbuffered write to stderr.
  using Sink = std::function<void(std::string_view line)>;

  explicit DebugLog(bool enabled, Sink sink = {});

  // True only when the variable is exactly "debug": not trimmed, case-sensitive.
  static bool enabledByEnvironment();

  bool enabled() const noexcept { return enabled_; }
  void log(std::string_view event, Pairs keyValues = {});
  const std::deque<Event>& events() const noexcept { return events_; }

  // The line for one event at the given time text, with its line feed.
  static std::string formatLine(std::string_view time, std::string_view event, const Pairs& keyValues);

 private:
  bool enabled_;
  Sink sink_;
  std::deque<Event> events_;
};

}  // namespace velnor::server
