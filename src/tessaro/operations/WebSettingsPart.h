#pragma once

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

// Every self-closing "<w:" + name element of that exact name removed; when
// `value`, "<w:" + name + "/>" added in its schema place among the root's
// children (a self-closing root is expanded in place). A part that is not well-formed
// XML, holds a document type declaration, or whose root is not a
// w:webSettings element that can take the child is refused
// (WordError::parseError or XMLHardeningError), never rewritten.
std::string setWebSettingFlag(std::string_view text, std::string_view name, bool value);

}  // namespace tessaro
