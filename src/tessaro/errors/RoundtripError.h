#pragma once

#include <cstdint>

#include "tessaro/errors/CasedError.h"

namespace tessaro {

// A paragraph whose alternate-content fallback was edited but not written
// back into its kept XML: writing it would silently drop the edit.
struct RoundtripErrorCases {
  enum class Case { unserializedFallbackEdit };

  static CasedError<RoundtripErrorCases> unserializedFallbackEdit(std::int64_t position);

  std::int64_t position() const noexcept;
};
using RoundtripError = CasedError<RoundtripErrorCases>;

inline std::int64_t RoundtripErrorCases::position() const noexcept {
  return static_cast<const RoundtripError&>(*this).value();
}

}  // namespace tessaro
