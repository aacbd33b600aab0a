#pragma once

#include <optional>
#include <string>

#include "tessaro/math/MathList.h"

namespace tessaro {

// m:rad: a root of the radicand, with a degree or the degree hidden.
struct MathRadical {
  MathList radicand;
  std::optional<MathList> degree;

  // m:deg is always written; only an absent degree hides it.
  std::string toOMML() const;
  std::string visibleText() const;
};

}  // namespace tessaro
