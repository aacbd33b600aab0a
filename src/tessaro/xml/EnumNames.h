#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace tessaro {

// The WordprocessingML values of an enumeration, one per case in case order.
// Every enumeration whose cases stand for attribute values specialises it,
// next to its declaration:
//
//   template <> struct EnumNames<HeightRule> {
//     static constexpr std::array<std::string_view, 3> names{"auto", "exact", "atLeast"};
//   };
//
// and is then read and written by rawValue() and fromRawValue<E>().
template <typename E>
struct EnumNames;

template <typename E>
concept NamedEnum = requires { EnumNames<E>::names; };

// The value the case stands for.
template <NamedEnum E>
constexpr std::string_view rawValue(E value) noexcept {
  return EnumNames<E>::names[static_cast<std::size_t>(value)];
}

// The case standing for the value: exact and case-sensitive; any other text
// (the empty text included, unless a case stands for it) is absent.
template <NamedEnum E>
constexpr std::optional<E> fromRawValue(std::string_view raw) noexcept {
  const auto& names = EnumNames<E>::names;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == raw) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace tessaro
