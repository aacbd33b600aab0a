#pragma once

#include <string>

#include "tessaro/math/MathList.h"

namespace tessaro {

// m:func: a function name applied to an argument.
struct MathFunction {
  MathList functionName;
  MathList argument;

  std::string toOMML() const;
  std::string visibleText() const;
};

}  // namespace tessaro
