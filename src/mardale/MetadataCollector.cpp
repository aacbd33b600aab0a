// The metadata sidecar: layout facts gathered during a conversion, as YAML.
#include "mardale/MetadataCollector.h"

#include "tessaro/files/AtomicFile.h"
#include "tessaro/text/Dates.h"
#include "tessaro/text/Text.h"
#include "tessaro/xml/EnumNames.h"

namespace mardale {

using tessaro::rawValue;

namespace {

// An empty optional stays empty, which is how yaml() later knows to leave the key out. A present
// value becomes its raw name, copied into a string the entry owns.
template <typename E>
std::optional<std::string> nameOf(const std::optional<E>& value) {
  if (!value) return std::nullopt;
  return std::string(rawValue(*value));
}

// collectParagraph asks this twice: once to decide whether the paragraph gets an entry at all, and
// again to pick the runs listed in it. A run setting added to RunMeta must be tested here too, or
// a run with just that setting would be passed over.
bool hasRecordedRunSettings(const tessaro::RunProperties& properties) {
  return properties.fontName || properties.fontSize || properties.color || properties.highlight ||
         properties.underline || properties.extras->characterSpacing;
}

// A side that is not set stays empty instead of becoming a default border, so yaml() can skip it.
std::optional<BorderStyleMeta> borderMeta(const std::optional<tessaro::ParagraphBorderStyle>& side) {
  if (!side) return std::nullopt;
  return BorderStyleMeta{std::string(rawValue(side->type)), side->color, side->size};
}

// Adds the quotes and changes nothing between them, so text that may hold a double quote or a
// backslash needs quotedEscaped instead.
std::string quotedAsIs(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Makes a YAML double-quoted scalar, in which a backslash starts an escape and a double quote ends
// the text. For example, a"b\c comes out as "a\"b\\c".
std::string quotedEscaped(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    // Each source character is looked at once, so the backslashes added here are not escaped a
    // second time.
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '"') {
      out += "\\\"";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

// The present parts "key: value" joined by ", " between the prefix and " }".
struct InlineParts {
  // Starts as the caller's prefix, which must already hold the key, the opening brace and a space.
  std::string line;
  // True until a part has been written, so that ", " lands between parts and never before the
  // first.
  bool first = true;
  explicit InlineParts(std::string prefix) : line(std::move(prefix)) {}
  void add(std::string_view key, const std::optional<std::int64_t>& value) {
    if (value) add(key, std::to_string(*value));
  }
  // The value is written as given, so a caller that needs quotes adds them beforehand.
  void add(std::string_view key, const std::string& value) {
    if (!first) line += ", ";
    first = false;
    line += key;
    line += ": ";
    line += value;
  }
  // Closes the mapping. When no part was added, only the braces remain, which YAML reads as an
  // empty mapping.
  std::string done() { return line + " }"; }
};

}  // namespace

// Run this once per collector: the properties and the section are overwritten by a second call,
// but styles, comments and numbering definitions are appended and would be listed twice.
void MetadataCollector::collectDocument(const tessaro::WordDocument& document) {
  documentProperties = document.properties;
  sectionProperties = *document.sectionProperties;
  for (const auto& style : document.styles) styles.push_back({style->id, style->name, style->basedOn});
  for (const auto& comment : document.comments->comments) {
    comments.push_back(
        {comment.id, comment.author, comment.text, comment.paragraphIndex, comment.parentId, comment.done});
  }
  // Each definition is completed with its levels, in the document's order, before it is moved into
  // the list.
  for (const auto& abstract : document.numbering.abstractNums) {
    NumberingDefMeta definition{abstract->abstractNumId, {}};
    for (const auto& level : abstract->levels) {
      definition.levels.push_back({level->ilvl, std::string(rawValue(level->numFmt)), level->lvlText, level->start,
                                   level->indent, level->fontName});
    }
    numberingDefs.push_back(std::move(definition));
  }
}

// Sorts a block by kind; one that is neither paragraph, table nor content control records nothing.
void MetadataCollector::collectElement(const tessaro::BodyChild& child, std::int64_t index) {
  if (const auto* paragraph = child.asParagraph()) {
    collectParagraph(*paragraph, index);
  } else if (const auto* table = child.asTable()) {
    collectTable(*table, index);
  } else if (const auto* control = child.asContentControl()) {
    // The index is handed down unchanged, however deep the controls nest. Two recorded paragraphs
    // inside the control at position 5 both get index 5, so an index does not identify a single
    // entry.
    for (const auto& inner : control->children) collectElement(inner, index);
  }
}

// Goes over the children twice: first to learn whether anything is worth recording, then, if so,
// to list the runs with their text ranges.
void MetadataCollector::collectParagraph(const tessaro::Paragraph& paragraph, std::int64_t index) {
  const auto& properties = paragraph.properties;
  const auto& extras = *properties.extras;
  const std::vector<std::int64_t> commentIds = paragraph.commentRangeIds();
  bool hasBookmark = false;
  bool hasRunSettings = false;
  for (const auto& child : paragraph.children) {
    if (const auto* marker = child.as<tessaro::BookmarkRangeMarker>()) {
      // A bookmark counts by its start marker; a paragraph that holds just the end of one is not
      // recorded on that account.
      hasBookmark = hasBookmark || marker->kind == tessaro::RangeMarkerKind::start;
    } else if (const auto* run = child.asRun()) {
      hasRunSettings = hasRunSettings || hasRecordedRunSettings(run->properties);
    }
  }
  // A paragraph with none of these leaves no entry, so the indexes in the sidecar can have gaps.
  // The on/off settings count when they are on, not merely present. A bookmark has no field in
  // ParagraphMeta, so alone it yields an entry with just the index.
  const bool recorded = hasRunSettings || properties.alignment || properties.spacing || properties.indentation ||
                        properties.keepNext.isOn() || properties.keepLines.isOn() ||
                        properties.pageBreakBefore.isOn() || extras.border || extras.shading ||
                        !commentIds.empty() || hasBookmark;
  if (!recorded) return;

  ParagraphMeta meta;
  meta.index = index;
  meta.alignment = nameOf(properties.alignment);
  if (properties.spacing) meta.spacing = SpacingMeta{properties.spacing->before, properties.spacing->after,
                                                     properties.spacing->line};
  if (properties.indentation) {
    const auto& indentation = *properties.indentation;
    meta.indentation = IndentationMeta{indentation.left, indentation.right, indentation.firstLine, indentation.hanging};
  }
  // Left unset rather than set to an empty list, because yaml() writes the key whenever the
  // optional holds a value.
  if (!commentIds.empty()) meta.commentIds = commentIds;
  meta.keepNext = properties.keepNext.isOn();
  meta.keepLines = properties.keepLines.isOn();
  meta.pageBreakBefore = properties.pageBreakBefore.isOn();
  if (extras.border) {
    meta.border = ParagraphBorderMeta{borderMeta(extras.border->top), borderMeta(extras.border->bottom),
                                      borderMeta(extras.border->left), borderMeta(extras.border->right)};
  }
  if (extras.shading) meta.shading = ShadingMeta{extras.shading->fill, nameOf(extras.shading->pattern)};

  // Position in the paragraph's run text, counted from zero over all its runs. If the first run
  // counts 6 characters and has no recorded settings, and the second counts 5 and has a color, the
  // second is listed as [6, 11]: the start is included, the end is not.
  std::int64_t offset = 0;
  for (const auto& child : paragraph.children) {
    const auto* run = child.asRun();
    // Children that are not runs neither get an entry nor move the offset.
    if (!run) continue;
    // A run without text counts zero, so if it has recorded settings its range starts and ends at
    // the same offset.
    const std::int64_t count = run->text.empty() ? 0 : tessaro::text::characterCount(run->text);
    const auto& runProperties = run->properties;
    if (hasRecordedRunSettings(runProperties)) {
      RunMeta entry;
      entry.start = offset;
      entry.end = offset + count;
      if (runProperties.fontName) entry.fontName = *runProperties.fontName;
      entry.fontSize = runProperties.fontSize;
      if (runProperties.color) entry.color = *runProperties.color;
      entry.highlightColor = nameOf(runProperties.highlight);
      entry.underlineType = nameOf(runProperties.underline);
      if (const auto& spacing = runProperties.extras->characterSpacing) {
        entry.characterSpacing = CharacterSpacingMeta{spacing->spacing, spacing->position, spacing->kern};
      }
      meta.runs.push_back(std::move(entry));
    }
    // Must stay outside the condition above: runs that are not listed still take up room, and
    // skipping them would shift the ranges of those that follow.
    offset += count;
  }
  paragraphMeta.push_back(std::move(meta));
}

// The table's own properties decide whether it is recorded; a header row or a row height is not
// enough. Borders count in that decision but are not stored, so a table with nothing else gives
// its index and any rows listed below. The contents of cells are not visited.
void MetadataCollector::collectTable(const tessaro::Table& table, std::int64_t index) {
  const auto& properties = table.properties;
  if (!properties.width && !properties.alignment && !properties.layout && !properties.borders) return;
  TableMeta meta;
  meta.index = index;
  meta.width = properties.width;
  meta.widthType = nameOf(properties.widthType);
  meta.alignment = nameOf(properties.alignment);
  meta.layout = nameOf(properties.layout);
  // Counts every row, listed or not. If only the third row has a height, the single entry carries
  // rowIndex 2.
  std::int64_t rowIndex = 0;
  for (const auto& row : table.rows) {
    const bool header = row->properties.isHeader.isOn();
    if (header || row->properties.height) meta.rows.push_back({rowIndex, header, row->properties.height});
    ++rowIndex;
  }
  tableMeta.push_back(std::move(meta));
}

// Appends without looking for an earlier entry, so calling it twice for one image id lists two
// figures. The path is stored as received.
void MetadataCollector::collectFigure(const tessaro::Drawing& drawing, const tessaro::ImageReference& image,
                                      const std::string& path) {
  FigureMeta meta;
  meta.id = image.id;
  meta.file = path;
  meta.contentType = image.contentType;
  // Any drawing type other than anchor is written as inline.
  meta.placement = drawing.type == tessaro::DrawingType::anchor ? "anchor" : "inline";
  meta.width = drawing.width;
  meta.height = drawing.height;
  // An empty description leaves altText unset, and the key is then missing from the sidecar rather
  // than an empty string.
  if (!drawing.description.empty()) meta.altText = drawing.description;
  figureMeta.push_back(std::move(meta));
}

// Writes the sections in a fixed order from what has been collected and changes nothing, so it can
// be called again. A section without entries is left out together with its heading. The
// indentation is spelled out in each string and carries the YAML nesting, so a changed prefix can
// move a key under another parent.
std::string MetadataCollector::yaml() const {
  std::vector<std::string> lines;
  const auto line = [&](std::string text) { lines.push_back(std::move(text)); };
  const auto integer = [](std::int64_t value) { return std::to_string(value); };

  line("version: " + quotedAsIs(version));
  line("source:");
  line("  format: " + quotedAsIs(sourceFormat));

  if (documentProperties) {
    const auto& properties = *documentProperties;
    line("");
    line("document:");
    line("  properties:");
    // Pairs each key with a pointer to its optional, so the texts are not copied. The pointers
    // lead into documentProperties, which outlives the loop. Absent texts are skipped.
    const std::pair<const char*, const std::optional<std::string>*> texts[] = {
        {"    title: ", &properties.title},           {"    creator: ", &properties.creator},
        {"    subject: ", &properties.subject},       {"    description: ", &properties.description},
        {"    keywords: ", &properties.keywords}};
    for (const auto& [prefix, value] : texts) {
      if (*value) line(prefix + quotedEscaped(**value));
    }
    if (properties.created) line("    created: " + quotedAsIs(tessaro::formatISO8601(*properties.created)));
    if (properties.modified) line("    modified: " + quotedAsIs(tessaro::formatISO8601(*properties.modified)));
  }
  // The two-space indent puts styles, sections, comments and numbering inside the document mapping
  // opened above, while paragraphs, tables and figures start at the margin as keys of their own.
  if (!styles.empty()) {
    line("");
    line("  styles:");
    for (const auto& style : styles) {
      line("    - id: " + quotedEscaped(style.id));
      line("      name: " + quotedEscaped(style.name));
      if (style.basedOn) line("      basedOn: " + quotedEscaped(*style.basedOn));
    }
  }
  if (sectionProperties) {
    const auto& section = *sectionProperties;
    line("");
    line("  sections:");
    // Written as a list although the collector holds one section, so there is a single item.
    line("    - pageSize:");
    line("        width: " + integer(section.pageSize.width));
    line("        height: " + integer(section.pageSize.height));
    // Every orientation other than landscape is written as portrait.
    line(std::string("      orientation: ") +
         (section.orientation == tessaro::PageOrientation::landscape ? "landscape" : "portrait"));
    line("      margins:");
    line("        top: " + integer(section.pageMargins.top));
    line("        bottom: " + integer(section.pageMargins.bottom));
    line("        left: " + integer(section.pageMargins.left));
    line("        right: " + integer(section.pageMargins.right));
  }
  if (!comments.empty()) {
    line("");
    line("  comments:");
    for (const auto& comment : comments) {
      line("    - id: " + integer(comment.id));
      line("      author: " + quotedEscaped(comment.author));
      line("      text: " + quotedEscaped(comment.text));
      line("      paragraphIndex: " + integer(comment.paragraphIndex));
      if (comment.parentId) line("      parentId: " + integer(*comment.parentId));
      // Flags are written when true and left out when false, here and for paragraphs and table
      // rows; whoever reads the sidecar takes a missing flag as false.
      if (comment.done) line("      done: true");
    }
  }
  if (!numberingDefs.empty()) {
    line("");
    line("  numbering:");
    for (const auto& definition : numberingDefs) {
      line("    - abstractNumId: " + integer(definition.abstractNumId));
      line("      levels:");
      for (const auto& level : definition.levels) {
        line("        - ilvl: " + integer(level.ilvl));
        line("          numFmt: " + level.numFmt);
        // The quotes matter even for simple text: a level text such as %1. begins with a percent
        // sign, which cannot start an unquoted YAML value.
        line("          lvlText: " + quotedEscaped(level.lvlText));
        line("          start: " + integer(level.start));
        line("          indent: " + integer(level.indent));
        if (level.fontName) line("          fontName: " + quotedEscaped(*level.fontName));
      }
    }
  }
  if (!paragraphMeta.empty()) {
    line("");
    line("paragraphs:");
    for (const auto& paragraph : paragraphMeta) {
      line("  - index: " + integer(paragraph.index));
      if (paragraph.alignment) line("    alignment: " + *paragraph.alignment);
      if (paragraph.spacing) {
        InlineParts parts("    spacing: { ");
        parts.add("before", paragraph.spacing->before);
        parts.add("after", paragraph.spacing->after);
        parts.add("line", paragraph.spacing->line);
        line(parts.done());
      }
      if (paragraph.indentation) {
        InlineParts parts("    indentation: { ");
        parts.add("left", paragraph.indentation->left);
        parts.add("right", paragraph.indentation->right);
        parts.add("firstLine", paragraph.indentation->firstLine);
        parts.add("hanging", paragraph.indentation->hanging);
        line(parts.done());
      }
      if (paragraph.commentIds) {
        // Joins the ids with commas between them, so 3 and 7 become [3, 7].
        std::string ids;
        for (std::size_t i = 0; i < paragraph.commentIds->size(); ++i) {
          if (i > 0) ids += ", ";
          ids += integer((*paragraph.commentIds)[i]);
        }
        line("    commentIds: [" + ids + "]");
      }
      if (paragraph.keepNext) line("    keepNext: true");
      if (paragraph.keepLines) line("    keepLines: true");
      if (paragraph.pageBreakBefore) line("    pageBreakBefore: true");
      if (paragraph.border) {
        line("    border:");
        // The same pointer table as for the document texts: top, bottom, left, right, with unset
        // sides skipped.
        const std::pair<const char*, const std::optional<BorderStyleMeta>*> sides[] = {
            {"      top: { type: ", &paragraph.border->top},
            {"      bottom: { type: ", &paragraph.border->bottom},
            {"      left: { type: ", &paragraph.border->left},
            {"      right: { type: ", &paragraph.border->right}};
        for (const auto& [prefix, side] : sides) {
          if (!*side) continue;
          // The color is quoted because a value made of digits, such as 000000, could otherwise be
          // read as a number.
          line(prefix + (*side)->type + ", color: " + quotedAsIs((*side)->color) + ", size: " +
               integer((*side)->size) + " }");
        }
      }
      if (paragraph.shading) {
        InlineParts parts("    shading: { ");
        // The fill is written even when empty, since ShadingMeta always has one; the pattern is
        // optional.
        parts.add("fill", quotedAsIs(paragraph.shading->fill));
        if (paragraph.shading->pattern) parts.add("pattern", *paragraph.shading->pattern);
        line(parts.done());
      }
      if (!paragraph.runs.empty()) {
        line("    runs:");
        for (const auto& run : paragraph.runs) {
          line("      - range: [" + integer(run.start) + ", " + integer(run.end) + "]");
          if (run.fontName) line("        font: " + quotedEscaped(*run.fontName));
          if (run.fontSize) line("        fontSize: " + integer(*run.fontSize));
          // The hash is added here, so the stored color goes without it. Unquoted, a hash after a
          // space would start a YAML comment and the value would be lost.
          if (run.color) line("        color: \"#" + *run.color + "\"");
          if (run.highlightColor) line("        highlight: " + *run.highlightColor);
          if (run.underlineType) line("        underline: " + *run.underlineType);
          if (run.characterSpacing) {
            InlineParts parts("        characterSpacing: { ");
            parts.add("spacing", run.characterSpacing->spacing);
            parts.add("position", run.characterSpacing->position);
            parts.add("kern", run.characterSpacing->kern);
            line(parts.done());
          }
        }
      }
    }
  }
  if (!tableMeta.empty()) {
    line("");
    line("tables:");
    for (const auto& table : tableMeta) {
      line("  - index: " + integer(table.index));
      if (table.width) line("    width: " + integer(*table.width));
      if (table.widthType) line("    widthType: " + *table.widthType);
      if (table.alignment) line("    alignment: " + *table.alignment);
      if (table.layout) line("    layout: " + *table.layout);
      if (!table.rows.empty()) {
        line("    rows:");
        for (const auto& row : table.rows) {
          line("      - rowIndex: " + integer(row.rowIndex));
          if (row.isHeader) line("        isHeader: true");
          if (row.height) line("        height: " + integer(*row.height));
        }
      }
    }
  }
  if (!figureMeta.empty()) {
    line("");
    line("figures:");
    for (const auto& figure : figureMeta) {
      line("  - id: " + quotedAsIs(figure.id));
      line("    file: " + quotedAsIs(figure.file));
      line("    contentType: " + quotedAsIs(figure.contentType));
      // Needs no quotes, as collectFigure sets one of two plain words.
      line("    placement: " + figure.placement);
      line("    width: " + integer(figure.width));
      line("    height: " + integer(figure.height));
      if (figure.altText) line("    altText: " + quotedEscaped(*figure.altText));
    }
  }
  // Every line gets its own line feed, so the text also ends with one.
  std::string text;
  for (const auto& each : lines) {
    text += each;
    text += '\n';
  }
  return text;
}

// The whole text is built in memory before the save begins.
void MetadataCollector::writeYAML(const std::string& path) const { tessaro::AtomicFile::save(path, yaml()); }

}  // namespace mardale
