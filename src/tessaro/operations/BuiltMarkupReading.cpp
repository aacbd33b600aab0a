#include "tessaro/operations/BuiltMarkupReading.h"

#include <optional>
#include <utility>

#include "tessaro/reader/FragmentReader.h"

namespace tessaro {
namespace {

// w:document and w:body stand above a block of the body.
constexpr int kAboveBodyBlock = 2;

}  // namespace

std::vector<BodyChild> readBuiltBlocks(const WordDocument& document, std::string xml) {
  return reader::readBlockFragment(std::move(xml), document.styles, document.numbering, kAboveBodyBlock);
}

std::vector<BodyChild> readBackBlock(const WordDocument& document, const BodyChild& built) {
  if (keptXMLOfBodyChild(built)) return {built};
  return readBuiltBlocks(document, xmlForBodyChild(built));
}

Paragraph readBackParagraph(const WordDocument& document, const Paragraph& built) {
  std::vector<BodyChild> read = readBuiltBlocks(document, built.toXMLThrowing());
  if (read.size() != 1 || !read.front().asParagraph()) return built;
  return *read.front().asParagraph();
}

std::vector<ParagraphChild> readBuiltRuns(std::string xml) {
  static const StyleList noStyles{};
  static const Numbering noNumbering{};
  std::optional<std::vector<ParagraphChild>> read =
      reader::readInlineFragment(xml, noStyles, noNumbering, kAboveBodyBlock);
  if (read) return std::move(*read);
  Run run;
  run.rawXML = std::move(xml);
  return {std::move(run)};
}

}  // namespace tessaro
