#include "tessaro/models/SDTType.h"

namespace tessaro {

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

std::string_view caseName(SDTType type) noexcept {
  return type == SDTType::plainText ? "plainText" : rawValue(type);
}

std::optional<SDTType> sdtTypeNamed(std::string_view name) noexcept {
  if (name == caseName(SDTType::plainText)) return SDTType::plainText;
  return fromRawValue<SDTType>(name);
}

}  // namespace tessaro
