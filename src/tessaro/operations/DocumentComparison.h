#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/WordDocument.h"

namespace tessaro {

// Paragraph-by-paragraph comparison of two documents: A the base (older),
// B the compared one (newer). Everything here is pure.

// What a paragraph's snapshot tells of it wherever it stands: made once per
// paragraph and shared by every snapshot of it in a call. A paragraph as
// read keeps it (Paragraph::comparisonFacts), so comparing a session again
// costs only the paragraphs changed since. Its texts are views of storage
// that whoever holds the facts holds too: facts made together for one call
// sit with their texts in a few large allocations, freed together.
struct ParagraphFacts {
  // The paragraph's text, trimmed of White_Space at both ends.
  std::string_view text;
  // Its canonical composition (NFC) when that differs from `text`: texts
  // are equal when their compositions are.
  std::optional<std::string_view> composed;
  std::uint64_t textHash = 0;  // of the composition; rules out most unequal texts
  std::int64_t letterWords = 0;  // countLetterWords(text)
  std::optional<std::string_view> style;
  bool keepNext = false;
  // formatParagraphWithMarkup() of the paragraph without its "[index] "
  // label, once taken, and its hash.
  std::optional<std::string_view> markup;
  std::uint64_t markupHash = 0;

  std::string_view matchText() const noexcept { return composed ? *composed : text; }
  friend bool operator==(const ParagraphFacts&, const ParagraphFacts&) = default;
};

// One paragraph as compared: its place and its facts.
struct ParagraphSnapshot {
  std::int64_t index = 0;  // in getParagraphs()
  // Null only in a snapshot made empty, which reads as an empty paragraph's.
  std::shared_ptr<const ParagraphFacts> facts;
  // Taken with markup: formattedText() is the paragraph's markup.
  bool withMarkup = false;

  const ParagraphFacts& told() const noexcept { return facts ? *facts : noFacts(); }
  std::string_view text() const noexcept { return told().text; }
  std::optional<std::string_view> composed() const noexcept { return told().composed; }
  std::uint64_t textHash() const noexcept { return told().textHash; }
  std::int64_t letterWords() const noexcept { return told().letterWords; }
  std::optional<std::string_view> style() const noexcept { return told().style; }
  bool keepNext() const noexcept { return told().keepNext; }
  std::string_view matchText() const noexcept { return told().matchText(); }
  // formatParagraphWithMarkup() of the paragraph at its index; empty in a
  // snapshot taken without markup.
  std::string formattedText() const;
  // The markup without its label; empty in a snapshot taken without markup.
  std::string_view markupBody() const noexcept {
    return withMarkup && told().markup ? *told().markup : std::string_view();
  }

  bool matches(const ParagraphSnapshot& other) const noexcept {
    return (facts && facts == other.facts) ||
           (textHash() == other.textHash() && matchText() == other.matchText());
  }
  friend bool operator==(const ParagraphSnapshot& x, const ParagraphSnapshot& y) noexcept {
    return x.index == y.index && x.withMarkup == y.withMarkup && x.markupBody() == y.markupBody() &&
           x.text() == y.text() && x.composed() == y.composed() && x.textHash() == y.textHash() &&
           x.letterWords() == y.letterWords() && x.style() == y.style() && x.keepNext() == y.keepNext();
  }

 private:
  static const ParagraphFacts& noFacts() noexcept;
};

// A document as the report heads it: its snapshots and their letter words
// (countLetterWords summed over the texts).
struct ComparisonInfo {
  std::int64_t paragraphs = 0;
  std::int64_t words = 0;
  friend bool operator==(const ComparisonInfo&, const ComparisonInfo&) = default;
};

// One snapshot per paragraph of getParagraphs(), in order (table cells are
// not entered; empty paragraphs count). The markup costs a walk of every
// run: take it only where format differences are looked for. Paragraphs as
// read keep the facts made for them (set on the calling thread only).
std::vector<ParagraphSnapshot> snapshotParagraphs(const WordDocument& document, bool withMarkup);

// snapshotParagraphs() of two documents at once, with their
// comparisonInfo(): the facts paragraphs as read kept are taken as they
// are, a node both documents hold (a document and its copy share the
// paragraphs neither changed) is made once for both, and the rest of both
// bodies is made in one run of stretches side by side, so the second
// document does not wait for the first one's last stretch.
struct SnapshotPair {
  std::vector<ParagraphSnapshot> a;
  std::vector<ParagraphSnapshot> b;
  ComparisonInfo infoA;
  ComparisonInfo infoB;
};
SnapshotPair snapshotParagraphs(const WordDocument& documentA, const WordDocument& documentB, bool withMarkup);

ComparisonInfo comparisonInfo(const std::vector<ParagraphSnapshot>& snapshots);

// What a version of a change timeline needs of its body, taken in one walk
// that builds each paragraph's text once: the body's word count exactly as
// getInfo() gives it and, when asked, the snapshots of
// snapshotParagraphs(document, false) with their comparisonInfo().
struct BodyDigest {
  std::int64_t bodyWords = 0;
  std::vector<ParagraphSnapshot> snapshots;
  ComparisonInfo info;
};
BodyDigest digestBody(const WordDocument& document, bool withSnapshots);

// The digest of a body taken a few blocks at a time: `add` digests blocks
// that follow those `into` holds (its snapshots numbered on from its own),
// and `joinDigests` puts digests of consecutive stretches of a body
// together in order, as digestBody gives the whole.
void addToDigest(BodyDigest& into, std::span<const BodyChild> blocks, bool withSnapshots);
BodyDigest joinDigests(std::vector<BodyDigest> stretches);

// How alike two texts are, from 0 to 1: both lower-cased (root locale) and
// split at White_Space and punctuation into sets of words; the size of the
// sets' intersection over that of their union, 1 when both have no word.
double textSimilarity(std::string_view a, std::string_view b);

// One step of the alignment: a paragraph of A kept as a paragraph of B
// (both set), deleted (b empty) or added (a empty).
struct AlignedPair {
  std::optional<std::size_t> a;
  std::optional<std::size_t> b;
  friend bool operator==(const AlignedPair&, const AlignedPair&) = default;
};

// The alignment is too costly: it names both paragraph counts.
class ComparisonTooLarge : public std::runtime_error {
 public:
  ComparisonTooLarge(std::size_t paragraphsA, std::size_t paragraphsB);
};

// The 32-bit cells an alignment may hold at once (128 MiB).
inline constexpr std::size_t kComparisonCellBudget = std::size_t{1} << 25;

// The longest-common-subsequence alignment of the two lists, from the start
// of both. Where several exist, the one chosen is that of walking the full
// table back from the ends, matching equal paragraphs first and otherwise
// preferring the addition on ties, so that a replaced stretch lists its
// deletions before its additions. Time grows with (m + n) * D and memory
// with D * D / 2 cells, D the number of paragraphs deleted or added; beyond
// `cellBudget` cells it throws ComparisonTooLarge and holds nothing.
std::vector<AlignedPair> alignParagraphs(const std::vector<ParagraphSnapshot>& a,
                                         const std::vector<ParagraphSnapshot>& b,
                                         std::size_t cellBudget = kComparisonCellBudget);

enum class DiffType { unchanged, modified, deleted, added, formatOnly };

// Its texts (the markup aside) are views of the snapshots it was built
// from, which outlive it.
struct DiffEntry {
  DiffType type = DiffType::unchanged;
  std::optional<std::int64_t> indexA;
  std::optional<std::int64_t> indexB;
  std::optional<std::string_view> style;
  std::optional<std::string_view> textA;
  std::optional<std::string_view> textB;
  std::optional<std::string> formattedA;
  std::optional<std::string> formattedB;
  friend bool operator==(const DiffEntry&, const DiffEntry&) = default;
};

// The differences along an alignment, in document order. A deletion next to
// an addition whose texts are more than half alike is one modification. In
// the modes "formatting" and "full" (exactly), a kept paragraph whose markup
// differs is format-only; that needs snapshots taken with markup.
std::vector<DiffEntry> buildDiffEntries(const std::vector<ParagraphSnapshot>& a,
                                        const std::vector<ParagraphSnapshot>& b,
                                        const std::vector<AlignedPair>& alignment, std::string_view mode);

struct ComparisonReportOptions {
  std::string_view mode = "text";  // named in the header as given
  std::int64_t contextLines = 0;   // unchanged paragraphs shown before a difference
  std::int64_t maxResults = 0;     // differences listed; 0 for all
  bool summarize = false;          // elide texts of more than 5000 characters
};

// The text report: header, summary counts and one block per difference.
std::string formatComparisonResult(std::string_view nameA, std::string_view nameB, const ComparisonInfo& infoA,
                                   const ComparisonInfo& infoB, const std::vector<DiffEntry>& entries,
                                   const ComparisonReportOptions& options);

// The same report as formatComparisonResult(nameA, nameB, infoA, infoB,
// buildDiffEntries(a, b, alignment, options.mode), options), made along the
// alignment without an entry for every paragraph.
std::string formatComparison(std::string_view nameA, std::string_view nameB, const ComparisonInfo& infoA,
                             const ComparisonInfo& infoB, const std::vector<ParagraphSnapshot>& a,
                             const std::vector<ParagraphSnapshot>& b, const std::vector<AlignedPair>& alignment,
                             const ComparisonReportOptions& options);

// The structure report: paragraph and word statistics and each document's
// heading outline. Headings are the paragraphs whose style is one of
// `customHeadingStyles` when any are given; else one of the usual heading
// styles, or a styled keep-with-next paragraph of 1 to 99 characters
// (listed as a guess).
std::string formatStructureComparison(std::string_view nameA, std::string_view nameB,
                                      const std::vector<ParagraphSnapshot>& a,
                                      const std::vector<ParagraphSnapshot>& b, const ComparisonInfo& infoA,
                                      const ComparisonInfo& infoB,
                                      const std::optional<std::vector<std::string>>& customHeadingStyles,
                                      bool summarize);

}  // namespace tessaro
