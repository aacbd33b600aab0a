#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// The last few values read from elements, by the elements' bytes. A value
// read again from the same bytes is a copy of the one read before, so what it
// keeps behind shared pointers (the rare fields of properties) is held once
// however many runs and paragraphs repeat the same formatting. Readers match
// elements by their qualified names alone, so equal bytes read to equal
// values (in parts of one spelling: a Strict part reads some bytes to other
// values); elements whose bytes cannot be viewed are always read.
template <typename T, std::size_t N = 8>
class RecentlyRead {
 public:
  template <typename Read>
  T get(const XMLPart& part, pugi::xml_node element, Read&& read) {
    const auto range = part.sourceRange(element);
    if (!range) return read();
    const std::string_view bytes = std::string_view(part.bytes()).substr(range->first, range->second - range->first);
    const bool strict = part.strict();
    for (const auto& entry : entries_) {
      if (entry && entry->strict == strict && entry->bytes == bytes) return entry->value;
    }
    T value = read();
    entries_[next_].emplace(Entry{std::string(bytes), strict, value});
    next_ = (next_ + 1) % N;
    return value;
  }

 private:
  struct Entry {
    std::string bytes;
    bool strict = false;
    T value;
  };
  std::array<std::optional<Entry>, N> entries_{};
  std::size_t next_ = 0;
};

}  // namespace tessaro::reader
