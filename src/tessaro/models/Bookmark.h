#pragma once

#include <cstdint>
#include <string>

namespace tessaro {

// A bookmark of a paragraph: the w:id of its start and end elements and its
// name. Without range markers in the paragraph it spans the whole paragraph;
// with markers it only supplies the name of the start marker.
struct Bookmark {
  std::int64_t id = 0;
  std::string name;

  friend bool operator==(const Bookmark&, const Bookmark&) = default;
};

}  // namespace tessaro
