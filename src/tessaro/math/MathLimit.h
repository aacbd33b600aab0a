#pragma once

#include <string>

#include "tessaro/math/MathList.h"

namespace tessaro {

// m:limLow or m:limUpp: a base with a limit below or above it.
struct MathLimit {
  enum class Position { lower, upper };

  Position position = Position::lower;
  MathList base;
  MathList limit;

  std::string toOMML() const;
  std::string visibleText() const;
};

}  // namespace tessaro
