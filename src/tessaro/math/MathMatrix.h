#pragma once

#include <string>
#include <vector>

#include "tessaro/math/MathList.h"

namespace tessaro {

// m:m: rows of cells, each cell a list. Rows may differ in length and are
// written as they are.
struct MathMatrix {
  std::vector<std::vector<MathList>> rows{};

  std::string toOMML() const;
  std::string visibleText() const;
};

}  // namespace tessaro
