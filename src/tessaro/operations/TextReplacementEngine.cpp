#include "tessaro/operations/TextReplacementEngine.h"

#include <pugixml.hpp>

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "tessaro/operations/SearchBarriers.h"
#include "tessaro/xml/ContentXMLText.h"
#include "tessaro/xml/Namespaces.h"
#include "tessaro/xml/XMLEscape.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::TextReplacementEngine {
namespace {

using contentxml::appendStringValue;
using contentxml::localName;
using contentxml::stringValue;

std::vector<pugi::xml_node> contentTextElements(pugi::xml_node root) { return contentxml::textElements(root); }
std::string contentWrapperStart() { return contentxml::wrapperStart(); }
constexpr std::string_view kContentWrapperEnd = contentxml::kWrapperEnd;

// The w:t elements of the runs standing directly in a branch of alternate
// content: the texts its runs would be read with, math and picture runs
// left out as the run reader leaves them out.
std::vector<pugi::xml_node> branchRunTextElements(pugi::xml_node branch) {
  std::vector<pugi::xml_node> found;
  for (pugi::xml_node run : branch.children()) {
    if (run.type() != pugi::node_element || localName(run) != "r") continue;
    bool shown = true;
    for (pugi::xml_node child : run.children()) {
      const std::string_view local = localName(child);
      if (local == "oMath" || local == "oMathPara" || std::string_view(child.name()) == "w:drawing") shown = false;
    }
    if (!shown) continue;
    for (pugi::xml_node child : run.children("w:t")) found.push_back(child);
  }
  return found;
}

// The new text of each piece after the matches. Matches come in text order
// without overlapping, so each piece's new text is built in one pass: the
// text since the last match that touched it, then the replacement. Pieces
// wholly inside a match are `between`: a run list drops them, XML empties
// them.
struct PieceEdits {
  std::vector<std::optional<std::string>> texts;  // by piece, when changed
  std::vector<bool> between;
  std::vector<std::vector<TextChange>> changes;  // by piece: where its text changed
};

PieceEdits planPieces(const FlatText& flat, std::size_t pieceCount, const std::vector<TextMatch>& matches) {
  std::vector<std::string> built(pieceCount);
  // Where each piece's text is taken up again after the last match in it.
  std::vector<std::size_t> resume(pieceCount, 0);
  std::vector<bool> touched(pieceCount, false);
  std::vector<bool> between(pieceCount, false);
  std::vector<std::vector<TextChange>> changes(pieceCount);
  const std::size_t size = flat.text().size();
  std::size_t lastEnd = 0;
  for (const TextMatch& match : matches) {
    if (flat.empty() || match.endByte > size || match.endByte < match.firstByte || match.firstByte < lastEnd) continue;
    lastEnd = match.endByte;
    const FlatText::PiecePlace a = flat.placeOfByte(match.firstByte);
    const FlatText::PiecePlace b = flat.placeOfByte(match.endByte);
    if (a.piece >= pieceCount || b.piece >= pieceCount) continue;
    const std::string_view aText = flat.pieceText(a.piece);
    built[a.piece].append(aText.substr(resume[a.piece], a.byte - resume[a.piece]));
    built[a.piece] += match.replacement;
    touched[a.piece] = true;
    if (a.piece == b.piece) {
      changes[a.piece].push_back({a.byte, b.byte, match.replacement.size()});
      resume[a.piece] = b.byte;
      continue;
    }
    changes[a.piece].push_back({a.byte, aText.size(), match.replacement.size()});
    changes[b.piece].push_back({0, b.byte, 0});
    resume[a.piece] = aText.size();
    for (std::size_t p = a.piece + 1; p < b.piece; ++p) {
      if (flat.pieceHasText(p)) between[p] = true;
    }
    resume[b.piece] = b.byte;
    touched[b.piece] = true;
  }
  PieceEdits edits{std::vector<std::optional<std::string>>(pieceCount), std::move(between), std::move(changes)};
  for (std::size_t p = 0; p < pieceCount; ++p) {
    if (edits.between[p]) {
      if (flat.pieceHasText(p)) edits.texts[p] = std::string();
      continue;
    }
    if (!touched[p]) continue;
    const std::string_view original = flat.pieceText(p);
    built[p].append(original.substr(resume[p]));
    if (built[p] != original) edits.texts[p] = std::move(built[p]);
  }
  return edits;
}

// A text element rewritten with new text: its start tag as read (an empty
// element opened), the escaped text, its end tag.
std::string rewrittenTextElement(std::string_view startTag, std::string_view name, std::string_view text) {
  std::string tag(startTag);
  if (tag.size() >= 2 && tag[tag.size() - 2] == '/') tag.erase(tag.size() - 2, 1);
  if (name == "w:t" && needsXMLSpacePreserve(text) && tag.find("xml:space") == std::string::npos) {
    tag.insert(tag.size() - 1, " xml:space=\"preserve\"");
  }
  return tag + escapeXMLText(text) + "</" + std::string(name) + ">";
}

// The part's bytes with each changed element rewritten; every other byte
// as read. Nothing when an element's place in the bytes is unknown.
std::optional<std::string> spliceTextElements(const XMLPart& part,
                                              std::vector<std::pair<pugi::xml_node, std::string>> changes) {
  std::vector<std::pair<XMLPart::ElementBytes, std::size_t>> places;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const auto place = part.bytesOf(changes[i].first);
    if (!place) return std::nullopt;
    places.emplace_back(*place, i);
  }
  std::sort(places.begin(), places.end(), [](const auto& x, const auto& y) { return x.first.begin < y.first.begin; });
  const std::string& bytes = part.bytes();
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  for (const auto& [place, i] : places) {
    if (place.begin < at) return std::nullopt;  // elements never nest; anything else is not understood
    out.append(bytes, at, place.begin - at);
    out += rewrittenTextElement(std::string_view(bytes).substr(place.begin, place.startTagEnd - place.begin),
                                changes[i].first.name(), changes[i].second);
    at = place.end;
  }
  out.append(bytes, at, std::string::npos);
  return out;
}

// Finds the matches in the texts of `elements` and adds the elements they
// change to `changes`; the number of matches.
std::int64_t planElements(const std::vector<pugi::xml_node>& elements, TextMatcher& matcher,
                          std::vector<std::pair<pugi::xml_node, std::string>>& changes) {
  FlatText flat;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0 && barrierBetween(elements[i - 1], elements[i])) flat.addBarrier();
    flat.append(i, stringValue(elements[i]));
  }
  const std::vector<TextMatch> matches = matcher.findAll(flat);
  if (matches.empty()) return 0;
  PieceEdits edits = planPieces(flat, elements.size(), matches);
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (edits.texts[i]) changes.emplace_back(elements[i], std::move(*edits.texts[i]));
  }
  return static_cast<std::int64_t>(matches.size());
}

// Parses XML for replacing; nothing when it is not well-formed (or nests
// beyond what a part may).
std::optional<XMLPart> parsed(std::string bytes) {
  try {
    return std::optional<XMLPart>(std::in_place, std::move(bytes), "content");
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

FlatText flattenRuns(const std::vector<const Run*>& runs) {
  FlatText flat;
  for (std::size_t i = 0; i < runs.size(); ++i) appendSearchedRun(flat, i, *runs[i], carriesText(*runs[i]));
  return flat;
}

std::vector<const Run*> runViews(const std::vector<Run>& runs) {
  std::vector<const Run*> views;
  views.reserve(runs.size());
  for (const Run& run : runs) views.push_back(&run);
  return views;
}

FlatText flattenRuns(const std::vector<Run>& runs) { return flattenRuns(runViews(runs)); }

RunListEdit planRunListReplacement(const std::vector<const Run*>& runs, TextMatcher& matcher) {
  RunListEdit edit;
  if (matcher.findsNothing()) return edit;
  const FlatText flat = flattenRuns(runs);
  const std::vector<TextMatch> matches = matcher.findAll(flat);
  if (matches.empty()) return edit;
  return planMatchesEdit(flat, runs.size(), matches);
}

RunListEdit planMatchesEdit(const FlatText& flat, std::size_t pieceCount, const std::vector<TextMatch>& matches) {
  RunListEdit edit;
  edit.replacements = static_cast<std::int64_t>(matches.size());
  PieceEdits pieces = planPieces(flat, pieceCount, matches);
  for (std::size_t i = 0; i < pieceCount; ++i) {
    if (pieces.between[i]) {
      edit.removed.push_back(i);
    } else if (pieces.texts[i]) {
      edit.texts.emplace_back(i, std::move(*pieces.texts[i]));
      edit.changes.push_back(std::move(pieces.changes[i]));
    }
  }
  return edit;
}

void applyRunListEdit(std::vector<Run>& runs, const RunListEdit& edit) {
  applyRunListEdit(
      edit, [&](std::size_t i) { return &runs[i]; },
      [&](std::size_t i) -> Run& {
        runs[i].dropSources();
        return runs[i];
      },
      [&](std::size_t i) { runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(i)); });
}

std::int64_t replace(std::vector<Run>& runs, TextMatcher& matcher) {
  const RunListEdit edit = planRunListReplacement(runViews(runs), matcher);
  applyRunListEdit(runs, edit);
  return edit.replacements;
}

std::int64_t replace(std::vector<Run>& runs, std::string_view find, std::string_view with,
                     const ReplaceOptions& options) {
  TextMatcher matcher(find, with, options);
  return replace(runs, matcher);
}

ContentXMLReplaceResult replaceInContentXML(std::string_view xml, TextMatcher& matcher) {
  ContentXMLReplaceResult unchanged{std::string(xml), 0};
  if (xml.empty() || matcher.findsNothing()) return unchanged;
  const std::string start = contentWrapperStart();
  std::optional<XMLPart> part = parsed(start + std::string(xml) + std::string(kContentWrapperEnd));
  if (!part) return unchanged;
  const std::vector<pugi::xml_node> elements = contentTextElements(part->root());
  if (elements.empty()) return unchanged;

  std::vector<std::pair<pugi::xml_node, std::string>> changes;
  const std::int64_t count = planElements(elements, matcher, changes);
  if (count == 0) return unchanged;
  // A branch of alternate content not shown holds the same content for
  // other readers: it gets the same edit, uncounted, so the two stay alike.
  for (pugi::xml_node branch : contentxml::hiddenBranches(part->root())) {
    planElements(contentTextElements(branch), matcher, changes);
  }
  const std::optional<std::string> spliced = spliceTextElements(*part, std::move(changes));
  if (!spliced) return unchanged;
  return {spliced->substr(start.size(), spliced->size() - start.size() - kContentWrapperEnd.size()), count};
}

ContentXMLReplaceResult replaceInContentXML(std::string_view xml, std::string_view find, std::string_view with,
                                            const ReplaceOptions& options) {
  TextMatcher matcher(find, with, options);
  return replaceInContentXML(xml, matcher);
}

std::int64_t replaceInAlternateContent(const AlternateContent& alternate, TextMatcher& matcher,
                                       std::optional<AlternateContent>& changed) {
  const RunListEdit edit = planRunListReplacement(runViews(alternate.fallbackRuns()), matcher);
  if (edit.replacements == 0) return 0;

  std::optional<XMLPart> part = parsed(alternate.rawXML);
  if (!part) return 0;
  std::vector<std::pair<pugi::xml_node, std::string>> changes;
  std::int64_t fallbackCount = 0;
  for (pugi::xml_node branch : part->root().children()) {
    const std::string_view local = localName(branch);
    if (branch.type() != pugi::node_element || (local != "Choice" && local != "Fallback")) continue;
    const std::int64_t found = planElements(branchRunTextElements(branch), matcher, changes);
    if (local == "Fallback") fallbackCount += found;
  }
  // Runs whose text the kept XML does not hold (a block made in memory, or
  // one edited before) cannot carry the edit into the file: nothing is done.
  if (fallbackCount == 0) return 0;
  std::optional<std::string> spliced = spliceTextElements(*part, std::move(changes));
  if (!spliced) return 0;
  std::vector<Run> runs = alternate.fallbackRuns();
  applyRunListEdit(runs, edit);
  changed.emplace(std::move(*spliced), std::move(runs));
  // An earlier edit that never reached the kept XML is still refused on save.
  if (alternate.fallbackRunsModified()) changed->mutableFallbackRuns();
  return edit.replacements;
}

std::int64_t replaceInAlternateContent(AlternateContent& alternate, TextMatcher& matcher) {
  std::optional<AlternateContent> changed;
  const std::int64_t count = replaceInAlternateContent(std::as_const(alternate), matcher, changed);
  if (changed) alternate = std::move(*changed);
  return count;
}

}  // namespace tessaro::TextReplacementEngine
