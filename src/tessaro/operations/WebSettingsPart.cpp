#include "tessaro/operations/WebSettingsPart.h"

#include <cctype>
#include <optional>

#include "tessaro/errors/WordError.h"
#include "tessaro/xml/MainPrefix.h"
#include "tessaro/xml/SchemaOrder.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro {
namespace {

constexpr std::string_view kRootEnd = "</w:webSettings>";

char lowerASCII(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool isWordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u) != 0 || c == '_';
}

// The first position of `needle` at or after `from`, ASCII letters compared
// without regard to case.
std::size_t findFolded(std::string_view text, std::string_view needle, std::size_t from) {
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
    if (at > 0 && isWordByte(tag[at - 1])) continue;
    std::size_t i = at + 5;
    while (i < tag.size() && std::isspace(static_cast<unsigned char>(tag[i])) != 0) ++i;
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

// Where "<w:" + name + "/>" goes in `text` (whose root has an end tag): before
// the first child the schema puts after it, else before the end tag. Children
// of names the schema does not list keep their place ahead of it.
std::size_t schemaPlace(const std::string& text, std::string_view name, std::size_t rootEnd) {
  const std::string path(kWebSettingsPartPath);
  XMLPart part{text, path};
  const std::size_t slot = schema::slotOf(schema::kWebSettingsOrder, "w:" + std::string(name));
  for (pugi::xml_node child = part.root().first_child(); child; child = child.next_sibling()) {
    if (child.type() != pugi::node_element) continue;
    const std::size_t other = schema::slotOf(schema::kWebSettingsOrder, child.name());
    if (other == schema::kWebSettingsOrder.size() || other <= slot) continue;
    if (const auto bytes = part.bytesOf(child)) return bytes->begin;
  }
  return rootEnd - kRootEnd.size();
}

// The part as its text scans expect it, under the prefix w: a producer that
// bound the main namespace to another prefix wrote the same XML.
std::string underW(std::string_view text) {
  if (auto renamed = underConventionalMainPrefix(text)) return std::move(*renamed);
  return std::string(text);
}

}  // namespace

bool webSettingFlag(std::string_view asRead, std::string_view name) {
  const std::string renamed = underW(asRead);
  const std::string_view text = renamed;
  const std::string open = "<w:" + std::string(name);
  for (std::size_t at = findFolded(text, open, 0); at != std::string_view::npos;
       at = findFolded(text, open, at + 1)) {
    const std::size_t after = at + open.size();
    if (after < text.size() && isWordByte(text[after])) continue;
    const std::size_t close = text.find('>', after);
    if (close == std::string_view::npos) break;
    if (text[close - 1] != '/') continue;
    const auto val = valAttribute(text.substr(after, close - 1 - after));
    return !val || equalsFolded(*val, "true") || *val == "1" || equalsFolded(*val, "on");
  }
  return false;
}

std::string setWebSettingFlag(std::string_view asRead, std::string_view name, bool value) {
  const std::string renamed = underW(asRead);
  const std::string_view text = renamed;
  const std::string path(kWebSettingsPartPath);
  XMLPart part{std::string(text), path};
  const auto bytes = part.bytesOf(part.root());
  if (std::string_view(part.root().name()) != "w:webSettings" || !bytes) {
    throw WordError::parseError(path + ": the root is not a w:webSettings element");
  }
  const bool selfClosing = text.substr(0, bytes->end).ends_with("/>");
  if (value && !selfClosing && !text.substr(0, bytes->end).ends_with(kRootEnd)) {
    throw WordError::parseError(path + ": no " + std::string(kRootEnd) + " end tag to add a setting before");
  }
  // Self-closing elements of exactly this name whose attributes hold
  // neither "/" nor ">"; an element with an end tag is left alone.
  const std::string open = "<w:" + std::string(name);
  std::string out;
  std::size_t copied = 0;
  std::size_t rootEnd = bytes->end;
  for (std::size_t at = text.find(open); at != std::string_view::npos; at = text.find(open, at + 1)) {
    const std::size_t after = at + open.size();
    if (after < text.size() && isWordByte(text[after])) continue;
    const std::size_t stop = text.find_first_of("/>", after);
    if (stop == std::string_view::npos || text[stop] != '/' || stop + 1 >= text.size() || text[stop + 1] != '>') continue;
    out.append(text.substr(copied, at - copied));
    copied = stop + 2;
    if (copied <= bytes->end) rootEnd -= copied - at;
  }
  out.append(text.substr(copied));
  if (!value) return out;
  const std::string element = open + "/>";
  if (selfClosing) {
    out.replace(rootEnd - 2, 2, ">" + element + std::string(kRootEnd));
  } else {
    out.insert(schemaPlace(out, name, rootEnd), element);
  }
  return out;
}

}  // namespace tessaro
