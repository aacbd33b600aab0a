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

std::string_view kindElementXML(SDTType type) noexcept {
  switch (type) {
    case SDTType::richText: return "";
    case SDTType::plainText: return "<w:text/>";
    case SDTType::picture: return "<w:picture/>";
    case SDTType::date: return "<w:date/>";
    case SDTType::dropDownList: return "<w:dropDownList/>";
    case SDTType::comboBox: return "<w:comboBox/>";
    case SDTType::checkbox: return "<w14:checkbox xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\"/>";
    case SDTType::bibliography: return "<w:bibliography/>";
    case SDTType::citation: return "<w:citation/>";
    case SDTType::group: return "<w:group/>";
    case SDTType::repeatingSection:
      return "<w15:repeatingSection xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\"/>";
    case SDTType::repeatingSectionItem:
      return "<w15:repeatingSectionItem xmlns:w15=\"http://schemas.microsoft.com/office/word/2012/wordml\"/>";
  }
  return "";
}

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
