#include "tessaro/package/StrictNames.h"

#include <array>
#include <utility>

namespace tessaro {
namespace {

using Pair = std::pair<std::string_view, std::string_view>;  // Strict, Transitional

#define VELNOR_REL(strictSuffix, transitionalSuffix)                           \
  Pair {                                                                       \
    "http://purl.oclc.org/ooxml/officeDocument/relationships/" strictSuffix,   \
        "http://schemas.openxmlformats.org/officeDocument/2006/relationships/" \
        transitionalSuffix                                                     \
  }

constexpr std::array kPairs{
    VELNOR_REL("officeDocument", "officeDocument"),
    VELNOR_REL("extendedProperties", "extended-properties"),
    VELNOR_REL("image", "image"),
    VELNOR_REL("hyperlink", "hyperlink"),
    VELNOR_REL("styles", "styles"),
    VELNOR_REL("numbering", "numbering"),
    VELNOR_REL("settings", "settings"),
    VELNOR_REL("header", "header"),
    VELNOR_REL("footer", "footer"),
    VELNOR_REL("footnotes", "footnotes"),
    VELNOR_REL("endnotes", "endnotes"),
    VELNOR_REL("comments", "comments"),
    VELNOR_REL("theme", "theme"),
    VELNOR_REL("fontTable", "fontTable"),
    VELNOR_REL("webSettings", "webSettings"),
    Pair{"http://purl.oclc.org/ooxml/officeDocument/relationships",
         "http://schemas.openxmlformats.org/officeDocument/2006/relationships"},
    Pair{"http://purl.oclc.org/ooxml/wordprocessingml/main",
         "http://schemas.openxmlformats.org/wordprocessingml/2006/main"},
    Pair{"http://purl.oclc.org/ooxml/officeDocument/math", "http://schemas.openxmlformats.org/officeDocument/2006/math"},
    Pair{"http://purl.oclc.org/ooxml/drawingml/main", "http://schemas.openxmlformats.org/drawingml/2006/main"},
    Pair{"http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing",
         "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing"},
    Pair{"http://purl.oclc.org/ooxml/drawingml/picture", "http://schemas.openxmlformats.org/drawingml/2006/picture"},
};

#undef VELNOR_REL

constexpr std::string_view kStrictRoot = "http://purl.oclc.org/ooxml/";

}  // namespace

std::string_view transitionalName(std::string_view uri) noexcept {
  if (!uri.starts_with(kStrictRoot)) return uri;
  for (const auto& [strict, transitional] : kPairs) {
    if (strict == uri) return transitional;
  }
  return uri;
}

std::optional<std::string_view> strictName(std::string_view transitionalUri) noexcept {
  for (const auto& [strict, transitional] : kPairs) {
    if (transitional == transitionalUri) return strict;
  }
  return std::nullopt;
}

bool isStrictName(std::string_view uri) noexcept { return uri.starts_with(kStrictRoot); }

}  // namespace tessaro
