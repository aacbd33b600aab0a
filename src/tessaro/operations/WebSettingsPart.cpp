/*
 * Reads and switches on/off settings in web-settings XML by working on its bytes, so that an edit
 * leaves the text around it as it stood. The reader is a plain text scan that needs no parse and
 * ignores ASCII case. The editor parses once, uses the tree only to learn byte ranges, gathers
 * every removal and insertion against the unchanged text, and then applies them together. Both
 * work on the w: spelling of the part, and neither keeps state between calls.
 */
#include "tessaro/operations/WebSettingsPart.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/xml/ChildPlace.h"
#include "tessaro/xml/MainPrefix.h"
#include "tessaro/xml/SchemaOrder.h"
#include "tessaro/xml/StartTagScanner.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro {
namespace {

constexpr std::string_view kRootEnd = "</w:webSettings>";

char lowerASCII(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Bytes from 0x80 up count as part of a name, so a name that runs on into a non-ASCII character is
// not taken for a shorter one.
bool isWordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u) != 0 || c == '_';
}

// The first position of `needle` at or after `from`, ASCII letters compared
// without regard to case.
std::size_t findFolded(std::string_view text, std::string_view needle, std::size_t from) {
  // The size test also keeps an empty needle from matching everywhere; equalsFolded therefore
  // gives false for two empty strings.
  if (needle.empty() || text.size() < needle.size()) return std::string_view::npos;
  for (std::size_t at = from; at + needle.size() <= text.size(); ++at) {
    std::size_t i = 0;
    while (i < needle.size() && lowerASCII(text[at + i]) == lowerASCII(needle[i])) ++i;
    if (i == needle.size()) return at;
  }
  return std::string_view::npos;
}

bool equalsFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && findFolded(a, b, 0) == 0;
}

// The w:val value inside a start tag, quoted either way.
std::optional<std::string_view> valAttribute(std::string_view tag) {
  for (std::size_t at = findFolded(tag, "w:val", 0); at != std::string_view::npos;
       at = findFolded(tag, "w:val", at + 1)) {
    // The match is the tail of a longer name, as in xw:val.
    if (at > 0 && isWordByte(tag[at - 1])) continue;
    std::size_t i = at + 5;
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])) != 0) ++i;
    // A longer name such as w:value ends here: after the five matched bytes comes "u", not "=".
    if (i >= tag.size() || tag[i] != '=') continue;
    ++i;
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])) != 0) ++i;
    if (i >= tag.size() || (tag[i] != '"' && tag[i] != '\'')) continue;
    const std::size_t close = tag.find(tag[i], i + 1);
    if (close == std::string_view::npos) return std::nullopt;
    return tag.substr(i + 1, close - i - 1);
  }
  return std::nullopt;
}

// The part as its text scans expect it, under the prefix w: a producer that
// bound the main namespace to another prefix wrote the same XML.
std::string underW(std::string_view text) {
  if (auto renamed = underConventionalMainPrefix(text)) return std::move(*renamed);
  return std::string(text);
}

}  // namespace

bool webSettingFlag(std::string_view asRead, std::string_view name) {
  // This copy has to outlive the loop: text and the value found by valAttribute are views into it.
  const std::string renamed = underW(asRead);
  const std::string_view text = renamed;
  const std::string open = "<w:" + std::string(name);
  for (std::size_t at = findFolded(text, open, 0); at != std::string_view::npos;
       at = findFolded(text, open, at + 1)) {
    const std::size_t after = at + open.size();
    // Asked for allowPNG, this passes over allowPNGExtra.
    if (after < text.size() && isWordByte(text[after])) continue;
    const std::size_t close = startTagClose(text, at);
    if (close == std::string_view::npos) break;
    // An element with an end tag does not decide the flag; the search goes on to the next match.
    if (text[close - 1] != '/') continue;
    const auto val = valAttribute(text.substr(after, close - 1 - after));
    // So a bare element is on, w:val="TRUE" is on, and w:val="0" or an empty value is off.
    return !val || equalsFolded(*val, "true") || *val == "1" || equalsFolded(*val, "on");
  }
  return false;
}

std::string setWebSettingFlags(std::string_view asRead, std::span<const WebSettingFlag> flags) {
  const std::string path(kWebSettingsPartPath);
  const XMLPart part{std::string(asRead), path};
  const std::string& text = part.bytes();
  const pugi::xml_node root = part.root();
  const auto bytes = part.bytesOf(root);
  if (std::string_view(root.name()) != "w:webSettings" || !bytes) {
    throw WordError::parseError(path + ": the root is not a w:webSettings element");
  }
  // Cut at the root's end, so that a comment or line break after it does not hide how the root
  // closes.
  const std::string_view element = std::string_view(text).substr(0, bytes->end);
  const bool selfClosing = element.ends_with("/>");
  const bool anyOn = std::any_of(flags.begin(), flags.end(), [](const WebSettingFlag& f) { return f.value; });
  // Asked only when something is to be added: switching flags off needs no end tag to insert
  // before.
  if (anyOn && !selfClosing && !element.ends_with(kRootEnd)) {
    throw WordError::parseError(path + ": no " + std::string(kRootEnd) + " end tag to add a setting before");
  }
  // The root's self-closing children of a flag's name go (with their
  // indentation); an element with an end tag is left alone.
  const auto leaving = [&](pugi::xml_node child) {
    const auto place = part.bytesOf(child);
    if (!place || place->startTagEnd != place->end) return false;
    const std::string_view name(child.name());
    return name.starts_with("w:") && std::any_of(flags.begin(), flags.end(), [&](const WebSettingFlag& f) {
             return name.substr(2) == f.name;
           });
  };
  // Replaces the bytes from begin up to but not including end; an insertion has begin equal to
  // end, a removal an empty text.
  struct Edit {
    std::size_t begin, end;
    std::string with;
    std::size_t slot;
  };
  std::vector<Edit> edits;
  for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element || !leaving(child)) continue;
    // Safe to dereference, since leaving accepts only children whose byte range is known.
    const auto place = *part.bytesOf(child);
    edits.push_back({place.begin - spaceBefore(text, place.begin).size(), place.end, "", 0});
  }
  std::vector<std::pair<std::size_t, std::string>> added;  // by slot
  for (const WebSettingFlag& flag : flags) {
    if (!flag.value) continue;
    const std::string name = "w:" + std::string(flag.name);
    const std::size_t slot = childSlot(schema::kWebSettingsOrder, name);
    if (selfClosing) {
      added.emplace_back(slot, "<" + name + "/>");
      continue;
    }
    auto place = childInsertion(part, root, schema::kWebSettingsOrder, name, "<" + name + "/>", leaving);
    edits.push_back({place.at, place.at, std::move(place.text), slot});
  }
  std::string out = text;
  if (selfClosing) {
    if (added.empty()) return out;
    std::stable_sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string inside = ">";
    for (const auto& [slot, xml] : added) inside += xml;
    // The last two bytes of the root, "/>", become ">", the new children and the end tag.
    out.replace(bytes->end - 2, 2, inside + std::string(kRootEnd));
    return out;
  }
  // Applied from the back so earlier offsets stay valid; at one offset a
  // removal goes first, and insertions latest in schema order first, so
  // that they come out in schema order.
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) {
    if (a.begin != b.begin) return a.begin > b.begin;
    // With a removal of 40 to 58 and an insertion at 40, inserting first would make the removal
    // eat the new text.
    if (a.end != b.end) return a.end > b.end;
    // Slots 7 and 3 at one offset: 7 goes in first, then 3 lands in front of it.
    return a.slot > b.slot;
  });
  for (const Edit& e : edits) out.replace(e.begin, e.end - e.begin, e.with);
  return out;
}

}  // namespace tessaro
