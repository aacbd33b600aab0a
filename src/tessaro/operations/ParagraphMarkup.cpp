#include "tessaro/operations/ParagraphMarkup.h"

#include <map>

#include "tessaro/models/TrackedRuns.h"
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
  // The marks nest with bold innermost, then italic, strikethrough, color,
  // highlight and underline outermost; each is written straight into `out`.
  std::string color;
  if (p.color) color = colorDisplayName(*p.color);
  if (p.underline) out.append("{{underline:").append(rawValue(*p.underline)).append("}}");
  if (p.highlight) out.append("{{highlight:").append(rawValue(*p.highlight)).append("}}");
  if (p.color) out.append("{{color:").append(color).append("}}");
  if (p.strikethrough) out += "~~";
  if (p.italic) out += '*';
  if (p.bold) out += "**";
  out += run.text;
  if (p.bold) out += "**";
  if (p.italic) out += '*';
  if (p.strikethrough) out += "~~";
  if (p.color) out += "{{/color}}";
  if (p.highlight) out += "{{/highlight}}";
  if (p.underline) out += "{{/underline}}";
}

std::string formatParagraphWithMarkup(const Paragraph& paragraph, std::int64_t index) {
  std::string out;
  appendParagraphWithMarkup(out, paragraph, index);
  return out;
}

void appendParagraphWithMarkup(std::string& out, const Paragraph& paragraph, std::int64_t index) {
  out += '[';
  out += std::to_string(index);
  out += "] ";
  std::string links;
  // Text a tracked change took away is not shown, as the paragraph's text
  // does not hold it: a session's deleted run still holds its text, the same
  // run read from the saved file holds it apart.
  const RemovedRuns removed(paragraph.extras->revisions);
  for (const auto& child : paragraph.children) {
    if (const Run* run = child.asRun()) {
      if (!removed.holds(*run)) appendRunMarkup(out, *run);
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
  out += links;
}

}  // namespace tessaro
