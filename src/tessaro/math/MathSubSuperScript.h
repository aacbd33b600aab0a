#pragma once

#include <optional>
#include <string>

#include "tessaro/math/MathList.h"

namespace tessaro {

// m:sSub, m:sSup or m:sSubSup, by which scripts are present; with neither,
// just the base.
struct MathSubSuperScript {
  MathList base;
  std::optional<MathList> sub;
  std::optional<MathList> sup;

  std::string toOMML() const;
  std::string visibleText() const;
};

}  // namespace tessaro
