// Word to Markdown: the driver, the body walk and the paragraph blocks.
#include "mardale/WordConverter.h"

#include <algorithm>
#include <unordered_set>

#include "tessaro/models/ShownText.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/reader/ParagraphSemantics.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/text/Text.h"
#include "tessaro/xml/StartTagScanner.h"

namespace mardale {

using bridlow::ConversionOptions;
using bridlow::FidelityTier;
using bridlow::StreamingOutput;
using tessaro::Paragraph;

namespace {

// The first style whose id equals the name, letter case aside.
const tessaro::Style* findStyle(const std::string& lowerName, const tessaro::StyleList& styles) {
  for (const auto& style : styles) {
    if (style->id.size() == lowerName.size() && tessaro::text::toLower(style->id) == lowerName) return &style.get();
  }
  return nullptr;
}

// Walks the basedOn chain from the style id: `test` on each lower-cased id
// until it answers; a missing style, a chain end or an id met twice ends with
// the fallback.
template <typename Answer, typename Test>
Answer walkStyles(std::string_view styleId, const tessaro::StyleList& styles, Answer fallback, Test test) {
  std::unordered_set<std::string> visited;
  std::string lower = tessaro::text::toLower(styleId);
  while (visited.insert(lower).second) {
    if (auto answer = test(lower)) return *answer;
    const tessaro::Style* style = findStyle(lower, styles);
    if (!style || !style->basedOn) return fallback;
    lower = tessaro::text::toLower(*style->basedOn);
  }
  return fallback;
}

bool containsAny(const std::string& text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(),
                     [&](std::string_view word) { return text.find(word) != std::string::npos; });
}

const StyleClass& classOf(const std::string& styleId, ConversionContext& context) {
  const auto found = context.styleClasses.find(styleId);
  if (found != context.styleClasses.end()) return found->second;
  const auto& styles = context.document.styles;
  StyleClass styleClass;
  styleClass.code = WordConverter::isCodeStyle(styleId, styles);
  styleClass.quote = !styleClass.code && WordConverter::isBlockquoteStyle(styleId, styles);
  styleClass.headingLevel = WordConverter::detectHeadingLevel(styleId, styles);
  return context.styleClasses.emplace(styleId, styleClass).first->second;
}

bool holdsPageBreak(const tessaro::Run& run) {
  if (!run.rawElements) return false;
  return std::any_of(run.rawElements->begin(), run.rawElements->end(), [](const tessaro::RawElement& element) {
    return element.name == "br" && tessaro::rawAttributeValue(element.xml, "w:type") == "page";
  });
}

// Whether the run carries nothing but page breaks.
bool onlyPageBreaks(const tessaro::Run& run) {
  if (!run.text.empty() || run.drawing) return false;
  return !run.rawElements || std::all_of(run.rawElements->begin(), run.rawElements->end(),
                                         [](const tessaro::RawElement& element) { return element.name == "br"; });
}

// The paragraph as the Markdown sees it: a page break before it (a rule),
// and whether anything but breaks is there. A page break among the
// paragraph's text is no rule but a paragraph break (formatParagraphContent).
struct ParagraphShape {
  bool pageBreak = false;
  bool hasContent = false;
};

ParagraphShape shapeOf(const Paragraph& paragraph) {
  ParagraphShape shape;
  bool holdsBreak = false;
  for (const auto& child : paragraph.children) {
    switch (child.kind()) {
      case tessaro::ParagraphChild::Kind::hyperlink:
      case tessaro::ParagraphChild::Kind::field:
      case tessaro::ParagraphChild::Kind::contentControl:
      case tessaro::ParagraphChild::Kind::alternateContent:
      case tessaro::ParagraphChild::Kind::kept:
        shape.hasContent = true;
        break;
      case tessaro::ParagraphChild::Kind::run: {
        const auto& run = *child.asRun();
        if (holdsPageBreak(run)) holdsBreak = true;
        if (!onlyPageBreaks(run)) shape.hasContent = true;
        break;
      }
      default:
        break;
    }
  }
  // A paragraph of nothing but a page break is the page break itself.
  shape.pageBreak = paragraph.properties.pageBreakBefore.isOn() || (holdsBreak && !shape.hasContent);
  return shape;
}

}  // namespace

void startBlock(ConversionContext& context, StreamingOutput& output) {
  if (context.ending == ConversionContext::Ending::listItem) output.writeBlankLine();
  context.ending = ConversionContext::Ending::emptyLine;
}

// --- Style tests ---

bool WordConverter::isCodeStyle(std::string_view styleId, const tessaro::StyleList& styles) {
  return walkStyles(styleId, styles, false, [](const std::string& lower) -> std::optional<bool> {
    if (containsAny(lower, {"code", "source", "listing", "verbatim", "preformatted"})) return true;
    return std::nullopt;
  });
}

bool WordConverter::isBlockquoteStyle(std::string_view styleId, const tessaro::StyleList& styles) {
  return walkStyles(styleId, styles, false, [](const std::string& lower) -> std::optional<bool> {
    if (containsAny(lower, {"quote", "block text"})) return true;
    return std::nullopt;
  });
}

namespace {

// The outline level a style sets (w:outlineLvl 0 to 8 as levels 1 to 9; 9,
// body text, as 0); none when the style sets none.
std::optional<std::int64_t> outlineLevelOf(const tessaro::Style& style) {
  if (!style.paragraphProperties) return std::nullopt;
  for (const auto& element : style.paragraphProperties->extras->rawChildren) {
    if (element.name != "outlineLvl") continue;
    const std::size_t at = element.xml.find("w:val=\"");
    if (at == std::string::npos) return std::nullopt;
    const std::size_t end = element.xml.find('"', at + 7);
    const auto value = tessaro::parseInt64(std::string_view(element.xml).substr(at + 7, end - at - 7));
    if (!value || *value < 0 || *value > 9) return std::nullopt;
    return *value == 9 ? 0 : *value + 1;
  }
  return std::nullopt;
}

// A Markdown heading has six levels; Word's deeper ones stay paragraphs.
std::optional<std::int64_t> markdownLevel(std::int64_t level) {
  if (level >= 1 && level <= 6) return level;
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> WordConverter::detectHeadingLevel(std::string_view styleId,
                                                              const tessaro::StyleList& styles) {
  using Level = std::optional<std::int64_t>;
  return walkStyles(styleId, styles, Level{}, [&](const std::string& lower) -> std::optional<Level> {
    for (std::int64_t level = 1; level <= 6; ++level) {
      const std::string n = std::to_string(level);
      if (lower == "heading" + n || lower == "heading " + n || lower == "標題 " + n || lower == "標題" + n) {
        return Level(level);
      }
    }
    if (lower == "title") return Level(1);
    if (lower == "subtitle") return Level(2);
    // As Word shows it: the outline level the style sets, else the built-in
    // heading it is named for ("heading 1" under a localized id).
    const tessaro::Style* style = findStyle(lower, styles);
    if (!style) return std::nullopt;
    if (const auto outline = outlineLevelOf(*style)) return std::optional<Level>(std::in_place, markdownLevel(*outline));
    if (const auto named = tessaro::reader::detectHeadingLevel(style->id, {{style->id, style->name}})) {
      return std::optional<Level>(std::in_place, markdownLevel(*named));
    }
    return std::nullopt;
  });
}

bool WordConverter::isListBullet(std::int64_t numId, std::int64_t level, const tessaro::Numbering& numbering) {
  const auto num = std::find_if(numbering.nums.begin(), numbering.nums.end(),
                                [&](const auto& candidate) { return candidate->numId == numId; });
  if (num == numbering.nums.end()) return true;
  const auto abstract = std::find_if(numbering.abstractNums.begin(), numbering.abstractNums.end(),
                                     [&](const auto& candidate) { return candidate->abstractNumId == (*num)->abstractNumId; });
  if (abstract == numbering.abstractNums.end()) return true;
  for (const auto& definition : (*abstract)->levels) {
    if (definition->ilvl == level) return definition->numFmt == tessaro::NumberFormat::bullet;
  }
  return true;
}

// --- Driver ---

namespace {

// Closes the document however the conversion ends.
template <typename Work>
void withClosing(tessaro::WordDocument& document, Work work) {
  try {
    work();
  } catch (...) {
    document.close();
    throw;
  }
  document.close();
}

}  // namespace

void WordConverter::convert(const std::string& input, StreamingOutput& output, const ConversionOptions& options) const {
  // The sidecar tells what only the whole model knows (the final section,
  // where each comment stands). The heading heuristic looks at the whole body
  // before the first line is written, so with it a streamed body would be
  // parsed twice: it is read once, whole, its blocks side by side.
  if (options.fidelity != FidelityTier::marker && !options.headingHeuristic) {
    std::optional<tessaro::reader::BodyBlockStream> body;
    tessaro::WordDocument frame = tessaro::DocxReader::readLeavingBody(input, body);
    bool done = false;
    withClosing(frame, [&] {
      if (body) {
        done = convertStreamed(frame, *body, output, options);
      } else {
        convert(frame, output, options);
        done = true;
      }
    });
    if (done) return;
  }
  tessaro::WordDocument document = tessaro::DocxReader::read(input);
  withClosing(document, [&] { convert(document, output, options); });
  document.releaseBody();
}

bool WordConverter::convertStreamed(const tessaro::WordDocument& frame, const tessaro::reader::BodyBlockStream& body,
                                    StreamingOutput& output, const ConversionOptions& options) {
  const BodyBlocks blocks = [&body](const std::function<void(const tessaro::BodyChild&)>& visit) {
    body.forEach([&](tessaro::reader::ParsedBody& block) {
      for (const auto& child : block.children) visit(child);
    });
  };
  // The body is read once, as it is converted; a block the readers refuse
  // may come last, so the Markdown and the pictures are held back until the
  // whole body has read, and a failed conversion leaves nothing behind.
  bridlow::StringOutput held;
  try {
    if (!write(frame, blocks, std::nullopt, held, options, FigureExtractor::Writing::whenAsked)) return false;
  } catch (const tessaro::reader::BodyBlockStream::Unstreamable&) {
    return false;
  }
  if (auto* text = dynamic_cast<bridlow::StringOutput*>(&output); text && text->content.empty()) {
    text->content = std::move(held.content);
  } else {
    output.write(held.content);
  }
  return true;
}

void WordConverter::convert(const tessaro::WordDocument& document, StreamingOutput& output,
                            const ConversionOptions& options) const {
  std::optional<HeadingHeuristic> heuristic;
  if (options.headingHeuristic) heuristic.emplace().analyze(document.body.children, document.styles);
  const BodyBlocks blocks = [&document](const std::function<void(const tessaro::BodyChild&)>& visit) {
    for (const auto& child : document.body.children) visit(child);
  };
  write(document, blocks, std::move(heuristic), output, options, FigureExtractor::Writing::atOnce);
}

bool WordConverter::write(const tessaro::WordDocument& document, const BodyBlocks& blocks,
                          std::optional<HeadingHeuristic> heuristic, StreamingOutput& output,
                          const ConversionOptions& options, FigureExtractor::Writing figures) {
  ConversionContext context{document, options};
  if (options.fidelity == FidelityTier::marker) {
    context.metadataCollector.emplace("1.0", "docx");
    context.metadataCollector->collectDocument(document);
  }
  if (options.fidelity != FidelityTier::markdown && options.figuresDirectory) {
    context.figureExtractor.emplace(*options.figuresDirectory, options.markdownDirectory, figures);
    if (figures == FigureExtractor::Writing::atOnce) context.figureExtractor->createDirectory();
  }
  context.headingHeuristic = std::move(heuristic);
  if (options.includeFrontmatter) {
    writeFrontmatter(document, output);
    context.ending = ConversionContext::Ending::emptyLine;
  }
  std::int64_t index = 0;
  blocks([&](const tessaro::BodyChild& child) {
    processBodyChild(child, context, output);
    if (context.metadataCollector) context.metadataCollector->collectElement(child, index);
    ++index;
  });
  if (context.figureExtractor && figures == FigureExtractor::Writing::whenAsked &&
      !context.figureExtractor->writeKept()) {
    return false;
  }
  emitFootnoteDefinitions(context, output);
  if (options.fidelity == FidelityTier::marker && options.metadataOutput && context.metadataCollector) {
    context.metadataCollector->writeYAML(*options.metadataOutput);
  }
  return true;
}

std::string WordConverter::convertToString(const tessaro::WordDocument& document,
                                           const ConversionOptions& options) const {
  bridlow::StringOutput output;
  convert(document, output, options);
  return std::move(output.content);
}

// --- Body walk ---

void WordConverter::processBodyChild(const tessaro::BodyChild& child, ConversionContext& context,
                                     StreamingOutput& output) {
  if (const auto* paragraph = child.asParagraph()) {
    processParagraph(*paragraph, context, output);
  } else if (const auto* table = child.asTable()) {
    processTable(*table, context, output);
  } else if (const auto* control = child.asContentControl()) {
    for (const auto& inner : control->children) processBodyChild(inner, context, output);
  } else if (const auto* kept = child.asRawBlockElement()) {
    // Custom XML and the like around paragraphs, kept as read: a reader
    // sees their paragraphs where they stand.
    for (const std::string& shown : tessaro::keptBlockParagraphs(*kept)) writeShownParagraph(shown, context, output);
  }
}

void WordConverter::processParagraph(const Paragraph& paragraph, ConversionContext& context,
                                     StreamingOutput& output) {
  writeParagraph(paragraph, context, output);
  // Text boxes stand apart from the line that anchors them: their
  // paragraphs follow it, as plain text.
  for (const std::string& box : tessaro::textBoxParagraphs(paragraph)) writeShownParagraph(box, context, output);
}

void WordConverter::writeShownParagraph(const std::string& shown, ConversionContext& context,
                                        StreamingOutput& output) {
  ParagraphLine line(pennick::LinePlace::block);
  line.shownText(shown);
  const std::string content = line.render();
  if (isBlankText(content)) return;
  startBlock(context, output);
  output.writeLine(content);
  output.writeBlankLine();
}

void WordConverter::writeParagraph(const Paragraph& paragraph, ConversionContext& context,
                                   StreamingOutput& output) {
  const ParagraphShape shape = shapeOf(paragraph);
  if (shape.pageBreak) {
    startBlock(context, output);
    output.writeLine("---");
    output.writeBlankLine();
  }
  if (!shape.hasContent) return;

  const auto& style = paragraph.properties.style;
  const StyleClass* styleClass = style ? &classOf(*style, context) : nullptr;
  if (styleClass && styleClass->code) {
    const std::string text = collectPlainText(paragraph);
    if (!text.empty()) {
      startBlock(context, output);
      output.writeLine("```");
      output.writeLine(text);
      output.writeLine("```");
      output.writeBlankLine();
    }
    return;
  }
  if (styleClass && styleClass->quote) {
    const std::string content = formatParagraphContent(paragraph, context);
    if (!isBlankText(content)) {
      startBlock(context, output);
      output.writeLine("> " + content);
      output.writeBlankLine();
    }
    return;
  }

  // A flag and a number rather than an optional: g++ at -O2 takes the
  // optional's value for uninitialised on one of the roads below.
  bool heading = styleClass && styleClass->headingLevel;
  std::int64_t level = heading ? *styleClass->headingLevel : 0;
  if (!heading && context.headingHeuristic && !context.headingHeuristic->sizeToLevel().empty()) {
    const HeadingHeuristic& heuristic = *context.headingHeuristic;
    const auto size = heuristic.effectiveFontSize(paragraph);
    if (size) {
      const auto found = heuristic.sizeToLevel().find(*size);
      if (found != heuristic.sizeToLevel().end() && heuristic.effectiveBold(paragraph) &&
          tessaro::text::characterCount(paragraph.getText()) < HeadingHeuristic::kMaximumHeadingCharacters) {
        heading = true;
        level = found->second;
      }
    }
  }
  // Whether the text is written after "# " decides what in it must be escaped.
  // A page break in a paragraph that stands alone starts a new paragraph; a
  // list item stays one block.
  const std::string content = formatParagraphContent(
      paragraph, context, heading ? pennick::LinePlace::heading : pennick::LinePlace::block,
      paragraph.properties.numbering ? ParagraphLine::PageBreak::lineBreak : ParagraphLine::PageBreak::newParagraph);
  if (isBlankText(content)) return;
  if (heading) {
    startBlock(context, output);
    output.writeLine(std::string(static_cast<std::size_t>(level), '#') + " " + content);
    output.writeBlankLine();
    return;
  }
  // Numbering instance 0 takes a paragraph out of any list.
  if (const auto& numbering = paragraph.properties.numbering; numbering && numbering->numId != 0) {
    // A negative level (only a malformed file has one) is not indented.
    std::string line(2 * static_cast<std::size_t>(std::max<std::int64_t>(numbering->level, 0)), ' ');
    line += isListBullet(numbering->numId, numbering->level, context.document.numbering) ? "- " : "1. ";
    line += content;
    output.writeLine(line);
    context.ending = ConversionContext::Ending::listItem;
    return;
  }
  startBlock(context, output);
  output.writeLine(content);
  output.writeBlankLine();
}

}  // namespace mardale
