#pragma once

#include <string>

#include "tessaro/math/MathList.h"

namespace tessaro {

// m:acc: a base with an accent character (usually a combining mark) over it.
struct MathAccent {
  MathList base;
  std::string accentChar{};

  std::string toOMML() const;
  // The base alone: the accent is not text a reader searches for.
  std::string visibleText() const;
};

}  // namespace tessaro
