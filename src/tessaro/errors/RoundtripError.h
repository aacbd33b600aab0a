#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace tessaro {

// A paragraph whose alternate-content fallback was edited but not written
// back into its kept XML: writing it would silently drop the edit.
class RoundtripError : public std::exception {
 public:
  static RoundtripError unserializedFallbackEdit(std::int64_t position);

  std::int64_t position() const noexcept { return position_; }
  const std::string& errorDescription() const noexcept { return message_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  RoundtripError(std::int64_t position, std::string message)
      : position_(position), message_(std::move(message)) {}

  std::int64_t position_;
  std::string message_;
};

}  // namespace tessaro
