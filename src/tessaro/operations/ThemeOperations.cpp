// The theme part as text: fonts and colours by pattern.
#include "tessaro/operations/ThemeOperations.h"

#include <memory>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/operations/PartTextPatterns.h"
#include "tessaro/xml/XMLEscape.h"

namespace tessaro {
namespace {

using Range = PartPattern::Match::Range;

// The content of the first element of that name: from after its start tag
// to its nearest end tag.
std::optional<Range> firstBlock(std::string_view text, std::string_view element) {
  // The (?s) lets the content run over line breaks, the lazy group stops at the nearest end tag,
  // and \b keeps "a:accent1" from matching the start of a longer name such as "a:accent10".
  const PartPattern block("(?s)<" + escapeRegexLiteral(element) + "\\b[^>]*>(.*?)</" + escapeRegexLiteral(element) +
                          ">");
  const auto match = block.first(text);
  if (!match) return std::nullopt;
  // Offsets count from the start of `text`, so callers can cut the block out of the same string.
  return match->groups[1];
}

// A-typeface pattern of the slot; group 1 is the value.
std::string typefacePattern(std::string_view slot, std::string_view value) {
  // The slot is escaped but `value` goes in as regex, so it must be a pattern without groups of
  // its own.
  return "<a:" + escapeRegexLiteral(slot) + "\\b[^/>]*?typeface=\"(" + std::string(value) + ")\"";
}

// `text` with each range replaced by its replacement; ranges in order and
// not overlapping.
std::string spliced(std::string_view text, const std::vector<std::pair<Range, std::string>>& edits) {
  // `from` is the end of the last range replaced, in offsets of the unedited text: "abcdef" with 1
  // to 3 replaced by "X" gives "a", "X", "def". A range beginning before `from` would make the
  // length below wrap round.
  std::string out;
  std::size_t from = 0;
  for (const auto& [range, replacement] : edits) {
    out.append(text.substr(from, range.begin - from));
    out += replacement;
    from = range.end;
  }
  out.append(text.substr(from));
  return out;
}

}  // namespace

std::string themePart(const WordDocument& document) {
  if (!document.packageArchive || document.themePartPath.empty()) return kThemePart;
  return document.themePartPath;
}

std::optional<std::string> themeXML(const WordDocument& document) {
  const std::string path = themePart(document);
  // Looked up under the path setThemeXML stores to, so successive edits build on each other.
  if (const auto edited = document.partTexts.find(path); edited != document.partTexts.end()) {
    return *edited->second;
  }
  if (!document.packageArchive) return std::nullopt;
  return document.packageArchive->read(path);
}

void setThemeXML(WordDocument& document, std::string text) {
  // Checked first, so a refused call leaves the document unchanged.
  if (!document.packageArchive) {
    throw WordError::parseError("文件無 preserved archive (initializer-built doc 無 theme1.xml 可改)");
  }
  const std::string path = themePart(document);
  document.partTexts[path] = std::make_shared<const std::string>(std::move(text));
  document.markPartDirty(path);
}

std::optional<std::string> extractFontTypeface(std::string_view fragment, std::string_view slot) {
  // The + demands a character: a tag with typeface="" is passed over and the search goes on to the
  // next tag of the slot.
  const PartPattern typeface(typefacePattern(slot, "[^\"]+"));
  const auto match = typeface.first(fragment);
  if (!match) return std::nullopt;
  return std::string(match->group(fragment, 1));
}

std::optional<std::string> extractFontSlot(std::string_view theme, bool major, std::string_view slot) {
  // Both font blocks can hold the same slot tags, so the search is confined to one block's
  // content.
  const auto block = firstBlock(theme, major ? "a:majorFont" : "a:minorFont");
  if (!block) return std::nullopt;
  return extractFontTypeface(theme.substr(block->begin, block->end - block->begin), slot);
}

std::string replaceFontSlot(std::string_view theme, bool major, std::string_view slot, std::string_view typeface) {
  const auto block = firstBlock(theme, major ? "a:majorFont" : "a:minorFont");
  if (!block) return std::string(theme);
  const std::string inner(theme.substr(block->begin, block->end - block->begin));
  // Unlike the pattern for reading, * also takes an empty typeface, so an empty slot gets filled.
  const PartPattern slotPattern(typefacePattern(slot, "[^\"]*"));
  std::vector<std::pair<Range, std::string>> edits;
  const std::string escaped = escapeXMLAttributeValue(typeface, XMLEntities::five);
  for (const auto& match : slotPattern.all(inner)) {
    Range value = match.groups[1];
    // Matches count from the start of `inner`: with the block's content at 100, a value at 20 to
    // 25 lies at 120 to 125 in the theme.
    value.begin += block->begin;
    value.end += block->begin;
    edits.emplace_back(value, escaped);
  }
  return spliced(theme, edits);
}

std::optional<std::string> themeColor(std::string_view theme, std::string_view element) {
  const auto block = firstBlock(theme, element);
  if (!block) return std::nullopt;
  // Built once, on the first call. The raw string needs its `re` delimiter because the pattern
  // itself contains a parenthesis followed by a quote.
  static const PartPattern rgb(R"re(<a:srgbClr\b[^>]*?\bval="([^"]*)")re");
  const std::string_view inner = theme.substr(block->begin, block->end - block->begin);
  const auto match = rgb.first(inner);
  if (!match) return std::nullopt;
  return std::string(match->group(inner, 1));
}

std::string replaceThemeColor(std::string_view theme, std::string_view element, std::string_view hex) {
  const PartPattern blocks("(?s)<" + escapeRegexLiteral(element) + "\\b[^>]*>(.*?)</" + escapeRegexLiteral(element) +
                           ">");
  static const PartPattern rgb(R"re(<a:srgbClr\b[^>]*?\bval="([^"]*)")re");
  std::vector<std::pair<Range, std::string>> edits;
  for (const auto& match : blocks.all(theme)) {
    const Range content = match.groups[1];
    const std::string_view inner = theme.substr(content.begin, content.end - content.begin);
    // Only the first RGB colour in each element is changed.
    if (const auto value = rgb.first(inner)) {
      const Range old = value->groups[1];
      // Just the characters of val are replaced, so children of the colour element stay. `hex` is
      // written unescaped and must be fit for an attribute value.
      edits.emplace_back(Range{content.begin + old.begin, content.begin + old.end}, std::string(hex));
    } else {
      // Another colour form (a system colour): the slot holds the RGB one.
      edits.emplace_back(content, "<a:srgbClr val=\"" + std::string(hex) + "\"/>");
    }
  }
  return spliced(theme, edits);
}

}  // namespace tessaro
