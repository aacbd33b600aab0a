#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pennick::inl {

// Inline Markdown spans as text. The four emphasis forms and code() give ""
// for empty text; the others build their pattern around whatever they get.
// Link and image texts are escaped for a paragraph, URLs for a URL; emphasis,
// references, autolinks and entity names insert their argument unchanged.
std::string bold(std::string_view text);
std::string italic(std::string_view text);
std::string boldItalic(std::string_view text);
std::string strikethrough(std::string_view text);
// A code span fenced by one backtick more than the longest backtick run in
// the text, padded with a space when the text begins or ends with a backtick.
std::string code(std::string_view text);
std::string link(std::string_view text, std::string_view url, std::string_view title = {});
std::string image(std::string_view alt, std::string_view url, std::string_view title = {});
std::string footnoteRef(std::string_view id);
std::string autolink(std::string_view url);
std::string emailAutolink(std::string_view address);
std::string hardBreak();
std::string hardBreakBackslash();
std::string htmlEntity(std::string_view name);
std::string rawHTML(std::string_view html);
std::string linkRef(std::string_view text, std::string_view ref);
std::string linkRefCollapsed(std::string_view text);
std::string linkRefShortcut(std::string_view text);

// Named entities for htmlEntity-free use.
namespace entity {
inline constexpr std::string_view amp = "&amp;";
inline constexpr std::string_view lt = "&lt;";
inline constexpr std::string_view gt = "&gt;";
inline constexpr std::string_view quot = "&quot;";
inline constexpr std::string_view apos = "&apos;";
inline constexpr std::string_view nbsp = "&nbsp;";
inline constexpr std::string_view copy = "&copy;";
inline constexpr std::string_view reg = "&reg;";
inline constexpr std::string_view trade = "&trade;";
}  // namespace entity

// The text with a backslash before each double quote (link titles).
std::string quoteEscaped(std::string_view text);

}  // namespace pennick::inl
