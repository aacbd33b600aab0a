#include "tessaro/operations/SequenceFieldUpdate.h"

#include <unicode/utf8.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "tessaro/errors/Warning.h"
#include "tessaro/models/TrackedRuns.h"
#include "tessaro/operations/BlockParagraphScan.h"
#include "tessaro/operations/RevisionReview.h"
#include "tessaro/parsing/FieldParser.h"
#include "tessaro/reader/ParagraphSemantics.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/text/Text.h"
#include "tessaro/xml/XMLEscape.h"
#include "tessaro/models/WordDocument.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro {

namespace {

constexpr std::string_view kInstrOpen = "<w:instrText";
constexpr std::string_view kInstrClose = "</w:instrText>";
constexpr std::string_view kTextClose = "</w:t>";

// The offset after the Unicode white space starting at `at`.
std::size_t skipWhiteSpace(std::string_view text, std::size_t at) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int64_t>(text.size());
  auto i = static_cast<std::int64_t>(at);
  while (i < length) {
    std::int64_t next = i;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !text::isWhiteSpace(static_cast<char32_t>(c))) break;
    i = next;
  }
  return static_cast<std::size_t>(i);
}

bool isWhiteSpaceAt(std::string_view text, std::size_t at) { return skipWhiteSpace(text, at) != at; }

// Where a w:t element's text starts and ends ("<w:t" + optional white space
// and attributes + ">" + text without "<" + "</w:t>"), for an element
// starting at `at`, which holds "<w:t".
std::optional<std::pair<std::size_t, std::size_t>> textElementAt(std::string_view xml, std::size_t at) {
  std::size_t k = at + 4;
  if (k < xml.size() && xml[k] != '>') {
    if (!isWhiteSpaceAt(xml, k)) return std::nullopt;
    k = startTagClose(xml, at);
    if (k == std::string_view::npos) return std::nullopt;
  }
  if (k >= xml.size()) return std::nullopt;
  const std::size_t textStart = k + 1;
  const std::size_t textEnd = xml.find('<', textStart);
  if (textEnd == std::string_view::npos || xml.substr(textEnd, kTextClose.size()) != kTextClose) return std::nullopt;
  return std::pair{textStart, textEnd};
}

// A separate field character closing its run, the next run's start tag and
// a text element (the first '>' of each tag ends it; white space between
// them): where that text element's text starts and ends.
std::optional<std::pair<std::size_t, std::size_t>> resultAfterSeparate(std::string_view xml, std::size_t at) {
  constexpr std::string_view kFldChar = "<w:fldChar";
  std::size_t k = at + kFldChar.size();
  const std::size_t slash = xml.find('/', k);
  if (slash == std::string_view::npos || xml.substr(k, slash - k).find("fldCharType=\"separate\"") == std::string_view::npos ||
      xml.substr(slash, 2) != "/>") {
    return std::nullopt;
  }
  k = skipWhiteSpace(xml, slash + 2);
  if (xml.substr(k, 6) != "</w:r>") return std::nullopt;
  k = skipWhiteSpace(xml, k + 6);
  if (xml.substr(k, 4) != "<w:r") return std::nullopt;
  k = startTagClose(xml, k);
  if (k == std::string_view::npos) return std::nullopt;
  k = skipWhiteSpace(xml, k + 1);
  if (xml.substr(k, 4) != "<w:t") return std::nullopt;
  const std::size_t tagEnd = startTagClose(xml, k);
  if (tagEnd == std::string_view::npos) return std::nullopt;
  const std::size_t textEnd = xml.find('<', tagEnd + 1);
  if (textEnd == std::string_view::npos || xml.substr(textEnd, kTextClose.size()) != kTextClose) return std::nullopt;
  return std::pair{tagEnd + 1, textEnd};
}

// Replaces the text of every element that `find` locates at a candidate
// position (an occurrence of `marker` at or after `from`) by `value`.
template <typename Find>
std::optional<std::string> replaceTexts(std::string_view xml, std::size_t from, std::string_view marker,
                                        std::string_view value, Find find) {
  std::string out;
  std::size_t copied = 0;
  bool found = false;
  for (std::size_t at = xml.find(marker, from); at != std::string_view::npos; at = xml.find(marker, from)) {
    const auto text = find(xml, at);
    if (!text) {
      from = at + 1;
      continue;
    }
    found = true;
    out.append(xml.substr(copied, text->first - copied));
    out.append(value);
    copied = text->second;
    from = text->second + kTextClose.size();
  }
  if (!found) return std::nullopt;
  out.append(xml.substr(copied));
  return out;
}

// The offset just past the first instruction element whose text is exactly
// `instrText`.
std::optional<std::size_t> endOfInstruction(std::string_view xml, std::string_view instrText) {
  for (std::size_t at = xml.find(kInstrOpen); at != std::string_view::npos; at = xml.find(kInstrOpen, at + 1)) {
    const std::size_t tagEnd = startTagClose(xml, at);
    if (tagEnd == std::string_view::npos) return std::nullopt;
    const std::string_view rest = xml.substr(tagEnd + 1);
    if (rest.starts_with(instrText) && rest.substr(instrText.size()).starts_with(kInstrClose)) {
      return tagEnd + 1 + instrText.size() + kInstrClose.size();
    }
  }
  return std::nullopt;
}

using Counts = std::map<std::string, std::int64_t>;
using HeadingCounts = std::map<std::int64_t, std::int64_t>;

// The numbering state of one container (or of all, when not isolated).
struct Sequences {
  Counts counters;
  Counts lastResetHeadingCount;
};

struct RunChange {
  std::size_t run = 0;
  std::optional<std::string> text{};
  std::optional<std::string> rawXML{};
  // The tracked insertion the run stands in, whose record then tells the
  // new number.
  std::optional<std::int64_t> addition{};
};

// Whether a run of the paragraph holds a field character: a paragraph
// without one holds no field the parser could find, and is passed over
// without parsing.
bool mayHoldField(const Paragraph& paragraph) {
  const auto holds = [](std::string_view xml) { return xml.find("fldChar") != std::string_view::npos; };
  return std::any_of(paragraph.children.begin(), paragraph.children.end(), [&](const ParagraphChild& child) {
    const Run* run = child.asRun();
    if (!run) return false;
    if (run->rawXML && holds(*run->rawXML)) return true;
    return run->rawElements && std::any_of(run->rawElements->begin(), run->rawElements->end(),
                                            [&](const RawElement& element) { return holds(element.xml); });
  });
}

// A field spread over runs that shows no result yet (<w:t></w:t>, as the
// field tools write one): the plain run of empty text just before its end,
// after its separator, which an update fills. Nothing when there is none.
std::optional<std::int64_t> emptyResultRun(const std::vector<const Run*>& runs, const ParsedField& field) {
  const std::int64_t before = field.endRunIdx - 1;
  if (field.startRunIdx == field.endRunIdx || before <= field.startRunIdx) return std::nullopt;
  const auto holdsFieldCharacter = [](const Run& run, std::string_view type) {
    return run.rawElements && std::any_of(run.rawElements->begin(), run.rawElements->end(), [&](const RawElement& e) {
             return e.xml.find(type) != std::string::npos;
           });
  };
  const Run& candidate = *runs[static_cast<std::size_t>(before)];
  const bool plainEmpty = !candidate.rawXML && candidate.text.empty() && !candidate.drawing &&
                          (!candidate.rawElements || candidate.rawElements->empty());
  if (!plainEmpty || before < 1) return std::nullopt;
  // The separator stands right before it.
  if (!holdsFieldCharacter(*runs[static_cast<std::size_t>(before - 1)], "fldCharType=\"separate\"")) return std::nullopt;
  return before;
}

// The result run that shows: `from` itself, or, when a tracked deletion
// (or a move away) took it out, the next run of the result that shows text,
// such as the insertion that replaced it. Nothing when the deletion holds
// all the result shows: a number written there would stay deleted.
std::optional<std::int64_t> shownResultRun(const std::vector<const Run*>& runs, const ParsedField& field,
                                           std::int64_t from, const RemovedRuns& removed) {
  if (from < 0 || static_cast<std::size_t>(from) >= runs.size()) return std::nullopt;
  if (!removed.holds(*runs[static_cast<std::size_t>(from)])) return from;
  for (std::int64_t i = from + 1; i < field.endRunIdx && static_cast<std::size_t>(i) < runs.size(); ++i) {
    const Run& run = *runs[static_cast<std::size_t>(i)];
    if (removed.holds(run)) continue;
    if (FieldParser::carriesResultText(run)) return i;
  }
  return std::nullopt;
}

// Numbers the SEQ fields of one paragraph; the run changes it needs, none
// when its results already read right.
std::vector<RunChange> numberFields(const Paragraph& paragraph, Sequences& sequences, const HeadingCounts& headings) {
  std::vector<RunChange> changes;
  if (!mayHoldField(paragraph)) return changes;
  const std::vector<ParsedField> fields = FieldParser::parse(paragraph);
  if (fields.empty()) return changes;
  const std::vector<const Run*> runs = paragraph.runs();
  const RemovedRuns removed(paragraph.extras->revisions);
  for (const ParsedField& parsed : fields) {
    const SequenceField* field = parsed.field.sequence();
    if (!field) continue;
    const std::string& id = field->identifier;
    if (field->resetLevel) {
      const auto heading = headings.find(*field->resetLevel);
      const std::int64_t current = heading == headings.end() ? 0 : heading->second;
      const auto last = sequences.lastResetHeadingCount.find(id);
      if (last == sequences.lastResetHeadingCount.end() || last->second != current) {
        sequences.counters[id] = 0;
        sequences.lastResetHeadingCount[id] = current;
      }
    }
    // Bounded by the number of fields, so never near overflow.
    const std::int64_t number = ++sequences.counters[id];
    const std::string value = formatSequenceNumber(number, field->format);
    std::optional<std::int64_t> resultRun = parsed.cachedResultRunIdx;
    if (!resultRun) resultRun = emptyResultRun(runs, parsed);
    if (!resultRun || *resultRun < 0 || static_cast<std::size_t>(*resultRun) >= runs.size()) continue;
    resultRun = shownResultRun(runs, parsed, *resultRun, removed);
    if (!resultRun) {
      writeWarning("updateAllFields left SEQ '" + id + "' as it was: a tracked deletion holds its result.");
      continue;
    }
    const auto index = static_cast<std::size_t>(*resultRun);
    const Run& run = *runs[index];
    if (!run.rawXML) {
      if (run.text != value) changes.push_back({index, value, std::nullopt, run.revisionId});
      continue;
    }
    const std::string_view raw = *run.rawXML;
    if (raw.find("fldChar") == std::string_view::npos) {
      if (auto rewritten = rewriteCanonicalCachedText(raw, value); rewritten && *rewritten != raw) {
        changes.push_back({index, value, std::move(*rewritten)});
      } else if (run.text != value) {
        changes.push_back({index, value});
      }
      continue;
    }
    auto rewritten = rewriteCachedResult(raw, value, parsed.instrText);
    if (!rewritten) {
      writeWarning("updateAllFields could not rewrite cached value for SEQ '" + id + "' (instrText: '" +
                   parsed.instrText + "'). Cached value may be stale; potential XML schema drift. (#54)");
    } else if (*rewritten != raw) {
      changes.push_back({index, std::nullopt, std::move(*rewritten)});
    }
  }
  return changes;
}

void applyChanges(Paragraph& paragraph, std::vector<RunChange>& changes) {
  for (RunChange& change : changes) {
    Run* run = paragraph.editRun(change.run);
    if (!run) continue;
    if (change.text) run->text = std::move(*change.text);
    if (change.rawXML) run->rawXML = std::move(*change.rawXML);
  }
}

// Gives the records of the insertions a new number went into the text they
// now hold; `reworded` gets them, for the document's list.
void rewordAdditions(Paragraph& paragraph, const std::vector<RunChange>& changes,
                     std::vector<RevisionRecords::Node>& reworded) {
  for (const RunChange& change : changes) {
    if (!change.addition) continue;
    if (auto record = rewordAddition(paragraph, *change.addition)) reworded.push_back(std::move(*record));
  }
}

class Renumbering {
 public:
  explicit Renumbering(bool isolate) : isolate_(isolate) {}

  std::map<std::string, std::int64_t> run(WordDocument& document) {
    if (walkBody(document)) document.markPartDirty(kDocumentPart);
    const Counts bodyCounters = shared_.counters;

    for (std::size_t i = 0; i < document.headers.size(); ++i) {
      Sequences own;
      if (walkStory(document.headers, i, isolate_ ? own : shared_)) {
        document.markPartDirty("word/" + document.headers.get()[i].fileName());
      }
    }
    for (std::size_t i = 0; i < document.footers.size(); ++i) {
      Sequences own;
      if (walkStory(document.footers, i, isolate_ ? own : shared_)) {
        document.markPartDirty("word/" + document.footers.get()[i].fileName());
      }
    }
    Sequences footnotes;
    if (walkNotes(document.footnotes.notes, isolate_ ? footnotes : shared_)) {
      document.markPartDirty("word/footnotes.xml");
    }
    Sequences endnotes;
    if (walkNotes(document.endnotes.notes, isolate_ ? endnotes : shared_)) {
      document.markPartDirty("word/endnotes.xml");
    }
    takeRewordedRecords(document);
    return isolate_ ? bodyCounters : shared_.counters;
  }

 private:
  // Top-level headings are counted in the body alone; the stories see the
  // body's final counts.
  bool visitParagraph(BodyChild& child, Sequences& sequences) {
    std::vector<RunChange> changes = numberFields(*child.asParagraph(), sequences, headings_);
    if (changes.empty()) return false;
    Paragraph& paragraph = *child.editParagraph();
    applyChanges(paragraph, changes);
    rewordAdditions(paragraph, changes, reworded_);
    return true;
  }

  // A heading counts before the fields of its own paragraph.
  void countHeading(const Paragraph& paragraph) {
    if (!paragraph.properties.style) return;
    if (const auto level = sequenceHeadingLevel(*paragraph.properties.style)) ++headings_[*level];
  }

  // Blocks without a field character are only read (their top-level
  // headings counted), never copied.
  bool walkBody(WordDocument& document) {
    auto visit = [&](BodyChild& child, bool) { return visitParagraph(child, shared_); };
    std::vector<std::pair<std::size_t, BodyChild>> changed;
    const std::vector<BodyChild>& children = document.body.children.get();
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (const Paragraph* paragraph = children[i].asParagraph()) {
        countHeading(*paragraph);
        if (!mayHoldField(*paragraph)) continue;
      } else if (!anyParagraphIn(children[i], mayHoldField)) {
        continue;
      }
      BodyChild copy = children[i];
      if (walkBlockChildForEdit(copy, true, visit)) changed.emplace_back(i, std::move(copy));
    }
    if (changed.empty()) return false;
    for (auto& [at, replacement] : changed) document.body.children[at] = std::move(replacement);
    return true;
  }

  template <typename Part>
  bool walkStory(SharedVector<Part>& parts, std::size_t i, Sequences& sequences) {
    auto visit = [&](BodyChild& child, bool) { return visitParagraph(child, sequences); };
    std::vector<std::pair<std::size_t, BodyChild>> changed;
    if (!walkConcernedBlocksForEdit(parts.get()[i].bodyChildren, true, mayHoldField, visit, changed)) return false;
    auto& children = parts.edit()[i].bodyChildren;
    for (auto& [at, replacement] : changed) children[at] = std::move(replacement);
    return true;
  }

  bool walkNotes(SharedVector<Note>& notes, Sequences& sequences) {
    bool any = false;
    for (std::size_t i = 0; i < notes.size(); ++i) any = walkStory(notes, i, sequences) || any;
    return any;
  }

  // The document's list shares the records as they were: it takes the
  // reworded ones in their place.
  void takeRewordedRecords(WordDocument& document) {
    if (reworded_.empty()) return;
    RevisionList& list = document.revisions.revisions;
    list.replaceWhere([&](std::size_t i) -> const RevisionRecords::Node* {
      const Revision& record = list[i];
      for (const RevisionRecords::Node& node : reworded_) {
        if (node->id == record.id && node->type == record.type && node->source == record.source) return &node;
      }
      return nullptr;
    });
  }

  bool isolate_;
  Sequences shared_;
  HeadingCounts headings_;
  std::vector<RevisionRecords::Node> reworded_;
};

}  // namespace

std::map<std::string, std::int64_t> updateAllFields(WordDocument& document, bool isolatePerContainer) {
  return Renumbering(isolatePerContainer).run(document);
}

std::optional<std::int64_t> sequenceHeadingLevel(std::string_view styleId) {
  if (styleId.starts_with("Heading ")) {
    if (const auto level = parseInt64(styleId.substr(8))) return level;
  }
  return reader::detectHeadingLevel(styleId, {});
}

std::optional<std::string> rewriteCachedResult(std::string_view rawXML, std::string_view newValue,
                                               std::string_view instrText) {
  const auto after = endOfInstruction(rawXML, instrText);
  if (!after) return std::nullopt;
  return replaceTexts(rawXML, *after, "<w:fldChar", escapeXMLText(newValue, XMLEntities::three),
                      resultAfterSeparate);
}

std::optional<std::string> rewriteCanonicalCachedText(std::string_view rawXML, std::string_view newValue) {
  return replaceTexts(rawXML, 0, "<w:t", escapeXMLText(newValue, XMLEntities::three), textElementAt);
}

}  // namespace tessaro
