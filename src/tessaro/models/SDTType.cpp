/*
 * Maps each content control kind to the element that marks it, and converts between a kind and its
 * names. The lookup by name leans on caseName, so the one spelling that differs from its raw value
 * is written in one place.
 */
#include "tessaro/models/SDTType.h"

#include <string>

#include "tessaro/xml/Namespaces.h"

namespace tessaro {

std::string_view kindElementXML(SDTType type) noexcept {
  switch (type) {
    case SDTType::richText: return "";
    case SDTType::plainText: return "<w:text/>";
    case SDTType::picture: return "<w:picture/>";
    case SDTType::date: return "<w:date/>";
    case SDTType::dropDownList: return "<w:dropDownList/>";
    case SDTType::comboBox: return "<w:comboBox/>";
    case SDTType::checkbox: {
      // Static because the function returns a view: the string is built on first use and must
      // outlive the call.
      static const std::string element = "<w14:checkbox xmlns:w14=\"" + std::string(ns::word2010) + "\"/>";
      return element;
    }
    case SDTType::bibliography: return "<w:bibliography/>";
    case SDTType::citation: return "<w:citation/>";
    case SDTType::group: return "<w:group/>";
    case SDTType::repeatingSection: {
      static const std::string element = "<w15:repeatingSection xmlns:w15=\"" + std::string(ns::word2012) + "\"/>";
      return element;
    }
    case SDTType::repeatingSectionItem: {
      static const std::string element =
          "<w15:repeatingSectionItem xmlns:w15=\"" + std::string(ns::word2012) + "\"/>";
      return element;
    }
  }
  return "";
}

std::string_view caseName(SDTType type) noexcept {
  return type == SDTType::plainText ? "plainText" : rawValue(type);
}

std::optional<SDTType> sdtTypeNamed(std::string_view name) noexcept {
  // "plainText" is no raw value, so it is tested first; "text" falls through to the raw-value
  // lookup.
  if (name == caseName(SDTType::plainText)) return SDTType::plainText;
  return fromRawValue<SDTType>(name);
}

}  // namespace tessaro
