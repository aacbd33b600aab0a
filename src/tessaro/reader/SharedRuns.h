#pragma once

#include <string_view>
#include <unordered_map>

#include "tessaro/models/Run.h"
#include "tessaro/models/Shared.h"

namespace tessaro::reader {

// The runs of one read held once per distinct short element: a document
// repeats the same runs (a space between words, one word in bold) thousands
// of times, and a shared node costs each place that holds it a pointer. A
// run is shared only with one of equal value read from equal bytes; nodes
// are immutable (an edit copies a shared one first) and a source's bytes
// are the same wherever they stand, so a run written from either place
// writes the same. Runs holding a picture or whole kept XML are not shared.
class SharedRuns {
 public:
  Shared<Run> hold(Run run) {
    const std::string_view bytes = run.source.text();
    if (bytes.empty() || bytes.size() > kLongest || run.drawing || run.rawXML) return Shared<Run>(std::move(run));
    if (const auto found = held_.find(bytes); found != held_.end()) {
      if (found->second.get() == run) return found->second;
      return Shared<Run>(std::move(run));
    }
    Shared<Run> node(std::move(run));
    held_.emplace(bytes, node);
    return node;
  }

 private:
  // Longer runs seldom repeat; they are not worth the lookup.
  static constexpr std::size_t kLongest = 256;
  // Keys view the part's bytes, which the held nodes' sources keep alive.
  std::unordered_map<std::string_view, Shared<Run>> held_;
};

}  // namespace tessaro::reader
