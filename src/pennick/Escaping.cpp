// Context-dependent backslash escaping of Markdown text.
#include "pennick/Escaping.h"

#include <cstdint>
#include <vector>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "pennick/TextScan.h"
#include "tessaro/text/Text.h"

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

// --- Document text ---

namespace {

struct CodePoint {
  char32_t c;
  std::size_t at;
  std::size_t length;
};

std::vector<CodePoint> decode(std::string_view text) {
  std::vector<CodePoint> points;
  points.reserve(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  std::int32_t i = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    points.push_back({c < 0 ? U'\uFFFD' : static_cast<char32_t>(c), static_cast<std::size_t>(start),
                      static_cast<std::size_t>(i - start)});
  }
  return points;
}

bool isAsciiLetter(char32_t c) noexcept { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool isAsciiDigit(char32_t c) noexcept { return c >= U'0' && c <= U'9'; }
bool isSpaceOrTab(char32_t c) noexcept { return c == U' ' || c == U'\t'; }

// Whether a run of the delimiter between these neighbours could open or
// close a span.
bool couldDelimit(char32_t delimiter, char32_t before, char32_t after) noexcept {
  return canOpen(delimiter, before, after) || canClose(delimiter, before, after);
}

bool isDelimiter(char32_t c) noexcept { return c == U'*' || c == U'_' || c == U'~'; }

enum Mark : char { none, backslash, reference };

// Text that no place can make syntax: no ASCII punctuation, no line end or
// tab, and, where a line may start, no leading blank or digit. Most runs of
// a document are such text, and it goes out as it came, without decoding.
bool plainText(std::string_view text, TextPlace::Start start) {
  if (text.empty()) return true;
  if (start != TextPlace::Start::inside) {
    const char first = text.front();
    if (first == ' ' || first == '\t' || (first >= '0' && first <= '9')) return false;
  }
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (isAsciiPunctuation(byte) || c == '\n' || c == '\r' || c == '\t') return false;
  }
  return true;
}

}  // namespace

Partners partnersIn(std::string_view text) {
  if (plainText(text, TextPlace::Start::inside)) return {};
  const auto points = decode(text);
  const std::size_t n = points.size();
  int star = 0;
  int underscore = 0;
  int tilde = 0;
  int backtick = 0;
  for (std::size_t i = 0; i < n;) {
    const char32_t c = points[i].c;
    std::size_t j = i + 1;
    while (j < n && points[j].c == c) ++j;
    if (c == U'`') {
      ++backtick;
    } else if (isDelimiter(c) && couldDelimit(c, i > 0 ? points[i - 1].c : 0, j < n ? points[j].c : 0)) {
      (c == U'*' ? star : c == U'_' ? underscore : tilde) += 1;
    }
    i = j;
  }
  return {star > 1, underscore > 1, tilde > 1, backtick > 1};
}

std::string escapeText(std::string_view text, const TextPlace& place) {
  if (plainText(text, place.start)) return std::string(text);
  const auto points = decode(text);
  const std::size_t n = points.size();
  const Partners partners = place.partners ? *place.partners : partnersIn(text);
  const bool oneLine = place.heading || place.tableCell;
  const auto at = [&](std::size_t i) -> char32_t {
    if (i < n) return points[i].c == U'\r' ? U'\n' : points[i].c;
    return place.after;
  };
  const auto previous = [&](std::size_t i) -> char32_t { return i > 0 ? at(i - 1) : place.before; };
  std::vector<char> marks(n, Mark::none);

  // Block markers at the start of each line of the text.
  std::size_t lineStart = 0;
  TextPlace::Start start = place.start;
  while (lineStart <= n) {
    std::size_t lineEnd = lineStart;
    while (lineEnd < n && at(lineEnd) != U'\n') ++lineEnd;
    // The line ends here, not in whatever the next piece of the line holds.
    const bool wholeLine = lineEnd < n || place.after == 0;
    // What follows a marker: white space, or the line's end.
    const auto ends = [&](std::size_t i) {
      if (i < lineEnd) return isSpaceOrTab(at(i));
      return lineEnd < n || place.after == 0 || isSpaceOrTab(place.after);
    };
    const auto onlyOf = [&](std::size_t from, char32_t sign) {
      std::size_t count = 0;
      for (std::size_t i = from; i < lineEnd; ++i) {
        if (at(i) == sign) {
          ++count;
        } else if (!isSpaceOrTab(at(i))) {
          return std::size_t{0};
        }
      }
      return count;
    };
    if (start != TextPlace::Start::inside && !oneLine) {
      std::size_t k = lineStart;
      std::size_t columns = 0;
      while (k < lineEnd && isSpaceOrTab(at(k))) {
        columns = at(k) == U' ' ? columns + 1 : columns + 4 - columns % 4;
        ++k;
      }
      // Leading white space before what a later piece of the line writes
      // counts as much as before text.
      // A line of white space alone stays as it is: it writes nothing.
      bool more = lineEnd == n && place.after != 0;
      for (std::size_t i = k; i < lineEnd && !more; ++i) more = !isSpaceLike(at(i));
      if (more && columns >= 4 && k > lineStart) {
        // An indented code block starts a block; a continuation line keeps
        // its text.
        if (start == TextPlace::Start::block) marks[lineStart] = Mark::reference;
      } else if (k < lineEnd) {
        const char32_t c = at(k);
        const bool block = start == TextPlace::Start::block;
        std::size_t run = k;
        while (run < lineEnd && at(run) == c) ++run;
        if (c == U'#') {
          if (run - k <= 6 && ends(run)) marks[k] = Mark::backslash;
        } else if (c == U'>') {
          marks[k] = Mark::backslash;
        } else if ((c == U'-' || c == U'+' || c == U'*') && ends(k + 1)) {
          marks[k] = Mark::backslash;
        } else if (c == U'`' || c == U'~') {
          if (run - k >= 3) marks[k] = Mark::backslash;
        } else if (c == U'[' && block) {
          for (std::size_t i = k + 1; i + 1 < lineEnd; ++i) {
            if (at(i) == U']' && at(i + 1) == U':') {
              marks[k] = Mark::backslash;
              break;
            }
          }
        } else if (isAsciiDigit(c)) {
          std::size_t d = k;
          while (d < lineEnd && d - k < 10 && isAsciiDigit(at(d))) ++d;
          const bool one = d == k + 1 && c == U'1';
          if (d - k <= 9 && d < lineEnd && (at(d) == U'.' || at(d) == U')') && ends(d + 1) && (block || one)) {
            marks[d] = Mark::backslash;
          }
        }
        // Thematic breaks; on a continuation line also setext underlines.
        if (wholeLine && marks[k] == Mark::none) {
          if ((c == U'-' || c == U'*' || c == U'_') && onlyOf(k, c) >= 3) marks[k] = Mark::backslash;
          if (!block && (c == U'-' || c == U'=') && onlyOf(k, c) >= 1) marks[k] = Mark::backslash;
        }
      }
    }
    if (lineEnd >= n) break;
    lineStart = lineEnd + 1;
    start = TextPlace::Start::continuation;
  }

  // A closing sequence of "#" ends a heading's text and is dropped.
  if (place.heading && place.after == 0) {
    std::size_t end = n;
    while (end > 0 && isSpaceLike(at(end - 1))) --end;
    std::size_t first = end;
    while (first > 0 && at(first - 1) == U'#') --first;
    if (first < end && (first == 0 || isSpaceOrTab(at(first - 1)))) marks[first] = Mark::backslash;
  }

  // Inline syntax.
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t c = at(i);
    const char32_t next = at(i + 1);
    if (isDelimiter(c)) {
      std::size_t j = i + 1;
      while (j < n && at(j) == c) ++j;
      const char32_t before = previous(i);
      const char32_t after = at(j);
      const bool paired = c == U'*' ? partners.star : c == U'_' ? partners.underscore : partners.tilde;
      // Beside a marker of the same sign the run would join it.
      const bool joins = (i == 0 && before == c) || (j == n && after == c);
      if (joins || (paired && couldDelimit(c, before, after)) || marks[i] == Mark::backslash) {
        for (std::size_t m = i; m < j; ++m) marks[m] = Mark::backslash;
      }
      i = j - 1;
      continue;
    }
    bool escaped = false;
    switch (c) {
      case U'\\': escaped = isAsciiPunctuation(next) || (next == U'\n' && !oneLine); break;
      case U'`': escaped = partners.backtick || (i == 0 && place.before == U'`') || (i + 1 == n && place.after == U'`'); break;
      case U'<': escaped = isAsciiLetter(next) || next == U'/' || next == U'!' || next == U'?'; break;
      case U']': escaped = next == U'(' || next == U'['; break;
      case U'[': escaped = next == U'^'; break;
      case U'!': escaped = i + 1 == n && place.after == U'['; break;
      case U'|': escaped = place.tableCell; break;
      case U'&': {
        if (next == U'#') {
          escaped = true;
        } else {
          std::size_t j = i + 1;
          while (j < n && (isAsciiLetter(at(j)) || isAsciiDigit(at(j)))) ++j;
          escaped = j > i + 1 && j < n && at(j) == U';';
        }
        break;
      }
      default: break;
    }
    if (escaped) marks[i] = Mark::backslash;
  }

  std::string out;
  out.reserve(text.size() + text.size() / 8);
  for (std::size_t i = 0; i < n; ++i) {
    const CodePoint& point = points[i];
    if (marks[i] == Mark::reference) {
      out += point.c == U'\t' ? "&#9;" : "&#32;";
      continue;
    }
    if (point.c == U'\r' || point.c == U'\n') {
      // "\r\n" is one line end.
      if (point.c == U'\r' && i + 1 < n && points[i + 1].c == U'\n') continue;
      out += oneLine ? ' ' : '\n';
      continue;
    }
    if (marks[i] == Mark::backslash && standsAlone(text, point.at)) out += '\\';
    out.append(text.substr(point.at, point.length));
  }
  return out;
}

}  // namespace pennick
