#pragma once

#include <string>
#include <vector>

namespace tessaro {

class MathComponent;

// The one container of math: every child slot of every component is a list,
// written and shown element by element with nothing between them. The
// records declare their MathList members without a default member
// initializer: MathComponent is still incomplete in their headers, and clang
// would instantiate the vector's members for one there.
using MathList = std::vector<MathComponent>;

// Each element's OMML in order; empty for an empty list.
std::string toOMML(const MathList& list);
// Each element's visible text in order; empty for an empty list.
std::string visibleText(const MathList& list);

}  // namespace tessaro
