/*
 * Prints package descriptors in GoogleTest's failure messages; the overloads must stay in the
 * descriptors' own namespace, since GoogleTest finds PrintTo through the argument's type.
 */
#pragma once

#include <ostream>

#include "tessaro/package/ContentTypesOverlay.h"
#include "tessaro/package/RelationshipsOverlay.h"

namespace tessaro {

// Readable failure messages for the package descriptors.
inline void PrintTo(const RelationshipDescriptor& r, std::ostream* os) {
  *os << "{" << r.id << ", " << r.type << ", " << r.target << (r.targetMode ? ", " + *r.targetMode : "") << "}";
}

inline void PrintTo(const PartDescriptor& p, std::ostream* os) { *os << "{" << p.partName << ", " << p.contentType << "}"; }

}  // namespace tessaro
