/*
 * Rewrites a part that binds the main namespace to another prefix so that it uses w, working on
 * bytes so that the rest stays as written. The root's start tag is located past the prolog and its
 * declarations are read first; the whole text is searched for conflicting declarations only if the
 * root shows a candidate prefix. Only when both checks pass is the text copied with its names
 * changed. bindsStrictMain shares the first two steps and changes nothing.
 */
#include "tessaro/xml/MainPrefix.h"

#include <vector>

#include "tessaro/xml/Namespaces.h"

namespace tessaro {
namespace {

constexpr std::string_view kStrictWordMain = "http://purl.oclc.org/ooxml/wordprocessingml/main";
constexpr std::string_view kConventional = "w";

bool isMarkupSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A character that ends a name inside a tag.
bool endsTagName(char c) { return isMarkupSpace(c) || c == '=' || c == '/' || c == '>'; }

// Past the end of the markup opened at `at` ("<!--", "<![CDATA[", "<?", "<!"),
// or npos when it is none of them.
std::size_t pastOtherMarkup(std::string_view bytes, std::size_t at) {
  const std::string_view rest = bytes.substr(at);
  const auto through = [&](std::string_view open, std::string_view close) {
    // The search starts after the opening marker, so its characters cannot serve as part of the
    // closing one. Markup left open runs to the end of the bytes, which makes the callers' loops
    // stop.
    const std::size_t end = bytes.find(close, at + open.size());
    return end == std::string_view::npos ? bytes.size() : end + close.size();
  };
  if (rest.starts_with("<!--")) return through("<!--", "-->");
  if (rest.starts_with("<![CDATA[")) return through("<![CDATA[", "]]>");
  if (rest.starts_with("<?")) return through("<?", "?>");
  // Has to come last, since comments and CDATA sections also start with these two characters.
  if (rest.starts_with("<!")) return through("<!", ">");
  return std::string_view::npos;
}

// Both members are views into the scanned bytes and are valid only as long as those are.
struct Declaration {
  std::string_view prefix;  // empty for xmlns="…"
  std::string_view uri;
};

// The namespace declarations of the start tag at `lt`, and where it ends.
std::vector<Declaration> declarationsOf(std::string_view bytes, std::size_t lt, std::size_t& end) {
  std::vector<Declaration> found;
  std::size_t i = lt + 1;
  while (i < bytes.size() && !endsTagName(bytes[i])) ++i;
  for (;;) {
    while (i < bytes.size() && (isMarkupSpace(bytes[i]) || bytes[i] == '/')) ++i;
    if (i >= bytes.size() || bytes[i] == '>') break;
    const std::size_t nameStart = i;
    while (i < bytes.size() && !endsTagName(bytes[i])) ++i;
    const std::string_view name = bytes.substr(nameStart, i - nameStart);
    while (i < bytes.size() && isMarkupSpace(bytes[i])) ++i;
    // A name with no '=' after it is passed over and the scan goes on; a value without quotes, or
    // with its quote left open, ends the scan with what was found so far.
    if (i >= bytes.size() || bytes[i] != '=') continue;
    ++i;
    while (i < bytes.size() && isMarkupSpace(bytes[i])) ++i;
    if (i >= bytes.size() || (bytes[i] != '"' && bytes[i] != '\'')) break;
    const std::size_t close = bytes.find(bytes[i], i + 1);
    if (close == std::string_view::npos) break;
    const std::string_view value = bytes.substr(i + 1, close - i - 1);
    i = close + 1;
    if (name == "xmlns") found.push_back({{}, value});
    // Drops the six characters of "xmlns:", so xmlns:ns0 gives the prefix ns0.
    if (name.starts_with("xmlns:")) found.push_back({name.substr(6), value});
  }
  end = i;
  return found;
}

// True when the bytes declare `prefix` at least `times` times: "xmlns:" +
// prefix then "=" (white space allowed) outside of where a name could go on.
bool declaredAtLeast(std::string_view bytes, std::string_view prefix, int times) {
  const std::string needle = "xmlns:" + std::string(prefix);
  int count = 0;
  for (std::size_t at = bytes.find(needle); at != std::string_view::npos; at = bytes.find(needle, at + 1)) {
    std::size_t i = at + needle.size();
    while (i < bytes.size() && isMarkupSpace(bytes[i])) ++i;
    // The '=' test rejects longer prefixes: a search for w also hits xmlns:w14, but the next
    // character there is 1. Hits in text or comments do count, which can only lead to the part
    // being left as it is.
    if (i < bytes.size() && bytes[i] == '=' && ++count >= times) return true;
  }
  return false;
}

// A name under `prefix` written under w instead.
void appendName(std::string& out, std::string_view name, std::string_view prefix) {
  // The colon must follow the prefix directly. With the prefix ns0, ns0:p becomes w:p and ns01:p
  // stays.
  if (name.size() > prefix.size() && name.starts_with(prefix) && name[prefix.size()] == ':') {
    out += kConventional;
    out += name.substr(prefix.size());
  } else if (name.size() == prefix.size() + 6 && name.starts_with("xmlns:") && name.substr(6) == prefix) {
    out += "xmlns:";
    out += kConventional;
  } else {
    out += name;
  }
}

std::string renamed(std::string_view bytes, std::string_view prefix) {
  std::string out;
  // One reservation is enough: the prefix replaced has at least one character and w has exactly
  // one, so the output is never longer than the input.
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t lt = bytes.find('<', i);
    if (lt == std::string_view::npos) break;
    out.append(bytes.substr(i, lt - i));
    // Comments, CDATA sections and the like are copied whole, so a '<' or a prefixed name inside
    // them is not taken for a tag.
    if (const std::size_t other = pastOtherMarkup(bytes, lt); other != std::string_view::npos) {
      out.append(bytes.substr(lt, other - lt));
      i = other;
      continue;
    }
    // A start or end tag: its name, then its attributes' names; values as
    // they stand.
    std::size_t p = lt + 1;
    if (p < bytes.size() && bytes[p] == '/') ++p;
    out.append(bytes.substr(lt, p - lt));
    std::size_t nameEnd = p;
    while (nameEnd < bytes.size() && !endsTagName(bytes[nameEnd])) ++nameEnd;
    appendName(out, bytes.substr(p, nameEnd - p), prefix);
    p = nameEnd;
    while (p < bytes.size() && bytes[p] != '>') {
      const char c = bytes[p];
      // A quoted value is copied in one piece, so a '>' inside it does not end the tag and a
      // prefix inside it is not renamed.
      if (c == '"' || c == '\'') {
        const std::size_t close = bytes.find(c, p + 1);
        const std::size_t end = close == std::string_view::npos ? bytes.size() : close + 1;
        out.append(bytes.substr(p, end - p));
        p = end;
      } else if (endsTagName(c)) {
        out += c;
        ++p;
      } else {
        std::size_t end = p;
        while (end < bytes.size() && !endsTagName(bytes[end]) && bytes[end] != '"' && bytes[end] != '\'') ++end;
        appendName(out, bytes.substr(p, end - p), prefix);
        p = end;
      }
    }
    if (p < bytes.size()) out += '>';
    // For a tag cut off by the end of the bytes this goes one past the size, which is why both the
    // loop and the final append test i first.
    i = p + 1;
  }
  // Copies the text after the last tag, which the loop leaves behind when it finds no further '<'.
  if (i < bytes.size()) out.append(bytes.substr(i));
  return out;
}

// Where the root's start tag opens, past the prolog; npos when the bytes do
// not start with markup.
std::size_t rootTagStart(std::string_view bytes) {
  // Skips the three bytes of a UTF-8 byte order mark.
  std::size_t at = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  for (;;) {
    while (at < bytes.size() && isMarkupSpace(bytes[at])) ++at;
    if (at >= bytes.size() || bytes[at] != '<') return std::string_view::npos;
    const std::size_t other = pastOtherMarkup(bytes, at);
    if (other == std::string_view::npos) return at;
    at = other;
  }
}

}  // namespace

std::optional<std::string> underConventionalMainPrefix(std::string_view bytes) {
  // The prolog, then the root's start tag: all a usual part costs.
  const std::size_t at = rootTagStart(bytes);
  if (at == std::string_view::npos) return std::nullopt;
  std::size_t tagEnd = 0;
  std::string_view prefix;
  for (const Declaration& declaration : declarationsOf(bytes, at, tagEnd)) {
    // A w bound on the root rules out the renaming whatever namespace it names, since a second
    // binding of w would clash with it.
    if (declaration.prefix == kConventional) return std::nullopt;
    // The first matching prefix wins. A default declaration has an empty prefix and is not a
    // candidate, so a part using only that is left alone.
    if (prefix.empty() && !declaration.prefix.empty() &&
        (declaration.uri == ns::wordMain || declaration.uri == kStrictWordMain)) {
      prefix = declaration.prefix;
    }
  }
  // A w declared deeper down would capture renamed names, and a second declaration of the prefix
  // could give it another meaning there. The limit is 2 for the prefix because the root's own
  // declaration counts as one.
  if (prefix.empty() || declaredAtLeast(bytes, kConventional, 1) || declaredAtLeast(bytes, prefix, 2)) {
    return std::nullopt;
  }
  return renamed(bytes, prefix);
}

bool bindsStrictMain(std::string_view bytes) {
  const std::size_t at = rootTagStart(bytes);
  if (at == std::string_view::npos) return false;
  std::size_t tagEnd = 0;
  for (const Declaration& declaration : declarationsOf(bytes, at, tagEnd)) {
    // The declaration of w settles the answer: bound to any other namespace, it gives false at
    // once.
    if (declaration.prefix == kConventional) return declaration.uri == kStrictWordMain;
  }
  return false;
}

}  // namespace tessaro
