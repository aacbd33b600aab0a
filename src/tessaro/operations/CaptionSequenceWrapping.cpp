#include "tessaro/operations/CaptionSequenceWrapping.h"

#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <iterator>
#include <memory>
#include <utility>

#include "tessaro/errors/WrapCaptionError.h"
#include "tessaro/models/ComplexField.h"
#include "tessaro/operations/BlockParagraphScan.h"
#include "tessaro/operations/BuiltMarkupReading.h"
#include "tessaro/operations/FieldNesting.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/text/PatternLiterals.h"
#include "tessaro/text/Text.h"
#include "tessaro/models/WordDocument.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro {

namespace {

constexpr std::string_view kNumberPlaceholder = "${number}";

icu::UnicodeString utf16(std::string_view utf8) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
}

std::string utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The text between the separate character and the end of the first w:t
// after it, as written; nothing when any piece is missing.
std::optional<std::string_view> shownResult(std::string_view rawXML) {
  std::size_t at = rawXML.find("fldCharType=\"separate\"");
  if (at == std::string_view::npos) return std::nullopt;
  at = rawXML.find("<w:t", at);
  if (at == std::string_view::npos) return std::nullopt;
  at = startTagClose(rawXML, at);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t end = rawXML.find("</w:t>", at + 1);
  if (end == std::string_view::npos) return std::nullopt;
  return rawXML.substr(at + 1, end - at - 1);
}

// The longest text every match of the pattern holds, as bytes; empty when
// the pattern's flags change what its characters match (case, comments,
// literal) or the text could stand for a replaced ill-formed byte.
std::string literalEveryMatchHolds(const icu::RegexPattern& pattern) {
  if (pattern.flags() != 0) return {};
  std::string best;
  for (std::string& literal : requiredLiterals(utf8(pattern.pattern()))) {
    if (literal.size() > best.size()) best = std::move(literal);
  }
  if (best.find("\xEF\xBF\xBD") != std::string::npos) return {};
  return best;
}

// Begins minus ends of the complex-field characters a run holds, and
// whether it holds any field character or instruction at all.
struct FieldCode {
  std::int64_t balance = 0;
  bool present = false;
};

FieldCode fieldCodeOf(const Run& run) {
  FieldCode code;
  if (run.rawXML && run.rawXML->find("w:fldChar") != std::string::npos) {
    code.present = true;
    code.balance += fieldCharBalance(*run.rawXML);
  }
  if (run.rawElements) {
    for (const auto& element : *run.rawElements) {
      if (element.name == "instrText") code.present = true;
      if (element.name != "fldChar") continue;
      code.present = true;
      code.balance += fieldCharBalance(element.xml);
    }
  }
  return code;
}

// Whether one of the runs from `first` to `last` stands in a field (its
// instruction or its result) or holds a field's characters: such a number is
// shown by a field, not typed, and cutting it out would take the field's
// pieces with it.
bool touchesField(const std::vector<const Run*>& runs, std::size_t first, std::size_t last) {
  std::int64_t depth = 0;
  for (std::size_t i = 0; i <= last && i < runs.size(); ++i) {
    const FieldCode code = fieldCodeOf(*runs[i]);
    if (i >= first && (depth > 0 || code.present)) return true;
    depth += code.balance;
  }
  return false;
}

class CaptionWrapper {
 public:
  CaptionWrapper(std::unique_ptr<icu::RegexMatcher> matcher, std::string requiredText, std::string_view sequenceName,
                 SequenceField::SequenceFormat format, bool insertBookmark,
                 const std::optional<std::string>& bookmarkTemplate, std::int32_t timeLimit,
                 std::int64_t nextBookmarkId)
      : matcher_(std::move(matcher)),
        requiredText_(std::move(requiredText)),
        sequenceName_(sequenceName),
        marker_("SEQ " + std::string(sequenceName)),
        format_(format),
        bookmarkTemplate_(insertBookmark ? bookmarkTemplate : std::nullopt),
        nextBookmarkId_(nextBookmarkId) {
    UErrorCode status = U_ZERO_ERROR;
    matcher_->setTimeLimit(timeLimit, status);
    if (U_FAILURE(status)) throw WrapCaptionError::invalidPattern(u_errorName(status));
  }

  // Wraps the captions of one top-level body child (its own copy).
  bool walk(BodyChild& child, std::int64_t topLevelIndex) {
    auto visit = [&](BodyChild& paragraphChild, bool) {
      auto wrapped = tryWrap(*paragraphChild.asParagraph(), topLevelIndex);
      if (!wrapped) return false;
      paragraphChild.editParagraph()->children = std::move(*wrapped);
      return true;
    };
    return walkBlockChildForEdit(child, true, visit);
  }

  bool mayChange(const BodyChild& child) {
    auto concerned = [&](const Paragraph& paragraph) { return mayMatch(paragraph); };
    return anyParagraphIn(child, concerned);
  }

  WrapCaptionResult& result() { return result_; }
  std::int64_t nextBookmarkId() const { return nextBookmarkId_; }

 private:
  // The first match of the pattern in the text: the capture group's range
  // (start, end), or {-1, -1} when the group took no part. Nothing when it
  // does not match.
  std::optional<std::pair<std::int32_t, std::int32_t>> firstMatch(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    matcher_->reset(text);
    const bool found = matcher_->find(status);
    if (status == U_REGEX_TIME_OUT) throw WrapCaptionError::patternTimedOut();
    if (U_FAILURE(status)) throw WrapCaptionError::invalidPattern(u_errorName(status));
    if (!found) return std::nullopt;
    const std::int32_t start = matcher_->start(1, status);
    const std::int32_t end = matcher_->end(1, status);
    if (U_FAILURE(status)) return std::pair{-1, -1};
    return std::pair{start, end};
  }

  // The paragraph's text with a SEQ field of this name shown as its result,
  // in a buffer kept from paragraph to paragraph.
  const std::string& displayedText(const Paragraph& paragraph) {
    shown_.clear();
    for (const auto& child : paragraph.children) {
      const Run* run = child.asRun();
      if (!run) continue;
      std::optional<std::string_view> shown;
      if (run->rawXML && run->rawXML->find(marker_) != std::string::npos) shown = shownResult(*run->rawXML);
      shown_ += shown ? *shown : std::string_view(run->text);
    }
    return shown_;
  }

  // Whether the paragraph's text holds the literal every match holds (any
  // text does when the pattern has none): a paragraph without it is passed
  // over without the engine, and a block without such a paragraph is not
  // walked at all.
  bool mayMatch(const Paragraph& paragraph) {
    return requiredText_.empty() || displayedText(paragraph).find(requiredText_) != std::string::npos;
  }

  // A simple field's instruction, or a run's raw XML or kept elements (the
  // instruction of a field read spread over runs), names the sequence.
  bool alreadyWraps(const Paragraph& paragraph) const {
    for (const auto& child : paragraph.children) {
      if (const auto* field = child.as<FieldSimple>(); field && field->instr.find(marker_) != std::string::npos) {
        return true;
      }
      const Run* run = child.asRun();
      if (!run) continue;
      if (run->rawXML && run->rawXML->find(marker_) != std::string::npos) return true;
      if (run->rawElements) {
        for (const auto& element : *run->rawElements) {
          if (element.xml.find(marker_) != std::string::npos) return true;
        }
      }
    }
    return false;
  }

  // The paragraph's new children when it was wrapped.
  std::optional<std::vector<ParagraphChild>> tryWrap(const Paragraph& paragraph, std::int64_t topLevelIndex) {
    const std::string& text = displayedText(paragraph);
    if (!requiredText_.empty() && text.find(requiredText_) == std::string::npos) return std::nullopt;
    if (!firstMatch(utf16(text))) return std::nullopt;
    const std::vector<const Run*> runs = paragraph.runs();
    ++result_.matchedParagraphs;
    if (alreadyWraps(paragraph)) {
      result_.skipped.push_back({topLevelIndex, "already wraps " + marker_, std::nullopt});
      return std::nullopt;
    }

    std::vector<icu::UnicodeString> texts;
    icu::UnicodeString joined;
    for (const Run* run : runs) {
      texts.push_back(utf16(run->text));
      joined += texts.back();
    }
    const auto group = firstMatch(joined);
    if (!group || group->first < 0 || group->second - group->first < 1) return std::nullopt;
    const auto [groupStart, groupEnd] = *group;

    // Each run covers [offset, offset + length]; a border belongs to the
    // earlier run.
    std::optional<std::size_t> startRun;
    std::optional<std::size_t> endRun;
    std::int32_t startOffset = 0;
    std::int32_t endOffset = 0;
    std::int32_t offset = 0;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const std::int32_t length = texts[i].length();
      if (!startRun && groupStart >= offset && groupStart <= offset + length) {
        startRun = i;
        startOffset = groupStart - offset;
      }
      if (!endRun && groupEnd >= offset && groupEnd <= offset + length) {
        endRun = i;
        endOffset = groupEnd - offset;
      }
      offset += length;
    }
    if (!startRun || !endRun) return std::nullopt;
    if (touchesField(runs, *startRun, *endRun)) return std::nullopt;
    // A number a tracked change put in or took out stays as it is: wrapped,
    // the field's result would take deleted text for shown text and the
    // changes would be gone.
    for (std::size_t i = *startRun; i <= *endRun; ++i) {
      if (runs[i]->revisionId || runs[i]->extras->additionRevisionId) {
        result_.skipped.push_back({topLevelIndex, "the number holds tracked changes", std::nullopt});
        return std::nullopt;
      }
    }

    const std::string number = utf8(joined.tempSubString(groupStart, groupEnd - groupStart));
    SequenceField field{std::string(sequenceName_), format_};
    field.cachedResult = number;
    // The field's runs as a reopening reads them.
    std::vector<ParagraphChild> fieldRuns = readBuiltRuns(toFieldXML(field));

    std::optional<std::int64_t> bookmarkId;
    std::string bookmarkName;
    if (bookmarkTemplate_) {
      bookmarkName = *bookmarkTemplate_;
      text::replaceAll(bookmarkName, kNumberPlaceholder, number);
      bookmarkId = nextBookmarkId_;
      nextBookmarkId_ = addOrThrow(nextBookmarkId_, 1, "bookmark id");
    }

    // The children holding the start and end runs.
    std::vector<std::size_t> runChild;
    for (std::size_t c = 0; c < paragraph.children.size(); ++c) {
      if (paragraph.children[c].asRun()) runChild.push_back(c);
    }
    const std::size_t first = runChild[*startRun];
    const std::size_t last = runChild[*endRun];

    std::vector<ParagraphChild> children(paragraph.children.begin(),
                                         paragraph.children.begin() + static_cast<std::ptrdiff_t>(first));
    const bool keepsHead = startOffset > 0;
    if (keepsHead) {
      Run head = *runs[*startRun];
      head.dropSources();
      head.text = utf8(texts[*startRun].tempSubString(0, startOffset));
      children.emplace_back(std::move(head));
    }
    if (bookmarkId) children.emplace_back(BookmarkRangeMarker::start(*bookmarkId, bookmarkName));
    children.insert(children.end(), std::make_move_iterator(fieldRuns.begin()),
                    std::make_move_iterator(fieldRuns.end()));
    if (bookmarkId) children.emplace_back(BookmarkRangeMarker::end(*bookmarkId));
    // Markers and other children between the number's runs stay.
    for (std::size_t c = first + 1; c < last; ++c) {
      if (!paragraph.children[c].asRun()) children.push_back(paragraph.children[c]);
    }
    if (endOffset < texts[*endRun].length()) {
      Run tail = *runs[*endRun];
      tail.dropSources();
      tail.text = utf8(texts[*endRun].tempSubString(endOffset));
      if (keepsHead && *startRun == *endRun) {
        // One run cut in two: its tab, break or picture stays in the first
        // piece instead of appearing twice.
        tail.rawElements.reset();
        tail.drawing.reset();
        tail.dropContentOrder();
      }
      children.emplace_back(std::move(tail));
    }
    children.insert(children.end(), paragraph.children.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                    paragraph.children.end());

    ++result_.fieldsInserted;
    result_.paragraphsModified.push_back(topLevelIndex);
    return children;
  }

  std::unique_ptr<icu::RegexMatcher> matcher_;
  std::string requiredText_;
  std::string shown_;
  std::string_view sequenceName_;
  std::string marker_;
  SequenceField::SequenceFormat format_;
  std::optional<std::string> bookmarkTemplate_;
  std::int64_t nextBookmarkId_;
  WrapCaptionResult result_;
};

}  // namespace

WrapCaptionResult wrapCaptionSequenceFields(WordDocument& document, const icu::RegexPattern& pattern,
                                            std::string_view sequenceName, SequenceField::SequenceFormat format,
                                            TextScope scope, bool insertBookmark,
                                            const std::optional<std::string>& bookmarkTemplate,
                                            std::int32_t timeLimit) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> matcher(pattern.matcher(status));
  if (U_FAILURE(status) || !matcher) throw WrapCaptionError::invalidPattern(u_errorName(status));
  if (const std::int32_t groups = matcher->groupCount(); groups != 1) {
    throw WrapCaptionError::patternMissingCaptureGroup(groups);
  }
  if (insertBookmark && (!bookmarkTemplate || bookmarkTemplate->find(kNumberPlaceholder) == std::string::npos)) {
    throw WrapCaptionError::bookmarkTemplateMissing();
  }
  if (scope == TextScope::all) throw WrapCaptionError::scopeNotImplemented(rawValue(scope));

  CaptionWrapper wrapper(std::move(matcher), literalEveryMatchHolds(pattern), sequenceName, format, insertBookmark,
                         bookmarkTemplate, timeLimit, document.nextBookmarkId);
  // Changes are collected first, so a pattern that times out half-way
  // leaves the document as it was.
  std::vector<std::pair<std::size_t, BodyChild>> changed;
  const std::vector<BodyChild>& children = document.body.children.get();
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (!wrapper.mayChange(children[i])) continue;
    BodyChild copy = children[i];
    if (wrapper.walk(copy, static_cast<std::int64_t>(i))) changed.emplace_back(i, std::move(copy));
  }

  WrapCaptionResult& result = wrapper.result();
  if (!result.paragraphsModified.empty()) {
    for (auto& [at, replacement] : changed) document.body.children[at] = std::move(replacement);
    document.markPartDirty(kDocumentPart);
    document.nextBookmarkId = wrapper.nextBookmarkId();
  }
  return std::move(result);
}

std::unique_ptr<icu::RegexPattern> compileCaptionPattern(std::string_view pattern, std::uint32_t flags) {
  UErrorCode status = U_ZERO_ERROR;
  UParseError where{};
  std::unique_ptr<icu::RegexPattern> compiled(icu::RegexPattern::compile(utf16(pattern), flags, where, status));
  if (U_FAILURE(status) || !compiled) throw WrapCaptionError::invalidPattern(u_errorName(status));
  const std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(status));
  if (U_FAILURE(status) || !matcher) throw WrapCaptionError::invalidPattern(u_errorName(status));
  if (const std::int32_t groups = matcher->groupCount(); groups != 1) {
    throw WrapCaptionError::patternMissingCaptureGroup(groups);
  }
  return compiled;
}

WrapCaptionResult wrapCaptionSequenceFields(WordDocument& document, std::string_view pattern, std::uint32_t flags,
                                            std::string_view sequenceName, SequenceField::SequenceFormat format,
                                            TextScope scope, bool insertBookmark,
                                            const std::optional<std::string>& bookmarkTemplate,
                                            std::int32_t timeLimit) {
  const std::unique_ptr<icu::RegexPattern> compiled = compileCaptionPattern(pattern, flags);
  return wrapCaptionSequenceFields(document, *compiled, sequenceName, format, scope, insertBookmark,
                                   bookmarkTemplate, timeLimit);
}

}  // namespace tessaro
