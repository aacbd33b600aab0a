/*
 * Cuts the main part's bytes into the stretches around the body's blocks, so that frame and blocks
 * laid end to end give the part again. One function takes the offsets from a parsed DOM and checks
 * them first; the other takes them from a layout already located. Both walk a cursor from the
 * body's start tag to its end tag and set `kept` last, so an early return leaves a frame with only
 * its path.
 */
#include "tessaro/reader/DocumentFrameReader.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "tessaro/xml/StartTagScanner.h"

namespace tessaro::reader {
namespace {

// Just past the ">" of the start tag that opens at `lt` (quoted values may
// hold ">").
std::size_t endOfStartTag(const std::string& bytes, std::size_t lt) {
  // An unclosed start tag counts as running to the end of the bytes, so callers get a usable
  // offset and not npos.
  const std::size_t end = startTagEnd(bytes, lt);
  return end == std::string::npos ? bytes.size() : end;
}

}  // namespace

DocumentPartFrame readDocumentPartFrame(const XMLPart& part, pugi::xml_node body, std::size_t childCount,
                                        bool hasFinalSection) {
  DocumentPartFrame frame;
  frame.partPath = part.path();
  if (!body) return frame;
  const auto bodyRange = part.sourceRange(body);
  if (!bodyRange) return frame;

  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  for (pugi::xml_node child : body.children()) {
    if (child.type() != pugi::node_element) continue;
    const auto range = part.sourceRange(child);
    if (!range) return frame;
    ranges.push_back(*range);
  }
  // With 3 blocks and a final section the body must have exactly 4 element children; any other
  // number means the split does not fit these ranges, and the indexing below relies on it.
  if (ranges.size() != childCount + (hasFinalSection ? 1 : 0)) return frame;

  const std::string& bytes = part.bytes();
  const auto [bodyStart, bodyEnd] = *bodyRange;
  const std::size_t tagEnd = endOfStartTag(bytes, bodyStart);
  // For `<w:body/>` the character before ">" is a slash. The end tag then starts at bodyEnd, which
  // leaves bodyEndTag empty.
  const bool emptyElement = tagEnd >= 2 && bytes[tagEnd - 2] == '/';
  // The end tag is the last "<" of the body's text (an end tag holds none).
  const std::size_t endTagStart = emptyElement ? bodyEnd : bytes.rfind('<', bodyEnd - 1);
  if (endTagStart == std::string::npos || endTagStart < tagEnd) return frame;

  frame.beforeBody = bytes.substr(0, bodyStart);
  frame.bodyStartTag = bytes.substr(bodyStart, tagEnd - bodyStart);
  // Separator i stands before block i, and one more follows the last block, so there are
  // childCount + 1. For `<w:body>\n<w:p/>\n<w:sectPr/></w:body>` with childCount 1 they are two
  // line feeds, and afterSection is empty.
  std::size_t at = tagEnd;
  for (std::size_t i = 0; i < childCount; ++i) {
    frame.separators.push_back(bytes.substr(at, ranges[i].first - at));
    at = ranges[i].second;
  }
  if (hasFinalSection) {
    frame.separators.push_back(bytes.substr(at, ranges.back().first - at));
    frame.afterSection = bytes.substr(ranges.back().second, endTagStart - ranges.back().second);
  } else {
    frame.separators.push_back(bytes.substr(at, endTagStart - at));
  }
  frame.hasFinalSection = hasFinalSection;
  frame.bodyEndTag = bytes.substr(endTagStart, bodyEnd - endTagStart);
  frame.afterBody = bytes.substr(bodyEnd);
  frame.kept = true;
  return frame;
}

DocumentPartFrame documentPartFrameOf(const std::string& partPath, std::string_view bytes, const BodyLayout& layout,
                                      bool hasFinalSection) {
  const std::vector<BodyLayout::Span>& spans = layout.spans;
  DocumentPartFrame frame;
  frame.partPath = partPath;
  // Without a span there is no last block, and both the childCount subtraction and spans.back()
  // below need one.
  if (spans.empty()) return frame;
  // contentEnd is where the end tag opens. An end tag has no attributes, so the first ">" from
  // there closes it.
  const std::size_t endTagClose = bytes.find('>', layout.contentEnd);
  if (endTagClose == std::string_view::npos) return frame;
  const std::size_t bodyEnd = endTagClose + 1;
  const std::size_t childCount = spans.size() - (hasFinalSection ? 1 : 0);

  frame.beforeBody = std::string(bytes.substr(0, layout.bodyBegin));
  frame.bodyStartTag = std::string(bytes.substr(layout.bodyBegin, layout.contentBegin - layout.bodyBegin));
  auto& separators = frame.separators.edit();
  separators.reserve(childCount + 1);
  // The cursor moves to the end of each block, so what is cut next is just the text between two
  // blocks.
  std::size_t at = layout.contentBegin;
  for (std::size_t i = 0; i < childCount; ++i) {
    separators.emplace_back(bytes.substr(at, spans[i].begin - at));
    at = spans[i].end;
  }
  if (hasFinalSection) {
    separators.emplace_back(bytes.substr(at, spans.back().begin - at));
    frame.afterSection = std::string(bytes.substr(spans.back().end, layout.contentEnd - spans.back().end));
  } else {
    separators.emplace_back(bytes.substr(at, layout.contentEnd - at));
  }
  frame.hasFinalSection = hasFinalSection;
  frame.bodyEndTag = std::string(bytes.substr(layout.contentEnd, bodyEnd - layout.contentEnd));
  frame.afterBody = std::string(bytes.substr(bodyEnd));
  frame.kept = true;
  return frame;
}

}  // namespace tessaro::reader
