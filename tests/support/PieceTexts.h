#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace velnor::testing {

// `count` texts made of `pieces` picked by a fixed pseudo-random sequence
// from `seed`, the n-th of n % maxPieces pieces: the same texts on every
// run, of every length up to the longest.
inline std::vector<std::string> pieceTexts(const std::vector<std::string>& pieces, int count, int maxPieces,
                                           std::uint32_t seed) {
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(count));
  for (int round = 0; round < count; ++round) {
    std::string text;
    for (int k = 0; k < round % maxPieces; ++k) {
      seed = seed * 1103515245 + 12345;
      text += pieces[(seed >> 16) % pieces.size()];
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

}  // namespace velnor::testing
