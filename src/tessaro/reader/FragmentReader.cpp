/*
 * Reads XML text held in memory into model objects by laying an XMLPart over it and running the
 * body reader on that part. Block text goes through as it is, while inline text gets a paragraph
 * put round it, whose children are then handed out. Empty text returns before anything is parsed.
 */
#include "tessaro/reader/FragmentReader.h"

#include <chrono>
#include <memory>
#include <optional>
#include <utility>

#include "tessaro/models/Relationship.h"
#include "tessaro/reader/BodyReader.h"
#include "tessaro/reader/ParagraphSemantics.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

namespace {

std::vector<BodyChild> readBuiltFragment(std::string xml, const StyleList& styles, const Numbering& numbering,
                                         int depthAbove, const RelationshipsCollection& links) {
  auto buffer = std::make_shared<const std::string>(std::move(xml));
  const XMLPart part(buffer, 0, buffer->size(), "word/document.xml", depthAbove);
  const std::vector<StyleInfo> infos = styleInfos(styles);
  // The clock is read once per fragment, so all its blocks are read against the same moment.
  const BlockReadContext context{links, infos, numbering, std::chrono::system_clock::now()};
  return parseStoryBodyChildren(part, part.fragment(), context);
}

}  // namespace

std::vector<BodyChild> readBlockFragment(std::string xml, const StyleList& styles, const Numbering& numbering,
                                         int depthAbove, const RelationshipsCollection& links) {
  if (xml.empty()) return {};
  return readBuiltFragment(std::move(xml), styles, numbering, depthAbove, links);
}

std::optional<std::vector<ParagraphChild>> readInlineFragment(std::string xml, const StyleList& styles, const Numbering& numbering,
                                               int depthAbove) {
  if (xml.empty()) return {};
  // Read inside a paragraph of its own; the children keep their sources,
  // which lie between its tags.
  std::vector<BodyChild> blocks =
      readBuiltFragment("<w:p>" + std::move(xml) + "</w:p>", styles, numbering, depthAbove, {});
  // Catches text that breaks out of the added paragraph. "<w:r/></w:p><w:p><w:r/>" is well formed
  // once wrapped but gives two blocks, so the result is nothing.
  if (blocks.size() != 1 || !blocks.front().asParagraph()) return std::nullopt;
  return blocks.front().asParagraph()->children;
}

}  // namespace tessaro::reader
