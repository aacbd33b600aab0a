#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "tessaro/package/PackageContents.h"

namespace tessaro {

// A part file name for a new header (footer) of the type: "header" /
// "headerFirst" / "headerEven" (resp. "footer...") + the first n = 1, 2, ...
// that gives a name no header or footer of the document has. Part names are
// compared without regard to ASCII case, as the package does.
std::string allocateHeaderFileName(HeaderFooterType type, const PackageContents& contents);
std::string allocateFooterFileName(HeaderFooterType type, const PackageContents& contents);

// Records that would be written to the same part.
struct StoryFileNameCollision {
  std::string scope;  // "header" or "footer"
  std::string fileName;
  std::vector<std::int64_t> indices;  // positions in the headers (footers), ascending

  friend bool operator==(const StoryFileNameCollision&, const StoryFileNameCollision&) = default;
};

// Header entries first, then footer entries, each in order of the name's
// first use. A footer whose name a header already has is reported too (with
// the footers that have it), since one part would overwrite the other.
std::vector<StoryFileNameCollision> storyFileNameCollisions(const PackageContents& contents);

struct StoryFileNameRename {
  std::string scope;  // "header" or "footer"
  std::int64_t index = 0;
  std::string newFileName;  // the record's new originalFileName

  friend bool operator==(const StoryFileNameRename&, const StoryFileNameRename&) = default;
};

struct StoryFileNameRepair {
  std::vector<StoryFileNameRename> renames;
  // Paths to add to the document's modified parts: each renamed part, then
  // "word/_rels/document.xml.rels" and "[Content_Types].xml" when anything
  // was renamed.
  std::vector<std::string> modifiedParts;
};

// Renames the second and later records sharing a name (and footers sharing
// a header's name) with the allocation rule above; ids, types and contents
// never change. Empty when there is nothing to repair.
StoryFileNameRepair repairStoryFileNames(const PackageContents& contents);

// The parts a package as read already holds, for naming headers and footers
// written over it.
struct PackagePartNames {
  std::set<std::string> partPaths;  // "word/header1.xml", every file of the package
  // Part path -> the id of the main document's relationship that pointed to
  // it as read: the header or footer with that id owns the part.
  std::map<std::string, std::string> ownerIds;
};

// The repair over a package as read. A record keeps its name when it owns
// the part of that name (its id is the owner's); every other record is
// renamed when its name is a part of the package, a name an owning record
// has, or a name an earlier record kept. Fresh names avoid every part of the
// package too, so writing a header or footer never overwrites a part it does
// not own. Names compare without regard to ASCII case.
StoryFileNameRepair repairStoryFileNames(const PackageContents& contents, const PackagePartNames& package);

// Applies the renames to the header and footer lists.
void applyStoryFileNameRepair(PackageContents& contents, const StoryFileNameRepair& repair);

}  // namespace tessaro
