#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tessaro/models/Paragraph.h"

namespace tessaro {

// "red" for "FF0000" and the other named colours (any letter case); "#" and
// the value as given otherwise.
std::string colorDisplayName(std::string_view hex);

// The run's text wrapped in the marks of its formatting, innermost first:
// "**" bold, "*" italic, "~~" struck through, "{{color:NAME}}" ..
// "{{/color}}", "{{highlight:NAME}}" .. "{{/highlight}}", "{{underline:STYLE}}"
// .. "{{/underline}}". Font, size and the rest leave no mark.
void appendRunMarkup(std::string& out, const Run& run);

// "[index] ", the paragraph's own runs in markup, then each hyperlink as
// "[text](url)", or "[text](#anchor)" for a link inside the document.
std::string formatParagraphWithMarkup(const Paragraph& paragraph, std::int64_t index);
// The same appended to `out`, whose memory a caller may reuse.
void appendParagraphWithMarkup(std::string& out, const Paragraph& paragraph, std::int64_t index);

}  // namespace tessaro
