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

std::string defaultHeaderFooterFileName(std::string_view prefix, HeaderFooterType type) {
  std::string name(prefix);
  switch (type) {
    case HeaderFooterType::default_: return name + "1.xml";
    case HeaderFooterType::first: return name + "First.xml";
    case HeaderFooterType::even: return name + "Even.xml";
  }
  return name + "1.xml";
}

}  // namespace tessaro
