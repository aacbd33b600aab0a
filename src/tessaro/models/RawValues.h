#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tessaro {

// Enumerations whose cases stand for WordprocessingML values keep those
// values in a table indexed by the case; these two helpers read it both ways.

template <typename E, std::size_t N>
constexpr std::string_view rawValueIn(const std::array<std::string_view, N>& names, E value) noexcept {
  return names[static_cast<std::size_t>(value)];
}

// Exact, case-sensitive match; any other text is empty.
template <typename E, std::size_t N>
constexpr std::optional<E> enumFromRawValue(const std::array<std::string_view, N>& names,
                                            std::string_view raw) noexcept {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == raw) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace tessaro
