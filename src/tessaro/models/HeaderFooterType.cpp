#include "tessaro/models/HeaderFooterType.h"

#include <array>

#include "tessaro/models/RawValues.h"

namespace tessaro {
namespace {

constexpr std::array<std::string_view, 3> kNames{"default", "first", "even"};

}  // namespace

std::string_view rawValue(HeaderFooterType type) noexcept { return rawValueIn(kNames, type); }

std::optional<HeaderFooterType> headerFooterTypeFromRawValue(std::string_view raw) noexcept {
  return enumFromRawValue<HeaderFooterType>(kNames, raw);
}

}  // namespace tessaro
