#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include <pugixml.hpp>

#include "tessaro/models/RawElement.h"

namespace tessaro {

// One tracked change met by the walk that settles changes the revision
// records do not hold (StructuralRevisions, KeptRevisionMarkup).
struct MetChange {
  std::string name;                // local name: "ins", "cellMerge", "tblPrChange", ...
  std::optional<std::string> id;   // its w:id as written
  std::string author;
  std::string what;                // what it marks: "paragraph mark", "table row", ... ("" for content)
  bool marker = false;             // see isMarker
  bool unknown = false;            // an element the model cannot settle: listed, never taken
  // Filled in by the pick:
  std::string part;                // the part key
  int ordinal = 0;                 // among the part's changes of this name and id, in walk order
  std::int64_t paragraph = -1;     // flat number of the paragraph it stands in, when known
};

// Decides, change by change, which changes one walk settles: every one
// (settling all), a single one (settling one listed change) or none (the
// listing, which only records what the walk meets). The listing and the
// settling share the walk, so they meet the same changes in the same order.
class ChangePick {
 public:
  using Decide = std::function<bool(const MetChange&)>;
  explicit ChangePick(Decide decide, bool wantsPlaces = false)
      : decide_(std::move(decide)), wantsPlaces_(wantsPlaces) {}

  // Whether the walk settles this change now.
  bool take(MetChange change);
  // Whether the walk should work out paragraph numbers (costly, for the listing).
  bool wantsPlaces() const { return wantsPlaces_; }
  // How many changes it has taken so far.
  std::size_t takenCount() const { return taken_; }

  // Where the walk stands, set by the walk.
  std::string part;
  std::int64_t paragraph = -1;

 private:
  Decide decide_;
  bool wantsPlaces_;
  std::size_t taken_ = 0;
  std::map<std::tuple<std::string, std::string, std::string>, int> seen_;
};

// Whether an element of this local name only marks where a change ends or
// where moves begin and end: it goes with its change (the moves), never
// listed on its own.
bool isMarker(std::string_view localName);
// The end marker that goes with a range start ("customXmlInsRangeStart" ->
// "customXmlInsRangeEnd"); empty for other names.
std::string rangeEndOf(std::string_view localName);

// What a change element says of itself; `what` from its parent's name.
MetChange metChangeOf(pugi::xml_node change);
// The same for a change element kept as read in the model.
MetChange metChangeOf(const RawElement& change, std::string what);
MetChange metChangeOf(std::string_view changeXML, std::string what);

// Whether the walk settles this change: with no pick, every change.
inline bool taken(ChangePick* pick, MetChange change) { return !pick || pick->take(std::move(change)); }

}  // namespace tessaro
