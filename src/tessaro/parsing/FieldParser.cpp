/*
 * Finds fields by searching the runs' XML as plain text, without building a tree. parse first
 * looks for runs whose raw XML holds both field characters and instructions; only when that yields
 * nothing does spreadFields walk the runs as a small state machine, from begin to end. Both paths
 * build their results through parsedField, which has the instruction parsed. The start, end and
 * cached-result numbers are positions in paragraph.runs().
 */
#include "tessaro/parsing/FieldParser.h"

#include <optional>
#include <string>

#include "tessaro/parsing/FieldInstructionParser.h"
#include "tessaro/xml/StartTagScanner.h"

namespace tessaro {

namespace {

// Left without its ">" so that a tag with attributes, such as xml:space, is found too.
constexpr std::string_view kInstrOpen = "<w:instrText";
constexpr std::string_view kInstrClose = "</w:instrText>";

// The first instruction element at or after `from`: its text and the offset
// just past its closing tag. An element must close to count.
std::optional<std::pair<std::string_view, std::size_t>> nextInstruction(std::string_view xml, std::size_t from) {
  const std::size_t open = xml.find(kInstrOpen, from);
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t tagEnd = startTagClose(xml, open);
  if (tagEnd == std::string_view::npos) return std::nullopt;
  const std::size_t close = xml.find(kInstrClose, tagEnd + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return std::pair{xml.substr(tagEnd + 1, close - tagEnd - 1), close + kInstrClose.size()};
}

ParsedField parsedField(std::int64_t start, std::int64_t end, std::optional<std::int64_t> cached,
                        std::string_view instrText) {
  return {start, end, cached, std::string(instrText), parseFieldInstruction(instrText)};
}

// The run's raw XML and its raw elements, joined: what its field characters
// and instruction are found in. The run's text is not part of it.
std::string fragmentOf(const Run& run) {
  std::string fragment = run.rawXML ? *run.rawXML : std::string();
  if (run.rawElements) {
    for (const auto& element : *run.rawElements) fragment += element.xml;
  }
  return fragment;
}

// For a run with raw XML only that markup decides. The typed text counts just for runs without raw
// XML, and not beside a field character.
bool carriesResult(const Run& run, std::string_view fragment) {
  return fragment.find("<w:t") != std::string_view::npos ||
         (!run.rawXML && !run.text.empty() && fragment.find("fldChar") == std::string_view::npos);
}

// Each run is handled by the first branch that fits it. With begin, instruction, separate, text
// and end in runs 0 to 4, the field gets start 0, end 4 and cached result 3.
std::vector<ParsedField> spreadFields(const std::vector<const Run*>& runs) {
  struct OpenField {
    std::int64_t start = 0;
    std::optional<std::string> instrText{};
    std::optional<std::int64_t> separator{};
    std::optional<std::int64_t> cachedResult{};
  };
  std::vector<ParsedField> found;
  std::optional<OpenField> open;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Run& run = *runs[i];
    const auto index = static_cast<std::int64_t>(i);
    const std::string fragment = fragmentOf(run);
    const auto holds = [&](std::string_view piece) { return fragment.find(piece) != std::string::npos; };

    if (holds("fldCharType=\"begin\"")) {
      open = OpenField{index};
      continue;
    }
    if (!open) continue;
    if (holds(kInstrOpen)) {
      // An instruction element that does not close leaves the earlier text in place.
      if (auto instruction = nextInstruction(fragment, 0)) open->instrText = std::string(instruction->first);
      continue;
    }
    if (holds("fldCharType=\"separate\"")) {
      open->separator = index;
      continue;
    }
    // Only the first run with text after the separator is recorded; later result runs change
    // nothing.
    if (open->separator && !open->cachedResult && carriesResult(run, fragment)) {
      open->cachedResult = index;
      continue;
    }
    if (holds("fldCharType=\"end\"")) {
      if (open->instrText) found.push_back(parsedField(open->start, index, open->cachedResult, *open->instrText));
      // Closes the field even when it had no instruction, so the runs that follow are ignored
      // until the next begin.
      open.reset();
    }
  }
  return found;
}

}  // namespace

bool FieldParser::carriesResultText(const Run& run) { return carriesResult(run, fragmentOf(run)); }

// The views point into `xml`, which must outlive them. Each search resumes past the last closing
// tag, and the first element that cannot be completed ends the list.
std::vector<std::string_view> FieldParser::instructionTexts(std::string_view xml) {
  std::vector<std::string_view> texts;
  for (std::size_t from = 0;;) {
    const auto instruction = nextInstruction(xml, from);
    if (!instruction) break;
    texts.push_back(instruction->first);
    from = instruction->second;
  }
  return texts;
}

std::vector<ParsedField> FieldParser::parse(const Paragraph& paragraph) {
  const std::vector<const Run*> runs = paragraph.runs();
  std::vector<ParsedField> found;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Run& run = *runs[i];
    if (!run.rawXML) continue;
    const std::string_view xml = *run.rawXML;
    if (xml.find("fldChar") == std::string_view::npos || xml.find("instrText") == std::string_view::npos) continue;
    const auto index = static_cast<std::int64_t>(i);
    // One run holds the entire field, so its index serves as start, end and cached result alike.
    for (std::string_view instrText : instructionTexts(xml)) found.push_back(parsedField(index, index, index, instrText));
  }
  if (!found.empty()) return found;
  return spreadFields(runs);
}

}  // namespace tessaro
