/*
 * Keeps a run's picture and kept elements at their places while its text is changed or cut into
 * pieces. standingContent turns the run's content into text offsets, placesAfter moves these
 * across changes, and placeKeptContent turns them back into a recorded order, or drops the order
 * when the built one says the same. KeptContentCutter walks the places once, left to right, so
 * pieces must be asked for in text order, with rest last.
 */
#include "tessaro/models/RunContent.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

namespace tessaro {

bool holdsKeptContent(const Run& run) noexcept {
  return (run.rawElements && !run.rawElements->empty()) || run.drawing;
}

bool contentOrderFits(const Run& run) noexcept {
  if (!run.extras->contentOrder) return false;
  std::size_t elements = 0;
  std::size_t drawings = 0;
  for (const auto& piece : *run.extras->contentOrder) {
    if (piece.kind == RunContentPiece::Kind::element) ++elements;
    if (piece.kind == RunContentPiece::Kind::drawing) ++drawings;
  }
  // Only counts are compared, so an element swapped for another keeps the order in use.
  return elements == (run.rawElements ? run.rawElements->size() : 0) && drawings == (run.drawing ? 1 : 0);
}

bool contentOrderTextFits(const Run& run) {
  // Compared piece by piece, without joining them.
  const std::string_view text = run.text.view();
  std::size_t at = 0;
  for (const auto& piece : *run.extras->contentOrder) {
    if (piece.kind != RunContentPiece::Kind::text) continue;
    // at never passes text.size(), so the subtraction cannot wrap.
    if (piece.text.size() > text.size() - at || text.substr(at, piece.text.size()) != piece.text) return false;
    at += piece.text.size();
  }
  return at == text.size();
}

// Mirrors Run::generateXML: a recorded order that fits is followed (the whole
// text where its first piece stood when the text changed since); else the
// picture, or the text, comes first and the kept elements after it.
std::vector<StandingPiece> standingContent(const Run& run) {
  std::vector<StandingPiece> places;
  const std::size_t size = run.text.size();
  if (contentOrderFits(run)) {
    const bool sameText = contentOrderTextFits(run);
    std::size_t at = 0;
    bool textWritten = false;
    for (const RunContentPiece& piece : *run.extras->contentOrder) {
      if (piece.kind == RunContentPiece::Kind::text) {
        // Pieces "ab", element, "cd" put the element at 2 while the text is "abcd". If the text is
        // now "xyz", it stands whole at the first text piece and the element moves to 3.
        at = sameText ? at + piece.text.size() : size;
        textWritten = true;
      } else {
        places.push_back({piece.kind, at});
      }
    }
    // Text given to a run that read none is written first.
    if (!textWritten) {
      for (StandingPiece& place : places) place.at = size;
    }
    return places;
  }
  if (run.drawing) places.push_back({RunContentPiece::Kind::drawing, 0});
  const std::size_t elements = run.rawElements ? run.rawElements->size() : 0;
  for (std::size_t i = 0; i < elements; ++i) places.push_back({RunContentPiece::Kind::element, size});
  return places;
}

void placeKeptContent(Run& run, const std::vector<StandingPiece>& places) {
  const std::string_view text = run.text.view();
  // The built order: the picture first (a run with one shows no text), else
  // the text, then every kept element.
  bool built = true;
  bool elementSeen = false;
  for (const StandingPiece& place : places) {
    if (place.kind == RunContentPiece::Kind::drawing) {
      built = built && !elementSeen && text.empty();
    } else {
      elementSeen = true;
      built = built && place.at >= text.size();
    }
  }
  // For the text "ab" an element at 2 is the built order, while one at 1 needs a recorded order.
  if (built) {
    run.dropContentOrder();
    return;
  }
  std::vector<RunContentPiece> order;
  // At most one text piece before each place and one after the last.
  order.reserve(2 * places.size() + 1);
  std::size_t at = 0;
  for (const StandingPiece& place : places) {
    // A place lower than the one before it counts as standing there, so the text pieces always
    // join to the whole text.
    const std::size_t to = std::clamp(place.at, at, text.size());
    if (to > at) order.push_back({RunContentPiece::Kind::text, std::string(text.substr(at, to - at))});
    at = to;
    // The piece carries no index: the n-th element piece stands for the n-th entry of rawElements,
    // so places must come in that order.
    order.push_back({place.kind, {}});
  }
  if (at < text.size()) order.push_back({RunContentPiece::Kind::text, std::string(text.substr(at))});
  run.extras.edit().contentOrder = std::move(order);
}

std::vector<StandingPiece> placesAfter(const std::vector<StandingPiece>& places,
                                       const std::vector<TextChange>& changes) {
  std::vector<StandingPiece> moved = places;
  for (StandingPiece& place : moved) {
    std::ptrdiff_t shift = 0;
    std::size_t at = place.at;
    // Changes must ascend and give offsets in the old text, since the loop stops at the first one
    // beyond the place.
    for (const TextChange& change : changes) {
      // Before this change: a replaced stretch leaves what stands at its start
      // before the new text; inserted text goes before what stands there.
      if (at < change.from || (at == change.from && change.from < change.to)) break;
      // With 2 to 5 replaced by a length of 1, a place at 4 goes to 3, the end of the new text,
      // and a place at 7 shifts by -2 to 5.
      if (at < change.to) {
        at = change.from + change.length;
        break;
      }
      shift += static_cast<std::ptrdiff_t>(change.length) - static_cast<std::ptrdiff_t>(change.to - change.from);
    }
    place.at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(at) + shift);
  }
  return moved;
}

// The part must already hold its own text, which bounds the offsets, and must not be the run
// itself, since its kept content is cleared first.
void giveKeptContent(Run& part, const Run& run, const std::vector<StandingPiece>& places,
                     std::span<const std::size_t> taken, std::size_t from) {
  part.rawElements.reset();
  part.drawing.reset();
  std::vector<RawElement> elements;
  std::vector<StandingPiece> own;
  own.reserve(taken.size());
  const std::size_t size = part.text.size();
  std::size_t element = 0;  // rawElements' index of places[k]
  std::size_t k = 0;
  for (const std::size_t index : taken) {
    // taken ascends, so one walk over places is enough to count the elements before each index.
    for (; k < index; ++k) element += places[k].kind == RunContentPiece::Kind::element ? 1 : 0;
    const StandingPiece& place = places[index];
    // With from at 10, a place at 13 becomes 3; one outside the part is held to its nearer end.
    const std::size_t at = std::min(place.at > from ? place.at - from : 0, size);
    if (place.kind == RunContentPiece::Kind::drawing) {
      part.drawing = run.drawing;
    } else {
      elements.push_back((*run.rawElements)[element]);
    }
    own.push_back({place.kind, at});
  }
  if (!elements.empty()) part.rawElements = std::move(elements);
  placeKeptContent(part, own);
}

void changeRunText(Run& run, std::string text, const std::vector<TextChange>& changes) {
  if (!holdsKeptContent(run)) {
    run.text = std::move(text);
    return;
  }
  // Read before the text is replaced, since the places are measured against the old text.
  const std::vector<StandingPiece> places = placesAfter(standingContent(run), changes);
  run.text = std::move(text);
  placeKeptContent(run, places);
}

KeptContentCutter::KeptContentCutter(const Run& run, std::size_t from) : run_(run) {
  if (!holdsKeptContent(run)) return;
  // Places before from are passed over for good; one exactly at from can still be taken.
  places_ = standingContent(run);
  while (next_ < places_.size() && places_[next_].at < from) ++next_;
}

std::vector<std::size_t> KeptContentCutter::takeWhile(std::size_t through, bool inclusive) {
  std::vector<std::size_t> taken;
  // next_ only moves forward, so no place is handed out twice where two pieces meet.
  while (next_ < places_.size() && (places_[next_].at < through || (inclusive && places_[next_].at == through))) {
    taken.push_back(next_++);
  }
  return taken;
}

std::optional<Run> KeptContentCutter::standAlone(const std::vector<std::size_t>& taken) const {
  if (taken.empty()) return std::nullopt;
  Run own = run_;
  // Otherwise toXML would write the whole run as read instead of the content cut out.
  own.dropSources();
  own.text.clear();
  giveKeptContent(own, run_, places_, taken, 0);
  return own;
}

void KeptContentCutter::keep(Run& piece, std::size_t from, std::size_t to) {
  if (places_.empty()) return;
  // Inclusive, so content at the boundary stays with this piece and not the next.
  giveKeptContent(piece, run_, places_, takeWhile(to, true), from);
}

std::optional<Run> KeptContentCutter::change(Run& piece, std::size_t from, std::size_t to, bool openStart,
                                             bool openEnd) {
  if (places_.empty()) return std::nullopt;
  // Must come before the piece takes its share. With openStart false, content exactly at from
  // comes back as a run of its own; with it true, that content goes into the piece. openEnd
  // decides the same for content at to, which otherwise waits for the next call.
  std::optional<Run> before = standAlone(takeWhile(from, !openStart));
  giveKeptContent(piece, run_, places_, takeWhile(to, openEnd), from);
  return before;
}

std::optional<Run> KeptContentCutter::rest() {
  // Takes whatever is left, and gives nothing when no place remains.
  return standAlone(takeWhile(std::numeric_limits<std::size_t>::max(), true));
}

}  // namespace tessaro
