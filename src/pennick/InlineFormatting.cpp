// Inline Markdown spans.
#include "pennick/InlineFormatting.h"

#include <algorithm>

#include "pennick/Escaping.h"

namespace pennick::inl {
namespace {

// Empty text gives no markers at all: a bare "****" would show as text or, alone on a line, as a
// rule.
std::string wrapped(std::string_view marker, std::string_view text) {
  if (text.empty()) return {};
  std::string out;
  out.reserve(text.size() + 2 * marker.size());
  out.append(marker).append(text).append(marker);
  return out;
}

// `opening` is all that tells an image from a link. The URL stands without angle brackets, where a
// space would end it and an unbalanced ")" would close the link early, so "a b(1)" goes out as
// "a%20b%281%29".
std::string linkOrImage(std::string_view opening, std::string_view text, std::string_view url,
                        std::string_view title) {
  std::string out(opening);
  out += escape(text, EscapeContext::paragraph);
  out += "](";
  out += escape(url, EscapeContext::url);
  if (!title.empty()) {
    out += " \"";
    out += quoteEscaped(title);
    out += '"';
  }
  out += ')';
  return out;
}

}  // namespace

std::string quoteEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string bold(std::string_view text) { return wrapped("**", text); }
std::string italic(std::string_view text) { return wrapped("_", text); }
std::string boldItalic(std::string_view text) { return wrapped("***", text); }
std::string strikethrough(std::string_view text) { return wrapped("~~", text); }

std::string code(std::string_view text) {
  if (text.empty()) return {};
  std::size_t longest = 0;
  std::size_t current = 0;
  for (char c : text) {
    // Any other character resets the run, so "a``b`c" has a longest run of 2 and gets a fence of
    // 3.
    current = c == '`' ? current + 1 : 0;
    longest = std::max(longest, current);
  }
  // Only a backtick run of the fence's own length closes a span, so no run in the text can end it.
  const std::string fence(longest + 1, '`');
  // A backtick at an edge would join the fence. Both sides get the space even if one needs it, as
  // renderers strip a space only when both ends have one: "`" becomes "`` ` ``".
  const bool pad = text.front() == '`' || text.back() == '`';
  std::string out = fence;
  if (pad) out += ' ';
  out += text;
  if (pad) out += ' ';
  out += fence;
  return out;
}

std::string link(std::string_view text, std::string_view url, std::string_view title) {
  return linkOrImage("[", text, url, title);
}

std::string image(std::string_view alt, std::string_view url, std::string_view title) {
  return linkOrImage("![", alt, url, title);
}

std::string footnoteRef(std::string_view id) { return "[^" + std::string(id) + "]"; }
std::string autolink(std::string_view url) { return "<" + std::string(url) + ">"; }
std::string emailAutolink(std::string_view address) { return autolink(address); }
std::string hardBreak() { return "  \n"; }
std::string hardBreakBackslash() { return "\\\n"; }
std::string htmlEntity(std::string_view name) { return "&" + std::string(name) + ";"; }
std::string rawHTML(std::string_view html) { return std::string(html); }

std::string linkRef(std::string_view text, std::string_view ref) {
  return "[" + escape(text, EscapeContext::paragraph) + "][" + std::string(ref) + "]";
}
// The text is also the label looked up, and labels match by their source: a backslash added here
// would miss the definition.
std::string linkRefCollapsed(std::string_view text) { return "[" + std::string(text) + "][]"; }
std::string linkRefShortcut(std::string_view text) { return "[" + std::string(text) + "]"; }

}  // namespace pennick::inl
