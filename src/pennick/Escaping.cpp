// Context-dependent backslash escaping of Markdown text.
#include "pennick/Escaping.h"

#include "pennick/TextScan.h"

namespace pennick {
namespace {

bool inParagraphSet(char c) noexcept {
  switch (c) {
    case '\\': case '*': case '_': case '`': case '[': case ']': case '#': case '<': case '>':
      return true;
    default:
      return false;
  }
}

// Puts a backslash before each ASCII sign of the set that stands alone as a
// character (see standsAlone).
template <typename InSet>
std::string backslashEscape(std::string_view text, InSet inSet) {
  std::string out;
  out.reserve(text.size() + text.size() / 10);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inSet(c) && standsAlone(text, i)) out.push_back('\\');
    out.push_back(c);
  }
  return out;
}

std::string replaceAll(std::string_view text, char from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == from) {
      out.append(to);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::string escape(std::string_view text, EscapeContext context) {
  switch (context) {
    case EscapeContext::paragraph:
      return backslashEscape(text, inParagraphSet);
    case EscapeContext::tableCell: {
      std::string out = backslashEscape(text, [](char c) { return c == '|' || inParagraphSet(c); });
      for (char& c : out) {
        if (c == '\n') c = ' ';
      }
      return out;
    }
    case EscapeContext::codeSpan: {
      std::string out;
      out.reserve(text.size() + text.size() / 10);
      for (char c : text) {
        if (c == '`') out.push_back('\\');
        out.push_back(c);
      }
      return out;
    }
    case EscapeContext::url:
      return replaceAll(replaceAll(replaceAll(text, ' ', "%20"), '(', "%28"), ')', "%29");
    case EscapeContext::raw:
      break;
  }
  return std::string(text);
}

}  // namespace pennick
