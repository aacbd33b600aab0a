#pragma once

#include <optional>
#include <vector>

#include "tessaro/models/BodyChild.h"

namespace mardale {

// The blocks of one list (body, cell, control) as the text stands: a
// paragraph whose mark was deleted (or moved away) under tracking is one
// paragraph with the next of the list, as Word shows it once the deletion
// is applied and as get_text reads it: the runs of both, the next one's
// properties. Blocks that show nothing between them (bookmark markers) stand
// before the joined paragraph. Nothing when no paragraph of the list runs on,
// so the common list is used as it is.
std::optional<std::vector<tessaro::BodyChild>> joinedAtDeletedMarks(const std::vector<tessaro::BodyChild>& children);

// Whether a paragraph of the list runs on into the next one.
bool anyRunsOn(const std::vector<tessaro::BodyChild>& children);

}  // namespace mardale
