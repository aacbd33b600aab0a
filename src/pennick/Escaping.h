#pragma once

#include <string>
#include <string_view>

namespace pennick {

// Where escaped text will stand.
enum class EscapeContext { paragraph, tableCell, codeSpan, url, raw };

// Makes text safe for a Markdown context. A character is a user-perceived
// character: a sign followed by a combining mark is another character and is
// never escaped.
//   paragraph  a backslash before each of \ * _ ` [ ] # < >
//   tableCell  the same and |, then every line feed becomes a space
//   codeSpan   a backslash before each backtick
//   url        space, "(" and ")" percent-encoded, nothing else
//   raw        unchanged
std::string escape(std::string_view text, EscapeContext context);

}  // namespace pennick
