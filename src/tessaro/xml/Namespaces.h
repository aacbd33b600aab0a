/*
 * Gives each XML namespace name a compile-time constant that code can both write into declarations
 * and compare against. Namespace names are identified by their exact characters, so a change of
 * case or an added slash would name a different namespace. Being inline, each constant is one
 * object across all the sources that include it.
 */
#pragma once

#include <string_view>

// The namespace names the part writers declare, each written once here.
namespace tessaro::ns {

// The Transitional name. Content XML is parsed with w bound to it, and the prefix renaming looks
// for it on root elements.
inline constexpr std::string_view wordMain = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view relationships =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view math = "http://schemas.openxmlformats.org/officeDocument/2006/math";
// Belongs to the package's own relationship parts, unlike the officeDocument name above, which
// qualifies attributes such as r:id inside document parts.
inline constexpr std::string_view packageRelationships = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view markupCompatibility =
    "http://schemas.openxmlformats.org/markup-compatibility/2006";
inline constexpr std::string_view word2010 = "http://schemas.microsoft.com/office/word/2010/wordml";
inline constexpr std::string_view word2012 = "http://schemas.microsoft.com/office/word/2012/wordml";
inline constexpr std::string_view vml = "urn:schemas-microsoft-com:vml";
inline constexpr std::string_view office = "urn:schemas-microsoft-com:office:office";
inline constexpr std::string_view wordVml = "urn:schemas-microsoft-com:office:word";
inline constexpr std::string_view wordprocessingDrawing =
    "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
inline constexpr std::string_view drawingML = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view picture = "http://schemas.openxmlformats.org/drawingml/2006/picture";

}  // namespace tessaro::ns
