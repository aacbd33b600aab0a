#pragma once

#include <optional>
#include <string_view>

namespace tessaro {

// ISO/IEC 29500 Strict packages name the same relationship types and
// namespaces as Transitional ones under other URIs. Wherever a type or
// namespace is compared, the Strict name stands for its Transitional twin;
// this is the one table of the pairs.

// The Transitional twin of a Strict URI; any other text unchanged.
std::string_view transitionalName(std::string_view uri) noexcept;

// The Strict twin of a Transitional URI; nothing when it has none.
std::optional<std::string_view> strictName(std::string_view transitionalUri) noexcept;

// True for a URI of the Strict vocabulary ("http://purl.oclc.org/ooxml/...").
bool isStrictName(std::string_view uri) noexcept;

}  // namespace tessaro
