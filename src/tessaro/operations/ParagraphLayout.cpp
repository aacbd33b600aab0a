// Drop caps, symbols, bottom lines and pagination flags of paragraphs.
#include "tessaro/operations/ParagraphLayout.h"

#include <algorithm>
#include <set>
#include <utility>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/RunContent.h"
#include "tessaro/models/Style.h"
#include "tessaro/operations/RunRemoval.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/text/Text.h"
#include "tessaro/xml/StartTagScanner.h"
#include "tessaro/xml/XMLElement.h"

namespace tessaro {
namespace {


Paragraph& editParagraph(WordDocument& document, std::int64_t paragraphIndex) {
  return document.editListedParagraph(paragraphIndex);
}

template <typename Properties>
auto& flagOf(Properties& properties, PaginationFlag flag) {
  switch (flag) {
    case PaginationFlag::keepNext:
      return properties.keepNext;
    case PaginationFlag::keepLines:
      return properties.keepLines;
    case PaginationFlag::pageBreakBefore:
      break;
  }
  return properties.pageBreakBefore;
}

OnOff flagValue(bool on) { return on ? OnOff::on() : OnOff(); }

bool isFrame(const RawElement& child) { return keptNameMatches(child.name, "w:framePr"); }

}  // namespace

bool isXMLCharacter(char32_t c) noexcept {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

namespace {

// Whether the child shows content (not a marker of a range or a proofing
// state).
bool isContentChild(const ParagraphChild& child) {
  switch (child.kind()) {
    case ParagraphChild::Kind::bookmarkMarker:
    case ParagraphChild::Kind::commentMarker:
    case ParagraphChild::Kind::permissionMarker:
    case ParagraphChild::Kind::proofError:
      return false;
    default:
      return true;
  }
}

}  // namespace

void insertSymbol(WordDocument& document, std::int64_t paragraphIndex, char32_t character,
                  const std::optional<std::string>& font, bool atStart) {
  if (!isXMLCharacter(character)) {
    throw WordError::invalidParameter("char", "not a character XML allows in text");
  }
  RunProperties properties;
  if (font) properties.fontName = *font;
  Run run(text::fromCodePoints(std::u32string(1, character)), std::move(properties));
  Paragraph& paragraph = editParagraph(document, paragraphIndex);
  auto& children = paragraph.children;
  if (atStart) {
    // Before the first child that shows text (a run, or a link, field,
    // control or kept element holding runs), so that it is the first run
    // written; markers that stood before the text stay before it.
    const auto first = std::find_if(children.begin(), children.end(), isContentChild);
    children.insert(first == children.end() ? children.begin() : first, ParagraphChild(std::move(run)));
  } else {
    children.emplace_back(std::move(run));
  }
  document.markPartDirty(kDocumentPart);
}

namespace {

// A paragraph that holds a drop cap: its frame is one (w:framePr with
// w:dropCap "drop" or "margin").
bool isDropCapFrame(const RawElement& child) {
  if (!isFrame(child)) return false;
  const auto kind = rawAttributeValue(child.xml, "w:dropCap");
  return kind == "drop" || kind == "margin";
}

bool holdsDropCap(const BodyChild& child) {
  const Paragraph* paragraph = child.asParagraph();
  if (!paragraph) return false;
  const auto& kept = paragraph->properties.extras->rawChildren;
  return std::any_of(kept.begin(), kept.end(), isDropCapFrame);
}

// A run of text alone, with no picture, kept markup or tracked change that
// a cut through it would split.
bool isPlainRun(const Run& run) {
  return !run.drawing && !run.rawXML && !run.rawElements && !run.extras->contentOrder && !run.revisionId;
}

// The font size (half-points) the paragraph's first letter is set in: its
// run's, else its style's or the default paragraph style's (along the
// based-on chain), else the document's default, else Word's 10 points.
std::int64_t fontSizeFromStyles(const WordDocument& document, const Paragraph& paragraph, const Run& run) {
  if (run.properties.fontSize) return *run.properties.fontSize;
  std::optional<std::string> id = paragraph.properties.style.optional();
  if (!id) {
    for (const auto& style : document.styles) {
      if (style->isDefault && style->type == StyleType::paragraph) id = style->id;
    }
  }
  for (int depth = 0; id && depth < 32; ++depth) {
    const auto style = std::find_if(document.styles.begin(), document.styles.end(),
                                    [&](const auto& candidate) { return candidate->id == *id; });
    if (style == document.styles.end()) break;
    if ((*style)->runProperties && (*style)->runProperties->fontSize) return *(*style)->runProperties->fontSize;
    id = (*style)->basedOn;
  }
  const std::string defaults =
      document.keptStyles.docDefaultsXML ? *document.keptStyles.docDefaultsXML : toStylesXML({});
  const std::size_t runDefaults = defaults.find("<w:rPrDefault");
  if (runDefaults != std::string::npos) {
    const std::size_t close = defaults.find("</w:rPrDefault>", runDefaults);
    const std::string_view runDefaultsXML =
        std::string_view(defaults).substr(runDefaults, close == std::string::npos ? close : close - runDefaults);
    if (const auto value = rawAttributeValueOf(runDefaultsXML, "w:sz", "w:val")) {
      if (auto size = parseInt64(*value); size && *size > 0) return *size;
    }
  }
  return 20;
}

// Word sets text from 1 to 1638 points.
std::int64_t baseFontSize(const WordDocument& document, const Paragraph& paragraph, const Run& run) {
  return std::clamp<std::int64_t>(fontSizeFromStyles(document, paragraph, run), 2, 3276);
}

// How Word sizes a drop cap over `lines` lines of text set in `size`
// half-points: the lines are a single line apart (1.15 times the size); the
// frame's one line is exactly as high as those lines together; the letter is
// large enough for its capital (about 0.65 of its size) to reach from the
// first line's capitals down to the last line's baseline, and is lowered so
// that its baseline sits on that line's.
struct DropCapMetrics {
  std::int64_t exactLine;    // twips
  std::int64_t letterSize;   // half-points
  std::int64_t lowered;      // half-points
};

DropCapMetrics dropCapMetrics(std::int64_t size, std::int64_t lines) {
  const std::int64_t pitch = (size * 23 + 1) / 2;  // twips: size / 2 points x 1.15 x 20
  const std::int64_t below = (lines - 1) * pitch;   // twips from the first line's baseline to the last's
  return {lines * pitch, size + (below * 2 + 6) / 13, (below + 25) / 50};
}

// The letter paragraph's run back in the paragraph it came from, in the
// formatting of the text it was taken from (the text's first run), and the
// letter paragraph gone. `letterAt` and `ownerAt` are body positions.
void joinDropCap(WordDocument& document, std::size_t letterAt, std::size_t ownerAt) {
  const Paragraph& letter = *document.body.children[letterAt].asParagraph();
  std::vector<Run> letters;
  std::set<std::int64_t> carried;
  for (const ParagraphChild& child : letter.children) {
    if (const Run* run = child.asRun()) {
      letters.push_back(*run);
      for (const auto id : {run->revisionId, run->extras->additionRevisionId}) {
        if (id) carried.insert(*id);
      }
    }
  }
  // An insertion or deletion in the letter's paragraph goes with its runs:
  // the paragraph writes a change only from its own records. Any other change
  // recorded there (of the paragraph's properties) goes with the paragraph.
  std::vector<RevisionRecords::Node> moving;
  std::set<std::int64_t> forgotten;
  const RevisionRecords& records = letter.extras->revisions;
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (carried.contains(records[i].id)) {
      moving.push_back(records.node(i));
    } else {
      forgotten.insert(records[i].id);
    }
  }
  Paragraph& owner = *document.body.children[ownerAt].editParagraph();
  for (RevisionRecords::Node& node : moving) {
    const RevisionRecords& own = owner.extras->revisions;
    const bool held = std::any_of(own.begin(), own.end(), [&](const Revision& r) { return r.id == node->id; });
    if (!held) owner.extras.edit().revisions.push_back(std::move(node));
  }
  auto& children = owner.children;
  const auto firstContent = std::find_if(children.begin(), children.end(), isContentChild);
  const Run* base = firstContent != children.end() ? firstContent->asRun() : nullptr;
  // The letter's formatting gives way, and a tracked change of it with it.
  for (Run& run : letters) {
    run.dropSources();
    if (const auto id = run.extras->formatChangeRevisionId) {
      forgotten.insert(*id);
      run.extras.edit().formatChangeRevisionId.reset();
    }
    if (base) {
      run.properties = base->properties;
    } else {
      run.properties.fontSize.reset();
      if (run.properties.extras->rawChildren) {
        auto& kept = *run.properties.extras.edit().rawChildren;
        std::erase_if(kept, [](const RawElement& e) { return e.name == "position"; });
      }
    }
  }
  std::size_t at = static_cast<std::size_t>(firstContent - children.begin());
  if (base && isPlainRun(*base) && letters.size() == 1 && isPlainRun(letters.front())) {
    children[at].editRun()->text.insert(0, letters.front().text);
  } else {
    for (Run& run : letters) {
      children.insert(children.begin() + static_cast<std::ptrdiff_t>(at++), ParagraphChild(std::move(run)));
    }
  }
  document.body.children.erase(letterAt);
  forgetChangesNoRunCarries(document, std::move(forgotten));
}

Paragraph dropCapParagraph(const WordDocument& document, const Paragraph& owner, const DropCap& dropCap, Run letter,
                           std::int64_t baseSize) {
  const DropCapMetrics metrics = dropCapMetrics(baseSize, dropCap.lines);
  letter.dropSources();
  RunProperties& run = letter.properties;
  run.fontSize = metrics.letterSize;
  RunPropertiesExtras& extras = run.extras.edit();
  if (dropCap.font) {
    run.fontName = *dropCap.font;
    extras.rFonts.reset();
    extras.elementAttributes.erase("rFonts");
  }
  if (!extras.rawChildren) extras.rawChildren = std::vector<RawElement>{};
  std::erase_if(*extras.rawChildren, [](const RawElement& e) { return e.name == "position"; });
  std::string position;
  XMLElement(position, "w:position").attribute("w:val", -metrics.lowered).end();
  extras.rawChildren->push_back({"position", std::move(position)});

  ParagraphProperties properties;
  properties.style = owner.properties.style;
  properties.keepNext = OnOff::on();
  // The letter is no list item: a list the style brings is switched off.
  bool styleNumbered = false;
  std::optional<std::string> id = owner.properties.style.optional();
  for (int depth = 0; id && depth < 32; ++depth) {
    const auto style = std::find_if(document.styles.begin(), document.styles.end(),
                                    [&](const auto& candidate) { return candidate->id == *id; });
    if (style == document.styles.end()) break;
    if ((*style)->paragraphProperties && (*style)->paragraphProperties->numbering) {
      styleNumbered = true;
      break;
    }
    id = (*style)->basedOn;
  }
  if (styleNumbered) properties.numbering = NumberingInfo{0, 0};
  Spacing spacing;
  spacing.after = 0;
  spacing.line = metrics.exactLine;
  spacing.lineRule = LineRule::exact;
  properties.spacing = spacing;
  ParagraphPropertiesExtras& paragraphExtras = properties.extras.edit();
  std::string frame;
  XMLElement element(frame, "w:framePr");
  element.attribute("w:dropCap", dropCap.kind == DropCapKind::drop ? "drop" : "margin")
      .attribute("w:lines", dropCap.lines);
  if (dropCap.distance != 0) element.attribute("w:hSpace", dropCap.distance);
  element.attribute("w:wrap", "around")
      .attribute("w:vAnchor", "text")
      .attribute("w:hAnchor", dropCap.kind == DropCapKind::drop ? "text" : "page")
      .end();
  paragraphExtras.rawChildren.push_back({"framePr", std::move(frame)});
  paragraphExtras.rawChildren.push_back({"textAlignment", "<w:textAlignment w:val=\"baseline\"/>"});
  paragraphExtras.markRunProperties = letter.properties;
  return Paragraph({std::move(letter)}, std::move(properties));
}

// Whether nothing visible comes before the run's text: only marks of where
// Word last broke the page may.
bool beginsWithText(const Run& run) {
  if (!run.extras->contentOrder) return true;
  const std::vector<RawElement>* kept = run.rawElements ? &*run.rawElements : nullptr;
  std::size_t element = 0;
  for (const RunContentPiece& piece : *run.extras->contentOrder) {
    if (piece.kind == RunContentPiece::Kind::text) return true;
    if (piece.kind == RunContentPiece::Kind::drawing) return false;
    if (!kept || element >= kept->size() || (*kept)[element++].name != "lastRenderedPageBreak") return false;
  }
  return true;
}

// The paragraph Word puts before a paragraph with a drop cap: a drop-cap
// frame holding one letter (or one word), never a sentence.
bool isLetterParagraph(const BodyChild& child) {
  if (!holdsDropCap(child)) return false;
  const std::string text = child.asParagraph()->getText();
  const std::u32string letters = text::codePoints(text::trimWhiteSpace(text));
  return !letters.empty() && std::none_of(letters.begin(), letters.end(), text::isWhiteSpace);
}

// The first letter (one grapheme) of the paragraph at body position `at`
// moves into a drop-cap paragraph of its own put before it.
void takeDropCap(WordDocument& document, std::size_t at, std::int64_t paragraphIndex, const DropCap& dropCap) {
  const Paragraph& read = *document.body.children[at].asParagraph();
  const auto refuse = [&](const std::string& why) {
    throw WordError::invalidParameter("paragraph_index", "paragraph " + std::to_string(paragraphIndex) + " " + why);
  };
  std::size_t cut = 0;
  for (; cut < read.children.size(); ++cut) {
    const ParagraphChild& child = read.children[cut];
    if (!isContentChild(child)) continue;
    const Run* run = child.asRun();
    // An empty run of nothing but formatting shows nothing, and a floating
    // picture stands outside the lines: both are passed over.
    if (run && run->text.empty() && !run->rawXML && !run->rawElements &&
        (!run->drawing || run->drawing->type == DrawingType::anchor)) {
      continue;
    }
    // The letter would carry the change's mark into a paragraph that holds
    // no record of it: settling the change would then find the mark there
    // and leave the change written in the text.
    if (run && run->extras->formatChangeRevisionId) refuse("begins inside a tracked change");
    if (!run || run->text.empty() || run->drawing || run->rawXML || run->revisionId || !beginsWithText(*run)) {
      refuse("does not begin with a letter in a run of text");
    }
    break;
  }
  if (cut == read.children.size()) refuse("holds no text");
  const Run& source = *read.children[cut].asRun();
  const std::vector<std::size_t> boundaries = text::characterBoundaries(source.text);
  const std::size_t letterBytes = boundaries.size() > 1 ? boundaries[1] : source.text.size();
  const std::u32string first = text::codePoints(std::string_view(source.text).substr(0, letterBytes));
  if (first.empty() || text::isWhiteSpace(first.front())) refuse("begins with white space");

  Run letter = source;
  letter.text = source.text.substr(0, letterBytes);
  letter.rawElements = {};
  letter.dropContentOrder();
  const std::int64_t size = baseFontSize(document, read, source);
  Paragraph capital = dropCapParagraph(document, read, dropCap, std::move(letter), size);
  Paragraph& owner = *document.body.children[at].editParagraph();
  Run& rest = *owner.children[cut].editRun();
  changeRunText(rest, rest.text.str().substr(letterBytes), {{0, letterBytes, 0}});
  if (rest.text.empty() && isPlainRun(rest)) {
    owner.children.erase(owner.children.begin() + static_cast<std::ptrdiff_t>(cut));
  }
  document.body.children.insert(at, BodyChild::paragraph(std::move(capital)));
}

}  // namespace

void setDropCap(WordDocument& document, std::int64_t paragraphIndex, const std::optional<DropCap>& dropCap) {
  // The letter stands in a paragraph of its own before the text, framed:
  // inside a content control that would split it.
  std::size_t at = document.bodyPositionOfParagraph(paragraphIndex, "a drop cap");
  // A copy shares the list: it puts the body back when a refusal comes
  // after the old drop cap was joined back.
  const SharedVector<BodyChild> before = document.body.children;
  try {
    const auto& body = document.body.children.get();
    // The paragraph named may be the letter or the text it was taken from.
    std::optional<std::size_t> letterAt;
    if (isLetterParagraph(body[at]) && at + 1 < body.size() && body[at + 1].asParagraph() &&
        !holdsDropCap(body[at + 1])) {
      letterAt = at;
    } else if (at > 0 && isLetterParagraph(body[at - 1])) {
      letterAt = at - 1;
    }
    if (letterAt) {
      const std::size_t ownerAt = *letterAt == at ? at + 1 : at;
      joinDropCap(document, *letterAt, ownerAt);
      at = *letterAt;
    } else if (holdsDropCap(body[at])) {
      // A paragraph framed whole as a drop cap loses the frame.
      ParagraphPropertiesExtras& extras = document.body.children[at].editParagraph()->properties.extras.edit();
      std::erase_if(extras.rawChildren, isDropCapFrame);
      extras.elementAttributes.erase("w:framePr");
    }
    if (dropCap) takeDropCap(document, at, paragraphIndex, *dropCap);
  } catch (...) {
    document.body.children = before;
    throw;
  }
  document.markPartDirty(kDocumentPart);
}

void setBottomLine(WordDocument& document, std::int64_t paragraphIndex, ParagraphBorderType type, std::string color,
                   std::int64_t size) {
  Paragraph& paragraph = editParagraph(document, paragraphIndex);
  ParagraphBorder border;
  border.bottom = ParagraphBorderStyle{type, std::move(color), size, 1};
  ParagraphPropertiesExtras& extras = paragraph.properties.extras.edit();
  extras.border = std::move(border);
  extras.elementAttributes.erase("w:pBdr");
  document.markPartDirty(kDocumentPart);
}

void setPaginationFlag(WordDocument& document, std::int64_t paragraphIndex, PaginationFlag flag, bool on) {
  flagOf(editParagraph(document, paragraphIndex).properties, flag) = flagValue(on);
  document.markPartDirty(kDocumentPart);
}

void setPaginationFlagEverywhere(WordDocument& document, PaginationFlag flag, bool on) {
  const OnOff value = flagValue(on);
  for (std::size_t i = 0; i < document.body.children.size(); ++i) {
    const Paragraph* read = document.body.children[i].asParagraph();
    if (read == nullptr) continue;
    // Only paragraphs that change are copied: the others stay shared.
    if (flagOf(read->properties, flag) == value) continue;
    flagOf(document.body.children[i].editParagraph()->properties, flag) = value;
  }
  document.markPartDirty(kDocumentPart);
}

namespace {

// Whether the paragraph's own w:widowControl is the one `on` writes, and
// writes it.
bool holdsWidowControl(const ParagraphProperties& properties, const std::string& element) {
  const std::vector<RawElement>& kept = properties.extras->rawChildren;
  const auto count = std::count_if(kept.begin(), kept.end(),
                                   [](const RawElement& e) { return keptNameMatches(e.name, "w:widowControl"); });
  return count == 1 && std::any_of(kept.begin(), kept.end(), [&](const RawElement& e) {
           return keptNameMatches(e.name, "w:widowControl") && e.xml == element;
         });
}

void writeWidowControl(ParagraphProperties& properties, const std::string& element) {
  replaceKept(properties.extras.edit().rawChildren, "w:widowControl", element);
}

std::string widowControlElement(bool on) { return on ? "<w:widowControl/>" : "<w:widowControl w:val=\"0\"/>"; }

}  // namespace

void setWidowControl(WordDocument& document, std::int64_t paragraphIndex, bool on) {
  writeWidowControl(editParagraph(document, paragraphIndex).properties, widowControlElement(on));
  document.markPartDirty(kDocumentPart);
}

void setWidowControlEverywhere(WordDocument& document, bool on) {
  const std::string element = widowControlElement(on);
  for (std::size_t i = 0; i < document.body.children.size(); ++i) {
    const Paragraph* read = document.body.children[i].asParagraph();
    // Only paragraphs that change are copied: the others stay shared.
    if (read == nullptr || holdsWidowControl(read->properties, element)) continue;
    writeWidowControl(document.body.children[i].editParagraph()->properties, element);
  }
  document.markPartDirty(kDocumentPart);
}

}  // namespace tessaro
