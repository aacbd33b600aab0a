#include "tessaro/math/OMMLParser.h"

#include <cstddef>
#include <optional>
#include <string>

#include "tessaro/text/Text.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro::OMMLParser {
namespace {

constexpr std::size_t npos = std::string_view::npos;
// Known elements deeper than this are kept whole instead of read.
constexpr int kMaxNesting = 256;

bool endsName(char c) { return c == ' ' || c == '>' || c == '/'; }

// The end of an element name that starts at `from`: the first space, '>' or
// '/', or the end of the text.
std::size_t nameEnd(std::string_view text, std::size_t from) {
  while (from < text.size() && !endsName(text[from])) ++from;
  return from;
}

// Occurrences of `pattern` wholly inside [from, to); with `nameFollows`, only
// those followed by a character that ends an element name.
std::size_t countBetween(std::string_view text, std::string_view pattern, std::size_t from, std::size_t to,
                         bool nameFollows) {
  std::size_t count = 0;
  // Searched within the range only: a search past its end could run to the
  // end of the text once per end tag.
  const std::string_view range = text.substr(0, to);
  for (std::size_t hit = range.find(pattern, from); hit != npos; hit = range.find(pattern, hit + 1)) {
    const std::size_t next = hit + pattern.size();
    if (!nameFollows || (next < text.size() && endsName(text[next]))) ++count;
  }
  return count;
}

// One outer element removed: the text between the end of the start tag
// "<" + tag... and the last "</" + tag + ">".
std::optional<std::string_view> stripWrapper(std::string_view text, std::string_view tag) {
  const std::string open = "<" + std::string(tag);
  // The whole name: "<m:oMath" does not open an m:oMathPara.
  if (!text.starts_with(open) || text.size() == open.size() || !endsName(text[open.size()])) return std::nullopt;
  const std::size_t startEnd = startTagClose(text);
  if (startEnd == npos) return std::nullopt;
  const std::size_t end = text.rfind("</" + std::string(tag) + ">");
  if (end == npos || end < startEnd + 1) return std::nullopt;
  return text.substr(startEnd + 1, end - startEnd - 1);
}

// The content of the first <T> element of `element`, matched with its end
// tag by counting nested <T>; absent when it is missing or unclosed.
std::optional<std::string_view> balancedContent(std::string_view element, std::string_view name) {
  const std::string startText = "<" + std::string(name) + ">";
  const std::string endText = "</" + std::string(name) + ">";
  const std::size_t first = element.find(startText);
  if (first == npos) return std::nullopt;
  const std::size_t contentStart = first + startText.size();
  std::size_t depth = 1;
  std::size_t search = contentStart;
  while (true) {
    if (search >= element.size()) return std::nullopt;
    const std::size_t end = element.find(endText, search);
    if (end == npos) return std::nullopt;
    depth += countBetween(element, startText, search, end, false);
    if (depth == 1) return element.substr(contentStart, end - contentStart);
    --depth;
    search = end + endText.size();
  }
}

MathList parseChildren(std::string_view text, int level);

MathList childrenOf(std::string_view element, std::string_view name, int level) {
  const auto content = balancedContent(element, name);
  return content ? parseChildren(*content, level) : MathList{};
}

// A script that is present when its element was found (even empty).
std::optional<MathList> presentScript(std::string_view element, std::string_view name, int level) {
  const auto content = balancedContent(element, name);
  if (!content) return std::nullopt;
  return parseChildren(*content, level);
}

// A limit that counts only when its element was found and is not empty.
std::optional<MathList> nonEmptyScript(std::string_view element, std::string_view name, int level) {
  const auto content = balancedContent(element, name);
  if (!content || content->empty()) return std::nullopt;
  return parseChildren(*content, level);
}

bool isXMLSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

MathRun parseMathRun(std::string_view element) {
  MathRun run;
  // The first m:t start tag, bare or with attributes (not m:type and the like).
  std::size_t textStart = npos;
  for (std::size_t at = element.find("<m:t"); at != npos; at = element.find("<m:t", at + 1)) {
    const std::size_t next = at + 4;
    if (next >= element.size()) break;
    if (element[next] == '>') {
      textStart = next + 1;
      break;
    }
    if (isXMLSpace(element[next])) {
      const std::size_t close = startTagClose(element, at);
      if (close != npos) textStart = close + 1;
      break;
    }
  }
  const std::size_t textEnd = element.rfind("</m:t>");
  if (textStart != npos && textEnd != npos && textEnd >= textStart) {
    run.text = decodeMathEntities(std::string(element.substr(textStart, textEnd - textStart)));
  }
  if (auto style = rawAttributeValueOf(element, "m:sty", "m:val")) run.style = fromRawValue<MathStyle>(*style);
  return run;
}

MathFraction parseMathFraction(std::string_view element, int level) {
  // The bar is not read: every fraction reads back horizontal.
  return MathFraction{.numerator = childrenOf(element, "m:num", level),
                      .denominator = childrenOf(element, "m:den", level)};
}

MathSubSuperScript parseMathSubSuperScript(std::string_view element, std::string_view kind, int level) {
  MathSubSuperScript script{.base = childrenOf(element, "m:e", level), .sub = std::nullopt, .sup = std::nullopt};
  if (kind == "sSub" || kind == "sSubSup") script.sub = presentScript(element, "m:sub", level);
  if (kind == "sSup" || kind == "sSubSup") script.sup = presentScript(element, "m:sup", level);
  return script;
}

MathRadical parseMathRadical(std::string_view element, int level) {
  MathRadical radical{.radicand = childrenOf(element, "m:e", level), .degree = std::nullopt};
  if (element.find("<m:degHide m:val=\"1\"/>") == npos) radical.degree = nonEmptyScript(element, "m:deg", level);
  return radical;
}

MathNary parseMathNary(std::string_view element, int level) {
  MathNary nary;
  if (auto chr = rawAttributeValueOf(element, "m:chr", "m:val")) {
    nary.op = fromRawValue<MathNary::NaryOperator>(*chr).value_or(MathNary::NaryOperator::sum);
  }
  nary.sub = nonEmptyScript(element, "m:sub", level);
  nary.sup = nonEmptyScript(element, "m:sup", level);
  nary.base = childrenOf(element, "m:e", level);
  return nary;
}

MathAccent parseMathAccent(std::string_view element, int level) {
  MathAccent accent{.base = childrenOf(element, "m:e", level)};
  if (auto chr = rawAttributeValueOf(element, "m:chr", "m:val")) accent.accentChar = decodeMathEntities(std::string(*chr));
  return accent;
}

// One element of a child list at nesting `level` (1 for the equation's own
// children).
std::optional<MathComponent> parseBlock(std::string_view element, int level) {
  if (!element.starts_with("<m:")) return std::nullopt;
  const std::string_view name = element.substr(3, nameEnd(element, 3) - 3);
  if (level > kMaxNesting) return UnknownMath(std::string(element));
  const int inner = level + 1;
  if (name == "r") return parseMathRun(element);
  if (name == "f") return parseMathFraction(element, inner);
  if (name == "sSub" || name == "sSup" || name == "sSubSup") return parseMathSubSuperScript(element, name, inner);
  if (name == "rad") return parseMathRadical(element, inner);
  if (name == "nary") return parseMathNary(element, inner);
  if (name == "acc") return parseMathAccent(element, inner);
  return UnknownMath(std::string(element));
}

// The end of the m: element that starts at `start` (just past its end tag,
// matched by counting nested elements of its name); npos when it is not
// closed or its start tag does not end.
std::size_t mathElementEnd(std::string_view text, std::size_t start) {
  const std::size_t nameStart = start + 3;
  const std::size_t nameStop = nameEnd(text, nameStart);
  const std::size_t startTagEnd = startTagClose(text, start);
  if (startTagEnd == npos) return npos;
  if (startTagEnd > 0 && startTagEnd - 1 >= nameStop && text[startTagEnd - 1] == '/') return startTagEnd + 1;
  const std::string_view name = text.substr(nameStart, nameStop - nameStart);
  const std::string endTag = "</m:" + std::string(name) + ">";
  const std::string startPattern = "<m:" + std::string(name);
  std::size_t depth = 1;
  std::size_t search = startTagEnd + 1;
  while (true) {
    if (search >= text.size()) return npos;
    const std::size_t end = text.find(endTag, search);
    if (end == npos) return npos;
    depth += countBetween(text, startPattern, search, end, true);
    --depth;
    search = end + endTag.size();
    if (depth == 0) return search;
  }
}

// Calls `visit` with each m: element of a child list, in order; an element
// that is not closed ends the list (it and the rest are dropped).
template <typename Visit>
void forEachMathElement(std::string_view text, Visit&& visit) {
  std::size_t position = 0;
  while (true) {
    const std::size_t start = text.find("<m:", position);
    if (start == npos) return;
    const std::size_t end = mathElementEnd(text, start);
    if (end == npos) return;
    visit(text.substr(start, end - start));
    position = end;
  }
}

MathList parseChildren(std::string_view text, int level) {
  MathList components;
  forEachMathElement(text, [&](std::string_view element) {
    if (auto component = parseBlock(element, level)) components.push_back(std::move(*component));
  });
  return components;
}

}  // namespace

MathList parse(std::string_view xml) {
  const std::string_view text = text::trimWhiteSpace(xml);
  if (auto paragraph = stripWrapper(text, "m:oMathPara")) {
    // A math paragraph's properties are no math; its equations (Word writes
    // one per line of a multi-line display) are read one after another.
    MathList components;
    forEachMathElement(*paragraph, [&](std::string_view element) {
      const std::string_view name = element.substr(3, nameEnd(element, 3) - 3);
      if (name == "oMathParaPr") return;
      if (name == "oMath") {
        const auto equation = stripWrapper(element, "m:oMath");  // none when written empty, <m:oMath/>
        if (!equation) return;
        for (MathComponent& component : parseChildren(*equation, 1)) components.push_back(std::move(component));
      } else if (auto component = parseBlock(element, 1)) {
        components.push_back(std::move(*component));
      }
    });
    return components;
  }
  if (auto equation = stripWrapper(text, "m:oMath")) return parseChildren(*equation, 1);
  return parseChildren(text, 1);
}

}  // namespace tessaro::OMMLParser
