/*
 * Converts between w:val texts and the spelling held by OnOff, and writes the element from it.
 * Both directions index one table, whose order must follow the Spelling enum.
 */
#include "tessaro/models/OnOff.h"

#include <array>

#include "tessaro/xml/XMLElement.h"

namespace tessaro {
namespace {

// The w:val text of each spelling after `unset` and `bare`, in order.
constexpr std::array<std::string_view, 6> kValues{"1", "true", "on", "0", "false", "off"};

}  // namespace

std::optional<OnOff> OnOff::fromRawValue(std::optional<std::string_view> val) noexcept {
  if (!val) return OnOff(Spelling::bare);
  for (std::size_t i = 0; i < kValues.size(); ++i) {
    // The 2 skips `unset` and `bare`: "0" is at index 3, and 3 + 2 is Spelling::zero.
    if (kValues[i] == *val) return OnOff(static_cast<Spelling>(i + 2));
  }
  return std::nullopt;
}

std::optional<std::string_view> OnOff::rawValue() const noexcept {
  // These two have no table entry; subtracting 2 would wrap to a huge index.
  if (spelling_ == Spelling::unset || spelling_ == Spelling::bare) return std::nullopt;
  return kValues[static_cast<std::size_t>(spelling_) - 2];
}

void OnOff::appendElement(std::string& out, std::string_view name) const {
  if (!isSet()) return;
  XMLElement element(out, name);
  if (const auto value = rawValue()) element.attribute("w:val", *value);
  element.end();
}

std::string OnOff::element(std::string_view name) const {
  std::string out;
  appendElement(out, name);
  return out;
}

}  // namespace tessaro
