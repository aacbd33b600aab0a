#pragma once

#include <cstdint>
#include <string>

namespace tessaro {

// One footnote or endnote as listed: its id, its plain text and the
// top-level paragraph recorded as carrying its reference.
struct NoteInfo {
  std::int64_t id = 0;
  std::string text;
  std::int64_t paragraphIndex = 0;

  friend bool operator==(const NoteInfo&, const NoteInfo&) = default;
};

}  // namespace tessaro
