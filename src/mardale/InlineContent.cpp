// The inline Markdown of a paragraph, tables, note definitions and front matter.
#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "mardale/JoinedParagraphs.h"
#include "mardale/WordConverter.h"
#include "pennick/Escaping.h"
#include "pennick/InlineFormatting.h"
#include "pennick/InlineLine.h"
#include "pennick/MarkdownWriter.h"
#include "tessaro/models/KeptPictures.h"
#include "tessaro/models/ShownText.h"
#include "tessaro/models/TrackedRuns.h"
#include "tessaro/text/Text.h"
#include "tessaro/threads/SideBySide.h"
#include "tessaro/xml/StartTagScanner.h"
#include "tessaro/text/Numbers.h"

namespace mardale {

using bridlow::FidelityTier;
using bridlow::StreamingOutput;
using tessaro::Paragraph;

namespace {

// The number in w:id="..." of a kept note reference; none when unreadable.
std::optional<std::int64_t> referenceId(const std::string& xml) {
  const auto id = tessaro::rawAttributeValue(xml, "w:id");
  return id ? tessaro::parseInt64(*id) : std::nullopt;
}

// The target of a hyperlink; none writes its text alone.
std::optional<std::string> hyperlinkTarget(const tessaro::Hyperlink& link, const tessaro::WordDocument& document) {
  if (!link.relationshipId && link.anchor) return "#" + *link.anchor;
  if (link.url && !link.url->empty()) return *link.url;
  if (link.relationshipId) {
    for (const auto& reference : document.hyperlinkReferences) {
      if (reference.relationshipId == *link.relationshipId) return reference.url;
    }
  }
  return std::nullopt;
}

// In a table cell, the document's text keeps everything but "|" and line
// breaks, which would end the cell or the row.
std::string cellSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '|') {
      out += "\\|";
    } else if (c == '\r') {
      out += ' ';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// A definition holds the note's whole text: each paragraph and each table
// row (its cells apart by a space) a line of its own, the lines after the
// first indented so they stay in the definition. A note as read starts with
// the space Word puts after the reference mark; the definition holds the
// text alone.
std::string noteMarkdown(const tessaro::Note& note) {
  std::string text;
  if (note.bodyChildren.empty()) {
    text = note.text;
  } else {
    tessaro::appendShownText(note.bodyChildren, text);
  }
  std::string lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find_first_of("\n\r\f", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    std::replace(line.begin(), line.end(), '\t', ' ');
    const std::string_view trimmed = tessaro::text::trimWhiteSpace(line);
    if (!trimmed.empty()) {
      if (!lines.empty()) lines += '\n';
      lines += trimmed;
    }
    start = end + 1;
  }
  // Text that starts a block, each further line continuing it.
  std::string markdown = pennick::escapeText(lines);
  std::string out;
  out.reserve(markdown.size());
  for (const char c : markdown) {
    out += c;
    if (c == '\n') out += "    ";
  }
  return out;
}

// A content control's content; nested controls its content does not hold
// itself follow it.
void formatControl(const tessaro::ContentControl& control, ConversionContext& context, ParagraphLine& line) {
  WordConverter::formatKeptXML(control.content, context, line);
  if (control.content.find("<w:sdt") != std::string::npos) return;
  for (const auto& nested : control.children) formatControl(nested, context, line);
}

// The pictures of a drawing that is a group or a canvas; none for one
// picture (nearly every drawing, told by a text search).
std::vector<tessaro::KeptPicture> picturesOfGroup(const tessaro::Drawing& drawing) {
  const std::string_view xml = drawing.source.text();
  if (xml.find(":wgp") == std::string_view::npos && xml.find(":wpc") == std::string_view::npos) return {};
  return tessaro::picturesInXML(xml);
}

std::string yamlQuoted(std::string_view value) {
  std::string out = "\"";
  for (char c : value) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace

std::string WordConverter::formatParagraphContent(const Paragraph& paragraph, ConversionContext& context,
                                                  pennick::LinePlace place, ParagraphLine::PageBreak pageBreak) {
  // Runs, links and note references in the paragraph's own order, so a link
  // or a reference in mid-sentence stays where it stands.
  ParagraphLine line(context.inTableCell ? pennick::LinePlace::tableCell : place, pageBreak);
  const tessaro::RemovedRuns removed(paragraph.extras->revisions);
  for (const auto& child : paragraph.children) {
    if (const auto* link = child.as<tessaro::Hyperlink>()) {
      // The link's text as shown (nested links, smart tags in it), on one line.
      std::string text;
      tessaro::appendShownText(child, removed, text);
      std::replace_if(
          text.begin(), text.end(), [](char c) { return c == '\t' || c == '\n' || c == tessaro::kPageBreakMark; },
          ' ');
      const auto target = hyperlinkTarget(*link, context.document);
      if (!target) {
        line.text(text);
        continue;
      }
      // Escaped once, for a link, then kept in its cell.
      const std::string markdown = pennick::inl::link(text, *target);
      line.markup(context.inTableCell ? cellSafe(markdown) : markdown);
      continue;
    }
    // A simple field reads as the result it shows.
    if (const auto* field = child.as<tessaro::FieldSimple>()) {
      for (const auto& run : field->runs) {
        if (!removed.holds(run)) formatRun(run, context, line);
      }
      continue;
    }
    // Other inline containers: their runs in place, with their emphasis.
    if (const auto* control = child.as<tessaro::ContentControl>()) {
      formatControl(*control, context, line);
      continue;
    }
    if (const auto* alternate = child.as<tessaro::AlternateContent>()) {
      if (alternate->fallbackRunsModified()) {
        for (const auto& run : alternate->fallbackRuns()) {
          if (!removed.holds(run)) formatRun(run, context, line);
        }
      } else {
        formatKeptXML(alternate->rawXML, context, line);
      }
      continue;
    }
    if (const auto* kept = child.as<tessaro::RawElement>()) {
      if (kept->name == "oMath" || kept->name == "oMathPara") {
        // An equation reads as its linear text.
        std::string text;
        tessaro::appendShownText(child, removed, text);
        line.shownText(text);
      } else {
        formatKeptXML(kept->xml, context, line);
      }
      continue;
    }
    const auto* run = child.asRun();
    if (!run || removed.holds(*run)) continue;
    formatRun(*run, context, line);
    if (!run->rawElements) continue;
    for (const auto& element : *run->rawElements) {
      const bool footnote = element.name == "footnoteReference";
      if (!footnote && element.name != "endnoteReference") continue;
      const auto id = referenceId(element.xml);
      if (!id) continue;
      if (footnote) {
        line.markup(pennick::inl::footnoteRef(std::to_string(*id)));
        context.referencedFootnoteIds.insert(*id);
      } else {
        const std::string label = "en" + std::to_string(*id);
        line.markup(pennick::inl::footnoteRef(label));
        context.referencedEndnoteIds.insert(*id);
        context.endnoteIdMapping[*id] = label;
      }
    }
  }
  return line.render();
}

void WordConverter::formatRun(const tessaro::Run& run, ConversionContext& context, ParagraphLine& line) {
  if (run.drawing) {
    // A group or canvas of several pictures shows each, by its own text.
    const std::vector<tessaro::KeptPicture> pictures = picturesOfGroup(*run.drawing);
    if (pictures.size() < 2) {
      line.picture(formatDrawing(*run.drawing, context));
    } else {
      for (std::size_t i = 0; i < pictures.size(); ++i) {
        const auto& picture = pictures[i];
        line.picture(formatPicture(picture.description.empty() ? picture.name : picture.description,
                                   picture.imageId, context, i == 0 ? &*run.drawing : nullptr));
      }
    }
    // Tabs and breaks beside the picture.
    if (run.rawElements) {
      tessaro::Run elements;
      elements.rawElements = run.rawElements;
      std::string shown;
      tessaro::appendShownRunText(elements, shown, line.fields);
      line.shownText(shown);
    }
    return;
  }
  // An equation reads as its linear text.
  if (run.rawXML) {
    std::string shown;
    tessaro::appendShownRunText(run, shown);
    line.shownText(shown);
    return;
  }
  // Pictures the model keeps as read: VML, groups, canvases, alternate content.
  if (run.rawElements) {
    for (const auto& element : *run.rawElements) {
      for (const auto& picture : tessaro::picturesInXML(element.xml)) {
        line.picture(formatPicture(picture.description.empty() ? picture.name : picture.description, picture.imageId,
                                  context, nullptr));
      }
    }
  }
  if (run.text.empty() && !run.rawElements) return;
  if (run.extras->semantic && run.extras->semantic->type.kind == tessaro::SemanticElementType::Kind::codeBlock) {
    line.markup(pennick::inl::code(context.inTableCell ? cellSafe(run.text) : run.text));
    return;
  }
  const auto& properties = run.properties;
  const pennick::Emphasis emphasis{properties.bold.isOn(), properties.italic.isOn(),
                                   properties.strikethrough.isOn()};
  std::string opening;
  std::string closing;
  if (context.options.useHTMLExtensions) {
    const auto wrap = [&](std::string_view tag) {
      opening = "<" + std::string(tag) + ">" + opening;
      closing += "</" + std::string(tag) + ">";
    };
    if (properties.underline) wrap("u");
    if (properties.verticalAlign == tessaro::VerticalAlign::superscript) wrap("sup");
    if (properties.verticalAlign == tessaro::VerticalAlign::subscript) wrap("sub");
    if (properties.highlight) wrap("mark");
  }
  if (!run.rawElements) {
    line.markup(opening);
    line.text(run.text, emphasis);
    line.markup(closing);
    return;
  }
  // Tabs and breaks in their place among the run's text.
  std::string shown;
  tessaro::appendShownRunText(run, shown, line.fields);
  if (shown.empty()) return;
  line.markup(opening);
  line.shownText(shown, emphasis);
  line.markup(closing);
}

std::string WordConverter::formatDrawing(const tessaro::Drawing& drawing, ConversionContext& context) {
  return formatPicture(drawing.description.empty() ? drawing.name : drawing.description, drawing.imageId, context,
                       &drawing);
}

std::string WordConverter::formatPicture(std::string_view alt, const std::string& imageId, ConversionContext& context,
                                         const tessaro::Drawing* drawing) {
  // A picture written out is named in order of first use.
  if (context.aside && context.options.fidelity != FidelityTier::markdown && context.options.figuresDirectory) {
    throw ConversionContext::InOrderOnly();
  }
  // Alternative text is one line: a line end would end the paragraph or row.
  std::string oneLine(alt);
  std::replace_if(oneLine.begin(), oneLine.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  const auto& images = context.document.images;
  const auto image = std::find_if(images.begin(), images.end(),
                                  [&](const tessaro::ImageReference& candidate) { return candidate.id == imageId; });
  std::optional<std::string> target;
  if (image == images.end()) {
    // Where pictures are written, one that is missing has no file to link.
    if (context.options.fidelity == FidelityTier::markdown || !context.figureExtractor) target = imageId;
  } else if (context.options.fidelity == FidelityTier::markdown || !context.figureExtractor) {
    target = image->fileName;
  } else {
    const auto extract = [&](bool original) {
      target = context.figureExtractor->extract(*image, original);
      if (drawing && context.options.fidelity == FidelityTier::marker && context.metadataCollector) {
        context.metadataCollector->collectFigure(*drawing, *image, *target);
      }
    };
    try {
      extract(context.options.preserveOriginalFormat);
    } catch (const FigureExtractorError&) {
      // A picture that cannot be re-encoded is written as it is.
      try {
        extract(true);
      } catch (const std::exception&) {
      }
    } catch (const std::exception&) {
    }
  }
  // A picture that could not be written links nowhere: its text stays.
  std::string markdown = target ? pennick::inl::image(oneLine, *target) : pennick::escape(oneLine, pennick::EscapeContext::paragraph);
  return context.inTableCell ? cellSafe(markdown) : markdown;
}

// Code keeps the document's tabs and line breaks as they are.
std::string WordConverter::collectPlainText(const Paragraph& paragraph) { return tessaro::shownText(paragraph); }

// --- Tables ---

namespace {

// A cell kept as read (inside a content control around cells or rows): its
// shown text on the cell's one line.
std::string keptCellMarkdown(std::string_view text) {
  ParagraphLine line(pennick::LinePlace::tableCell);
  line.shownText(text);
  return line.render();
}

std::vector<std::vector<std::string>> rowsMarkdown(const tessaro::Table& table, ConversionContext& context);

// A table nested in a cell, on the cell's one line (a pipe table cell holds
// no table): its cells apart by "; ", its rows by " / ".
std::string nestedTableMarkdown(const tessaro::Table& table, ConversionContext& context) {
  std::string text;
  for (const auto& cells : rowsMarkdown(table, context)) {
    std::string row;
    for (const std::string& cell : cells) {
      if (isBlankText(cell)) continue;
      if (!row.empty()) row += "; ";
      row += cell;
    }
    if (row.empty()) continue;
    if (!text.empty()) text += " / ";
    text += row;
  }
  return text;
}

// A cell's paragraphs on one line, the paragraphs of their text boxes after
// each, as plain text shows them.
std::string cellMarkdown(const tessaro::TableCell& cell, ConversionContext& context) {
  std::string text;
  bool first = true;
  const auto add = [&](const std::string& piece) {
    if (!first) text += ' ';
    first = false;
    text += piece;
  };
  const auto blocks = [&](const std::vector<tessaro::BodyChild>& list, const auto& self) -> void {
    const auto joined = joinedAtDeletedMarks(list);
    for (const tessaro::BodyChild& child : joined ? *joined : list) {
      if (const Paragraph* paragraph = child.asParagraph()) {
        add(WordConverter::formatParagraphContent(*paragraph, context, pennick::LinePlace::tableCell));
        for (const std::string& box : tessaro::textBoxParagraphs(*paragraph)) add(keptCellMarkdown(box));
      } else if (const tessaro::Table* nested = child.asTable()) {
        const std::string table = nestedTableMarkdown(*nested, context);
        if (!table.empty()) add(table);
      } else if (const tessaro::BlockContentControl* control = child.asContentControl()) {
        self(control->children, self);
      } else if (const tessaro::RawElement* kept = child.asRawBlockElement()) {
        // Custom XML in the cell, kept as read.
        for (const std::string& shown : tessaro::keptBlockParagraphs(*kept)) add(keptCellMarkdown(shown));
      }
    }
  };
  blocks(cell.children, blocks);
  return text;
}

// Each row's cells as Markdown; rows and cells inside content controls stand
// in place, as plain text.
std::vector<std::vector<std::string>> rowsMarkdown(const tessaro::Table& table, ConversionContext& context) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& rowEntry : table.rows.entries()) {
    if (const auto* kept = tessaro::NodeList<tessaro::TableRow>::keptOf(rowEntry)) {
      if (tessaro::isControlHalf(*kept)) continue;  // the rows it wraps are nodes of the list
      for (const auto& texts : tessaro::shownRowsOfXML(kept->xml)) {
        auto& cells = rows.emplace_back();
        for (const std::string& text : texts) cells.push_back(keptCellMarkdown(text));
      }
      continue;
    }
    auto& cells = rows.emplace_back();
    for (const auto& cellEntry : std::get<tessaro::Shared<tessaro::TableRow>>(rowEntry)->cells.entries()) {
      if (const auto* kept = tessaro::NodeList<tessaro::TableCell>::keptOf(cellEntry)) {
        if (tessaro::isControlHalf(*kept)) continue;
        for (const std::string& text : tessaro::shownCellsOfXML(kept->xml)) cells.push_back(keptCellMarkdown(text));
      } else {
        cells.push_back(cellMarkdown(*std::get<tessaro::Shared<tessaro::TableCell>>(cellEntry), context));
      }
    }
  }
  return rows;
}

}  // namespace

void WordConverter::processTable(const tessaro::Table& table, ConversionContext& context, StreamingOutput& output) {
  context.inTableCell = true;
  std::vector<std::vector<std::string>> rows = rowsMarkdown(table, context);
  context.inTableCell = false;
  std::size_t columns = 0;
  for (const auto& cells : rows) columns = std::max(columns, cells.size());
  if (columns == 0) return;
  startBlock(context, output);
  bool header = true;
  for (auto& cells : rows) {
    cells.resize(columns);
    output.writeLine(pennick::tableLine(cells));
    if (header) {
      std::string separator = "|";
      for (std::size_t i = 0; i < columns; ++i) separator += i == 0 ? "---" : "|---";
      separator += '|';
      output.writeLine(separator);
      header = false;
    }
  }
  output.writeBlankLine();
}

// --- Notes ---

namespace {

// The first note of each id.
std::unordered_map<std::int64_t, const tessaro::Note*> notesById(const std::vector<tessaro::Note>& notes) {
  std::unordered_map<std::int64_t, const tessaro::Note*> byId;
  byId.reserve(notes.size());
  for (const auto& note : notes) byId.try_emplace(note.id, &note);
  return byId;
}

// Notes written per stretch when many are written side by side.
constexpr std::size_t kNoteDefinitionsPerStretch = 128;

}  // namespace

void WordConverter::emitFootnoteDefinitions(const ConversionContext& context, StreamingOutput& output) {
  if (context.referencedFootnoteIds.empty() && context.referencedEndnoteIds.empty()) return;
  // Exactly one empty line before the definitions, whatever the last block was.
  if (context.ending != ConversionContext::Ending::emptyLine) output.writeBlankLine();
  // Each definition's label and note, footnotes first, in order of id.
  std::vector<std::pair<std::string, const tessaro::Note*>> definitions;
  if (!context.referencedFootnoteIds.empty()) {
    const auto footnotes = notesById(context.document.footnotes.notes);
    for (std::int64_t id : context.referencedFootnoteIds) {
      if (const auto note = footnotes.find(id); note != footnotes.end()) {
        definitions.emplace_back(std::to_string(id), note->second);
      }
    }
  }
  if (!context.endnoteIdMapping.empty()) {
    const auto endnotes = notesById(context.document.endnotes.notes);
    for (const auto& [id, label] : context.endnoteIdMapping) {
      if (const auto note = endnotes.find(id); note != endnotes.end()) definitions.emplace_back(label, note->second);
    }
  }
  // A note's Markdown is its own text alone: many are made side by side.
  std::vector<std::string> markdown(definitions.size());
  tessaro::runInStretches(definitions.size(), tessaro::stretchCount(definitions.size(), kNoteDefinitionsPerStretch),
                          [&](std::size_t, std::size_t from, std::size_t to) {
                            for (std::size_t i = from; i < to; ++i) markdown[i] = noteMarkdown(*definitions[i].second);
                          });
  for (std::size_t i = 0; i < definitions.size(); ++i) {
    output.writeLine("[^" + definitions[i].first + "]: " + markdown[i]);
  }
}

// --- Front matter ---

void WordConverter::writeFrontmatter(const tessaro::WordDocument& document, StreamingOutput& output) {
  output.writeLine("---");
  const auto& properties = document.properties;
  const std::pair<std::string_view, const std::optional<std::string>*> fields[] = {
      {"title", &properties.title}, {"author", &properties.creator}, {"subject", &properties.subject}};
  for (const auto& [key, value] : fields) {
    if (*value && !(*value)->empty()) output.writeLine(std::string(key) + ": " + yamlQuoted(**value));
  }
  output.writeLine("---");
  output.writeBlankLine();
}

}  // namespace mardale
