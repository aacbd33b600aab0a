/*
 * Turns XML text that an edit has built into model objects by passing it through the fragment
 * reader, and falls back to a form holding the given content when the reader refuses it. The block
 * functions read against the document's styles, numbering and link relationships, while the run
 * functions read with empty styles and numbering and no links. The document is taken by const
 * reference throughout, so placing the results is left to the caller.
 */
#include "tessaro/operations/BuiltMarkupReading.h"

#include <optional>
#include <utility>

#include "tessaro/errors/WordError.h"
#include "tessaro/errors/XMLHardeningError.h"
#include "tessaro/operations/BlockInsertion.h"
#include "tessaro/reader/FragmentReader.h"

namespace tessaro {
namespace {

// w:document and w:body stand above a block of the body.
constexpr int kAboveBodyBlock = 2;

// What `read` gives, or `keep` when the reader refuses the XML (content a
// client gave that is not well formed): that stays as it was given.
template <typename Read, typename Keep>
auto readOrKeep(Read read, Keep keep) -> decltype(keep()) {
  try {
    // An empty optional falls through to keep just as a caught error does; exceptions of other
    // types still reach the caller.
    if (auto read_ = read()) return std::move(*read_);
  } catch (const WordError&) {
  } catch (const XMLHardeningError&) {
  }
  return keep();
}

// The main part's link relationships, for XML that holds links: content
// already in the body may name them.
RelationshipsCollection bodyLinksFor(const WordDocument& document, std::string_view xml) {
  RelationshipsCollection links;
  if (document.hyperlinkReferences.get().empty() || xml.find("<w:hyperlink") == std::string_view::npos) return links;
  links.relationships.reserve(document.hyperlinkReferences.get().size());
  for (const HyperlinkReference& reference : document.hyperlinkReferences.get()) {
    links.relationships.push_back(
        Relationship::make(reference.relationshipId, RelationshipType::hyperlink, reference.url, "External"));
  }
  return links;
}

}  // namespace

std::vector<BodyChild> readBuiltBlocks(const WordDocument& document, std::string xml) {
  return readOrKeep(
      [&] {
        // The reader gets xml without a move, because the fallback below moves the same string
        // into a kept paragraph when the read fails.
        return std::optional(reader::readBlockFragment(xml, document.styles, document.numbering, kAboveBodyBlock,
                                                       bodyLinksFor(document, xml)));
      },
      [&] { return std::vector<BodyChild>{BodyChild::paragraph(blockContentParagraph(std::move(xml)))}; });
}

std::vector<BodyChild> readBackBlock(const WordDocument& document, const BodyChild& built) {
  if (keptXMLOfBodyChild(built)) return {built};
  return readOrKeep(
      [&] {
        std::string xml = xmlForBodyChild(built);
        // Links are looked up before the move, since bodyLinksFor searches the text that the next
        // statement gives away.
        RelationshipsCollection links = bodyLinksFor(document, xml);
        return std::optional(
            reader::readBlockFragment(std::move(xml), document.styles, document.numbering, kAboveBodyBlock, links));
      },
      [&] { return std::vector<BodyChild>{built}; });
}

Paragraph readBackParagraph(const WordDocument& document, const Paragraph& built) {
  return readOrKeep(
      [&]() -> std::optional<Paragraph> {
        // Serialising inside the read step means that a WordError or XMLHardeningError thrown here
        // also ends in returning built.
        std::string xml = built.toXMLThrowing();
        RelationshipsCollection links = bodyLinksFor(document, xml);
        std::vector<BodyChild> read =
            reader::readBlockFragment(std::move(xml), document.styles, document.numbering, kAboveBodyBlock, links);
        // No block, two blocks or a single block of another kind gives nullopt, which readOrKeep
        // turns into the unchanged paragraph.
        if (read.size() != 1 || !read.front().asParagraph()) return std::nullopt;
        return *read.front().asParagraph();
      },
      [&] { return built; });
}

std::vector<ParagraphChild> readBuiltRuns(std::string xml) {
  static const StyleList noStyles{};
  static const Numbering noNumbering{};
  return readOrKeep([&] { return reader::readInlineFragment(xml, noStyles, noNumbering, kAboveBodyBlock); },
                    [&] {
                      Run run;
                      run.rawXML = std::move(xml);
                      return std::vector<ParagraphChild>{std::move(run)};
                    });
}

std::optional<std::vector<ParagraphChild>> readPlainRuns(const std::string& xml) {
  std::vector<ParagraphChild> children = readBuiltRuns(xml);
  for (const ParagraphChild& child : children) {
    if (const Run* run = child.asRun()) {
      // One run failing these tests rejects the whole list, so no partial result is returned. The
      // fallback run of readBuiltRuns has rawXML set, so XML the reader refused ends here as well.
      if (run->rawXML || run->drawing || run->rawElements || run->revisionId || run->extras->additionRevisionId ||
          run->extras->formatChangeRevisionId) {
        return std::nullopt;
      }
      continue;
    }
    // Two plain runs with a bookmark marker between them come back as three children; a simple
    // field among them gives nullopt.
    switch (child.kind()) {
      case ParagraphChild::Kind::bookmarkMarker:
      case ParagraphChild::Kind::commentMarker:
      case ParagraphChild::Kind::permissionMarker:
      case ParagraphChild::Kind::proofError: continue;
      default: return std::nullopt;
    }
  }
  // An empty list also arrives here and is returned as a present but empty vector, distinct from
  // nullopt.
  return children;
}

}  // namespace tessaro
