#pragma once

#include <string>
#include <vector>

#include "tessaro/math/MathList.h"

namespace tessaro {

// m:d: elements between an opening and a closing character, with a separator
// between them. Empty texts stand for no visible character.
struct MathDelimiter {
  std::string open{};
  std::string close{};
  std::vector<MathList> elements;
  std::string separator{};

  std::string toOMML() const;
  std::string visibleText() const;
};

}  // namespace tessaro
