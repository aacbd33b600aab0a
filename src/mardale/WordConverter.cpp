// Word to Markdown: the driver, the body walk and the paragraph blocks.
#include "mardale/WordConverter.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <unordered_set>

#include "mardale/HeldMarkdown.h"
#include "mardale/JoinedParagraphs.h"
#include "tessaro/models/ShownText.h"
#include "tessaro/reader/DocxReader.h"
#include "tessaro/reader/ParagraphSemantics.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/text/Text.h"
#include "tessaro/threads/SideBySide.h"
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
  if (context.held) {
    context.held->startBlock();
    return;
  }
  if (context.ending == ConversionContext::Ending::listItem) output.writeBlankLine();
  context.ending = ConversionContext::Ending::emptyLine;
  context.listItems.close();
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

// Runs `then` while `letGo` frees what a conversion read, side by side.
template <typename LetGo>
void thenLettingGo(const std::function<void()>& then, LetGo letGo) {
  tessaro::runSideBySide(2, [&](std::size_t k) {
    if (k == 0) return then();
    letGo();
  });
}

}  // namespace

struct WordConverter::StreamedBody {
  std::optional<HeadingHeuristic> heuristic;
  std::optional<HeldMarkdown> held;
  std::set<std::int64_t> referencedFootnoteIds;
  std::set<std::int64_t> referencedEndnoteIds;
  std::map<std::int64_t, std::string> endnoteIdMapping;
  std::optional<FigureExtractor> figureExtractor;
  bool unstreamable = false;
  // Told of the held Markdown's settled start after each piece is joined.
  const SettledMarkdown* settled = nullptr;
};

void WordConverter::convert(const std::string& input, StreamingOutput& output, const ConversionOptions& options) const {
  convertThen(input, output, options, [] {});
}

void WordConverter::convertAndSave(const std::string& input, const ConversionOptions& options,
                                   const std::function<void(const std::string& markdown)>& save) const {
  bridlow::StringOutput output;
  convertThen(input, output, options, [&] { save(output.content); });
}

void WordConverter::convertThen(const std::string& input, StreamingOutput& output, const ConversionOptions& options,
                                const std::function<void()>& then, const SettledMarkdown* settled) const {
  // The sidecar tells what only the whole model knows (the final section,
  // where each comment stands).
  if (options.fidelity != FidelityTier::marker) {
    std::optional<tessaro::reader::BodyBlockStream> body;
    std::optional<StreamedBody> streamed(std::in_place);
    // The front matter, made once the whole frame is read, comes first.
    if (!options.includeFrontmatter) streamed->settled = settled;
    // What the body's blocks need (styles, numbering, images, hyperlinks)
    // is read first; the body is converted while the headers, footers,
    // notes and comments are read, and what its conversion throws is thrown
    // once they have read without a failure of their own.
    std::optional<tessaro::WordDocument> frame(tessaro::DocxReader::readLeavingBody(
        input, body, [&](const tessaro::reader::BodyBlockStream& stream, const tessaro::WordDocument& soFar) {
          convertBodyBeside(soFar, stream, options, *streamed);
        }));
    bool done = false;
    withClosing(*frame, [&] {
      if (!body) {
        convert(*frame, output, options);
        done = true;
      } else if (!streamed->unstreamable) {
        done = finishStreamed(*frame, *streamed, output, options);
      }
    });
    if (done) {
      return thenLettingGo(then, [&] {
        frame.reset();
        body.reset();
        streamed.reset();
      });
    }
  }
  if (settled) (*settled)({});
  std::optional<tessaro::WordDocument> document(tessaro::DocxReader::read(input));
  withClosing(*document, [&] { convert(*document, output, options); });
  thenLettingGo(then, [&] {
    document->releaseBody();
    document.reset();
  });
}

namespace {

// One stretch of a streamed body, converted on the thread that reads it
// apart from the stretches before it: its own context and heading counts,
// and the Markdown of each piece it has read, until the caller takes them in
// order; none for a piece that must be converted in order.
struct StretchConvertedAside {
  StretchConvertedAside(const tessaro::WordDocument& frame, const ConversionOptions& options)
      : context{frame, options} {
    context.aside = true;
  }
  ConversionContext context;
  HeadingHeuristic counts;
  std::mutex mutex;
  std::deque<std::optional<HeldMarkdown>> pieces;
};

}  // namespace

void WordConverter::convertBodyBeside(const tessaro::WordDocument& frame, const tessaro::reader::BodyBlockStream& body,
                                      const ConversionOptions& options, StreamedBody& into) {
  // The counts are added up once the last block has read.
  std::optional<HeadingHeuristic>& heuristic = into.heuristic;
  if (options.headingHeuristic) heuristic.emplace().begin(frame.styles);
  std::deque<StretchConvertedAside> stretches;
  for (std::size_t k = body.stretchesSideBySide(); k > 0; --k) {
    StretchConvertedAside& stretch = stretches.emplace_back(frame, options);
    if (!heuristic) continue;
    stretch.counts.begin(frame.styles);
    stretch.context.headingHeuristic = &stretch.counts;
  }
  ConversionContext context{frame, options};
  begin(context, FigureExtractor::Writing::whenAsked);
  context.headingHeuristic = heuristic ? &*heuristic : nullptr;
  // The front matter, written before the body once the whole frame is read,
  // ends in an empty line.
  HeldMarkdown& held = into.held.emplace(options.includeFrontmatter ? ConversionContext::Ending::emptyLine
                                                                    : ConversionContext::Ending::nothing);
  context.held = &held;
  try {
    body.forEachInOrder(
        [&](std::size_t k, tessaro::reader::ParsedBody& block) {
          StretchConvertedAside& stretch = stretches[k];
          if (heuristic) {
            for (const auto& child : block.children) stretch.counts.count(child);
          }
          std::optional<HeldMarkdown> piece(std::in_place, std::nullopt);
          stretch.context.held = &*piece;
          try {
            // A paragraph running on may join one of the next piece: the
            // body is converted whole (below).
            if (anyRunsOn(block.children)) throw ConversionContext::InOrderOnly();
            for (const auto& child : block.children) processBodyChild(child, stretch.context, *piece);
            block.children.clear();
          } catch (...) {
            // Converted again in order, where an error it meets is thrown in
            // its place.
            piece.reset();
            stretch.context.inTableCell = false;
          }
          stretch.context.held = nullptr;
          const std::lock_guard lock(stretch.mutex);
          stretch.pieces.push_back(std::move(piece));
        },
        [&](std::size_t k, tessaro::reader::ParsedBody& block) {
          StretchConvertedAside& stretch = stretches[k];
          std::optional<HeldMarkdown> piece;
          {
            const std::lock_guard lock(stretch.mutex);
            piece = std::move(stretch.pieces.front());
            stretch.pieces.pop_front();
          }
          if (piece) {
            held.append(std::move(*piece));
          } else {
            if (anyRunsOn(block.children)) throw tessaro::reader::BodyBlockStream::Unstreamable();
            for (const auto& child : block.children) processBodyChild(child, context, held);
          }
          if (into.settled) (*into.settled)(held.settledText());
        });
  } catch (const tessaro::reader::BodyBlockStream::Unstreamable&) {
    into.unstreamable = true;
    return;
  }
  for (const StretchConvertedAside& stretch : stretches) {
    context.referencedFootnoteIds.insert(stretch.context.referencedFootnoteIds.begin(),
                                         stretch.context.referencedFootnoteIds.end());
    context.referencedEndnoteIds.insert(stretch.context.referencedEndnoteIds.begin(),
                                        stretch.context.referencedEndnoteIds.end());
    context.endnoteIdMapping.insert(stretch.context.endnoteIdMapping.begin(), stretch.context.endnoteIdMapping.end());
    if (heuristic) heuristic->add(stretch.counts);
  }
  if (heuristic) heuristic->finish();
  into.referencedFootnoteIds = std::move(context.referencedFootnoteIds);
  into.referencedEndnoteIds = std::move(context.referencedEndnoteIds);
  into.endnoteIdMapping = std::move(context.endnoteIdMapping);
  into.figureExtractor = std::move(context.figureExtractor);
}

bool WordConverter::finishStreamed(const tessaro::WordDocument& frame, StreamedBody& body, StreamingOutput& output,
                                   const ConversionOptions& options) {
  ConversionContext context{frame, options};
  context.referencedFootnoteIds = std::move(body.referencedFootnoteIds);
  context.referencedEndnoteIds = std::move(body.referencedEndnoteIds);
  context.endnoteIdMapping = std::move(body.endnoteIdMapping);
  context.figureExtractor = std::move(body.figureExtractor);
  context.headingHeuristic = body.heuristic ? &*body.heuristic : nullptr;
  // A block the readers refuse may come last, so the Markdown and the
  // pictures are held back until the whole body has read, and a failed
  // conversion leaves nothing behind.
  bridlow::StringOutput held;
  if (options.includeFrontmatter) writeFrontmatter(frame, held);
  static const std::map<std::int64_t, std::int64_t> kNoLevels;
  context.ending = body.held->settle(body.heuristic ? body.heuristic->sizeToLevel() : kNoLevels, held);
  body.held.reset();
  if (!end(context, FigureExtractor::Writing::whenAsked, held)) return false;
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
  ConversionContext context{document, options};
  begin(context, FigureExtractor::Writing::atOnce);
  context.headingHeuristic = heuristic ? &*heuristic : nullptr;
  if (options.includeFrontmatter) {
    writeFrontmatter(document, output);
    context.ending = ConversionContext::Ending::emptyLine;
  }
  std::int64_t index = 0;
  if (const auto joined = joinedAtDeletedMarks(document.body.children)) {
    for (const auto& child : *joined) processBodyChild(child, context, output);
    // The layout sidecar numbers the paragraphs as the editing tools do.
    if (context.metadataCollector) {
      for (const auto& child : document.body.children) context.metadataCollector->collectElement(child, index++);
    }
  } else {
    for (const auto& child : document.body.children) {
      processBodyChild(child, context, output);
      if (context.metadataCollector) context.metadataCollector->collectElement(child, index);
      ++index;
    }
  }
  end(context, FigureExtractor::Writing::atOnce, output);
}

void WordConverter::begin(ConversionContext& context, FigureExtractor::Writing figures) {
  const ConversionOptions& options = context.options;
  if (options.fidelity == FidelityTier::marker) {
    context.metadataCollector.emplace("1.0", "docx");
    context.metadataCollector->collectDocument(context.document);
  }
  if (options.fidelity != FidelityTier::markdown && options.figuresDirectory) {
    context.figureExtractor.emplace(*options.figuresDirectory, options.markdownDirectory, figures);
    if (figures == FigureExtractor::Writing::atOnce) context.figureExtractor->createDirectory();
  }
}

bool WordConverter::end(ConversionContext& context, FigureExtractor::Writing figures, StreamingOutput& output) {
  if (context.figureExtractor && figures == FigureExtractor::Writing::whenAsked &&
      !context.figureExtractor->writeKept()) {
    return false;
  }
  emitFootnoteDefinitions(context, output);
  const ConversionOptions& options = context.options;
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
    const auto joined = joinedAtDeletedMarks(control->children);
    for (const auto& inner : joined ? *joined : control->children) processBodyChild(inner, context, output);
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
  // A page break in a paragraph that stands alone starts a new paragraph; a
  // list item stays one block.
  const ParagraphLine::PageBreak pageBreak =
      paragraph.properties.numbering ? ParagraphLine::PageBreak::lineBreak : ParagraphLine::PageBreak::newParagraph;
  // Numbering instance 0 takes a paragraph out of any list. A negative level
  // (only a malformed file has one) is not indented.
  std::optional<ListItemStart> listItemStart;
  if (const auto& numbering = paragraph.properties.numbering; numbering && numbering->numId != 0) {
    listItemStart.emplace(ListItemStart{
        std::max<std::int64_t>(numbering->level, 0),
        isListBullet(numbering->numId, numbering->level, context.document.numbering) ? "- " : "1. "});
  }
  if (!heading && context.headingHeuristic &&
      (context.held || !context.headingHeuristic->sizeToLevel().empty())) {
    const HeadingHeuristic& heuristic = *context.headingHeuristic;
    const auto size = heuristic.effectiveFontSize(paragraph);
    if (size && (context.held || heuristic.sizeToLevel().contains(*size)) && heuristic.effectiveBold(paragraph) &&
        tessaro::text::characterCount(paragraph.getText()) < HeadingHeuristic::kMaximumHeadingCharacters) {
      if (context.held) {
        // Whether the size is a heading's is known once the whole body has
        // been counted: the paragraph is kept both ways. Its pictures and
        // notes are met in the same order either way, each recorded once.
        const auto unlessBlank = [](std::string content) {
          return isBlankText(content) ? std::nullopt : std::optional<std::string>(std::move(content));
        };
        std::optional<std::string> asHeading =
            unlessBlank(formatParagraphContent(paragraph, context, pennick::LinePlace::heading, pageBreak));
        std::optional<std::string> asParagraph =
            unlessBlank(formatParagraphContent(paragraph, context, pennick::LinePlace::block, pageBreak));
        context.held->sizedParagraph(*size, std::move(asHeading), std::move(asParagraph), std::move(listItemStart));
        return;
      }
      heading = true;
      level = heuristic.sizeToLevel().at(*size);
    }
  }
  // Whether the text is written after "# " decides what in it must be escaped.
  const std::string content = formatParagraphContent(
      paragraph, context, heading ? pennick::LinePlace::heading : pennick::LinePlace::block, pageBreak);
  if (isBlankText(content)) return;
  writeParagraphBlock(content, heading ? level : 0, heading ? std::nullopt : listItemStart, output,
                      [&] { startBlock(context, output); },
                      [&](const ListItemStart& start, std::string_view line) {
                        if (context.held) {
                          context.held->listItem(start, line);
                        } else {
                          output.writeLine(context.listItems.lineStart(start) + std::string(line));
                          context.ending = ConversionContext::Ending::listItem;
                        }
                      });
}

}  // namespace mardale
