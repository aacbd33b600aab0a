#include "tessaro/operations/DocumentComparison.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <utility>

#include "tessaro/operations/ParagraphMarkup.h"
#include "tessaro/operations/WordCount.h"
#include "tessaro/text/Numbers.h"
#include "tessaro/text/Text.h"
#include "tessaro/text/WordScan.h"
#include "tessaro/threads/SideBySide.h"

namespace tessaro {
namespace {

bool isAscii(std::string_view text) noexcept {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The words of a text for similarity: lower-cased, split at White_Space and
// punctuation, empty pieces dropped.
std::set<std::u32string> similarityWords(std::string_view text) {
  std::set<std::u32string> words;
  std::u32string word;
  for (char32_t c : text::codePoints(text::normalizeNFC(text::toLower(text)))) {
    if (text::isWhiteSpace(c) || text::isPunctuation(c)) {
      if (!word.empty()) words.insert(word);
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.insert(word);
  return words;
}

// The furthest points of the alignment search. Level e holds, for each
// diagonal k = x - y from -e to e in steps of two, the largest x such that
// the first x paragraphs of A and the first x - k of B are e deletions and
// additions apart or fewer (-1 when the diagonal has no such point). Along a
// diagonal that distance never falls, so these points tell the distance of
// any point near the path.
class Frontiers {
 public:
  explicit Frontiers(std::size_t budget) : budget_(budget) {}

  // Room for level e; false when it would pass the budget.
  bool addLevel(std::int64_t e) {
    const auto needed = static_cast<std::size_t>((e + 1) * (e + 2) / 2);
    if (needed > budget_) return false;
    if (needed > cells_.capacity()) cells_.reserve(std::min(budget_, std::max(needed, cells_.capacity() * 2)));
    cells_.resize(needed, -1);
    return true;
  }
  std::int32_t& at(std::int64_t e, std::int64_t k) {
    return cells_[static_cast<std::size_t>(e * (e + 1) / 2 + (k + e) / 2)];
  }
  // Level e's point on diagonal k, -1 when k is outside the level.
  std::int64_t get(std::int64_t e, std::int64_t k) {
    if (e < 0 || k < -e || k > e) return -1;
    return at(e, k);
  }

 private:
  std::size_t budget_;
  std::vector<std::int32_t> cells_;
};

constexpr std::array<std::string_view, 10> kDefaultHeadingStyles = {
    "Heading1", "Heading2", "Heading3", "Heading 1", "Heading 2", "Heading 3", "heading 1", "heading 2", "heading 3",
    "Title",
};

std::string shown(std::string_view text, bool summarize) {
  return summarize ? text::elideLongText(text) : std::string(text);
}

void appendDocumentLines(std::string& out, std::string_view nameA, std::string_view nameB, const ComparisonInfo& infoA,
                         const ComparisonInfo& infoB) {
  const auto line = [&out](std::string_view label, std::string_view name, const ComparisonInfo& info) {
    out += label;
    out += name;
    out += " (" + std::to_string(info.paragraphs) + " paragraphs, " + groupThousands(info.words) + " words)\n";
  };
  line("Base: ", nameA, infoA);
  line("Compare: ", nameB, infoB);
}

// Facts made together and freed together: those one stretch of a call
// makes, with their texts, in a few large allocations, so that a long
// document's thousands of them cost a few allocations and frees. The block
// goes once no snapshot and no paragraph holds any of them; a paragraph
// keeps its facts as long as the node as read lives, which a session holds
// anyway.
class ComparisonFactsBlock {
 public:
  ParagraphFacts& add() {
    if (used_ == kFactsChunk) {
      facts_.push_back(std::make_unique<ParagraphFacts[]>(kFactsChunk));
      used_ = 0;
    }
    return facts_.back()[used_++];
  }
  char* room(std::size_t size) {
    if (size > left_) {
      const std::size_t chunk = std::max(size, kTextChunk);
      texts_.push_back(std::make_unique_for_overwrite<char[]>(chunk));
      next_ = texts_.back().get();
      left_ = chunk;
    }
    char* at = next_;
    next_ += size;
    left_ -= size;
    return at;
  }

 private:
  static constexpr std::size_t kFactsChunk = 128;
  static constexpr std::size_t kTextChunk = std::size_t{32} << 10;
  std::vector<std::unique_ptr<ParagraphFacts[]>> facts_;
  std::size_t used_ = kFactsChunk;
  std::vector<std::unique_ptr<char[]>> texts_;
  char* next_ = nullptr;
  std::size_t left_ = 0;
};

std::size_t paragraphFactsTextSize(const ParagraphFacts& facts) {
  return facts.text.size() + (facts.composed ? facts.composed->size() : 0) + (facts.style ? facts.style->size() : 0) +
         (facts.markup ? facts.markup->size() : 0);
}

// The facts' texts copied to `at` (room for paragraphFactsTextSize()), and
// viewed there.
void settleParagraphFactsTexts(ParagraphFacts& facts, char* at) {
  const auto settle = [&at](std::string_view& view) {
    if (!view.empty()) std::memcpy(at, view.data(), view.size());
    view = std::string_view(at, view.size());
    at += view.size();
  };
  settle(facts.text);
  if (facts.composed) settle(*facts.composed);
  if (facts.style) settle(*facts.style);
  if (facts.markup) settle(*facts.markup);
}

// The facts `draft` (its texts viewing anything that outlives this call) in
// `block`, held with it.
std::shared_ptr<const ParagraphFacts> settleParagraphFacts(const ParagraphFacts& draft,
                                                           const std::shared_ptr<ComparisonFactsBlock>& block) {
  ParagraphFacts& facts = block->add();
  facts = draft;
  settleParagraphFactsTexts(facts, block->room(paragraphFactsTextSize(facts)));
  return std::shared_ptr<const ParagraphFacts>(block, &facts);
}

// The draft facts of a paragraph whose untrimmed text is `text`, without
// markup, and `counts` the text's scan: its texts view `text`, `composed`
// and the paragraph. Trimming White_Space changes neither its letter words
// (it holds no letter and parts no word) nor its being in NFC.
ParagraphFacts draftParagraphFacts(const Paragraph& paragraph, std::string_view text,
                                   const text::WordScan& counts, std::string& composed) {
  ParagraphFacts facts;
  facts.text = text::trimWhiteSpace(text);
  facts.letterWords = counts.letterWords;
  if (!counts.composed && !isAscii(facts.text) && !text::isNormalizedNFC(facts.text)) {
    composed = text::normalizeNFC(facts.text);
    if (composed != facts.text) facts.composed = composed;
  }
  facts.textHash = std::hash<std::string_view>{}(facts.matchText());
  if (paragraph.properties.style) facts.style = std::string_view(*paragraph.properties.style);
  facts.keepNext = static_cast<bool>(paragraph.properties.keepNext);
  return facts;
}

}  // namespace

const ParagraphFacts& ParagraphSnapshot::noFacts() noexcept {
  static const ParagraphFacts none;
  return none;
}

std::string ParagraphSnapshot::formattedText() const {
  if (!withMarkup) return {};
  std::string out = "[" + std::to_string(index) + "] ";
  out += markupBody();
  return out;
}

ComparisonTooLarge::ComparisonTooLarge(std::size_t paragraphsA, std::size_t paragraphsB)
    : std::runtime_error("Documents too different to compare: " + std::to_string(paragraphsA) +
                         " paragraphs against " + std::to_string(paragraphsB) +
                         " paragraphs differ in more places than the comparison's memory allows") {}

namespace {

// The working strings of one thread making facts.
struct FactsMakingBuffers {
  std::string text;
  std::string composed;
  std::string markup;
};

// The facts of a paragraph made afresh, with its markup when asked, in
// `block`; `known`, when given, are its facts without markup, whose text
// need not be made again.
std::shared_ptr<const ParagraphFacts> makeParagraphFacts(const Paragraph& paragraph, const ParagraphFacts* known,
                                                         bool withMarkup, FactsMakingBuffers& buffers,
                                                         const std::shared_ptr<ComparisonFactsBlock>& block) {
  ParagraphFacts facts;
  if (known) {
    facts = *known;
  } else {
    buffers.text.clear();
    paragraph.appendText(buffers.text);
    facts = draftParagraphFacts(paragraph, buffers.text, text::scanLetterWords(buffers.text), buffers.composed);
  }
  if (withMarkup) {
    // Built at index 0, then kept without the label.
    buffers.markup.clear();
    appendParagraphWithMarkup(buffers.markup, paragraph, 0);
    facts.markup = std::string_view(buffers.markup).substr(std::min<std::size_t>(4, buffers.markup.size()));
    facts.markupHash = std::hash<std::string_view>{}(*facts.markup);
  }
  return settleParagraphFacts(facts, block);
}

// A paragraph whose facts are made in this call: for its snapshot in list
// `list` (0 for A, 1 for B) and, when B holds the very same node, for that
// one's too.
struct ParagraphFactsToMake {
  const Paragraph* paragraph = nullptr;
  const ParagraphFacts* known = nullptr;  // its kept facts without markup
  ParagraphSnapshot* into = nullptr;
  ParagraphSnapshot* alsoInto = nullptr;
  std::size_t list = 0;
  // For a paragraph as read: the facts in the holder its memo keeps them
  // in, made beside the request thread, which alone sets the memo.
  NodeMemo<ParagraphFacts>::Boxed kept;
};

// The facts a paragraph keeps that serve a snapshot with or without markup.
std::shared_ptr<const ParagraphFacts> keptParagraphFacts(const Paragraph& paragraph, bool withMarkup,
                                                         const ParagraphFacts*& known) {
  known = nullptr;
  if (!paragraph.source) return nullptr;
  const ParagraphFacts* kept = paragraph.comparisonFacts.get();
  if (kept == nullptr) return nullptr;
  if (withMarkup && !kept->markup) {
    known = kept;
    return nullptr;
  }
  return paragraph.comparisonFacts.shared();
}

// Paragraphs per stretch when a long document's paragraphs are taken side
// by side: each one's facts stand alone.
constexpr std::size_t kStretchParagraphs = 1024;

// No paragraph of the other list.
constexpr std::size_t kNoSharedParagraph = static_cast<std::size_t>(-1);

// For each paragraph of `b`, the place in `a` of the very same node, or
// kNoSharedParagraph: documents copied from one another share the nodes
// neither changed, in the same order, so each is looked for a few places on
// from the last one found.
std::vector<std::size_t> nodesSharedWithA(const std::vector<const Paragraph*>& a,
                                          const std::vector<const Paragraph*>& b) {
  constexpr std::size_t kLookAhead = 8;
  std::vector<std::size_t> same(b.size(), kNoSharedParagraph);
  std::size_t next = 0;
  for (std::size_t j = 0; j < b.size(); ++j) {
    for (std::size_t i = next; i < std::min(a.size(), next + kLookAhead); ++i) {
      if (a[i] == b[j]) {
        same[j] = i;
        next = i + 1;
        break;
      }
    }
  }
  return same;
}

// The snapshots of two lists of paragraphs with their words. The facts a
// paragraph keeps are taken as they are; the rest are made, side by side
// when there are many (each stretch counts the words of what it took, where
// the facts lie in its cache), and those of paragraphs as read are kept
// with them afterwards, on this thread alone.
SnapshotPair snapshotLists(const std::vector<const Paragraph*>& paragraphsA,
                           const std::vector<const Paragraph*>& paragraphsB, bool withMarkup) {
  SnapshotPair pair;
  pair.a.resize(paragraphsA.size());
  pair.b.resize(paragraphsB.size());
  const std::vector<std::size_t> sameAs = nodesSharedWithA(paragraphsA, paragraphsB);
  std::vector<std::size_t> partner(paragraphsA.size(), kNoSharedParagraph);
  for (std::size_t j = 0; j < sameAs.size(); ++j) {
    if (sameAs[j] != kNoSharedParagraph) partner[sameAs[j]] = j;
  }
  std::array<std::int64_t, 2> words{};
  const auto done = [&pair, &words]() {
    pair.infoA = {static_cast<std::int64_t>(pair.a.size()), words[0]};
    pair.infoB = {static_cast<std::int64_t>(pair.b.size()), words[1]};
    return std::move(pair);
  };
  // Lists compared before (their first paragraph kept its facts) take what
  // their paragraphs kept here and make only the rest side by side; in
  // others most facts are to be made, and every paragraph is taken in the
  // stretches.
  const auto comparedBefore = [](const std::vector<const Paragraph*>& list) {
    return !list.empty() && list.front()->source && list.front()->comparisonFacts.get() != nullptr;
  };
  const std::size_t stretches = stretchCount(paragraphsA.size() + paragraphsB.size(), kStretchParagraphs);
  if (stretches > 1 && !comparedBefore(paragraphsA) && !comparedBefore(paragraphsB)) {
    struct Taken {
      std::array<std::int64_t, 2> words{};
      std::vector<std::pair<const Paragraph*, NodeMemo<ParagraphFacts>::Boxed>> keep;
    };
    std::vector<Taken> taken(stretches);
    runSideBySide(stretches, [&](std::size_t k) {
      Taken stretch;
      FactsMakingBuffers buffers;
      std::shared_ptr<ComparisonFactsBlock> block;
      const auto takeOne = [&](const Paragraph& paragraph, ParagraphSnapshot& s, std::size_t index, std::size_t list,
                               std::size_t also) {
        s.index = static_cast<std::int64_t>(index);
        s.withMarkup = withMarkup;
        const ParagraphFacts* known = nullptr;
        auto facts = keptParagraphFacts(paragraph, withMarkup, known);
        if (!facts) {
          const bool keeps = static_cast<bool>(paragraph.source);
          if (!block) block = std::make_shared<ComparisonFactsBlock>();
          facts = makeParagraphFacts(paragraph, known, withMarkup, buffers, block);
          if (keeps) stretch.keep.emplace_back(&paragraph, NodeMemo<ParagraphFacts>::box(facts));
        }
        stretch.words[list] += facts->letterWords;
        if (also != kNoSharedParagraph) {
          // B's snapshot of the very same node, taken here alone.
          ParagraphSnapshot& other = pair.b[also];
          other.index = static_cast<std::int64_t>(also);
          other.withMarkup = withMarkup;
          other.facts = facts;
          stretch.words[1] += facts->letterWords;
        }
        s.facts = std::move(facts);
      };
      for (std::size_t i = paragraphsA.size() * k / stretches; i < paragraphsA.size() * (k + 1) / stretches; ++i) {
        takeOne(*paragraphsA[i], pair.a[i], i, 0, partner[i]);
      }
      for (std::size_t j = paragraphsB.size() * k / stretches; j < paragraphsB.size() * (k + 1) / stretches; ++j) {
        if (sameAs[j] == kNoSharedParagraph) takeOne(*paragraphsB[j], pair.b[j], j, 1, kNoSharedParagraph);
      }
      taken[k] = std::move(stretch);
    });
    for (Taken& stretch : taken) {
      for (auto& [paragraph, facts] : stretch.keep) paragraph->comparisonFacts.set(std::move(facts));
      words[0] += stretch.words[0];
      words[1] += stretch.words[1];
    }
    return done();
  }

  std::vector<ParagraphFactsToMake> work;
  work.reserve(paragraphsA.size() + paragraphsB.size());
  const auto take = [&](const std::vector<const Paragraph*>& paragraphs, std::vector<ParagraphSnapshot>& snapshots,
                        std::size_t list) {
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
      ParagraphSnapshot& s = snapshots[i];
      s.index = static_cast<std::int64_t>(i);
      s.withMarkup = withMarkup;
      if (list == 1 && sameAs[i] != kNoSharedParagraph) {
        // A node A holds too: A's facts, kept, or made with A's.
        if (const auto& facts = pair.a[sameAs[i]].facts) {
          words[1] += facts->letterWords;
          s.facts = facts;
        }
        continue;
      }
      const ParagraphFacts* known = nullptr;
      if (auto kept = keptParagraphFacts(*paragraphs[i], withMarkup, known)) {
        words[list] += kept->letterWords;
        s.facts = std::move(kept);
      } else {
        ParagraphSnapshot* alsoInto = list == 0 && partner[i] != kNoSharedParagraph ? &pair.b[partner[i]] : nullptr;
        work.push_back({paragraphs[i], known, &s, alsoInto, list, {}});
      }
    }
  };
  take(paragraphsA, pair.a, 0);
  take(paragraphsB, pair.b, 1);

  using Made = std::array<std::int64_t, 2>;  // the words of each list
  const auto make = [&](std::size_t from, std::size_t to, Made& into) {
    // Counted here, and stored once: the stretches' counts share cache lines.
    Made made{};
    FactsMakingBuffers buffers;
    const auto block = std::make_shared<ComparisonFactsBlock>();
    for (std::size_t t = from; t < to; ++t) {
      ParagraphFactsToMake& item = work[t];
      const bool kept = static_cast<bool>(item.paragraph->source);
      auto facts = makeParagraphFacts(*item.paragraph, item.known, withMarkup, buffers, block);
      made[item.list] += facts->letterWords;
      if (item.alsoInto) {
        made[1] += facts->letterWords;
        item.alsoInto->facts = facts;
      }
      if (kept) item.kept = NodeMemo<ParagraphFacts>::box(facts);
      item.into->facts = std::move(facts);
    }
    into = made;
  };
  std::vector<Made> made(stretchCount(work.size(), kStretchParagraphs));
  if (made.size() < 2) {
    make(0, work.size(), made.front());
  } else {
    runInStretches(work.size(), made.size(),
                   [&](std::size_t k, std::size_t from, std::size_t to) { make(from, to, made[k]); });
  }
  for (ParagraphFactsToMake& item : work) {
    if (item.kept) item.paragraph->comparisonFacts.set(std::move(item.kept));
  }
  for (const Made& stretch : made) {
    words[0] += stretch[0];
    words[1] += stretch[1];
  }
  return done();
}

}  // namespace

std::vector<ParagraphSnapshot> snapshotParagraphs(const WordDocument& document, bool withMarkup) {
  return std::move(snapshotLists(document.getParagraphs(), {}, withMarkup).a);
}

SnapshotPair snapshotParagraphs(const WordDocument& documentA, const WordDocument& documentB, bool withMarkup) {
  return snapshotLists(documentA.getParagraphs(), documentB.getParagraphs(), withMarkup);
}

void addToDigest(BodyDigest& into, std::span<const BodyChild> blocks, bool withSnapshots) {
  // Most paragraphs stand at the top level: room for one per block usually
  // holds all, grown as a vector grows so that many small additions stay linear.
  if (withSnapshots && into.snapshots.capacity() < into.snapshots.size() + blocks.size()) {
    into.snapshots.reserve(std::max(into.snapshots.size() + blocks.size(), 2 * into.snapshots.capacity()));
  }
  std::string buffer;
  std::string composed;
  // The snapshots' facts, made together, go with the digest's snapshots.
  std::shared_ptr<ComparisonFactsBlock> block;
  // The blocks getInfo() counts words in, in order (paragraphs and tables,
  // those of block content controls included); the paragraphs among them
  // are those of getParagraphs().
  const auto visit = [&](const auto& self, const BodyChild& child) -> void {
    if (const auto* control = child.asContentControl()) {
      for (const auto& inner : control->children) self(self, inner);
      return;
    }
    buffer.clear();
    if (const auto* paragraph = child.asParagraph()) {
      paragraph->appendText(buffer);
      if (!withSnapshots) {
        into.bodyWords += countWords(buffer);
        return;
      }
      const text::WordScan counts = text::scanWords(buffer);
      if (!block) block = std::make_shared<ComparisonFactsBlock>();
      ParagraphSnapshot& s = into.snapshots.emplace_back();
      s.index = static_cast<std::int64_t>(into.snapshots.size() - 1);
      s.facts = settleParagraphFacts(draftParagraphFacts(*paragraph, buffer, counts, composed), block);
      into.info.words += counts.letterWords;
      into.bodyWords += counts.words;
    } else if (const auto* table = child.asTable()) {
      table->appendText(buffer);
      into.bodyWords += countWords(buffer);
    }
  };
  for (const BodyChild& child : blocks) visit(visit, child);
  into.info.paragraphs = static_cast<std::int64_t>(into.snapshots.size());
}

BodyDigest joinDigests(std::vector<BodyDigest> stretches) {
  if (stretches.empty()) return {};
  BodyDigest digest = std::move(stretches.front());
  std::size_t size = 0;
  for (const BodyDigest& stretch : stretches) size += stretch.snapshots.size();
  digest.snapshots.reserve(size);
  for (std::size_t k = 1; k < stretches.size(); ++k) {
    BodyDigest& stretch = stretches[k];
    const auto offset = static_cast<std::int64_t>(digest.snapshots.size());
    for (auto& snapshot : stretch.snapshots) {
      snapshot.index += offset;
      digest.snapshots.push_back(std::move(snapshot));
    }
    digest.bodyWords += stretch.bodyWords;
    digest.info.words += stretch.info.words;
  }
  digest.info.paragraphs = static_cast<std::int64_t>(digest.snapshots.size());
  return digest;
}

BodyDigest digestBody(const WordDocument& document, bool withSnapshots) {
  const std::vector<BodyChild>& children = document.body.children;
  // Each block's digest stands alone, so a long body is digested in
  // stretches side by side and the stretches joined in order.
  constexpr std::size_t kStretchChildren = 1024;
  std::vector<BodyDigest> stretches(stretchCount(children.size(), kStretchChildren));
  runInStretches(children.size(), stretches.size(), [&](std::size_t k, std::size_t from, std::size_t to) {
    addToDigest(stretches[k], std::span<const BodyChild>(children).subspan(from, to - from), withSnapshots);
  });
  return joinDigests(std::move(stretches));
}

ComparisonInfo comparisonInfo(const std::vector<ParagraphSnapshot>& snapshots) {
  ComparisonInfo info;
  info.paragraphs = static_cast<std::int64_t>(snapshots.size());
  for (const auto& s : snapshots) info.words += s.letterWords();
  return info;
}

double textSimilarity(std::string_view a, std::string_view b) {
  const auto wordsA = similarityWords(a);
  const auto wordsB = similarityWords(b);
  if (wordsA.empty() && wordsB.empty()) return 1.0;
  std::size_t common = 0;
  for (const auto& w : wordsA) common += wordsB.count(w);
  const std::size_t all = wordsA.size() + wordsB.size() - common;
  return static_cast<double>(common) / static_cast<double>(all);
}

std::vector<AlignedPair> alignParagraphs(const std::vector<ParagraphSnapshot>& a,
                                         const std::vector<ParagraphSnapshot>& b, std::size_t cellBudget) {
  constexpr auto kMaxCount = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
  if (a.size() >= kMaxCount || b.size() >= kMaxCount) throw ComparisonTooLarge(a.size(), b.size());
  const auto n = static_cast<std::int64_t>(a.size());
  const auto m = static_cast<std::int64_t>(b.size());
  const auto same = [&](std::int64_t x, std::int64_t y) {
    return a[static_cast<std::size_t>(x)].matches(b[static_cast<std::size_t>(y)]);
  };

  // Search outward from the start, one more deletion or addition per level,
  // until the ends meet: the last level is the distance D.
  Frontiers frontiers(cellBudget);
  // Where level e's run of equal paragraphs along diagonal k starts (-1 when
  // the level does not reach the diagonal): an addition from diagonal k + 1,
  // a deletion from k - 1, or as far as two levels before; a step past the
  // grid's edge stops at its end.
  const auto runStart = [&](std::int64_t e, std::int64_t k) -> std::int64_t {
    const std::int64_t first = std::max<std::int64_t>(0, k);
    const std::int64_t last = std::min(n, m + k);
    if (first > last) return -1;
    std::int64_t x = e == 0 ? 0 : -1;
    if (const auto down = frontiers.get(e - 1, k + 1); down >= 0) x = std::max(x, std::min(down, last));
    if (const auto right = frontiers.get(e - 1, k - 1); right >= 0) x = std::max(x, std::min(right + 1, last));
    return std::max(x, frontiers.get(e - 2, k));
  };
  std::int64_t distance = 0;
  for (std::int64_t e = 0;; ++e) {
    if (!frontiers.addLevel(e)) throw ComparisonTooLarge(a.size(), b.size());
    for (std::int64_t k = -e; k <= e; k += 2) {
      std::int64_t x = runStart(e, k);
      if (x < 0) continue;
      while (x < n && x - k < m && same(x, x - k)) ++x;
      frontiers.at(e, k) = static_cast<std::int32_t>(x);
    }
    if (std::abs(n - m) <= e && (n - m - e) % 2 == 0 && frontiers.get(e, n - m) == n) {
      distance = e;
      break;
    }
  }

  // Walk back from the ends as the full table would: equal paragraphs pair;
  // otherwise step to the neighbour one closer to the start, the addition
  // when both are.
  std::vector<AlignedPair> pairs;
  pairs.reserve(static_cast<std::size_t>(std::max(n, m) + distance));
  std::int64_t i = n;
  std::int64_t j = m;
  std::int64_t e = distance;
  // The walk stays within level e's reach of its diagonal (i - j), so the
  // paragraphs from the start of that level's run up to i are known equal
  // and need no comparing again.
  std::int64_t known = runStart(e, i - j);
  while (i > 0 && j > 0) {
    if ((known >= 0 && i - 1 >= known) || same(i - 1, j - 1)) {
      --i, --j;
      pairs.push_back({static_cast<std::size_t>(i), static_cast<std::size_t>(j)});
      continue;
    }
    if (frontiers.get(e - 1, i - j + 1) >= i) {
      --j;
      pairs.push_back({std::nullopt, static_cast<std::size_t>(j)});
    } else {
      --i;
      pairs.push_back({static_cast<std::size_t>(i), std::nullopt});
    }
    --e;
    known = runStart(e, i - j);
  }
  while (i > 0) pairs.push_back({static_cast<std::size_t>(--i), std::nullopt});
  while (j > 0) pairs.push_back({std::nullopt, static_cast<std::size_t>(--j)});
  std::reverse(pairs.begin(), pairs.end());
  return pairs;
}

namespace {

// One difference (or unchanged paragraph) along an alignment: its type and
// the snapshots it stands for, kNoSnapshot where it has none on a side.
constexpr std::size_t kNoSnapshot = static_cast<std::size_t>(-1);
struct DiffStep {
  DiffType type = DiffType::unchanged;
  std::size_t a = kNoSnapshot;
  std::size_t b = kNoSnapshot;
};

// Whether two snapshots' markup bodies are equal, by their hashes first.
bool sameMarkup(const ParagraphSnapshot& x, const ParagraphSnapshot& y) noexcept {
  const std::string_view bodyX = x.markupBody();
  const std::string_view bodyY = y.markupBody();
  if (!bodyX.empty() && !bodyY.empty()) {
    if (x.facts == y.facts) return true;
    if (x.told().markupHash != y.told().markupHash) return false;
  }
  return bodyX == bodyY;
}

std::vector<DiffStep> diffSteps(const std::vector<ParagraphSnapshot>& a, const std::vector<ParagraphSnapshot>& b,
                                const std::vector<AlignedPair>& alignment, std::string_view mode) {
  const bool formats = mode == "formatting" || mode == "full";
  std::vector<DiffStep> steps;
  steps.reserve(alignment.size());
  for (std::size_t p = 0; p < alignment.size(); ++p) {
    const AlignedPair& pair = alignment[p];
    if (pair.a && pair.b) {
      const bool formatOnly = formats && !sameMarkup(a[*pair.a], b[*pair.b]);
      steps.push_back({formatOnly ? DiffType::formatOnly : DiffType::unchanged, *pair.a, *pair.b});
      continue;
    }
    if (p + 1 < alignment.size()) {
      const AlignedPair& next = alignment[p + 1];
      const auto deleted = pair.a ? pair.a : next.a;
      const auto added = pair.b ? pair.b : next.b;
      const bool opposite = pair.a ? (!next.a && next.b) : (next.a && !next.b);
      if (opposite && textSimilarity(a[*deleted].matchText(), b[*added].matchText()) > 0.5) {
        steps.push_back({DiffType::modified, *deleted, *added});
        ++p;
        continue;
      }
    }
    if (pair.a) {
      steps.push_back({DiffType::deleted, *pair.a, kNoSnapshot});
    } else {
      steps.push_back({DiffType::added, kNoSnapshot, *pair.b});
    }
  }
  return steps;
}

// The entry a step stands for: its texts view the snapshots.
DiffEntry entryOfStep(const DiffStep& step, const std::vector<ParagraphSnapshot>& a,
                      const std::vector<ParagraphSnapshot>& b) {
  const auto styleOf = [](const ParagraphSnapshot& s) -> std::optional<std::string_view> {
    if (!s.style()) return std::nullopt;
    return *s.style();
  };
  switch (step.type) {
    case DiffType::unchanged: {
      const ParagraphSnapshot& sa = a[step.a];
      return {DiffType::unchanged, sa.index, b[step.b].index, styleOf(sa), sa.text(), {}, {}, {}};
    }
    case DiffType::deleted: {
      const ParagraphSnapshot& sa = a[step.a];
      return {DiffType::deleted, sa.index, {}, styleOf(sa), sa.text(), {}, sa.formattedText(), {}};
    }
    case DiffType::added: {
      const ParagraphSnapshot& sb = b[step.b];
      return {DiffType::added, {}, sb.index, styleOf(sb), {}, sb.text(), {}, sb.formattedText()};
    }
    case DiffType::modified:
    case DiffType::formatOnly:
      break;
  }
  const ParagraphSnapshot& sa = a[step.a];
  const ParagraphSnapshot& sb = b[step.b];
  return {step.type,         sa.index,         sb.index, sa.style() ? styleOf(sa) : styleOf(sb), sa.text(), sb.text(),
          sa.formattedText(), sb.formattedText()};
}

// The text report over `count` entries, the i-th of type typeAt(i) and
// read as entryAt(i) (only differences and their context are).
template <typename TypeAt, typename EntryAt>
std::string formatReport(std::string_view nameA, std::string_view nameB, const ComparisonInfo& infoA,
                         const ComparisonInfo& infoB, std::size_t count, const TypeAt& typeAt,
                         const EntryAt& entryAt, const ComparisonReportOptions& options) {
  std::string out = "=== Document Comparison ===\n";
  appendDocumentLines(out, nameA, nameB, infoA, infoB);
  out += "Mode: ";
  out += options.mode;

  std::array<std::int64_t, 5> counts{};
  for (std::size_t e = 0; e < count; ++e) ++counts[static_cast<std::size_t>(typeAt(e))];
  const auto countOf = [&counts](DiffType type) { return counts[static_cast<std::size_t>(type)]; };
  const std::int64_t differences = static_cast<std::int64_t>(count) - countOf(DiffType::unchanged);
  if (differences == 0) return out + "\n\nDocuments are identical.";

  out += "\n\n--- Summary ---\nUnchanged: " + std::to_string(countOf(DiffType::unchanged)) +
         "  Modified: " + std::to_string(countOf(DiffType::modified)) +
         "  Added: " + std::to_string(countOf(DiffType::added)) +
         "  Deleted: " + std::to_string(countOf(DiffType::deleted));
  if (countOf(DiffType::formatOnly) > 0) out += "  Format-only: " + std::to_string(countOf(DiffType::formatOnly));
  out += "\n\n--- Differences ---\n";

  const std::int64_t context = std::clamp<std::int64_t>(options.contextLines, 0, 3);
  const auto text = [&options](const auto& t) { return shown(t ? std::string_view(*t) : "", options.summarize); };
  const auto index = [](const std::optional<std::int64_t>& i) { return std::to_string(i.value_or(0)); };
  std::int64_t written = 0;
  for (std::size_t e = 0; e < count; ++e) {
    if (typeAt(e) == DiffType::unchanged) continue;
    if (options.maxResults > 0 && written == options.maxResults) {
      out += "\n... and " + std::to_string(differences - options.maxResults) +
             " more differences (limited by max_results=" + std::to_string(options.maxResults) + ")\n";
      break;
    }
    std::size_t from = e;
    while (from > 0 && e - from < static_cast<std::size_t>(context) && typeAt(from - 1) == DiffType::unchanged) --from;
    for (std::size_t c = from; c < e; ++c) {
      const DiffEntry before = entryAt(c);
      out += "\n  . A[" + index(before.indexA) + "] " + text(before.textA);
    }

    const DiffEntry entry = entryAt(e);
    const std::string style = " (" + std::string(entry.style.value_or("Normal")) + ")";
    switch (entry.type) {
      case DiffType::modified:
        out += "\n[MODIFIED] A[" + index(entry.indexA) + "] \u2192 B[" + index(entry.indexB) + "]" + style;
        out += "\n  - " + text(entry.textA) + "\n  + " + text(entry.textB);
        break;
      case DiffType::deleted:
        out += "\n[DELETED] A[" + index(entry.indexA) + "]" + style + "\n  " + text(entry.textA);
        break;
      case DiffType::added:
        out += "\n[ADDED] B[" + index(entry.indexB) + "]" + style + "\n  " + text(entry.textB);
        break;
      case DiffType::formatOnly:
        out += "\n[FORMAT_ONLY] A[" + index(entry.indexA) + "] \u2192 B[" + index(entry.indexB) + "]" + style;
        out += "\n  Text: " + text(entry.textA) + "\n  Base fmt: " + text(entry.formattedA) +
               "\n  Comp fmt: " + text(entry.formattedB);
        break;
      case DiffType::unchanged:
        break;
    }
    out += '\n';
    ++written;
  }
  return out;
}

}  // namespace

std::vector<DiffEntry> buildDiffEntries(const std::vector<ParagraphSnapshot>& a,
                                        const std::vector<ParagraphSnapshot>& b,
                                        const std::vector<AlignedPair>& alignment, std::string_view mode) {
  const std::vector<DiffStep> steps = diffSteps(a, b, alignment, mode);
  std::vector<DiffEntry> entries;
  entries.reserve(steps.size());
  for (const DiffStep& step : steps) entries.push_back(entryOfStep(step, a, b));
  return entries;
}

std::string formatComparisonResult(std::string_view nameA, std::string_view nameB, const ComparisonInfo& infoA,
                                   const ComparisonInfo& infoB, const std::vector<DiffEntry>& entries,
                                   const ComparisonReportOptions& options) {
  return formatReport(
      nameA, nameB, infoA, infoB, entries.size(), [&entries](std::size_t e) { return entries[e].type; },
      [&entries](std::size_t e) { return entries[e]; }, options);
}

std::string formatComparison(std::string_view nameA, std::string_view nameB, const ComparisonInfo& infoA,
                             const ComparisonInfo& infoB, const std::vector<ParagraphSnapshot>& a,
                             const std::vector<ParagraphSnapshot>& b, const std::vector<AlignedPair>& alignment,
                             const ComparisonReportOptions& options) {
  const std::vector<DiffStep> steps = diffSteps(a, b, alignment, options.mode);
  return formatReport(
      nameA, nameB, infoA, infoB, steps.size(), [&steps](std::size_t e) { return steps[e].type; },
      [&](std::size_t e) { return entryOfStep(steps[e], a, b); }, options);
}

std::string formatStructureComparison(std::string_view nameA, std::string_view nameB,
                                      const std::vector<ParagraphSnapshot>& a,
                                      const std::vector<ParagraphSnapshot>& b, const ComparisonInfo& infoA,
                                      const ComparisonInfo& infoB,
                                      const std::optional<std::vector<std::string>>& customHeadingStyles,
                                      bool summarize) {
  std::string out = "=== Document Comparison (Structure) ===\n";
  appendDocumentLines(out, nameA, nameB, infoA, infoB);
  const auto change = [](std::int64_t from, std::int64_t to, const std::function<std::string(std::int64_t)>& write) {
    return write(from) + " \u2192 " + write(to) + " (" + (to >= from ? "+" : "") + write(to - from) + ")\n";
  };
  out += "\n--- Statistics ---\n";
  out += "Paragraph count: " + change(infoA.paragraphs, infoB.paragraphs, [](std::int64_t v) {
           return std::to_string(v);
         });
  out += "Word count: " + change(infoA.words, infoB.words, groupThousands);

  const auto outline = [&](std::string_view label, std::string_view name, const std::vector<ParagraphSnapshot>& list) {
    out += "\n--- Heading Outline: ";
    out += label;
    out += " (";
    out += name;
    out += ") ---\n";
    for (const auto& s : list) {
      if (!s.style()) continue;
      const std::string_view style = *s.style();
      bool guessed = false;
      if (customHeadingStyles) {
        if (std::find(customHeadingStyles->begin(), customHeadingStyles->end(), style) == customHeadingStyles->end())
          continue;
      } else if (std::find(kDefaultHeadingStyles.begin(), kDefaultHeadingStyles.end(), style) ==
                 kDefaultHeadingStyles.end()) {
        if (!s.keepNext()) continue;
        const std::int64_t length = text::characterCount(s.text());
        if (length < 1 || length > 99) continue;
        guessed = true;
      }
      if (style.find('2') != std::string::npos) {
        out += "  ";
      } else if (style.find('3') != std::string::npos) {
        out += "    ";
      }
      out += "[" + std::to_string(s.index) + "] (" + std::string(style) + ")" + (guessed ? " (?)" : "") + " " +
             shown(s.text(), summarize) + "\n";
    }
  };
  outline("Base", nameA, a);
  outline("Compare", nameB, b);
  return out;
}

}  // namespace tessaro
