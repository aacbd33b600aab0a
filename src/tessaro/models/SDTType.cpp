#include "tessaro/models/SDTType.h"

#include <array>
#include <utility>

namespace tessaro {
namespace {

struct Names {
  SDTType type;
  std::string_view raw;
  std::string_view caseName;
};

constexpr std::array<Names, 12> kNames{{
    {SDTType::richText, "richText", "richText"},
    {SDTType::plainText, "text", "plainText"},
    {SDTType::picture, "picture", "picture"},
    {SDTType::date, "date", "date"},
    {SDTType::dropDownList, "dropDownList", "dropDownList"},
    {SDTType::comboBox, "comboBox", "comboBox"},
    {SDTType::checkbox, "checkbox", "checkbox"},
    {SDTType::bibliography, "bibliography", "bibliography"},
    {SDTType::citation, "citation", "citation"},
    {SDTType::group, "group", "group"},
    {SDTType::repeatingSection, "repeatingSection", "repeatingSection"},
    {SDTType::repeatingSectionItem, "repeatingSectionItem", "repeatingSectionItem"},
}};

}  // namespace

std::string_view rawValue(SDTType type) noexcept {
  return kNames[static_cast<std::size_t>(type)].raw;
}

std::string_view caseName(SDTType type) noexcept {
  return kNames[static_cast<std::size_t>(type)].caseName;
}

std::optional<SDTType> sdtTypeFromRawValue(std::string_view raw) noexcept {
  for (const auto& n : kNames) {
    if (n.raw == raw) return n.type;
  }
  return std::nullopt;
}

}  // namespace tessaro
