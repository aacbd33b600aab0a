#include "tessaro/operations/TextSearch.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tessaro/models/BlockStretches.h"
#include "tessaro/operations/SearchBarriers.h"
#include "tessaro/text/TextMatcher.h"
#include "tessaro/threads/SideBySide.h"

namespace tessaro {
namespace {

// The searched paragraphs of a document with their places, gathered by one
// walk, for any number of searches.
class Paragraphs {
 public:
  explicit Paragraphs(const WordDocument& document) { gather(document.body.children.get()); }

  // Searches the gathered paragraphs in walk order. Their texts are read
  // a few paragraphs ahead, so that the memory they lie in is on its way
  // while the paragraph before is searched.
  // Many paragraphs are searched in stretches side by side, each with a
  // matcher of its own, and the hits joined in order; not when one text
  // stands in two places, since a search works out what it learns about a
  // text in the text itself.
  std::vector<TextSearchHit> search(std::string_view query, bool caseSensitive) const {
    if (query.empty()) return {};
    TextMatcher matcher(query, caseSensitive, TextMatcher::LowerCased{});
    constexpr std::size_t kStretchParagraphs = 1024;
    const std::size_t count = textHeldTwice_ ? 1 : stretchCount(places_.size(), kStretchParagraphs);
    if (count < 2) return search(matcher, 0, places_.size());
    matcher.prepare();
    SiblingMatchers matcherOf(matcher, count);
    std::vector<std::vector<TextSearchHit>> found(count);
    runInStretches(places_.size(), count, [&](std::size_t k, std::size_t from, std::size_t to) {
      found[k] = search(matcherOf(k), from, to);
    });
    std::vector<TextSearchHit> hits = std::move(found[0]);
    std::size_t total = 0;
    for (const auto& stretch : found) total += stretch.size();
    hits.reserve(total);
    for (std::size_t k = 1; k < count; ++k) std::move(found[k].begin(), found[k].end(), std::back_inserter(hits));
    return hits;
  }

 private:
  std::vector<TextSearchHit> search(TextMatcher& matcher, std::size_t from, std::size_t to) const {
    constexpr std::size_t kAhead = 4;
    std::vector<TextSearchHit> hits;
    for (std::size_t i = from; i < to; ++i) {
      if (i + kAhead < to) __builtin_prefetch(places_[i + kAhead].kept->text().data());
      const Place& place = places_[i];
      const FlatText& text = *place.kept;
      for (const TextMatch& match : matcher.findAll(text)) {
        hits.push_back({place.number, place.cell, static_cast<std::int64_t>(match.start),
                        text.text().substr(match.firstByte, match.endByte - match.firstByte)});
      }
    }
    return hits;
  }

  // A paragraph to search, with the text it keeps, and its place in the
  // reply. While paragraphs are gathered side by side, one whose kept text
  // must be made anew waits (no text yet) with that text made and boxed,
  // and is given it on the request thread, which alone sets what a
  // paragraph keeps: so all the request thread does for it is hand over a
  // pointer.
  struct Place {
    const FlatText* kept;
    std::optional<std::int64_t> number;
    std::optional<TextSearchHit::Cell> cell;
    const Paragraph* waiting = nullptr;
    NodeMemo<FlatText>::Boxed made{};
  };

  // The places of a run of blocks, their paragraphs and tables numbered from 0.
  struct Gathering {
    std::uint64_t walk;
    bool sideBySide;
    std::vector<Place> places{};
    std::int64_t paragraphs = 0;
    std::int64_t tables = 0;
    bool textHeldTwice = false;
    std::string scratchText{};
    std::vector<std::size_t> scratchBarriers{};

    void blocks(const std::vector<BodyChild>& children, std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) {
        const BodyChild& child = children[i];
        switch (child.kind()) {
          case BodyChild::Kind::paragraph:
            paragraph(*child.asParagraph(), paragraphs++, std::nullopt);
            break;
          case BodyChild::Kind::table:
            table(*child.asTable(), tables++);
            break;
          case BodyChild::Kind::contentControl: {
            const auto& inner = child.asContentControl()->children;
            blocks(inner, 0, inner.size());
            break;
          }
          case BodyChild::Kind::bookmarkMarker:
          case BodyChild::Kind::rawBlockElement:
            break;
        }
      }
    }

    void table(const Table& table, std::int64_t number) {
      for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const TableRow& row = *table.rows[r];
        for (std::size_t c = 0; c < row.cells.size(); ++c) {
          cell(row.cells[c]->children,
               TextSearchHit::Cell{number, static_cast<std::int64_t>(r), static_cast<std::int64_t>(c)});
        }
      }
    }

    // A cell's paragraphs, those of its block content controls at any depth
    // among them, in order; its nested tables are not entered.
    void cell(const std::vector<BodyChild>& children, const TextSearchHit::Cell& where) {
      for (const BodyChild& child : children) {
        if (const Paragraph* p = child.asParagraph()) {
          paragraph(*p, std::nullopt, where);
        } else if (const BlockContentControl* control = child.asContentControl()) {
          cell(control->children, where);
        }
      }
    }

    // The whole text shown as one piece (a tracked deletion or move away is
    // not searched), with its barriers: characters are read across run
    // boundaries. A paragraph
    // keeps it, with what searches learn about it (its lower-cased and
    // composed forms), for the next search of the same document: trusted
    // while the paragraph is still as read, else only while its text is the
    // same, as any edit may have changed it.
    void paragraph(const Paragraph& paragraph, std::optional<std::int64_t> number,
                   std::optional<TextSearchHit::Cell> cell) {
      const FlatText* kept = paragraph.searchableText.get();
      std::shared_ptr<const FlatText> made;
      if (!paragraph.source) {
        // Gathered into room kept from paragraph to paragraph: most texts
        // are the ones kept, and are let go at once.
        scratchText.clear();
        scratchBarriers.clear();
        gatherSearchedText(paragraph, scratchText, scratchBarriers);
        if (!kept || !kept->sameAs(scratchText, scratchBarriers)) {
          made = std::make_shared<const FlatText>(scratchText, scratchBarriers);
        }
      } else if (!kept) {
        made = std::make_shared<const FlatText>(searchedParagraphText(paragraph));
      }
      if (made && sideBySide) {
        places.push_back({nullptr, number, cell, &paragraph, NodeMemo<FlatText>::box(std::move(made))});
        return;
      }
      if (made) kept = &paragraph.searchableText.set(std::move(made));
      add({kept, number, cell});
    }

    // A place with its text; a paragraph without text is not searched.
    void add(Place place) {
      if (place.kept->empty()) return;
      if (!place.kept->markMet(walk)) textHeldTwice = true;
      places.push_back(std::move(place));
    }
  };

  // Gathers the body's paragraphs; a long body in stretches side by side,
  // joined in order with their numbers counted on.
  void gather(const std::vector<BodyChild>& children) {
    constexpr std::size_t kStretchParagraphs = 1024;
    const BlockStretches cut(children, kStretchParagraphs);
    const std::size_t count = cut.count();
    const std::uint64_t walk = newWalk();
    if (count < 2) {
      Gathering all{walk, false};
      all.blocks(children, 0, children.size());
      places_ = std::move(all.places);
      textHeldTwice_ = all.textHeldTwice;
      return;
    }
    std::vector<Gathering> stretches;
    stretches.reserve(count);
    for (std::size_t k = 0; k < count; ++k) stretches.push_back(Gathering{walk, true});
    cut.run([&](std::size_t k, std::size_t from, std::size_t to) { stretches[k].blocks(children, from, to); });
    Gathering joined{walk, false};
    std::size_t places = 0;
    for (const Gathering& stretch : stretches) places += stretch.places.size();
    joined.places.reserve(places);
    for (Gathering& stretch : stretches) {
      for (Place& place : stretch.places) {
        if (place.number) *place.number += joined.paragraphs;
        if (place.cell) place.cell->table += joined.tables;
        if (!place.waiting) {
          joined.places.push_back(std::move(place));
          continue;
        }
        // Kept now, in order: a paragraph met twice finds the text its
        // first place kept.
        const FlatText* kept = place.waiting->searchableText.get();
        if (!kept || !kept->sameAs(**place.made)) kept = &place.waiting->searchableText.set(std::move(place.made));
        joined.add({kept, place.number, place.cell});
      }
      joined.paragraphs += stretch.paragraphs;
      joined.tables += stretch.tables;
      joined.textHeldTwice = joined.textHeldTwice || stretch.textHeldTwice;
    }
    places_ = std::move(joined.places);
    textHeldTwice_ = joined.textHeldTwice;
  }

  // A number of its own for each walk, to tell a text met twice.
  static std::uint64_t newWalk() {
    static std::atomic<std::uint64_t> walks{0};
    return ++walks;
  }

  bool textHeldTwice_ = false;
  std::vector<Place> places_;
};

}  // namespace

std::vector<TextSearchHit> searchText(const WordDocument& document, std::string_view query, bool caseSensitive) {
  if (query.empty()) return {};
  return Paragraphs(document).search(query, caseSensitive);
}

std::vector<std::vector<TextSearchHit>> searchTexts(const WordDocument& document,
                                                    const std::vector<TextSearchQuery>& queries) {
  const Paragraphs paragraphs(document);
  std::vector<std::vector<TextSearchHit>> hits;
  hits.reserve(queries.size());
  for (const TextSearchQuery& query : queries) hits.push_back(paragraphs.search(query.text, query.caseSensitive));
  return hits;
}

}  // namespace tessaro
