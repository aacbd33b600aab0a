#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <type_traits>
#include <vector>
#include <utility>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/WordDocument.h"

namespace tessaro {

// A comment or a note hangs on the reference marks the body holds for it:
// one whose last mark an edit takes away is shown nowhere (Word drops it, or
// refuses the file), so it goes with its mark, as Word does. A watch is set
// before the edit and looks afterwards at the blocks the edit changed alone
// (those no longer shared with the body as it was); the rest of the body is
// read only when a mark went, to see that none stands elsewhere.
class ReferenceWatch {
 public:
  // What else keeps a comment whose last mark went. Settling a change keeps
  // nothing: a deletion accepted over the mark took the commented text too.
  // An edit that takes content away keeps the range of a comment it cut in
  // half (the half outside stays, the other is put back where the content
  // was), and one that gives content new text may keep its range around the
  // new text: such a comment stays, its mark put back right after its range
  // end, where Word keeps it.
  enum class Ranges { keepNothing, keepComment };

  explicit ReferenceWatch(const WordDocument& document, Ranges ranges = Ranges::keepComment);

  // Removes the comments (with their replies and marks) and the notes the
  // edit since the watch was set left without a reference mark.
  void dropUnreferenced(WordDocument& document) const;

 private:
  // Unset for a document without comments or notes.
  std::optional<BlockList> before_;
  Ranges ranges_;
};

// The comments whose reference marks `blocks` hold (a note's content).
std::set<std::int64_t> commentsMarkedIn(const std::vector<BodyChild>& blocks);

// Removes the comments of `ids` (with their replies and marks) whose
// reference mark stands nowhere in the body, the notes, the headers or the
// footers any more: those anchored in a note that went.
void dropCommentsMarkedNowhere(WordDocument& document, const std::set<std::int64_t>& ids);

// Removes the comments and notes whose reference marks `went` held (the
// content of a header or footer an edit replaced or removed) and that no
// mark left in the body, the notes, the headers or the footers names: shown
// nowhere, they would be listed still.
void dropMarkedOnlyIn(WordDocument& document, const std::vector<BodyChild>& went);

// Runs `edit`, then drops the comments and notes it left without a reference
// mark. What `edit` answers is answered; when it throws, nothing more is done.
template <typename Edit>
auto droppingUnreferenced(WordDocument& document, Edit&& edit) {
  const ReferenceWatch watch(document);
  if constexpr (std::is_void_v<std::invoke_result_t<Edit&>>) {
    edit();
    watch.dropUnreferenced(document);
  } else {
    auto result = edit();
    watch.dropUnreferenced(document);
    return result;
  }
}

}  // namespace tessaro
