// Context-dependent backslash escaping of Markdown text.
#include "pennick/Escaping.h"

#include <algorithm>

#include <cstdint>
#include <cstring>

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
// With `oneLine`, each line feed becomes a space. The bytes between two
// that need either are appended at once: most text holds neither.
template <typename InSet>
void appendBackslashEscaped(std::string& out, std::string_view text, InSet inSet, bool oneLine = false) {
  std::size_t from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool lineFeed = oneLine && c == '\n';
    if (!lineFeed && !inSet(c)) continue;
    out.append(text, from, i - from);
    from = i + 1;
    if (lineFeed) {
      out.push_back(' ');
      continue;
    }
    if (standsAlone(text, i)) out.push_back('\\');
    out.push_back(c);
  }
  out.append(text, from, text.size() - from);
}

template <typename InSet>
std::string backslashEscape(std::string_view text, InSet inSet) {
  std::string out;
  out.reserve(text.size() + text.size() / 10);
  appendBackslashEscaped(out, text, inSet);
  return out;
}

bool inTableCellSet(char c) noexcept { return c == '|' || inParagraphSet(c); }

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
      std::string out;
      out.reserve(text.size() + text.size() / 10);
      appendEscaped(out, text, context);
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

void appendEscaped(std::string& out, std::string_view text, EscapeContext context) {
  switch (context) {
    case EscapeContext::paragraph:
      appendBackslashEscaped(out, text, inParagraphSet);
      return;
    case EscapeContext::tableCell:
      appendBackslashEscaped(out, text, inTableCellSet, true);
      return;
    default:
      out += escape(text, context);
  }
}

// --- Document text ---

namespace {

bool isAsciiLetter(char32_t c) noexcept { return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z'); }
bool isAsciiDigit(char32_t c) noexcept { return c >= U'0' && c <= U'9'; }
bool isSpaceOrTab(char32_t c) noexcept { return c == U' ' || c == U'\t'; }

// Whether a run of the delimiter between these neighbours could open or
// close a span.
bool couldDelimit(char32_t delimiter, char32_t before, char32_t after) noexcept {
  return canOpen(delimiter, before, after) || canClose(delimiter, before, after);
}

bool isDelimiter(char32_t c) noexcept { return c == U'*' || c == U'_' || c == U'~'; }

// Every sign of Markdown syntax is ASCII, and no byte of a multi-byte UTF-8
// sequence is: the scans compare bytes, and decode a character only where a
// rule asks what its neighbour is (a letter, punctuation or white space).
// Any byte of a non-ASCII character reads as this, which equals no sign.
constexpr char32_t kOther = 0x80;

class Bytes {
 public:
  explicit Bytes(std::string_view text) noexcept
      : bytes_(reinterpret_cast<const std::uint8_t*>(text.data())), size_(static_cast<std::int32_t>(text.size())) {}

  // The sign at byte i: a carriage return reads as a line feed.
  char32_t sign(std::size_t i) const noexcept {
    const std::uint8_t b = bytes_[i];
    return b >= 0x80 ? kOther : b == '\r' ? U'\n' : b;
  }
  // The character that starts at byte i, and its length in bytes.
  char32_t characterAt(std::size_t i, std::size_t& length) const noexcept {
    auto end = static_cast<std::int32_t>(i);
    UChar32 c = 0;
    U8_NEXT(bytes_, end, size_, c);
    length = static_cast<std::size_t>(end) - i;
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
  }
  // The character that ends just before byte i, and its length in bytes.
  char32_t characterBefore(std::size_t i, std::size_t& length) const noexcept {
    auto start = static_cast<std::int32_t>(i);
    UChar32 c = 0;
    U8_PREV(bytes_, 0, start, c);
    length = i - static_cast<std::size_t>(start);
    return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
  }
  char32_t characterAt(std::size_t i) const noexcept {
    std::size_t length = 0;
    return characterAt(i, length);
  }
  char32_t characterBefore(std::size_t i) const noexcept {
    std::size_t length = 0;
    return characterBefore(i, length);
  }

 private:
  const std::uint8_t* bytes_;
  std::int32_t size_;
};

enum Mark : char { none, backslash, reference };

// Bytes that some place can make syntax anywhere in a line, and bytes that
// can where a line starts.
struct SignTable {
  bool anywhere[256] = {};
  bool lineStart[256] = {};
  constexpr SignTable() {
    for (const char c : std::string_view("\n\r\t\\*_~`<[]!|&#")) anywhere[static_cast<unsigned char>(c)] = true;
    for (const char c : std::string_view(" \t0123456789#>-+*`~[=_")) lineStart[static_cast<unsigned char>(c)] = true;
  }
};
constexpr SignTable kSigns{};

// Text that no place can make syntax: none of the signs above, and none of
// those of a line's start first where a line may start. Most runs of a
// document are such text, and it goes out as it came.
bool plainText(std::string_view text, TextPlace::Start start) {
  if (text.empty()) return true;
  if (start != TextPlace::Start::inside && kSigns.lineStart[static_cast<unsigned char>(text.front())]) return false;
  for (const char c : text) {
    if (kSigns.anywhere[static_cast<unsigned char>(c)]) return false;
  }
  return true;
}

// Whether the text holds a sign that may delimit emphasis or code. Most
// lines hold none: a pass of memchr per sign, which looks at many bytes at
// once, costs less than one pass that looks at each byte for four signs.
bool holdsDelimiterSign(std::string_view text) {
  for (const char sign : {'*', '_', '~', '`'}) {
    if (std::memchr(text.data(), sign, text.size()) != nullptr) return true;
  }
  return false;
}

// What the line writes after a text that ends in a bare address: GitHub's
// extended autolinks run on to white space or "<", past the text's end.
bool runsOn(char32_t after) noexcept {
  return after != 0 && after != U' ' && after != U'\t' && after != U'\n' && after != U'\r' && after != U'<';
}

bool holdsBareAddress(std::string_view text) {
  return text.find("://") != std::string_view::npos || text.find("www.") != std::string_view::npos;
}

// Each bare address of the text that GitHub's extended autolinks would make
// a link ("http://", "https://", "ftp://", "www."), as visit(sign, end): the
// byte of its ":" (of the "." after "www"), and where the link would end (at
// white space, "<" or the text's end). Such a link takes its text as it
// stands: a backslash in it shows.
template <typename Visit>
void forEachBareAddress(std::string_view text, Visit visit) {
  const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  const auto endFrom = [&](std::size_t from) {
    const std::size_t end = text.find_first_of(" \t\n\r\v\f<", from);
    return end == std::string_view::npos ? text.size() : end;
  };
  for (std::size_t at = text.find("://"); at != std::string_view::npos; at = text.find("://", at + 3)) {
    std::size_t start = at;
    while (start > 0 && isLetter(text[start - 1])) --start;
    std::string scheme(text.substr(start, at - start));
    for (char& c : scheme) c = static_cast<char>(c | 0x20);
    if (scheme == "http" || scheme == "https" || scheme == "ftp") visit(at, endFrom(at));
  }
  for (std::size_t at = text.find("www."); at != std::string_view::npos; at = text.find("www.", at + 4)) {
    const char before = at > 0 ? text[at - 1] : ' ';
    if (!isLetter(before) && !(before >= '0' && before <= '9')) visit(at + 3, endFrom(at));
  }
}

}  // namespace

Partners partnersIn(std::string_view text) {
  if (!holdsDelimiterSign(text)) return {};
  const Bytes bytes(text);
  const std::size_t n = text.size();
  int star = 0;
  int underscore = 0;
  int tilde = 0;
  int backtick = 0;
  for (std::size_t i = 0; i < n;) {
    const char32_t c = bytes.sign(i);
    std::size_t j = i + 1;
    if (c != U'`' && !isDelimiter(c)) {
      i = j;
      continue;
    }
    while (j < n && bytes.sign(j) == c) ++j;
    if (c == U'`') {
      ++backtick;
    } else if (couldDelimit(c, i > 0 ? bytes.characterBefore(i) : 0, j < n ? bytes.characterAt(j) : 0)) {
      (c == U'*' ? star : c == U'_' ? underscore : tilde) += 1;
    }
    i = j;
  }
  return {star > 1, underscore > 1, tilde > 1, backtick > 1};
}

std::string escapeText(std::string_view text, const TextPlace& place) {
  std::string out;
  appendEscapedText(out, text, place);
  return out;
}

void appendEscapedText(std::string& out, std::string_view text, const TextPlace& place) {
  if (plainText(text, place.start) && !(runsOn(place.after) && holdsBareAddress(text))) {
    out.append(text);
    return;
  }
  const Bytes bytes(text);
  const std::size_t n = text.size();
  const Partners partners = place.partners ? *place.partners : partnersIn(text);
  const bool oneLine = place.heading || place.tableCell;
  // The sign at byte i; past the end, what the line writes after the text.
  const auto at = [&](std::size_t i) -> char32_t { return i < n ? bytes.sign(i) : place.after; };
  // The characters next to byte i, for the rules that classify them.
  const auto characterAt = [&](std::size_t i) -> char32_t { return i < n ? bytes.characterAt(i) : place.after; };
  const auto characterBefore = [&](std::size_t i) -> char32_t { return i > 0 ? bytes.characterBefore(i) : place.before; };
  std::string marks(n, Mark::none);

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
      for (std::size_t i = k; i < lineEnd && !more;) {
        std::size_t length = 1;
        more = !isSpaceLike(at(i) == kOther ? bytes.characterAt(i, length) : at(i));
        i += length;
      }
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
    while (end > 0) {
      std::size_t length = 1;
      if (!isSpaceLike(at(end - 1) == kOther ? bytes.characterBefore(end, length) : at(end - 1))) break;
      end -= length;
    }
    std::size_t first = end;
    while (first > 0 && at(first - 1) == U'#') --first;
    if (first < end && (first == 0 || isSpaceOrTab(at(first - 1)))) marks[first] = Mark::backslash;
  }

  // Inline syntax.
  for (std::size_t i = 0; i < n; ++i) {
    const char32_t c = at(i);
    if (c == kOther) continue;
    const char32_t next = at(i + 1);
    if (isDelimiter(c)) {
      std::size_t j = i + 1;
      while (j < n && at(j) == c) ++j;
      const char32_t before = characterBefore(i);
      const char32_t after = characterAt(j);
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

  // A bare address whose link would take in a backslash written in it or
  // after it (a hard line break, "\\&gt;") is kept from being a link: the
  // text stays as it is, as Word shows it.
  if (holdsBareAddress(text)) {
    forEachBareAddress(text, [&](std::size_t sign, std::size_t end) {
      bool takesBackslash = end == n && runsOn(place.after);
      for (std::size_t i = sign; i < end && !takesBackslash; ++i) takesBackslash = marks[i] != Mark::none;
      if (takesBackslash) marks[sign] = Mark::backslash;
    });
  }

  // The text between the places that change goes out in one piece.
  out.reserve(out.size() + text.size() + text.size() / 8);
  std::size_t copied = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const char b = text[i];
    const bool lineEnd = b == '\r' || b == '\n';
    if (marks[i] == Mark::none && !lineEnd) continue;
    out.append(text.substr(copied, i - copied));
    copied = i + 1;
    if (marks[i] == Mark::reference) {
      out += b == '\t' ? "&#9;" : "&#32;";
    } else if (lineEnd) {
      // "\r\n" is one line end.
      if (b == '\r' && i + 1 < n && text[i + 1] == '\n') continue;
      out += oneLine ? ' ' : '\n';
    } else {
      if (standsAlone(text, i)) out += '\\';
      out += b;
    }
  }
  out.append(text.substr(copied));
}

}  // namespace pennick
