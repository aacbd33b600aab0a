#include "tessaro/operations/FieldNesting.h"

#include <limits>
#include <optional>
#include <string>

#include "tessaro/errors/WordError.h"

namespace tessaro {
namespace {

// Begins minus ends of a paragraph made of runs and marks alone, counted
// from the field characters its runs hold, without writing or scanning it
// (most blocks of a long body); nothing when another child (a link, a
// control) or a run kept as XML may hold some.
std::optional<std::int64_t> runsBalance(const BodyChild& child) {
  const Paragraph* paragraph = child.asParagraph();
  if (!paragraph) return std::nullopt;
  std::int64_t balance = 0;
  for (const ParagraphChild& inner : paragraph->children) {
    switch (inner.kind()) {
      case ParagraphChild::Kind::bookmarkMarker:
      case ParagraphChild::Kind::commentMarker:
      case ParagraphChild::Kind::permissionMarker:
      case ParagraphChild::Kind::proofError:
        continue;  // marks hold no field character
      default:
        break;
    }
    const Run* run = inner.asRun();
    if (!run || run->rawXML) return std::nullopt;
    if (!run->rawElements) continue;
    for (const RawElement& element : *run->rawElements) {
      if (element.name == "fldChar") balance += fieldCharBalance(element.xml);
    }
  }
  return balance;
}

std::int64_t blockBalance(const BodyChild& child) {
  if (const auto counted = runsBalance(child)) return *counted;
  if (const auto kept = keptXMLOfBodyChild(child)) return fieldCharBalance(*kept);
  try {
    return fieldCharBalance(xmlForBodyChild(child));
  } catch (const std::exception&) {
    return 0;  // a block that cannot be written is refused by the save, not here
  }
}

// Begins minus ends over the blocks up to the listed paragraph `path` leads
// to, that paragraph included: a block control on the way counts its blocks
// before the next step.
std::int64_t balanceAlong(const std::vector<BodyChild>& blocks, const std::vector<std::size_t>& path,
                          std::size_t depth) {
  std::int64_t balance = 0;
  const std::size_t stop = path[depth];
  for (std::size_t i = 0; i < stop && i < blocks.size(); ++i) balance += blockBalance(blocks[i]);
  if (stop >= blocks.size()) return balance;
  if (depth + 1 == path.size()) return balance + blockBalance(blocks[stop]);
  if (const BlockContentControl* control = blocks[stop].asContentControl()) {
    return balance + balanceAlong(control->children, path, depth + 1);
  }
  return balance + blockBalance(blocks[stop]);
}

WordError insideField(std::string_view key) {
  return WordError::invalidParameter(
      std::string(key),
      "that place lies inside the result of a field that spans paragraphs (such as a table of contents or an "
      "index); insert before or after that field");
}

}  // namespace

std::int64_t fieldCharBalance(std::string_view xml) {
  constexpr std::string_view kType = "w:fldCharType=";
  std::int64_t balance = 0;
  for (std::size_t at = xml.find(kType); at != std::string_view::npos; at = xml.find(kType, at + kType.size())) {
    const std::string_view value = xml.substr(at + kType.size() + 1);  // past the quote
    if (value.starts_with("begin")) ++balance;
    if (value.starts_with("end")) --balance;
  }
  return balance;
}

bool insideSpanningField(const std::vector<BodyChild>& blocks, std::size_t position) {
  std::int64_t balance = 0;
  for (std::size_t i = 0; i < position && i < blocks.size(); ++i) balance += blockBalance(blocks[i]);
  return balance > 0;
}

void refuseInsideSpanningField(const WordDocument& document, std::size_t position, std::string_view key) {
  if (insideSpanningField(document.body.children.get(), position)) throw insideField(key);
}

void refuseListedInsideSpanningField(const WordDocument& document, std::int64_t index, std::string_view key) {
  if (index <= 0) return;
  std::vector<std::size_t> path;
  try {
    path = document.pathOfListedParagraph(index - 1);
  } catch (const WordError&) {
    return;
  }
  if (path.empty()) return;
  if (balanceAlong(document.body.children.get(), path, 0) > 0) throw insideField(key);
}

void refuseListedEndInsideSpanningField(const WordDocument& document, std::int64_t index, std::string_view key) {
  // An index out of range is refused by the edit itself.
  if (index < 0 || index == std::numeric_limits<std::int64_t>::max()) return;
  refuseListedInsideSpanningField(document, index + 1, key);
}

}  // namespace tessaro
