// Read-back tools: how the text of a paragraph is formatted run by run,
// runs picked by their formatting, text found with the formatting it stands
// in, and word counts by section. None of them changes the document.
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "server/HandlerHelpers.h"
#include "server/ToolRegistry.h"
#include "tessaro/errors/WordError.h"
#include "tessaro/models/TrackedRuns.h"
#include "tessaro/operations/FormattedText.h"
#include "tessaro/operations/WordCount.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/text/Text.h"
#include "tessaro/threads/SideBySide.h"
#include "tessaro/xml/EnumNames.h"

namespace velnor::server {
namespace {

using tessaro::Hyperlink;
using tessaro::Paragraph;
using tessaro::rawValue;
using tessaro::Run;
using tessaro::RunProperties;

// The listed paragraph at an index (paragraphs of block content controls
// included, those of tables not); WordError::invalidIndex outside the list.
const Paragraph& listedParagraph(const std::vector<const Paragraph*>& paragraphs, std::int64_t index) {
  // The sign is tested before the cast to unsigned. An index equal to the size is refused too:
  // with three paragraphs, 0 to 2 pass and 3 throws.
  if (index < 0 || static_cast<std::uint64_t>(index) >= paragraphs.size())
    throw tessaro::WordError::invalidIndex(index);
  return *paragraphs[static_cast<std::size_t>(index)];
}

// Appends ", " before every entry but the first.
struct EntryList {
  std::string text;
  // Emptiness of the text is what marks the first entry, so no separate flag is kept: "bold" then
  // "italic" gives "bold, italic".
  void add(std::string_view entry) {
    if (!text.empty()) text += ", ";
    text += entry;
  }
  // Writes the placeholder into the text itself, so call it last: an entry added afterwards would
  // give "(none), bold".
  const std::string& orNone() {
    if (text.empty()) text = "(none)";
    return text;
  }
};

// A URL wins over an anchor, and an anchor beside a URL is not shown. With anchor "intro", the
// prefix "#" gives "#intro" and an empty prefix gives "intro". The second parameter is the text
// returned when the link has neither.
std::string hyperlinkTarget(const Hyperlink& link, std::string_view withoutAnchor, std::string_view anchorPrefix) {
  if (link.url) return *link.url;
  if (link.anchor) return std::string(anchorPrefix) + *link.anchor;
  return std::string(withoutAnchor);
}

// Walks the paragraph's children once, writing runs straight into the reply and gathering
// hyperlinks apart, so that the links follow all the runs whatever their place in the paragraph.
std::string getParagraphRuns(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::int64_t index = ctx.args.requireInt("paragraph_index");
  // The vector holds pointers to paragraphs, not copies, so the document must not be changed while
  // they are in use.
  const auto paragraphs = ctx.session(docId).document.getParagraphs();
  const Paragraph& paragraph = listedParagraph(paragraphs, index);

  std::string reply = "Paragraph [" + std::to_string(index) + "] Runs:\n";
  std::string links;
  // Counts runs only: hyperlinks and other children take no number. For the children run, link,
  // run, the two runs are 0 and 1.
  std::size_t k = 0;
  // A run whose text a tracked deletion or a move away took out shows none,
  // as a reading of the saved file shows it.
  const tessaro::RemovedRuns removed(paragraph.extras->revisions);
  for (const auto& child : paragraph.children) {
    // Links are tried first and leave the loop early, so their text never appears as a numbered
    // run.
    if (const auto* link = child.as<Hyperlink>()) {
      links += "    - \"" + link->text() + "\" -> " + hyperlinkTarget(*link, "unknown", "") + "\n";
      continue;
    }
    const Run* run = child.asRun();
    if (!run) continue;
    const RunProperties& p = run->properties;
    EntryList format;
    if (p.bold) format.add("bold");
    if (p.italic) format.add("italic");
    if (p.strikethrough) format.add("strikethrough");
    if (p.underline) format.add("underline:" + std::string(rawValue(*p.underline)));
    if (p.color) format.add("color:#" + *p.color);
    if (p.highlight) format.add("highlight:" + std::string(rawValue(*p.highlight)));
    if (p.fontSize) format.add("size:" + std::to_string(*p.fontSize / 2) + "pt");
    if (p.fontName) format.add("font:" + *p.fontName);
    if (p.verticalAlign) format.add("vertAlign:" + std::string(rawValue(*p.verticalAlign)));
    // A removed run still takes its number and shows its formatting, with empty text. Skipping it
    // would shift the numbers of the runs after it.
    reply += "  Run [" + std::to_string(k++) + "]:\n";
    reply += "    Text: \"" + (removed.holds(*run) ? std::string() : std::string(run->text)) + "\"\n";
    reply += "    Format: " + format.orNone() + "\n";
  }
  // The heading is written only when a link was found, so a paragraph without links ends after its
  // last run.
  if (!links.empty()) reply += "  Hyperlinks:\n" + links;
  return reply;
}

// Paragraphs per stretch when a long document is read back or searched
// side by side: each paragraph's lines stand alone.
constexpr std::size_t kReadBackStretchParagraphs = 1024;

// "[i] " and the paragraph's runs in markup, its hyperlinks as links where
// they stand among them; no line feed.
void appendMarkupLine(std::string& out, const Paragraph& paragraph, std::size_t index) {
  out += '[';
  out += std::to_string(index);
  out += "] ";
  // Runs collect here until a link or the end of the paragraph, so that neighbouring runs reach
  // appendRunsMarkup together and not one at a time.
  std::vector<const Run*> stretch;
  // Text a tracked deletion or a move away took out is not shown, as a read
  // of the saved file would not show it.
  const tessaro::RemovedRuns removed(paragraph.extras->revisions);
  for (const auto& child : paragraph.children) {
    if (const Run* run = child.asRun()) {
      // A removed run is left out of the stretch without ending it, so the runs on either side of
      // it are rendered together.
      if (!removed.holds(*run)) stretch.push_back(run);
    } else if (const auto* link = child.as<Hyperlink>()) {
      // The waiting runs must go out before the link to keep reading order, and the stretch must
      // then be cleared or they would be written again after it. For run A, link L, run B the
      // output is A, then the link, then B.
      tessaro::appendRunsMarkup(out, stretch);
      stretch.clear();
      out += " [" + link->text() + "](" + hyperlinkTarget(*link, "#", "#") + ")";
    }
  }
  // Writes the runs after the last link, or all of them when the paragraph has no link.
  tessaro::appendRunsMarkup(out, stretch);
}

// With paragraph_index it returns that one line as built, neither trimmed nor ended by a line
// feed. Without it, it returns every listed paragraph, one to a line.
std::string getTextWithFormatting(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const auto paragraphs = ctx.session(docId).document.getParagraphs();
  std::string reply;
  if (const auto index = ctx.args.integer("paragraph_index")) {
    appendMarkupLine(reply, listedParagraph(paragraphs, *index), static_cast<std::size_t>(*index));
    return reply;
  }
  // A long document's lines in stretches side by side, joined in order.
  std::vector<std::string> lines(tessaro::stretchCount(paragraphs.size(), kReadBackStretchParagraphs));
  // Each call writes only to its own string, lines[k], so the stretches need no lock. The index i
  // counts through the whole list and not within the stretch, so the bracketed numbers run on from
  // one stretch to the next.
  tessaro::runInStretches(paragraphs.size(), lines.size(), [&](std::size_t k, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      appendMarkupLine(lines[k], *paragraphs[i], i);
      lines[k] += '\n';
    }
  });
  // The lengths are summed first so that the joined text is allocated once and does not grow
  // repeatedly.
  std::size_t length = 0;
  for (const std::string& stretch : lines) length += stretch.size();
  reply.reserve(length);
  for (const std::string& stretch : lines) reply += stretch;
  // Trimmed in place: the text is the whole document's.
  const std::string_view kept = tessaro::text::trimWhiteSpace(reply);
  // The view points into the reply, so its offset and size are taken before the first erase
  // changes the string underneath it.
  const std::size_t from = static_cast<std::size_t>(kept.data() - reply.data());
  const std::size_t size = kept.size();
  // The tail goes first, while the offset still fits the untouched string; erasing the front first
  // would shift where the tail begins. With an offset of 0 and a size of 11 in 12 bytes, this
  // drops the last byte and the next erase does nothing.
  reply.erase(from + size);
  reply.erase(0, from);
  return reply;
}

// Whether a run carries the formatting a listing asks for; an unknown kind
// matches nothing.
bool carries(const RunProperties& p, std::string_view kind, const std::optional<std::string>& colorFilter) {
  // The kinds are compared in lower case, so the caller has to lower the name beforehand, as
  // listAllFormattedText does.
  if (kind == "bold") return static_cast<bool>(p.bold);
  if (kind == "italic") return static_cast<bool>(p.italic);
  if (kind == "underline") return p.underline.has_value();
  if (kind == "strikethrough") return static_cast<bool>(p.strikethrough);
  if (kind == "highlight") return p.highlight.has_value();
  // Only the run's colour is raised to upper case here, so the filter must arrive in upper case
  // already. Without a filter any run with a colour of its own matches. The other kinds ignore the
  // filter.
  if (kind == "color") return p.color && (!colorFilter || tessaro::text::toUpper(*p.color) == *colorFilter);
  return false;
}

// Lists the runs of one kind within an inclusive range of paragraphs. An unknown format_type is
// not an error: it matches no run and gives the "No ... text found" reply.
std::string listAllFormattedText(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string kind = tessaro::text::toLower(ctx.args.requireString("format_type"));
  const auto paragraphs = ctx.session(docId).document.getParagraphs();
  std::optional<std::string> colorFilter = ctx.args.string("color_filter");
  if (colorFilter) colorFilter = tessaro::text::toUpper(*colorFilter);
  const std::int64_t count = static_cast<std::int64_t>(paragraphs.size());
  const std::int64_t start = ctx.args.integer("paragraph_start").value_or(0);
  const auto givenEnd = ctx.args.integer("paragraph_end");
  // The end defaults to the last paragraph: with 10 paragraphs and a start of 3, paragraphs 3 to 9
  // are searched.
  const std::int64_t end = givenEnd.value_or(count - 1);
  // In a document with no listed paragraphs even the default start of 0 is refused here, so the
  // loop never sees an empty list.
  if (start < 0 || start >= count) throw tessaro::WordError::invalidIndex(start);
  // Both bounds are inclusive, so an end equal to the start is valid and covers one paragraph. An
  // end before the start is reported as a bad end index.
  if (end < start || end >= count) throw tessaro::WordError::invalidIndex(end);

  std::string entries;
  std::int64_t found = 0;
  for (std::int64_t i = start; i <= end; ++i) {
    const Paragraph& paragraph = *paragraphs[static_cast<std::size_t>(i)];
    const tessaro::RemovedRuns removed(paragraph.extras->revisions);
    for (const auto& child : paragraph.children) {
      const Run* run = child.asRun();
      if (!run || !carries(run->properties, kind, colorFilter) || removed.holds(*run)) continue;
      // Runs of nothing but white space are neither listed nor counted, though they may carry the
      // formatting.
      if (tessaro::text::trimWhiteSpace(run->text).empty()) continue;
      ++found;
      entries += "[Para " + std::to_string(i) + "] \"";
      // Up to 60 characters as they are; longer ones cut to 57 and "...".
      if (tessaro::text::characterByteOffset(run->text, 60) == run->text.size()) {
        entries += run->text;
      } else {
        entries += tessaro::text::characterSlice(run->text, 0, 57) + "...";
      }
      entries += "\"\n";
    }
  }
  if (found == 0) {
    std::string reply = "No " + kind + " text found";
    // The range is named only when the caller gave an end; a start given alone is not repeated in
    // this reply.
    if (givenEnd) reply += " in paragraphs " + std::to_string(start) + "-" + std::to_string(end);
    return reply;
  }
  return "Found " + std::to_string(found) + " " + kind + " text segment(s):\n" + entries;
}

// The criteria are combined: a run must meet each one given, and one left out is not tested. With
// none given, every run that has text and was not removed is listed.
std::string searchByFormatting(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const auto paragraphs = ctx.session(docId).document.getParagraphs();
  std::optional<std::string> color = ctx.args.string("color");
  if (color) color = tessaro::text::toUpper(*color);
  const auto bold = ctx.args.boolean("bold");
  const auto italic = ctx.args.boolean("italic");
  const auto highlight = ctx.args.string("highlight");

  std::string listing;
  std::int64_t found = 0;
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    std::size_t k = 0;
    const tessaro::RemovedRuns removed(paragraphs[i]->extras->revisions);
    for (const auto& child : paragraphs[i]->children) {
      const Run* run = child.asRun();
      if (!run) continue;
      // The number is taken before any test can skip the run, so it agrees with the numbering of
      // getParagraphRuns. If only the third run matches, it is reported as Run 2, not Run 0.
      const std::size_t runIndex = k++;
      if (removed.holds(*run)) continue;
      const RunProperties& p = run->properties;
      if (color && !(p.color && tessaro::text::toUpper(*p.color) == *color)) continue;
      // A given false is a criterion too: bold set to false keeps only the runs that are not bold,
      // while leaving it out keeps both.
      if (bold && static_cast<bool>(p.bold) != *bold) continue;
      if (italic && static_cast<bool>(p.italic) != *italic) continue;
      // Unlike the colour, the highlight name is compared as written, so its case has to match.
      if (highlight && !(p.highlight && rawValue(*p.highlight) == *highlight)) continue;
      // Only runs with no text at all are passed over; a run of spaces is listed here, unlike in
      // listAllFormattedText.
      if (run->text.empty()) continue;
      EntryList format;
      if (p.bold) format.add("bold");
      if (p.italic) format.add("italic");
      if (p.color) format.add("color:#" + *p.color);
      if (p.highlight) format.add("highlight:" + std::string(rawValue(*p.highlight)));
      ++found;
      listing += "  [Para " + std::to_string(i) + ", Run " + std::to_string(runIndex) + "]: \"" + run->text + "\"\n";
      listing += "    Format: " + format.orNone() + "\n";
    }
  }
  if (found == 0) return "No text found matching the specified formatting";
  return "Found " + std::to_string(found) + " match(es):\n" + listing;
}

// Searches the paragraphs in stretches side by side. Each stretch keeps its own count and listing,
// and both are merged once all have run, so the matches come out in paragraph order however the
// work was scheduled.
std::string searchTextWithFormatting(ToolContext& ctx) {
  const std::string docId = ctx.args.requireString("doc_id");
  const std::string query = ctx.args.requireString("query");
  const auto paragraphs = ctx.session(docId).document.getParagraphs();
  tessaro::ReplaceOptions options;
  options.matchCase = ctx.args.boolean("case_sensitive").value_or(false);
  const std::int64_t context = ctx.args.integer("context_chars").value_or(20);

  // Each stretch with a matcher and a prefilter of its own (both keep state
  // from text to text), its entries joined in paragraph order after.
  struct Stretch {
    std::string listing;
    std::size_t found = 0;
  };
  std::vector<Stretch> stretches(tessaro::stretchCount(paragraphs.size(), kReadBackStretchParagraphs));
  tessaro::runInStretches(paragraphs.size(), stretches.size(), [&](std::size_t k, std::size_t from, std::size_t to) {
    // Both objects are made inside the callback, one pair for each stretch. Moving them out would
    // let stretches running at the same time share their state.
    tessaro::TextMatcher matcher(query, "", options);
    const tessaro::TextPrefilter prefilter(query, options.matchCase);
    Stretch& out = stretches[k];
    for (std::size_t i = from; i < to; ++i) {
      for (const tessaro::TextOccurrence& occurrence :
           tessaro::findTextOccurrences(*paragraphs[i], matcher, context, &prefilter)) {
        ++out.found;
        EntryList format;
        // An occurrence may come without a run; its format list then stays empty and is printed as
        // "(none)".
        if (const Run* run = occurrence.run) {
          const RunProperties& p = run->properties;
          if (p.bold) format.add("bold");
          if (p.italic) format.add("italic");
          if (p.strikethrough) format.add("strikethrough");
          if (p.color) format.add("color:" + colorHexToName(*p.color));
          if (p.highlight) format.add("highlight:" + std::string(rawValue(*p.highlight)));
          if (p.underline) format.add("underline:" + std::string(rawValue(*p.underline)));
        }
        out.listing += "[Para " + std::to_string(i) + "] " + occurrence.context + "\n";
        out.listing += "  Format: " + format.orNone() + "\n";
      }
    }
  });
  std::size_t found = 0;
  std::size_t length = 0;
  // The totals are needed before the text: the count goes into the first line of the reply, and
  // the length lets the listings be appended without repeated growth.
  for (const Stretch& stretch : stretches) {
    found += stretch.found;
    length += stretch.listing.size();
  }
  if (found == 0) return "No matches found for '" + query + "'";
  std::string reply = "Found " + std::to_string(found) + " match(es) for '" + query + "':\n";
  reply.reserve(reply.size() + length);
  for (const Stretch& stretch : stretches) reply += stretch.listing;
  return reply;
}

// The string elements of an array argument, in order; other elements are
// passed over, and a value that is no array gives none.
std::vector<std::string> strings(const Json* array) {
  std::vector<std::string> out;
  if (!array) return out;
  for (const Json& element : *array) {
    if (element.is_string()) out.push_back(element.get<std::string>());
  }
  return out;
}

// Obtains its document through ctx.document, where the other handlers here look up a session by
// doc_id. The two array arguments then decide between a plain summary and a count by section.
std::string getWordCountBySection(ToolContext& ctx) {
  const DocumentView document = ctx.document(DocumentPrecedence::sourcePathFirst);
  const std::vector<std::string> markers = strings(ctx.args.array("section_markers"));
  const std::vector<std::string> excludedList = strings(ctx.args.array("exclude_sections"));
  // As a set, a section name given twice counts once, and the order of the names does not matter.
  const std::set<std::string, std::less<>> excluded(excludedList.begin(), excludedList.end());
  using tessaro::groupThousands;

  // Also taken when section_markers holds no strings. The excluded names play no part in the plain
  // summary.
  if (markers.empty()) {
    const tessaro::WordCountSummary summary = tessaro::summarizeWordCount(*document);
    return "Word Count Summary:\n  Total words: " + groupThousands(summary.words) +
           "\n  Total characters (no spaces): " + groupThousands(summary.characters) +
           "\n  Total paragraphs: " + std::to_string(summary.paragraphs);
  }
  const tessaro::SectionWordCounts counts = tessaro::countWordsBySection(*document, markers, excluded);
  // Markers were given but none was found: the reply still gives the total, so the caller does not
  // have to ask again without markers.
  if (counts.sections.empty()) {
    return "No section markers found in document.\nTotal words: " + groupThousands(counts.totalWords) +
           "\n\nTip: Section markers should match paragraph text (e.g., \"Abstract\", \"Introduction\", "
           "\"References\")";
  }
  std::string reply = "Word Count by Section:\n";
  for (const tessaro::SectionWordCount& section : counts.sections) {
    // Text ahead of the first marker has a fixed label in place of a section name. Excluded
    // sections stay in the list with their counts and are only marked as such.
    reply += "  " + (section.beforeFirstHeading ? std::string("(Before first section)") : section.name) + ": " +
             groupThousands(section.words) + " words" + (section.excluded ? " (excluded)" : "") + "\n";
  }
  reply +=
      "  \u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500"
      "\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\n";
  // The line appears only when something was excluded; otherwise it would repeat the total. With
  // 1200 words of which 200 are excluded, the main text is 1000 and the total below still says
  // 1200.
  if (counts.excludedWords > 0) {
    reply += "  Main Text: " + groupThousands(counts.totalWords - counts.excludedWords) + " words\n";
  }
  reply += "  Total: " + groupThousands(counts.totalWords) + " words\n";
  return reply;
}

}  // namespace

// A handler becomes reachable only by being added here. Each takes the tool context and returns
// the whole reply as a string.
void registerReadBackTools(ToolRegistry& tools) {
  tools.add("get_paragraph_runs", getParagraphRuns);
  tools.add("get_text_with_formatting", getTextWithFormatting);
  tools.add("list_all_formatted_text", listAllFormattedText);
  tools.add("search_by_formatting", searchByFormatting);
  tools.add("search_text_with_formatting", searchTextWithFormatting);
  tools.add("get_word_count_by_section", getWordCountBySection);
}

}  // namespace velnor::server
