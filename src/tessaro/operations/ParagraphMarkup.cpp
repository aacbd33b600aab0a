#include "tessaro/operations/ParagraphMarkup.h"

#include <map>

#include "tessaro/text/Text.h"
#include "tessaro/xml/EnumNames.h"

namespace tessaro {

std::string colorDisplayName(std::string_view hex) {
  static const std::map<std::string, std::string, std::less<>> kNames = {
      {"FF0000", "red"},   {"00FF00", "green"},  {"0000FF", "blue"},  {"FFFF00", "yellow"},
      {"00FFFF", "cyan"},  {"FF00FF", "magenta"}, {"000000", "black"}, {"FFFFFF", "white"},
      {"808080", "gray"},  {"FFA500", "orange"}, {"800080", "purple"},
  };
  auto it = kNames.find(text::toUpper(hex));
  if (it != kNames.end()) return it->second;
  return "#" + std::string(hex);
}

void appendRunMarkup(std::string& out, const Run& run) {
  const RunProperties& p = run.properties;
  std::string text = run.text;
  const auto wrap = [&text](std::string_view before, std::string_view after) {
    text = std::string(before) + text + std::string(after);
  };
  if (p.bold) wrap("**", "**");
  if (p.italic) wrap("*", "*");
  if (p.strikethrough) wrap("~~", "~~");
  if (p.color) wrap("{{color:" + colorDisplayName(*p.color) + "}}", "{{/color}}");
  if (p.highlight) wrap("{{highlight:" + std::string(rawValue(*p.highlight)) + "}}", "{{/highlight}}");
  if (p.underline) wrap("{{underline:" + std::string(rawValue(*p.underline)) + "}}", "{{/underline}}");
  out += text;
}

std::string formatParagraphWithMarkup(const Paragraph& paragraph, std::int64_t index) {
  std::string out = "[" + std::to_string(index) + "] ";
  std::string links;
  for (const auto& child : paragraph.children) {
    if (const Run* run = child.asRun()) {
      appendRunMarkup(out, *run);
    } else if (const auto* link = child.as<Hyperlink>()) {
      links += "[" + link->text() + "](";
      if (link->url) {
        links += *link->url;
      } else if (link->anchor) {
        links += "#" + *link->anchor;
      }
      links += ")";
    }
  }
  return out + links;
}

}  // namespace tessaro
