/*
 * Rewrites Transitional markup into Strict spelling in one forward pass over the text, without
 * building a tree. The scan steps over comments, CDATA and other non-element markup, parses each
 * start tag into views of the input, and asks for a replacement tag. Only replaced tags are
 * rendered anew; the stretches between them are copied from the input. A depth counter carries the
 * one piece of context needed, whether the scan stands inside a border or margin container whose
 * side elements are renamed.
 */
#include "tessaro/writer/StrictSpelling.h"

#include <optional>

#include "tessaro/package/StrictNames.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro::StrictSpelling {
namespace {

// Name and value are views, into the scanned text at first and into replacement strings after a
// change, so whatever they point at must outlive the call to writeTag.
struct Attribute {
  std::string_view name;
  std::string_view value;  // between its quotes
  char quote = '"';
};

struct Tag {
  std::string_view name;
  std::vector<Attribute> attributes;
  bool selfClosing = false;
};

bool isMarkupSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The start tag in [begin, end) ("<name a='v' ...>" or "/>"); nothing when it
// does not read as one.
std::optional<Tag> parseStartTag(std::string_view tag) {
  Tag out;
  std::size_t i = 1;
  while (i < tag.size() && !isMarkupSpace(tag[i]) && tag[i] != '/' && tag[i] != '>') ++i;
  out.name = tag.substr(1, i - 1);
  for (;;) {
    while (i < tag.size() && isMarkupSpace(tag[i])) ++i;
    if (i >= tag.size()) return std::nullopt;
    if (tag[i] == '>') return out;
    if (tag[i] == '/') {
      out.selfClosing = true;
      return out;
    }
    const std::size_t nameStart = i;
    while (i < tag.size() && !isMarkupSpace(tag[i]) && tag[i] != '=') ++i;
    const std::string_view name = tag.substr(nameStart, i - nameStart);
    while (i < tag.size() && isMarkupSpace(tag[i])) ++i;
    if (i >= tag.size() || tag[i] != '=') return std::nullopt;
    ++i;
    while (i < tag.size() && isMarkupSpace(tag[i])) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) return std::nullopt;
    const char quote = tag[i];
    // The value runs to the next quote of the same kind, so a '>' , a '/' or the other quote
    // inside it does not end the tag early.
    const std::size_t close = tag.find(quote, i + 1);
    if (close == std::string_view::npos) return std::nullopt;
    out.attributes.push_back({name, tag.substr(i + 1, close - i - 1), quote});
    i = close + 1;
  }
}

std::string writeTag(const Tag& tag, std::string_view name) {
  std::string out = "<" + std::string(name);
  for (const Attribute& a : tag.attributes) {
    out += ' ';
    out += a.name;
    out += '=';
    // The quote read is the quote written, so a value holding the other kind needs no escaping.
    out += a.quote;
    out += a.value;
    out += a.quote;
  }
  out += tag.selfClosing ? "/>" : ">";
  return out;
}

// The pointer leads into tag.attributes and is good only until that vector is changed or replaced.
Attribute* find(Tag& tag, std::string_view name) {
  for (Attribute& a : tag.attributes) {
    if (a.name == name) return &a;
  }
  return nullptr;
}

// Fiftieths of a percent as a percentage: 2500 is "50%", 1 is "0.02%".
std::string percentOfFiftieths(std::int64_t fiftieths) {
  const bool negative = fiftieths < 0;
  // Negating in unsigned arithmetic stays defined even for the smallest int64, whose magnitude
  // does not fit the signed type.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(fiftieths) : static_cast<std::uint64_t>(fiftieths);
  std::string out = (negative ? "-" : "") + std::to_string(magnitude / 50);
  // One fiftieth is two hundredths: 2525 gives 50 and a remainder of 25, so 50 hundredths, written
  // "50.5%" with the trailing zero dropped. The remainder is at most 49, so two digits are enough.
  if (const std::uint64_t hundredths = (magnitude % 50) * 2; hundredths != 0) {
    out += '.';
    out += static_cast<char>('0' + hundredths / 10);
    if (hundredths % 10 != 0) out += static_cast<char>('0' + hundredths % 10);
  }
  return out + "%";
}

// The containers whose w:left and w:right children Strict names w:start and
// w:end (paragraph and page borders keep theirs).
bool sidesBecomeStartAndEnd(std::string_view name) {
  return name == "w:tblBorders" || name == "w:tcBorders" || name == "w:tblCellMar" || name == "w:tcMar";
}

// The attributes written, with the values that change: the name the tag
// takes, or nothing when it stays as it is.
std::optional<std::string> strictTag(Tag tag, bool inSides) {
  bool changed = false;
  // The new element name is kept apart from tag.name, so the tests below still see the name as
  // read.
  std::string_view name = tag.name;
  for (Attribute& a : tag.attributes) {
    // Both the default and the prefixed declarations are looked up; a namespace without a Strict
    // name keeps its value.
    if (a.name != "xmlns" && !a.name.starts_with("xmlns:")) continue;
    if (const std::optional<std::string_view> strict = strictName(a.value)) {
      a.value = *strict;
      changed = true;
    }
  }
  if (inSides && (name == "w:left" || name == "w:right")) {
    name = name == "w:left" ? "w:start" : "w:end";
    changed = true;
  }
  if (tag.name == "w:jc" || tag.name == "w:lvlJc" || tag.name == "w:tab") {
    if (Attribute* val = find(tag, "w:val"); val && (val->value == "left" || val->value == "right")) {
      val->value = val->value == "left" ? "start" : "end";
      changed = true;
    }
  }
  if (tag.name == "w:ind") {
    static constexpr std::pair<std::string_view, std::string_view> kRenamed[] = {
        {"w:left", "w:start"}, {"w:leftChars", "w:startChars"}, {"w:right", "w:end"}, {"w:rightChars", "w:endChars"}};
    for (Attribute& a : tag.attributes) {
      for (const auto& [from, to] : kRenamed) {
        if (a.name == from) {
          a.name = to;
          changed = true;
        }
      }
    }
    // Renaming can make two attributes share a name, which XML forbids in one tag. With
    // w:start="10" w:left="20" both become w:start, and the first, 10, stays.
    std::vector<Attribute> once;
    for (const Attribute& a : tag.attributes) {
      if (std::none_of(once.begin(), once.end(), [&](const Attribute& b) { return b.name == a.name; })) once.push_back(a);
    }
    tag.attributes = std::move(once);
  }
  // Declared out here because width->value becomes a view of it, which writeTag reads at the end.
  std::string percent;
  if (Attribute* type = find(tag, "w:type"); type && type->value == "pct") {
    Attribute* width = find(tag, "w:w");
    if (width != nullptr) {
      // A width that does not parse as an integer is left as written.
      if (const std::optional<std::int64_t> fiftieths = parseInt64(width->value)) {
        percent = percentOfFiftieths(*fiftieths);
        width->value = percent;
        changed = true;
      }
    }
  }
  if (!changed) return std::nullopt;
  return writeTag(tag, name);
}

// Past the markup at `at` that is no element tag (comment, CDATA, processing
// instruction, declaration); `at` itself when it is a tag.
std::size_t pastOtherMarkup(std::string_view xml, std::size_t at) {
  const std::string_view rest = xml.substr(at);
  const auto through = [&](std::string_view close) {
    const std::size_t end = xml.find(close, at + 2);
    return end == std::string_view::npos ? xml.size() : end + close.size();
  };
  if (rest.starts_with("<!--")) return through("-->");
  if (rest.starts_with("<![CDATA[")) return through("]]>");
  if (rest.starts_with("<?")) return through("?>");
  if (rest.starts_with("<!")) return through(">");
  return at;
}

}  // namespace

std::string spelled(std::string_view xml) {
  std::string out;
  out.reserve(xml.size() + xml.size() / 64);
  // Input before `copied` is already in `out`, as given or replaced. An unchanged tag moves only
  // `at`, so its bytes go out with the next copy.
  std::size_t copied = 0;
  std::size_t at = 0;
  int sidesDepth = 0;
  while ((at = xml.find('<', at)) != std::string_view::npos) {
    if (const std::size_t past = pastOtherMarkup(xml, at); past != at) {
      at = past;
      continue;
    }
    const std::size_t end = startTagEnd(xml, at);
    // An unfinished tag stops the scan, and the final append copies the rest as it stands.
    if (end == std::string_view::npos) break;
    const std::string_view raw = xml.substr(at, end - at);
    if (raw.starts_with("</")) {
      const std::string_view name = raw.substr(2, raw.find_first_of(" \t\r\n>", 2) - 2);
      if (sidesBecomeStartAndEnd(name) && sidesDepth > 0) --sidesDepth;
      // The end tag must follow the renaming of its start tag, which was decided at the same
      // depth, or the pair would no longer match.
      if (sidesDepth > 0 && (name == "w:left" || name == "w:right")) {
        out.append(xml, copied, at - copied);
        out += name == "w:left" ? "</w:start>" : "</w:end>";
        copied = end;
      }
      at = end;
      continue;
    }
    if (const std::optional<Tag> tag = parseStartTag(raw)) {
      if (auto strict = strictTag(*tag, sidesDepth > 0)) {
        out.append(xml, copied, at - copied);
        out += *strict;
        copied = end;
      }
      // A self-closing container has no end tag to lower the depth again; counting it would rename
      // the w:left of later paragraph borders too. The depth rises after strictTag, since the
      // container is not inside itself.
      if (sidesBecomeStartAndEnd(tag->name) && !tag->selfClosing) ++sidesDepth;
    }
    at = end;
  }
  out.append(xml, copied);
  return out;
}

}  // namespace tessaro::StrictSpelling
