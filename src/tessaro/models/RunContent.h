#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <span>
#include <vector>

#include "tessaro/models/Run.h"

namespace tessaro {

// Where a run's kept elements and its picture stand among its text, so that
// an edit of the text leaves a tab, a break or a note reference where it
// stood instead of gathering them after the text.

// One kept element (the next of rawElements) or the picture, standing before
// the byte `at` of the run's text (its size: after all of it).
struct StandingPiece {
  RunContentPiece::Kind kind = RunContentPiece::Kind::element;
  std::size_t at = 0;

  friend bool operator==(const StandingPiece&, const StandingPiece&) = default;
};

// True when the run holds kept elements or a picture beside its text.
bool holdsKeptContent(const Run& run) noexcept;

// True when the run's recorded order still names exactly the kept elements
// and the picture it holds (it is then followed when the run is written).
bool contentOrderFits(const Run& run) noexcept;
// True when the recorded order's text pieces join to the run's text.
bool contentOrderTextFits(const Run& run);

// Where the run's kept content stands as the run is written now, in the
// order written (so `at` ascends and elements come in rawElements' order).
std::vector<StandingPiece> standingContent(const Run& run);

// Records the order the run's text and kept content are written in, `places`
// naming its kept elements (in order) and its picture; no record when that is
// the order a built run writes anyway.
void placeKeptContent(Run& run, const std::vector<StandingPiece>& places);

// Bytes [from, to) of a run's text replaced by `length` bytes.
struct TextChange {
  std::size_t from = 0;
  std::size_t to = 0;
  std::size_t length = 0;
};

// The places after `changes` (ascending, apart) are made to the text: what
// stands at or before a change's start stays, what stands at or after its
// end moves with the text after it, and what stood inside it goes after the
// new text.
std::vector<StandingPiece> placesAfter(const std::vector<StandingPiece>& places,
                                       const std::vector<TextChange>& changes);

// Gives `part`, a piece of `run` whose text starts at byte `from` of the
// run's, the run's kept content `taken` (indexes into `places`, the run's
// standingContent, ascending), placed among its own text; it holds no other.
void giveKeptContent(Run& part, const Run& run, const std::vector<StandingPiece>& places,
                     std::span<const std::size_t> taken, std::size_t from);

// Sets the run's text, the kept content moved as `changes` move it.
void changeRunText(Run& run, std::string text, const std::vector<TextChange>& changes);

// Hands a run's kept content to the pieces a tracked edit cuts it into, in
// text order: what stands inside a piece's text goes with it; what stands at
// the edge of a piece left as it was goes with that piece; what stands at the
// edge of changed pieces only stands in a run of its own (the run's
// formatting and tracked state, no text), so that accepting or rejecting the
// change never takes it away.
class KeptContentCutter {
 public:
  // Content standing before byte `from` is left to whoever cuts the text before it.
  explicit KeptContentCutter(const Run& run, std::size_t from = 0);

  // True while content is left to hand out.
  bool holds() const noexcept { return next_ < places_.size(); }

  // `piece` holds bytes [from, to) of the run's text, left as they were.
  void keep(Run& piece, std::size_t from, std::size_t to);
  // `piece` holds bytes [from, to), changed by the edit; the run of its own
  // for content standing at `from` that no piece took, to go before it.
  // When the change goes on into the run before (`openStart`) or after
  // (`openEnd`), what stands at that edge is inside it and goes with the piece.
  std::optional<Run> change(Run& piece, std::size_t from, std::size_t to, bool openStart = false,
                            bool openEnd = false);
  // What no piece took, in a run of its own, to go after the last piece.
  std::optional<Run> rest();

 private:
  std::vector<std::size_t> takeWhile(std::size_t through, bool inclusive);
  std::optional<Run> standAlone(const std::vector<std::size_t>& taken) const;

  const Run& run_;
  std::vector<StandingPiece> places_;
  std::size_t next_ = 0;
};

}  // namespace tessaro
