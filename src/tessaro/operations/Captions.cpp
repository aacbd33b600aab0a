/*
 * Reads, builds, rewrites and deletes the captions of a document body. Reading goes through
 * enumerateCaptions, which tries captionOf on each top-level paragraph; captionAt picks one result
 * by position, and both editing operations start from it, so an invalid index throws before
 * anything changes. Field positions from FieldParser are run indices, and they hold only until the
 * paragraph's runs change, so each editing helper parses again. A field can be kept whole as XML
 * in one run or spread over several, and the reading and relabelling code handles both forms.
 */
#include "tessaro/operations/Captions.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <utility>

#include "tessaro/errors/WordError.h"
#include "tessaro/models/ComplexField.h"
#include "tessaro/models/CutRanges.h"
#include "tessaro/models/ReferenceFields.h"
#include "tessaro/models/SequenceField.h"
#include "tessaro/models/TrackedRuns.h"
#include "tessaro/operations/BuiltMarkupReading.h"
#include "tessaro/operations/UnreferencedContent.h"
#include "tessaro/parsing/FieldParser.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/text/Text.h"
#include "tessaro/xml/XMLEscape.h"

namespace tessaro {
namespace {

constexpr std::string_view kOpenText = "<w:t>";
constexpr std::string_view kCloseText = "</w:t>";

// The comparison is exact: a paragraph whose style is merely based on "Caption" does not count.
bool isCaptionStyled(const Paragraph& paragraph) {
  return paragraph.properties.style && *paragraph.properties.style == "Caption";
}

// The first result element without attributes, from `from` on, whose text
// satisfies `accept`: its text.
template <typename Accept>
std::optional<std::string_view> firstPlainText(std::string_view xml, std::size_t from, Accept accept) {
  // Only the bare opening tag matches, so an element carrying an attribute such as xml:space is
  // passed over. The view returned points into `xml`, which must outlive it.
  for (std::size_t at = xml.find(kOpenText, from); at != std::string_view::npos; at = xml.find(kOpenText, at + 1)) {
    const std::size_t start = at + kOpenText.size();
    const std::size_t end = xml.find('<', start);
    // With no further "<" there can be no later element either, so the search ends here.
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view text = xml.substr(start, end - start);
    // The text must run straight up to its closing tag; one interrupted by another tag is skipped
    // and the search goes on.
    if (xml.substr(end, kCloseText.size()) == kCloseText && accept(text)) return text;
  }
  return std::nullopt;
}

bool allDigits(std::string_view text) {
  // all_of is true for an empty range, so without the first test an empty result would pass as a
  // number.
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A field without a result index falls back to run 0; spreadResult checks for the missing index
// itself. A negative index turns into a huge unsigned value and fails the bounds test, giving
// null.
const Run* resultRun(const std::vector<const Run*>& runs, const ParsedField& field) {
  const auto index = static_cast<std::size_t>(field.cachedResultRunIdx.value_or(0));
  return index < runs.size() ? runs[index] : nullptr;
}

// The result of a field read spread over runs: the texts of its result runs
// (from the separator on, up to the end) but those a tracked deletion took
// out; nothing when it shows none.
std::optional<std::string> spreadResult(const std::vector<const Run*>& runs, const ParsedField& field,
                                        const RemovedRuns& removed) {
  if (!field.cachedResultRunIdx) return std::nullopt;
  std::string shown;
  // The end run is excluded: with the result at run 3 and the end at run 5, runs 3 and 4 are
  // joined.
  for (auto i = static_cast<std::size_t>(*field.cachedResultRunIdx);
       i < runs.size() && static_cast<std::int64_t>(i) < field.endRunIdx; ++i) {
    if (!removed.holds(*runs[i])) shown += runs[i]->text;
  }
  if (shown.empty()) return std::nullopt;
  return shown;
}

std::optional<std::string> chapterNumberOf(const std::vector<const Run*>& runs,
                                           const std::vector<ParsedField>& fields, const RemovedRuns& removed) {
  // The first STYLEREF field in the paragraph counts, wherever it stands relative to the SEQ
  // field.
  const auto styleRef = std::find_if(fields.begin(), fields.end(), [](const auto& f) { return f.field.styleRef(); });
  if (styleRef == fields.end()) return std::nullopt;
  const Run* run = resultRun(runs, *styleRef);
  if (run && !run->rawXML) return spreadResult(runs, *styleRef, removed);
  if (!run) return std::nullopt;
  // Any text is accepted and kept as a string, since a chapter may be numbered "A" as well as "2".
  const auto text = firstPlainText(*run->rawXML, 0, [](std::string_view) { return true; });
  if (!text) return std::nullopt;
  return std::string(*text);
}

// The number shown after the field's own instruction in the same kept XML.
std::optional<std::int64_t> sequenceNumberOf(const std::vector<const Run*>& runs, const ParsedField& seq,
                                             const std::string& label, const RemovedRuns& removed) {
  const Run* run = resultRun(runs, seq);
  if (run && !run->rawXML) {
    const std::optional<std::string> shown = spreadResult(runs, seq, removed);
    // Runs "1" and "2" join to "12" and give 12, while a result such as "IV" gives no number.
    return shown && allDigits(*shown) ? parseInt64(*shown) : std::nullopt;
  }
  if (!run) return std::nullopt;
  const std::string& xml = *run->rawXML;
  const std::string marker = " SEQ " + label;
  const std::size_t at = xml.find(marker);
  if (at == std::string::npos) return std::nullopt;
  // Starting after the instruction keeps digits that stand earlier in the same XML, such as
  // another field's result, from being taken for this one's.
  const auto digits = firstPlainText(xml, at + marker.size(), allDigits);
  if (!digits) return std::nullopt;
  return parseInt64(*digits);
}

bool isHorizontalSpace(char32_t c) { return c == U'\t' || text::isSpaceSeparator(c); }

std::string trimHorizontalSpace(std::string_view utf8) {
  // Trimming works on code points because a space separator can take several bytes in UTF-8, and
  // cutting by bytes could split a character.
  const std::u32string cps = text::codePoints(utf8);
  std::size_t begin = 0;
  std::size_t end = cps.size();
  while (begin < end && isHorizontalSpace(cps[begin])) ++begin;
  while (end > begin && isHorizontalSpace(cps[end - 1])) --end;
  // For text that is all white space, begin and end meet at the size, and substr gives an empty
  // view there without throwing.
  return text::fromCodePoints(std::u32string_view(cps).substr(begin, end - begin));
}

// Takes the highest end index, not that of the last list entry, so the order of the fields does
// not matter. With no fields it answers 0, the same as a field ending at run 0, so callers pass
// only paragraphs known to hold a field.
std::int64_t lastFieldRun(const std::vector<ParsedField>& fields) {
  std::int64_t last = 0;
  for (const auto& field : fields) last = std::max(last, field.endRunIdx);
  return last;
}

std::optional<CaptionEntry> captionOf(const Paragraph& paragraph, std::int64_t bodyIndex) {
  // The style test comes first, so ordinary paragraphs are never parsed for fields.
  if (!isCaptionStyled(paragraph)) return std::nullopt;
  const std::vector<ParsedField> fields = FieldParser::parse(paragraph);
  const auto seq = std::find_if(fields.begin(), fields.end(), [](const auto& f) { return f.field.sequence(); });
  if (seq == fields.end()) return std::nullopt;

  // These pointers lead into the paragraph and share the numbering of the parsed fields, so the
  // paragraph must not change while they are in use.
  const std::vector<const Run*> runs = paragraph.runs();
  CaptionEntry entry;
  entry.paragraphIndex = bodyIndex;
  entry.label = seq->field.sequence()->identifier;
  entry.seqInstrText = seq->instrText;
  // Text a tracked deletion took out is not shown, as a reading of the saved file has it.
  const RemovedRuns removed(paragraph.extras->revisions);
  entry.chapterNumber = chapterNumberOf(runs, fields, removed);
  // The label has to be set by now: it is part of the instruction text searched for.
  entry.sequenceNumber = sequenceNumberOf(runs, *seq, entry.label, removed);
  std::string after;
  for (std::size_t i = static_cast<std::size_t>(lastFieldRun(fields)) + 1; i < runs.size(); ++i) {
    if (!removed.holds(*runs[i])) after += runs[i]->text;
  }
  entry.captionText = trimHorizontalSpace(after);
  return entry;
}

Run textRun(std::string text) { return Run(std::move(text), RunProperties{}); }

// Holds a whole field, instruction and result, in the kept XML of a single run.
Run fieldRun(std::string xml) {
  Run run;
  run.rawXML = std::move(xml);
  return run;
}

void replaceCaptionText(Paragraph& paragraph, const std::string& text) {
  const std::int64_t last = lastFieldRun(FieldParser::parse(paragraph));
  std::int64_t runIndex = 0;
  // Only run children advance the counter, as `&&` stops at the others, so it matches the field
  // run indices and non-run children stay. If the last field ends at run 3, runs 0 to 3 stay and
  // run 4 onwards goes. Capturing the counter by reference keeps one count even if the algorithm
  // copies the predicate.
  std::erase_if(paragraph.children, [&](const ParagraphChild& child) { return child.asRun() && runIndex++ > last; });
  // The new run is appended after every child that stayed. An empty text still adds a run of one
  // space, which captionOf trims away again.
  paragraph.children.emplace_back(textRun(" " + text));
}

// The label is every run before the first field: a tracked change splits it
// into deleted, inserted and kept runs, and all of them give way to the new
// label in the place of the first.
void replaceLabelText(Paragraph& paragraph, const std::string& newLabel) {
  const std::vector<ParsedField> fields = FieldParser::parse(paragraph);
  // Starts at the maximum so that the first field found always lowers it.
  std::int64_t firstField = std::numeric_limits<std::int64_t>::max();
  for (const auto& field : fields) firstField = std::min(firstField, field.startRunIdx);
  std::int64_t runIndex = 0;
  std::optional<std::size_t> place;
  for (std::size_t i = 0; i < paragraph.children.size();) {
    if (!paragraph.children[i].asRun()) {
      ++i;
      continue;
    }
    // The place stays valid through the erasures, since they happen only at or after it. If the
    // paragraph opens with its field, this is the field's own position and the label goes in
    // before it.
    if (!place) place = i;
    if (runIndex++ >= firstField) break;
    // Erasing moves the next child to position i, so i does not advance. With runs "Fig", "ure "
    // and a field at run 2, the first two go and the third ends the loop; non-run children among
    // them stay, behind the new label.
    paragraph.children.erase(paragraph.children.begin() + static_cast<std::ptrdiff_t>(i));
  }
  paragraph.children.emplace(paragraph.children.begin() + static_cast<std::ptrdiff_t>(place.value_or(0)),
                             textRun(newLabel + " "));
}

void replaceLabel(Paragraph& paragraph, const std::string& oldLabel, const std::string& newLabel) {
  replaceLabelText(paragraph, newLabel);
  const std::string from = " SEQ " + oldLabel;
  // The label goes into raw XML here, where an unescaped "&" or "<" would break the markup.
  const std::string to = " SEQ " + escapeXMLText(newLabel, XMLEntities::three);
  const auto relabel = [&](std::string xml) {
    // The search resumes after the replacement. Changing "Table" to "Table A" would otherwise find
    // the old label inside the new one and never end.
    for (std::size_t at = xml.find(from); at != std::string::npos; at = xml.find(from, at + to.size())) {
      xml.replace(at, from.size(), to);
    }
    return xml;
  };
  for (auto& child : paragraph.children) {
    const Run* run = child.asRun();
    if (!run) continue;
    if (run->rawXML && run->rawXML->find(from) != std::string::npos) {
      child.editRun()->rawXML = relabel(*run->rawXML);
      continue;
    }
    // A field read spread over runs: its instruction is a kept element.
    if (!run->rawElements) continue;
    const auto names = [&](const RawElement& element) { return element.xml.find(from) != std::string::npos; };
    // Matches are looked for through read access first, so editRun() is called only on runs that
    // will change.
    if (std::none_of(run->rawElements->begin(), run->rawElements->end(), names)) continue;
    for (RawElement& element : *child.editRun()->rawElements) {
      if (names(element)) element.xml = relabel(element.xml);
    }
  }
}

}  // namespace

bool isCaptionLabel(std::string_view label) noexcept {
  // Bytes are compared exactly, so "figure" is not a label.
  return std::find(kCaptionLabels.begin(), kCaptionLabels.end(), label) != kCaptionLabels.end();
}

Paragraph captionParagraph(std::string_view label, std::string_view captionText, bool includeChapterNumber) {
  std::vector<Run> runs;
  // "Figure" with the text "Sales" reads "Figure 1 Sales", or "Figure 1-1 Sales" with a chapter
  // number.
  runs.push_back(textRun(std::string(label) + " "));
  if (includeChapterNumber) {
    runs.push_back(fieldRun(toFieldXML(StyleRefField{1, true, false, "1"})));
    runs.push_back(textRun("-"));
  }
  SequenceField seq;
  seq.identifier = std::string(label);
  // Goes together with the chapter field: the first figure of chapter 2 becomes 2-1 and does not
  // continue the count of chapter 1.
  if (includeChapterNumber) seq.resetLevel = 1;
  seq.cachedResult = "1";
  runs.push_back(fieldRun(toFieldXML(seq)));
  if (!captionText.empty()) runs.push_back(textRun(" " + std::string(captionText)));
  ParagraphProperties properties;
  properties.style = "Caption";
  return Paragraph(std::move(runs), std::move(properties));
}

Paragraph captionParagraph(const WordDocument& document, std::string_view label, std::string_view captionText,
                           bool includeChapterNumber) {
  return readBackParagraph(document, captionParagraph(label, captionText, includeChapterNumber));
}

std::vector<CaptionEntry> enumerateCaptions(const WordDocument& document) {
  std::vector<CaptionEntry> entries;
  const std::vector<BodyChild>& children = document.body.children.get();
  for (std::size_t i = 0; i < children.size(); ++i) {
    const Paragraph* paragraph = children[i].asParagraph();
    // Other blocks are skipped but still counted in i. In a body of paragraph, table, caption,
    // caption, the entries 0 and 1 carry paragraph indices 2 and 3.
    if (!paragraph) continue;
    if (auto entry = captionOf(*paragraph, static_cast<std::int64_t>(i))) entries.push_back(std::move(*entry));
  }
  return entries;
}

CaptionEntry captionAt(const WordDocument& document, std::int64_t index) {
  // The list is built anew on each call, so an index refers to the document as it is now; deleting
  // caption 0 makes the former caption 1 the new 0.
  std::vector<CaptionEntry> entries = enumerateCaptions(document);
  if (index < 0 || static_cast<std::uint64_t>(index) >= entries.size()) throw WordError::invalidIndex(index);
  return std::move(entries[static_cast<std::size_t>(index)]);
}

namespace {

void rewriteCaption(WordDocument& document, std::int64_t index, const std::optional<std::string>& newCaptionText,
                    const std::optional<std::string>& newLabel) {
  // This is a copy, so the old label is still at hand after the paragraph has been edited.
  const CaptionEntry entry = captionAt(document, index);
  Paragraph& paragraph = *document.body.children[static_cast<std::size_t>(entry.paragraphIndex)].editParagraph();
  std::set<std::int64_t> recorded;
  // Ids of the tracked changes the paragraph holds before the edit; afterwards they are the
  // candidates for being forgotten.
  for (const Revision& record : paragraph.extras->revisions) recorded.insert(record.id);
  // Either part may be absent and is then left as it is.
  if (newCaptionText) replaceCaptionText(paragraph, *newCaptionText);
  if (newLabel) replaceLabel(paragraph, entry.label, *newLabel);
  // The changes the replaced text carried go with it.
  if (!recorded.empty()) document.forgetChangesNotCarried(paragraph, std::move(recorded));
  document.markPartDirty(kDocumentPart);
}

}  // namespace

void updateCaption(WordDocument& document, std::int64_t index, const std::optional<std::string>& newCaptionText,
                   const std::optional<std::string>& newLabel) {
  droppingUnreferenced(document, [&] { rewriteCaption(document, index, newCaptionText, newLabel); });
}

namespace {

std::int64_t removeCaption(WordDocument& document, std::int64_t index) {
  const CaptionEntry entry = captionAt(document, index);
  // Keeps the block list as it was before the removal, for finding the revisions that went with
  // the caption.
  const BlockList before = document.body.children;
  const auto position = static_cast<std::size_t>(entry.paragraphIndex);
  // A range running on out of the caption keeps the half it held, where the caption stood.
  CutRanges ranges;
  // Has to read the block while it is still in the body, so it comes before the erase.
  ranges.cut(document.body.children.at(position));
  document.body.children.erase(position);
  placeCutHalves(document.body.children.edit(), position, ranges.unpaired());
  // The changes the caption held go with it.
  if (!document.revisions.revisions.empty()) document.forgetRevisionsOfReplacedBlocks(before);
  document.markPartDirty(kDocumentPart);
  // The index the caption had before its removal; the block that followed it, or a range half
  // placed there, may stand at it now.
  return entry.paragraphIndex;
}

}  // namespace

std::int64_t deleteCaption(WordDocument& document, std::int64_t index) {
  // The index answered by removeCaption is passed through to the caller.
  return droppingUnreferenced(document, [&] { return removeCaption(document, index); });
}

}  // namespace tessaro
