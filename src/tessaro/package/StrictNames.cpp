/*
 * Translates relationship-type and namespace URIs between the Strict and Transitional vocabularies
 * by searching one compile-time table of pairs from the top. Both directions read that table, so a
 * pair added to it works both ways. The names found are views of static strings; nothing is
 * allocated.
 */
#include "tessaro/package/StrictNames.h"

#include <array>
#include <utility>

#include "tessaro/xml/Namespaces.h"

namespace tessaro {
namespace {

using Pair = std::pair<std::string_view, std::string_view>;  // Strict, Transitional

// Takes two suffixes because twins need not end alike: extendedProperties pairs with
// extended-properties. Both arguments must be string literals, since they are joined to the roots
// by literal concatenation.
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
    Pair{"http://purl.oclc.org/ooxml/officeDocument/relationships", ns::relationships},
    Pair{"http://purl.oclc.org/ooxml/wordprocessingml/main", ns::wordMain},
    Pair{"http://purl.oclc.org/ooxml/officeDocument/math", ns::math},
    Pair{"http://purl.oclc.org/ooxml/drawingml/main", ns::drawingML},
    Pair{"http://purl.oclc.org/ooxml/drawingml/wordprocessingDrawing", ns::wordprocessingDrawing},
    Pair{"http://purl.oclc.org/ooxml/drawingml/picture", ns::picture},
};

#undef VELNOR_REL

constexpr std::string_view kStrictRoot = "http://purl.oclc.org/ooxml/";

}  // namespace

std::string_view transitionalName(std::string_view uri) noexcept {
  // The root check spares other URIs the table search. The view returned here is the caller's own
  // text and lives only as long as that does.
  if (!uri.starts_with(kStrictRoot)) return uri;
  for (const auto& [strict, transitional] : kPairs) {
    if (strict == uri) return transitional;
  }
  // A Strict URI without a row keeps its Strict name, so a caller cannot take the result to be
  // Transitional.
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
