#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessaro/models/AlternateContent.h"
#include "tessaro/models/Run.h"
#include "tessaro/models/RunContent.h"
#include "tessaro/text/ReplaceOptions.h"
#include "tessaro/text/TextMatcher.h"

// Text search and replacement over paragraph surfaces and content XML.
//
// A run list is searched as the text its text-carrying runs show together
// (runs written as kept XML and picture runs are neither searched nor
// changed), so a match may span runs. Each replacement takes the formatting
// of the run in which its match begins: that run keeps its text before the
// match and then holds the replacement, the run holding the character after
// the match keeps the rest of its text (and stays, even when that is
// nothing), and the runs whose characters all lie inside the match are
// removed. Runs without characters (a run holding only a tab or a break)
// stay where they are. A match that reaches the end of the text ends in the
// run holding the last character; an empty match there is appended to it.
//
// Every entry point takes any bytes in the pattern, the replacement and the
// texts: ill-formed UTF-8 is read as U+FFFD, and no input crashes.
namespace tessaro::TextReplacementEngine {

struct ContentXMLReplaceResult {
  std::string xml;               // the content after replacement, or as given
  std::int64_t replacements = 0;  // matches replaced

  friend bool operator==(const ContentXMLReplaceResult&, const ContentXMLReplaceResult&) = default;
};

// True for a run whose text is shown: no kept XML written in its place, no picture.
// Inline: every replacement asks it of every run.
inline bool carriesText(const Run& run) noexcept {
  return !run.rawXML && !run.drawing && !run.properties.extras->rawXML;
}

// The runs of a list, to read.
std::vector<const Run*> runViews(const std::vector<Run>& runs);

// The text of the text-carrying runs, each piece named by its index in the
// whole list (all runs counted).
FlatText flattenRuns(const std::vector<Run>& runs);
FlatText flattenRuns(const std::vector<const Run*>& runs);

// What replacing in a run list changes, found before anything is changed.
struct RunListEdit {
  std::int64_t replacements = 0;
  std::vector<std::pair<std::size_t, std::string>> texts{};  // (run index, new text), ascending
  std::vector<std::vector<TextChange>> changes{};            // by entry of `texts`: where its run's text changed
  std::vector<std::size_t> removed{};                         // run indices, ascending

  bool changesRuns() const noexcept { return !texts.empty() || !removed.empty(); }
};
RunListEdit planRunListReplacement(const std::vector<const Run*>& runs, TextMatcher& matcher);
// The same for matches already found in `flat`, whose pieces are numbered
// from 0 to pieceCount - 1: exactly those matches are made.
RunListEdit planMatchesEdit(const FlatText& flat, std::size_t pieceCount, const std::vector<TextMatch>& matches);

// Applies an edit planned on `runs`: changed runs lose their source as read
// (they are written from the model), removed runs go.
void applyRunListEdit(std::vector<Run>& runs, const RunListEdit& edit);

// The same for runs reached by index: `peek(i)` reads run i (null when it
// is none), `editRun(i)` gives it to change, `erase(i)` takes it away. A
// changed text keeps the run's kept content where it stood; a run whose
// text lay wholly inside a match goes, unless it holds kept content (a tab,
// a note reference): that stays, the text emptied.
template <typename Peek, typename EditRun, typename Erase>
void applyRunListEdit(const RunListEdit& edit, Peek&& peek, EditRun&& editRun, Erase&& erase) {
  for (std::size_t k = 0; k < edit.texts.size(); ++k) {
    changeRunText(editRun(edit.texts[k].first), edit.texts[k].second, edit.changes[k]);
  }
  for (auto it = edit.removed.rbegin(); it != edit.removed.rend(); ++it) {
    const Run* run = peek(*it);
    if (run && holdsKeptContent(*run)) {
      Run& kept = editRun(*it);
      changeRunText(kept, std::string(), {{0, kept.text.size(), 0}});
    } else {
      erase(*it);
    }
  }
}

// Replaces in the runs, in place; the number of matches. ReplaceError::
// invalidRegex before anything changes when the pattern is bad and the runs
// have text to search.
std::int64_t replace(std::vector<Run>& runs, std::string_view find, std::string_view with,
                     const ReplaceOptions& options);
std::int64_t replace(std::vector<Run>& runs, TextMatcher& matcher);

// Replaces in run-level content XML (a content control's content). The text
// is that of every element named "t" (w:t, m:t, a:t, whatever the prefix),
// in document order; w:delText, w:instrText and nested w:sdt elements are
// left alone. Of alternate content, the branch shown is searched and
// counted; each other branch gets the same edit uncounted, searched on its
// own. A match is written into the element where it begins, the
// element holding the character after it keeps the rest, and the elements
// between are emptied but stay. Only changed elements are rewritten (their
// start tags as read; a w:t given white space at an end gets
// xml:space="preserve"); every other byte stays. XML that does not parse
// comes back unchanged with 0, silently.
ContentXMLReplaceResult replaceInContentXML(std::string_view xml, std::string_view find, std::string_view with,
                                            const ReplaceOptions& options);
ContentXMLReplaceResult replaceInContentXML(std::string_view xml, TextMatcher& matcher);

// Replaces in an mc:AlternateContent of a paragraph: the fallback runs are
// searched, and when they had matches the block is rebuilt consistent: the
// kept XML gets the same replacement in the direct runs of every mc:Choice
// and of mc:Fallback, and the fallback runs are the edited ones, so the
// block is written with the edit (and is not marked as a stale fallback
// edit). The number of fallback matches; `changed` gets the rebuilt block.
// A block whose kept XML cannot be read, or does not hold the matched text,
// is left as it was and counts nothing.
std::int64_t replaceInAlternateContent(const AlternateContent& alternate, TextMatcher& matcher,
                                       std::optional<AlternateContent>& changed);
// The same, in place.
std::int64_t replaceInAlternateContent(AlternateContent& alternate, TextMatcher& matcher);


}  // namespace tessaro::TextReplacementEngine
