/*
 * Gathers layout facts as plain records and turns them into YAML text. A caller makes one
 * collector per conversion, passes it the document once, then body elements with their positions
 * and figures with their paths, and finally asks for the text or has it written to a file. The
 * collecting methods share nothing but the public lists they append to, so the order of calls sets
 * the order within each list. An empty optional in a record means the fact was not set, and its
 * key is left out.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/DocumentProperties.h"
#include "tessaro/models/Section.h"
#include "tessaro/models/WordDocument.h"

namespace mardale {

// The layout facts Markdown cannot carry, gathered during one conversion and
// written as a YAML sidecar. Entries keep the order they were collected in.
struct StyleMeta {
  std::string id;
  std::string name;
  std::optional<std::string> basedOn;
};
struct CommentMeta {
  std::int64_t id = 0;
  std::string author;
  std::string text;
  // Taken over from the document's comment, not computed from the positions passed to
  // collectElement.
  std::int64_t paragraphIndex = 0;
  std::optional<std::int64_t> parentId;
  bool done = false;
};
struct NumberingLevelMeta {
  std::int64_t ilvl = 0;
  std::string numFmt;
  std::string lvlText;
  std::int64_t start = 0;
  std::int64_t indent = 0;
  std::optional<std::string> fontName;
};
struct NumberingDefMeta {
  std::int64_t abstractNumId = 0;
  std::vector<NumberingLevelMeta> levels;
};
struct SpacingMeta {
  std::optional<std::int64_t> before, after, line;
};
struct IndentationMeta {
  std::optional<std::int64_t> left, right, firstLine, hanging;
};
struct BorderStyleMeta {
  // The raw name of the border type, written to the YAML without quotes.
  std::string type;
  std::string color;
  std::int64_t size = 0;
};
struct ParagraphBorderMeta {
  std::optional<BorderStyleMeta> top, bottom, left, right;
};
struct ShadingMeta {
  std::string fill;
  std::optional<std::string> pattern;
};
struct CharacterSpacingMeta {
  std::optional<std::int64_t> spacing, position, kern;
};
struct RunMeta {
  // Half-open range of character offsets in the paragraph's run text; runs that are not listed
  // count towards it too.
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::optional<std::string> fontName;
  std::optional<std::int64_t> fontSize;
  // Stored without a leading hash, which yaml() adds.
  std::optional<std::string> color;
  std::optional<std::string> highlightColor;
  std::optional<std::string> underlineType;
  std::optional<CharacterSpacingMeta> characterSpacing;
};
struct ParagraphMeta {
  // The position the caller gave; paragraphs from one content control share it.
  std::int64_t index = 0;
  std::optional<std::string> alignment;
  std::optional<SpacingMeta> spacing;
  std::optional<IndentationMeta> indentation;
  std::optional<std::vector<std::int64_t>> commentIds;
  bool keepNext = false;
  bool keepLines = false;
  bool pageBreakBefore = false;
  std::optional<ParagraphBorderMeta> border;
  std::optional<ShadingMeta> shading;
  // Holds just the runs with a recorded setting, so the ranges may leave gaps.
  std::vector<RunMeta> runs;
};
struct TableRowMeta {
  // Zero-based among all rows of the table, not among the listed ones.
  std::int64_t rowIndex = 0;
  bool isHeader = false;
  std::optional<std::int64_t> height;
};
struct TableMeta {
  std::int64_t index = 0;
  std::optional<std::int64_t> width;
  std::optional<std::string> widthType;
  std::optional<std::string> alignment;
  std::optional<std::string> layout;
  std::vector<TableRowMeta> rows;
};
struct FigureMeta {
  std::string id;
  std::string file;
  std::string contentType;
  std::string placement;
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::optional<std::string> altText;
};

class MetadataCollector {
 public:
  // Both strings go into the sidecar's header in quotes but without escaping.
  MetadataCollector(std::string version, std::string sourceFormat)
      : version(std::move(version)), sourceFormat(std::move(sourceFormat)) {}

  std::string version;
  std::string sourceFormat;
  // Empty until collectDocument has run; yaml() then leaves the matching part out.
  std::optional<tessaro::DocumentProperties> documentProperties{};
  std::optional<tessaro::SectionProperties> sectionProperties{};
  std::vector<StyleMeta> styles{};
  std::vector<CommentMeta> comments{};
  std::vector<NumberingDefMeta> numberingDefs{};
  std::vector<ParagraphMeta> paragraphMeta{};
  std::vector<TableMeta> tableMeta{};
  std::vector<FigureMeta> figureMeta{};

  // Properties, section, styles, comments and numbering definitions.
  void collectDocument(const tessaro::WordDocument& document);
  // A paragraph or table under its top-level body position; the children of
  // a block content control under the control's position.
  void collectElement(const tessaro::BodyChild& child, std::int64_t index);
  void collectFigure(const tessaro::Drawing& drawing, const tessaro::ImageReference& image, const std::string& path);

  // The sidecar text.
  std::string yaml() const;
  // Writes yaml() atomically; the file system's error when it cannot.
  void writeYAML(const std::string& path) const;

 private:
  void collectParagraph(const tessaro::Paragraph& paragraph, std::int64_t index);
  void collectTable(const tessaro::Table& table, std::int64_t index);
};

}  // namespace mardale
