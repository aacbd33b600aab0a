#pragma once

#include <span>
#include <string>
#include <string_view>

namespace tessaro {

// The web-settings part (word/webSettings.xml), read and edited as text.

inline constexpr std::string_view kWebSettingsPartPath = "word/webSettings.xml";
inline constexpr std::string_view kWebSettingsRelationshipType =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/webSettings";
inline constexpr std::string_view kWebSettingsContentType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.webSettings+xml";
// The part written when a document has none.
inline constexpr std::string_view kDefaultWebSettingsPart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
    "<w:webSettings xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"></w:webSettings>";

// Both read a part that binds the main namespace to another prefix as the
// same XML under w (underConventionalMainPrefix); the edited part is written
// under w.
// Whether the first self-closing "<w:" + name element (name and w:val
// compared without regard to ASCII case) is on: no w:val, or true, 1 or on.
bool webSettingFlag(std::string_view text, std::string_view name);

struct WebSettingFlag {
  std::string_view name;  // "allowPNG"
  bool value = false;
};

// For each flag, every self-closing "<w:" + name child of the root of that
// exact name removed with its indentation; for each flag on,
// "<w:" + name + "/>" added in its schema place among the root's children
// (childInsertion; a self-closing root is expanded in place). One parse of
// the part for all of them. A part that is not well-formed XML, holds a
// document type declaration, or whose root is not a w:webSettings element
// that can take the child is refused (WordError::parseError or
// XMLHardeningError), never rewritten.
std::string setWebSettingFlags(std::string_view text, std::span<const WebSettingFlag> flags);

}  // namespace tessaro
