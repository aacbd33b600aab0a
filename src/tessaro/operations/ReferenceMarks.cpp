/*
 * Puts cross-references, index entries and field paragraphs into a document as Word fields. For a
 * cross-reference, a resolver finds the target and the text it shows, bookmarkFor supplies a
 * bookmark for it, and insertCrossReference appends a field naming that bookmark to the chosen
 * paragraph. Resolvers give a paragraph by its place in the list from collectParagraphs, and
 * bookmarkFor counts to the same place in walkBlockListForEdit, so the two orders must agree.
 * Resolving only reads, and the checks made here come before the first change to the document.
 */
#include "tessaro/operations/ReferenceMarks.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/ComplexField.h"
#include "tessaro/models/ReferenceFields.h"
#include "tessaro/models/SequenceField.h"
#include "tessaro/operations/BlockEditWalk.h"
#include "tessaro/operations/BookmarkOperations.h"
#include "tessaro/operations/BuiltMarkupReading.h"
#include "tessaro/operations/FieldInsertion.h"
#include "tessaro/operations/FieldNesting.h"
#include "tessaro/parsing/FieldInstructionParser.h"
#include "tessaro/parsing/FieldParser.h"
#include "tessaro/reader/ParagraphSemantics.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/text/Text.h"
#include "tessaro/xml/ContentXMLText.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro {
namespace {

// A page number cannot be known before Word lays the pages out; PAGEREF
// shows this until the fields are updated.
constexpr std::string_view kPlaceholderPage = "1";

// The body's paragraphs in document order, as walkBlockListForEdit visits
// them: top level, in table cells, in block content controls.
void collectParagraphs(const std::vector<BodyChild>& children, std::vector<const Paragraph*>& out) {
  // Containers are entered where they stand, so a table's paragraphs come between those before and
  // after it. The pointers go into the document and must not be used once their block is replaced.
  // A block of another kind takes no index.
  for (const BodyChild& child : children) {
    if (const Paragraph* paragraph = child.asParagraph()) {
      out.push_back(paragraph);
    } else if (const Table* table = child.asTable()) {
      for (const auto& row : table->rows) {
        for (const auto& cell : row->cells) collectParagraphs(cell->children, out);
      }
    } else if (const auto* control = child.asContentControl()) {
      collectParagraphs(control->children, out);
    }
  }
}

// Separates the children a bookmark should enclose from mere markers. Spans begin and end on
// content, and existingReference steps over the rest when it looks for a bookmark around a span.
bool isContent(const ParagraphChild& child) {
  switch (child.kind()) {
    case ParagraphChild::Kind::run:
    case ParagraphChild::Kind::hyperlink:
    case ParagraphChild::Kind::field:
    case ParagraphChild::Kind::contentControl:
    case ParagraphChild::Kind::alternateContent:
    case ParagraphChild::Kind::kept:
      return true;
    case ParagraphChild::Kind::bookmarkMarker:
    case ParagraphChild::Kind::commentMarker:
    case ParagraphChild::Kind::permissionMarker:
    case ParagraphChild::Kind::proofError:
      return false;
  }
  return false;
}

// The text a reader sees in one child, field results included (a field the
// system wrote keeps its five runs in one run's raw XML).
void appendVisibleText(const ParagraphChild& child, std::string& out) {
  // A run can hold plain text and raw XML at once; both are added, the plain text first. A marker
  // adds nothing, so callers may pass one.
  if (const Run* run = child.asRun()) {
    out += run->text;
    if (run->rawXML) out += flatTextOfContentXML(*run->rawXML);
  } else if (const auto* link = child.as<Hyperlink>()) {
    out += link->text();
  } else if (const auto* field = child.as<FieldSimple>()) {
    for (const Run& run : field->runs) out += run.text;
  } else if (const auto* kept = child.as<RawElement>()) {
    out += flatTextOfContentXML(kept->xml);
  }
}

std::string visibleText(const Paragraph& paragraph, std::size_t first, std::size_t last) {
  std::string out;
  // `last` is included. The second test keeps a span that reaches past the paragraph from reading
  // beyond its children.
  for (std::size_t i = first; i <= last && i < paragraph.children.size(); ++i) {
    appendVisibleText(paragraph.children[i], out);
  }
  return out;
}

std::string trimmed(std::string_view text) { return std::string(text::trimWhiteSpace(text)); }

bool sameText(std::string_view a, std::string_view b) {
  // The texts are folded only when their bytes differ.
  return a == b || text::foldForMatching(a) == text::foldForMatching(b);
}

// The children a bookmark spans: [first, last]. A run at `first` whose first
// `splitBytes` bytes stay out of the span is cut in two there.
struct Span {
  // Indexes into the paragraph's children, both included, so first == last means one child. They
  // go stale as soon as a child is inserted before them.
  std::size_t first = 0;
  std::size_t last = 0;
  std::size_t splitBytes = 0;
};

// The content children of a paragraph, first to last; none in an empty one.
std::optional<Span> contentSpan(const Paragraph& paragraph) {
  const auto& children = paragraph.children;
  const auto first = std::find_if(children.begin(), children.end(), isContent);
  if (first == children.end()) return std::nullopt;
  // The search from the back must succeed, since the one from the front did. With five children
  // and content at 1 to 3, rend - last is 4, and the index comes out as 3.
  const auto last = std::find_if(children.rbegin(), children.rend(), isContent);
  return Span{static_cast<std::size_t>(first - children.begin()),
              static_cast<std::size_t>(children.rend() - last - 1), 0};
}

// What the reference points at: a paragraph (by its place in document
// order) and the span a new bookmark takes, or a bookmark that exists.
struct Resolved {
  // Neither the paragraph nor the span is read by bookmarkFor when `bookmark` is set.
  std::size_t paragraph = 0;
  Span span{};
  std::optional<std::string> bookmark{};
  // Becomes the field's cached result, which is what a reader sees before the fields are updated.
  // A page reference shows kPlaceholderPage instead.
  std::string shown;
};

std::vector<reader::StyleInfo> styleInfos(const WordDocument& document) {
  std::vector<reader::StyleInfo> infos;
  for (const auto& style : document.styles) infos.push_back({style->id, style->name, style->basedOn});
  return infos;
}

// --- List numbers (REF \r) ---

// The numbering a paragraph takes: its own, else its style's (along the
// based-on chain); numId 0 takes it away.
std::optional<NumberingInfo> numberingOf(const Paragraph& paragraph, const WordDocument& document) {
  // Numbering set on the paragraph itself ends the search even when its numId is 0, so a paragraph
  // can leave its style's list. The test for 0 is made in listNumber.
  if (paragraph.properties.numbering) return *paragraph.properties.numbering;
  std::optional<std::string> id = paragraph.properties.style.optional();
  // The limit of 32 steps ends the walk when styles are based on each other in a ring.
  for (int depth = 0; id && depth < 32; ++depth) {
    const auto style = std::find_if(document.styles.begin(), document.styles.end(),
                                    [&](const auto& candidate) { return candidate->id == *id; });
    if (style == document.styles.end()) break;
    const auto& properties = (*style)->paragraphProperties;
    if (properties && properties->numbering) return *properties->numbering;
    id = (*style)->basedOn;
  }
  return std::nullopt;
}

std::string formattedListNumber(std::int64_t number, NumberFormat format) {
  using Format = SequenceField::SequenceFormat;
  switch (format) {
    case NumberFormat::upperLetter: return formatSequenceNumber(number, Format::alphabetic);
    case NumberFormat::lowerLetter: return formatSequenceNumber(number, Format::lowerAlphabetic);
    case NumberFormat::upperRoman: return formatSequenceNumber(number, Format::roman);
    case NumberFormat::lowerRoman: return formatSequenceNumber(number, Format::lowerRoman);
    // One digit gets a leading zero: 7 gives "07" and 12 gives "12".
    case NumberFormat::decimalZero: return (number >= 0 && number < 10 ? "0" : "") + std::to_string(number);
    // listNumber gives no number when the target's own level is of these kinds, but an outer level
    // of such a kind can still be named in the level text, where it then adds nothing.
    case NumberFormat::bullet:
    case NumberFormat::none: return "";
    case NumberFormat::decimal:
    case NumberFormat::ordinal:
    case NumberFormat::cardinalText: break;
  }
  return std::to_string(number);
}

// The list number the paragraph at `target` shows, counted over the
// paragraphs before it (level starts and start overrides honoured); absent
// when it shows none.
std::optional<std::string> listNumber(const WordDocument& document, const std::vector<const Paragraph*>& paragraphs,
                                      std::size_t target) {
  constexpr std::size_t kLevels = 9;
  // `abstract` is set only after `num` was found, so a test of `abstract` covers both. startOf
  // relies on this when it reads d.num.
  struct Definition {
    const Num* num = nullptr;
    const AbstractNum* abstract = nullptr;
  };
  const auto definitionOf = [&](std::int64_t numId) {
    Definition found;
    // The loops run on after a hit, so with a repeated id the last entry is the one taken.
    for (const auto& num : document.numbering.nums) {
      if (num->numId == numId) found.num = &*num;
    }
    if (!found.num) return found;
    for (const auto& abstract : document.numbering.abstractNums) {
      if (abstract->abstractNumId == found.num->abstractNumId) found.abstract = &*abstract;
    }
    return found;
  };
  const auto levelOf = [](const AbstractNum& abstract, std::size_t ilvl) -> const Level* {
    for (const auto& level : abstract.levels) {
      if (level->ilvl == static_cast<std::int64_t>(ilvl)) return &*level;
    }
    return nullptr;
  };
  const auto startOf = [&](const Definition& d, std::size_t ilvl) {
    // An override in the list instance comes before the level's own start value. A level that is
    // not defined starts at 1.
    for (const auto& override : d.num->lvlOverrides) {
      if (override.ilvl == static_cast<std::int64_t>(ilvl) && override.startOverride) return *override.startOverride;
    }
    const Level* level = levelOf(*d.abstract, ilvl);
    return level ? level->start : 1;
  };

  // One row of nine counters for each abstract definition, so lists with different numIds that
  // share a definition count on together. An empty counter means the level has not been used since
  // an outer level last moved on.
  std::map<std::int64_t, std::array<std::optional<std::int64_t>, kLevels>> counters;
  for (std::size_t i = 0; i <= target && i < paragraphs.size(); ++i) {
    const auto numbering = numberingOf(*paragraphs[i], document);
    // A paragraph outside any list leaves the counters alone, so a list goes on counting after
    // plain text between its items.
    if (!numbering || numbering->numId == 0) {
      if (i == target) return std::nullopt;
      continue;
    }
    const Definition d = definitionOf(numbering->numId);
    if (!d.abstract) {
      if (i == target) return std::nullopt;
      continue;
    }
    // Used as an index into the nine counters, so a level outside 0 to 8 is pulled to the nearer
    // end.
    const auto ilvl = static_cast<std::size_t>(std::clamp<std::int64_t>(numbering->level, 0, kLevels - 1));
    auto& count = counters[d.abstract->abstractNumId];
    count[ilvl] = count[ilvl] ? *count[ilvl] + 1 : startOf(d, ilvl);
    // A step at one level restarts the deeper ones: with starts of 1, after 1, 1.1 and 1.2 the
    // next outer item is 2 and the item below it 2.1.
    for (std::size_t deeper = ilvl + 1; deeper < kLevels; ++deeper) count[deeper].reset();
    if (i != target) continue;
    const Level* level = levelOf(*d.abstract, ilvl);
    if (!level || level->numFmt == NumberFormat::bullet || level->numFmt == NumberFormat::none) return std::nullopt;
    std::string shown = level->lvlText;
    // Fills "%1" to "%9" in the level text: "%1.%2)" with decimal counters 3 and 2 becomes "3.2)".
    // The condition tests k before lowering it, so the unsigned index runs from 8 down to 0
    // without wrapping inside the loop.
    for (std::size_t k = kLevels; k-- > 0;) {
      const std::string placeholder = "%" + std::to_string(k + 1);
      if (shown.find(placeholder) == std::string::npos) continue;
      const Level* of = levelOf(*d.abstract, k);
      // A level named in the text but not counted yet shows its start value. Each number takes the
      // format of its own level, not that of the target's level.
      const std::int64_t value = count[k].value_or(startOf(d, k));
      text::replaceAll(shown, placeholder, formattedListNumber(value, of ? of->numFmt : NumberFormat::decimal));
    }
    shown = trimmed(shown);
    if (shown.empty()) return std::nullopt;
    return shown;
  }
  return std::nullopt;
}

// --- Resolving the target ---

[[noreturn]] void notFound(const std::string& what) {
  throw WordError::invalidParameter("reference_target", what);
}

std::string numberOrRefuse(const WordDocument& document, const std::vector<const Paragraph*>& paragraphs,
                           std::size_t at, const std::string& what) {
  auto number = listNumber(document, paragraphs, at);
  // The error names `format`, not the target: the target was found, but it has no number to show.
  if (!number) {
    throw WordError::invalidParameter("format", what + " shows no list number; use full, text or pageNumber");
  }
  return std::move(*number);
}

Resolved resolveHeading(const WordDocument& document, const std::vector<const Paragraph*>& paragraphs,
                        const CrossReference& reference) {
  const std::vector<reader::StyleInfo> infos = styleInfos(document);
  std::map<std::string, bool, std::less<>> headingStyles;  // each style looked up once
  const auto isHeading = [&](const Paragraph& paragraph) {
    // A paragraph counts as a heading through its style alone, so one without a style is turned
    // down at once.
    if (!paragraph.properties.style) return false;
    const std::string& style = *paragraph.properties.style;
    auto known = headingStyles.find(style);
    if (known == headingStyles.end()) {
      known = headingStyles.emplace(style, reader::detectHeadingLevel(style, infos).has_value()).first;
    }
    return known->second;
  };
  const std::string wanted = trimmed(reference.target);
  // All headings are tried for the exact text before a folded match counts: with "SCOPE" followed
  // by "Scope", the target "Scope" takes the second. Within a pass the first in document order
  // wins.
  for (const bool exact : {true, false}) {
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
      const Paragraph& paragraph = *paragraphs[i];
      if (!isHeading(paragraph)) continue;
      const auto span = contentSpan(paragraph);
      if (!span) continue;
      const std::string text = trimmed(visibleText(paragraph, span->first, span->last));
      if (exact ? text != wanted : !sameText(text, wanted)) continue;
      Resolved resolved{i, *span, std::nullopt, text};
      if (reference.format == CrossReferenceFormat::numberOnly) {
        // Refuses at the first matching heading; a later one with the same text is not tried for a
        // number.
        resolved.shown = numberOrRefuse(document, paragraphs, i, "the heading '" + text + "'");
      }
      return resolved;
    }
  }
  notFound("no heading reads '" + wanted + "'");
}

// A SEQ field of a paragraph: the children it spans and the number it shows.
struct SequenceMark {
  std::string identifier;
  std::size_t first = 0;
  std::size_t last = 0;
  std::string number;
};

std::vector<SequenceMark> sequenceMarks(const Paragraph& paragraph) {
  std::vector<SequenceMark> marks;
  std::vector<std::size_t> runChild;  // the child index of each of the paragraph's own runs
  for (std::size_t i = 0; i < paragraph.children.size(); ++i) {
    if (paragraph.children[i].asRun()) runChild.push_back(i);
    if (const auto* field = paragraph.children[i].as<FieldSimple>()) {
      if (auto sequence = parseSequenceField(field->instr)) {
        // A simple field is a single child, so it is both the first and the last of the span.
        marks.push_back({sequence->identifier, i, i, trimmed(visibleText(paragraph, i, i))});
      }
    }
  }
  for (const ParsedField& field : FieldParser::parse(paragraph)) {
    const SequenceField* sequence = field.field.sequence();
    if (!sequence) continue;
    // FieldParser gives positions among the paragraph's own runs, and runChild turns them into
    // child indexes. With a marker at child 0 and runs at 1, 2 and 3, run 0 is child 1. A negative
    // position becomes a huge unsigned number and is dropped by the range test below.
    const auto start = static_cast<std::size_t>(field.startRunIdx);
    const auto end = static_cast<std::size_t>(field.endRunIdx);
    if (start >= runChild.size() || end >= runChild.size()) continue;
    const std::size_t first = runChild[start];
    const std::size_t last = runChild[end];
    marks.push_back({sequence->identifier, first, last, trimmed(visibleText(paragraph, first, last))});
  }
  // Simple fields were gathered before complex ones. Sorting puts both back into paragraph order,
  // so resolveCaption meets the leftmost mark first.
  std::sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return marks;
}

bool isCaptionSeparator(char32_t c) {
  // Besides white space and the ASCII marks, this takes the en and em dash, the full-width colon
  // and full stop, and the ideographic full stop.
  return text::isWhiteSpace(c) || c == U':' || c == U'.' || c == U'-' || c == U'\u2013' || c == U'\u2014' ||
         c == U'\uFF1A' || c == U'\u3002' || c == U'\uFF0E';
}

// Bytes of separator (": ", ". ", " - ") a text opens with.
std::size_t separatorBytes(std::string_view text) {
  std::size_t bytes = 0;
  // Goes by whole characters, so the count never ends inside a UTF-8 sequence. ": Map" gives 2,
  // and a full-width colon before the word gives 3. A character made of several code points ends
  // the separators.
  const std::vector<std::size_t> cuts = text::characterBoundaries(text);
  for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
    const std::u32string cps = text::codePoints(text.substr(cuts[k], cuts[k + 1] - cuts[k]));
    if (cps.size() != 1 || !isCaptionSeparator(cps.front())) break;
    bytes = cuts[k + 1];
  }
  return bytes;
}

// Whether what the child shows is just run->text. Then an offset into the shown text is an offset
// into the run as well, which placeBookmark needs to cut it.
bool isPlainTextRun(const ParagraphChild& child) {
  const Run* run = child.asRun();
  return run && !run->rawXML && !run->drawing && !run->rawElements && !run->extras->contentOrder;
}

// The caption's text after its number and separator; absent when there is none.
std::optional<Span> captionTextSpan(const Paragraph& paragraph, std::size_t afterNumber) {
  const auto content = contentSpan(paragraph);
  if (!content || content->last <= afterNumber) return std::nullopt;
  // Take "Figure " at child 0, the SEQ field at child 1 and the run ": Map" at child 2: skip is 2
  // of 5 bytes, so the span is child 2 with splitBytes 2. Were ": " and "Map" two runs, the first
  // would be passed over and the span would begin at "Map", uncut.
  for (std::size_t i = afterNumber + 1; i <= content->last; ++i) {
    const ParagraphChild& child = paragraph.children[i];
    if (!isContent(child)) continue;
    std::string shown;
    appendVisibleText(child, shown);
    const std::size_t skip = separatorBytes(shown);
    // Also true for a child that shows no text, where both sides are 0; such a child is passed
    // over whatever its kind. One that shows separators but is no plain run cannot be left out or
    // cut and begins the span whole.
    if (skip == shown.size()) {
      if (isPlainTextRun(child) || shown.empty()) continue;  // all separator: left out whole
      return Span{i, content->last, 0};
    }
    return Span{i, content->last, isPlainTextRun(child) ? skip : 0};
  }
  return std::nullopt;
}

// A kind of caption by the SEQ identifiers that number it: the English
// label first, then the one Chinese documents use.
struct CaptionLabels {
  // `name` goes into the error text. `labels` are compared with the SEQ identifier, and the one
  // that matched is also taken off the front of the caption.
  std::string_view name;
  std::array<std::string_view, 2> labels;
};

// Takes the first caption in document order that the target fits. The format then picks the span:
// the SEQ number alone, the text after it, or label and number together for a full or page
// reference.
Resolved resolveCaption(const std::vector<const Paragraph*>& paragraphs, const CrossReference& reference,
                        const CaptionLabels& kind) {
  std::string wanted = trimmed(reference.target);
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const Paragraph& paragraph = *paragraphs[i];
    for (const SequenceMark& mark : sequenceMarks(paragraph)) {
      const auto label = std::find(kind.labels.begin(), kind.labels.end(), mark.identifier);
      if (label == kind.labels.end()) continue;
      const auto content = contentSpan(paragraph);
      if (!content) continue;
      // "Figure 1", "Figure 1-2" with a chapter number: the label and number.
      const std::string labelled = trimmed(visibleText(paragraph, content->first, mark.last));
      std::string number = labelled;
      // Taking the label off "Figure 1-2" leaves "1-2", while mark.number is the SEQ field's own
      // "2". The target may be given in any of these three forms.
      if (text::foldForMatching(number).starts_with(text::foldForMatching(*label))) {
        number = trimmed(number.substr(label->size()));
      }
      if (!sameText(wanted, labelled) && wanted != number && wanted != mark.number) continue;
      switch (reference.format) {
        case CrossReferenceFormat::numberOnly:
          return {i, {mark.first, mark.last, 0}, std::nullopt, mark.number};
        case CrossReferenceFormat::text: {
          const auto span = captionTextSpan(paragraph, mark.last);
          if (!span) {
            throw WordError::invalidParameter("format", "the caption '" + labelled + "' has no text after its number");
          }
          std::string shown = visibleText(paragraph, span->first, span->last);
          // With splitBytes 0 the span may still open with a separator, in a child that cannot be
          // cut; it is then taken off the shown text only. Otherwise splitBytes is the exact
          // length to drop, the same cut placeBookmark makes in the run.
          if (span->splitBytes == 0) shown = shown.substr(std::min(shown.size(), separatorBytes(shown)));
          else shown = shown.substr(span->splitBytes);
          return {i, *span, std::nullopt, trimmed(shown)};
        }
        case CrossReferenceFormat::full:
        case CrossReferenceFormat::pageNumber:
          break;
      }
      // The bookmark stops at the SEQ field, so the caption's text after the number is not part of
      // the reference.
      return {i, {content->first, mark.last, 0}, std::nullopt, labelled};
    }
  }
  notFound("no " + std::string(kind.name) + " caption numbered '" + wanted + "'");
}

// The name as listed (exactly, else without regard to case).
std::optional<std::string> listedBookmark(const WordDocument& document, const std::string& name) {
  // Returns the document's spelling and not the caller's: resolveBookmark compares marker names
  // byte for byte, and the field is given this same name.
  const std::vector<BookmarkEntry> entries = getBookmarks(document);
  for (const bool exact : {true, false}) {
    for (const BookmarkEntry& entry : entries) {
      if (exact ? entry.name == name : sameText(entry.name, name)) return entry.name;
    }
  }
  return std::nullopt;
}

Resolved resolveBookmark(const WordDocument& document, const std::vector<const Paragraph*>& paragraphs,
                         const CrossReference& reference) {
  const auto name = listedBookmark(document, reference.target);
  if (!name) notFound("no bookmark is named '" + reference.target + "'");
  Resolved resolved{0, {}, *name, ""};
  // The text between its start and its end, over paragraphs when it spans them.
  std::optional<std::int64_t> open;
  bool closed = false;
  for (std::size_t i = 0; i < paragraphs.size() && !closed; ++i) {
    // A paragraph break inside the bookmark shows as one space.
    if (open) resolved.shown += ' ';
    for (const ParagraphChild& child : paragraphs[i]->children) {
      const auto* marker = child.as<BookmarkRangeMarker>();
      if (marker && !open && marker->kind == RangeMarkerKind::start && marker->name == *name) {
        open = marker->id;
        resolved.paragraph = i;
      } else if (marker && open && marker->kind == RangeMarkerKind::end && marker->id == *open) {
        closed = true;
        break;
      } else if (open) {
        appendVisibleText(child, resolved.shown);
      }
    }
  }
  resolved.shown = trimmed(resolved.shown);
  if (reference.format == CrossReferenceFormat::numberOnly) {
    // With no start marker found, `paragraph` is still 0 and would stand for the document's first
    // paragraph, so this case has to be refused before a number is looked up.
    if (!open) {
      throw WordError::invalidParameter("format", "the bookmark '" + *name + "' stands in no body paragraph");
    }
    resolved.shown =
        numberOrRefuse(document, paragraphs, resolved.paragraph, "the paragraph of bookmark '" + *name + "'");
  }
  return resolved;
}

// Notes show 1, 2, 3 and endnotes i, ii, iii unless the section says otherwise.
NumberFormat noteNumberFormat(const WordDocument& document, bool endnote) {
  const std::string_view element = endnote ? "endnotePr" : "footnotePr";
  for (const RawElement& child : document.sectionProperties->rawChildren) {
    if (child.name != element) continue;
    const auto value = rawAttributeValueOf(child.xml, "w:numFmt", "w:val");
    // Note settings that give no number format end the search and leave the default. A format name
    // that is not known also leads to the default, unless a later element of that name gives a
    // known one.
    if (!value) break;
    if (auto format = fromRawValue<NumberFormat>(std::string(*value))) return *format;
  }
  return endnote ? NumberFormat::lowerRoman : NumberFormat::decimal;
}

Resolved resolveNote(const WordDocument& document, const std::vector<const Paragraph*>& paragraphs,
                     const CrossReference& reference) {
  const bool endnote = reference.kind == CrossReferenceKind::endnote;
  const std::string noun = endnote ? "endnote" : "footnote";
  if (reference.format == CrossReferenceFormat::text) {
    throw WordError::invalidParameter("format", "a " + noun + " is referred to by its number or page; use full, "
                                                "numberOnly or pageNumber");
  }
  const std::string_view mark = endnote ? "endnoteReference" : "footnoteReference";
  const NumberFormat format = noteNumberFormat(document, endnote);
  const std::string wanted = trimmed(reference.target);
  // A note's number is not read from the file but counted here, as the place of its mark among the
  // body's marks.
  std::int64_t count = 0;
  // insert_footnote and list_footnotes name a note by its id, which need not be the number it shows.
  std::optional<std::string> shownById;
  const std::string qualifiedMark = "w:" + std::string(mark);
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const auto& children = paragraphs[i]->children;
    for (std::size_t c = 0; c < children.size(); ++c) {
      const Run* run = children[c].asRun();
      if (!run || !run->rawElements) continue;
      for (const RawElement& element : *run->rawElements) {
        // A note with a mark of its own takes no number.
        if (element.name != mark || element.xml.find("customMarkFollows") != std::string::npos) continue;
        // The count moves on for each mark that reaches this line, matched or not. With lower-case
        // Roman numbers the third endnote is found both by "iii" and by "3".
        const std::string shown = formattedListNumber(++count, format);
        if (shown == wanted || std::to_string(count) == wanted) return {i, {c, c, 0}, std::nullopt, shown};
        // A match on id serves the error message alone and never selects the note, since the same
        // digits can be the number of a different one.
        if (!shownById && rawAttributeValueOf(element.xml, qualifiedMark, "w:id") == wanted) shownById = shown;
      }
    }
  }
  if (shownById) {
    notFound("no " + noun + " is numbered '" + wanted + "'; the " + noun + " with id " + wanted + " shows the number " +
             *shownById);
  }
  notFound("no " + noun + " is numbered '" + wanted + "'");
}

// --- The bookmark ---

bool isHiddenReference(const BookmarkRangeMarker& marker) {
  // A marker may have no name, so that is tested before the name is read.
  return marker.kind == RangeMarkerKind::start && marker.name && marker.name->starts_with("_Ref");
}

// A "_Ref" bookmark that spans exactly the span (markers aside), if any.
std::optional<std::string> existingReference(const Paragraph& paragraph, const Span& span) {
  // Markers stand between children, so no bookmark can already begin inside the run that is to be
  // cut.
  if (span.splitBytes != 0) return std::nullopt;
  const auto& children = paragraph.children;
  // Goes left from the span over markers until it meets content, and for each "_Ref" start looks
  // right of the span for the end with the same id. Content in between would make the bookmark
  // wider than the span. A second reference to the same heading thus takes up the bookmark made
  // for the first.
  for (std::size_t s = span.first; s-- > 0;) {
    const auto* start = children[s].as<BookmarkRangeMarker>();
    if (!start) {
      if (isContent(children[s])) break;
      continue;
    }
    if (!isHiddenReference(*start)) continue;
    for (std::size_t e = span.last + 1; e < children.size(); ++e) {
      const auto* end = children[e].as<BookmarkRangeMarker>();
      if (end && end->kind == RangeMarkerKind::end && end->id == start->id) return start->name;
      if (isContent(children[e])) break;
    }
  }
  return std::nullopt;
}

// "_Ref" and nine digits, as Word names them, unused in the document.
std::string hiddenReferenceName(const WordDocument& document, std::int64_t id) {
  std::vector<std::string> taken;
  // Names are gathered folded and compared folded, so a name that differs from a listed one only
  // in ways the folding removes counts as taken.
  for (const BookmarkEntry& entry : getBookmarks(document)) taken.push_back(text::foldForMatching(entry.name));
  // Id 5 gives 100000005. For ids from 0 up the remainder keeps the sum between 100000000 and
  // 899999999, which is nine digits.
  std::int64_t digits = 100000000 + (id % 800000000);
  while (true) {
    std::string name = "_Ref" + std::to_string(digits);
    if (std::find(taken.begin(), taken.end(), text::foldForMatching(name)) == taken.end()) return name;
    // A taken name leads to the next number, and 999999999 leads back to 100000000, so the name
    // keeps its nine digits.
    digits = digits >= 999999999 ? 100000000 : digits + 1;
  }
}

void placeBookmark(Paragraph& paragraph, Span span, std::int64_t id, const std::string& name) {
  auto& children = paragraph.children;
  // For the run ": Map" at child 2 with splitBytes 2, the head ": " takes place 2 and the tail
  // "Map" place 3, and the span moves from 2..2 to 3..3. The run must be one that isPlainTextRun
  // accepted, as asRun is read without a test.
  if (span.splitBytes != 0) {
    Run head = *children[span.first].asRun();
    head.dropSources();
    // The tail starts as a full copy of the head, so both halves keep the run's formatting; the
    // text is then shortened from opposite ends.
    Run tail = head;
    head.text.resize(span.splitBytes);
    tail.text.erase(0, span.splitBytes);
    children[span.first] = ParagraphChild(std::move(tail));
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(span.first), ParagraphChild(std::move(head)));
    ++span.first;
    ++span.last;
  }
  // The end goes in first: a start inserted at the lower index would shift the place meant for the
  // end by one.
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(span.last + 1), BookmarkRangeMarker::end(id));
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(span.first), BookmarkRangeMarker::start(id, name));
}

// The bookmark the field names: the existing one, or a new hidden one put
// around the span of the paragraph-th paragraph in document order.
std::string bookmarkFor(WordDocument& document, const std::vector<const Paragraph*>& paragraphs,
                        const Resolved& resolved) {
  // A bookmark found by name is used as it is, then a hidden one already around the span; neither
  // case changes the document.
  if (resolved.bookmark) return *resolved.bookmark;
  if (auto existing = existingReference(*paragraphs[resolved.paragraph], resolved.span)) return *existing;
  const std::int64_t id = document.nextBookmarkId;
  // Worked out before any edit, so an id at the top of its range throws while the document is
  // still unchanged.
  const std::int64_t next = addOrThrow(id, 1, "bookmark id");
  const std::string name = hiddenReferenceName(document, id);
  std::size_t seen = 0;
  auto visit = [&](BodyChild& child, bool) {
    // Counts paragraphs as the walk reaches them and edits the one whose place equals
    // resolved.paragraph. This works only while the walk goes in the order of collectParagraphs.
    if (seen++ != resolved.paragraph) return false;
    placeBookmark(*child.editParagraph(), resolved.span, id, name);
    return true;
  };
  std::vector<std::pair<std::size_t, BodyChild>> changed;
  walkBlockListForEdit(document.body.children.get(), true, visit, changed);
  // Puts the changed blocks in place of the old ones. Pointers in `paragraphs` may go into a
  // replaced block, so they must not be used after this.
  for (auto& [at, replacement] : changed) document.body.children[at] = std::move(replacement);
  document.nextBookmarkId = next;
  return name;
}

}  // namespace

ReferenceField insertCrossReference(WordDocument& document, std::int64_t at, const CrossReference& reference) {
  // `at` counts the paragraphs getParagraphs lists, whereas resolved.paragraph counts those of
  // collectParagraphs. The two indexes must not be mixed.
  if (at < 0 || static_cast<std::uint64_t>(at) >= document.getParagraphs().size()) throw WordError::invalidIndex(at);
  std::vector<const Paragraph*> paragraphs;
  collectParagraphs(document.body.children.get(), paragraphs);

  Resolved resolved;
  switch (reference.kind) {
    case CrossReferenceKind::bookmark: resolved = resolveBookmark(document, paragraphs, reference); break;
    case CrossReferenceKind::heading: resolved = resolveHeading(document, paragraphs, reference); break;
    case CrossReferenceKind::figure:
      resolved = resolveCaption(paragraphs, reference, {"Figure", {"Figure", "\xE5\x9C\x96"}});
      break;
    case CrossReferenceKind::table:
      resolved = resolveCaption(paragraphs, reference, {"Table", {"Table", "\xE8\xA1\xA8"}});
      break;
    case CrossReferenceKind::equation:
      resolved = resolveCaption(paragraphs, reference, {"Equation", {"Equation", "\xE5\x85\xAC\xE5\xBC\x8F"}});
      break;
    case CrossReferenceKind::footnote:
    case CrossReferenceKind::endnote: resolved = resolveNote(document, paragraphs, reference); break;
  }

  // The paragraph's end may lie inside the result of a field spanning
  // paragraphs, whose next update would drop the reference.
  refuseListedEndInsideSpanningField(document, at, "paragraph_index");
  // The first step that can change the document. It follows the resolving and the refusal above,
  // so a target that is not found leaves no stray bookmark behind.
  std::string name = bookmarkFor(document, paragraphs, resolved);
  const bool note = reference.kind == CrossReferenceKind::footnote || reference.kind == CrossReferenceKind::endnote;
  ReferenceField field;
  // The page format is tested before the kind, so a page reference to a note is a page field too.
  // Its cached text is the placeholder, not what the resolver found.
  if (reference.format == CrossReferenceFormat::pageNumber) {
    field = ReferenceField::pageOf(std::move(name), reference.hyperlink);
    field.cachedResult = std::string(kPlaceholderPage);
  } else if (note) {
    field = ReferenceField::noteOf(std::move(name), reference.hyperlink);
    // Set for the full format only; numberOnly leads to the same kind of field without it.
    field.formatAsNoteMark = reference.format == CrossReferenceFormat::full;
    field.cachedResult = resolved.shown;
  } else {
    field = ReferenceField::bookmark(std::move(name), reference.hyperlink);
    // The bookmark of a heading encloses its text, so the list number has to be asked for by this
    // flag. For a caption the bookmark already encloses just the number, and a plain reference
    // shows it.
    field.paragraphNumber = reference.format == CrossReferenceFormat::numberOnly &&
                            (reference.kind == CrossReferenceKind::heading ||
                             reference.kind == CrossReferenceKind::bookmark);
    field.cachedResult = resolved.shown;
  }
  // The bookmark added children to a paragraph but no paragraph to the document, so `at` still
  // names the same one.
  appendInlineXMLToParagraph(document, at, toFieldXML(field));
  return field;
}

std::string indexEntryInstruction(const std::string& mainEntry, const std::optional<std::string>& subEntry,
                                  const std::optional<std::string>& crossReference, bool bold, bool italic) {
  // Main and sub entry form one quoted text with a colon between them: "Fruit" and "Apple" give
  // Fruit:Apple.
  std::string instruction = "XE " + quotedFieldText(subEntry ? mainEntry + ":" + *subEntry : mainEntry);
  // In an XE field this text stands in the index where the page number would.
  if (crossReference) instruction += " " + quotedSwitch("\\t", *crossReference);
  if (bold) instruction += " \\b";
  if (italic) instruction += " \\i";
  return instruction;
}

void insertIndexEntry(WordDocument& document, std::int64_t at, const std::string& instruction) {
  // Comes before the append, so a refusal leaves the document as it was.
  refuseListedEndInsideSpanningField(document, at, "paragraph_index");
  appendInlineXMLToParagraph(document, at, complexFieldXML(instruction, std::nullopt));
}

void insertFieldParagraph(WordDocument& document, std::int64_t at, const std::string& style,
                          const std::string& instruction) {
  ParagraphProperties properties;
  properties.style = style;
  Paragraph paragraph;
  paragraph.properties = std::move(properties);
  // No result is passed, so the new paragraph holds the field's instruction without a cached text.
  paragraph.children = readBuiltRuns(complexFieldXML(instruction, std::nullopt));
  // Tests the place itself and not the end of the paragraph there, as insertIndexEntry does,
  // because a whole new paragraph is put in at `at`.
  refuseListedInsideSpanningField(document, at, "paragraph_index");
  document.insertListedParagraph(std::move(paragraph), at);
}

}  // namespace tessaro
