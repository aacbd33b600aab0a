/*
 * Gives header and footer parts file names that differ even when ASCII case is ignored, and finds
 * and mends those that clash. Both repairs rename on a copy of the contents and return the list of
 * renames, which applyStoryFileNameRepair() writes into the caller's contents by scope and index.
 * The header and footer lists must therefore keep their order between the two steps. One repair
 * looks at the contents alone; the other also weighs the names in the package and which part owns
 * them.
 */
#include "tessaro/package/StoryPartNames.h"

#include <algorithm>
#include <set>


namespace tessaro {
namespace {

// Lowers ASCII letters only, so "Header1.xml" and "header1.xml" count as one name; other bytes
// stay as they are.
std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Headers and footers go into one set because both are stored directly under word/.
std::set<std::string> takenNames(const PackageContents& contents) {
  std::set<std::string> taken;
  for (const auto& h : contents.headers) taken.insert(folded(headerFileName(h)));
  for (const auto& f : contents.footers) taken.insert(folded(footerFileName(f)));
  return taken;
}

// Each prefix counts on its own: with only "header1.xml" taken, a header of type first gets
// "headerFirst1.xml", and one that is neither first nor even gets "header2.xml".
std::string allocateName(const std::string& base, HeaderFooterType type, const PackageContents& contents) {
  std::string prefix = base;
  if (type == HeaderFooterType::first) prefix += "First";
  if (type == HeaderFooterType::even) prefix += "Even";
  const auto taken = takenNames(contents);
  // At most taken.size() candidates can be taken, so this ends.
  for (std::int64_t n = 1;; ++n) {
    std::string candidate = prefix + std::to_string(n) + ".xml";
    if (!taken.contains(folded(candidate))) return candidate;
  }
}

// Positions by name (folded), in order of first use.
struct Group {
  std::string fileName;
  std::vector<std::int64_t> indices;
};

std::vector<Group> groupByName(const std::vector<StoryPartRef>& parts, std::string (*name)(const StoryPartRef&)) {
  std::vector<Group> groups;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string fileName = name(parts[i]);
    // A group keeps the spelling of its first member; later ones join it by folded name.
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const Group& g) { return folded(g.fileName) == folded(fileName); });
    if (it == groups.end()) {
      groups.push_back({fileName, {static_cast<std::int64_t>(i)}});
    } else {
      it->indices.push_back(static_cast<std::int64_t>(i));
    }
  }
  return groups;
}

}  // namespace

std::string allocateHeaderFileName(HeaderFooterType type, const PackageContents& contents) {
  return allocateName("header", type, contents);
}

std::string allocateFooterFileName(HeaderFooterType type, const PackageContents& contents) {
  return allocateName("footer", type, contents);
}

std::vector<StoryFileNameCollision> storyFileNameCollisions(const PackageContents& contents) {
  std::vector<StoryFileNameCollision> out;
  std::set<std::string> headerNames;
  for (const auto& group : groupByName(contents.headers, &headerFileName)) {
    headerNames.insert(folded(group.fileName));
    if (group.indices.size() > 1) out.push_back({"header", group.fileName, group.indices});
  }
  for (const auto& group : groupByName(contents.footers, &footerFileName)) {
    // A lone footer is reported too when a header has its name; the entry then lists the footer's
    // position but not the header's.
    if (group.indices.size() > 1 || headerNames.contains(folded(group.fileName))) {
      out.push_back({"footer", group.fileName, group.indices});
    }
  }
  return out;
}

StoryFileNameRepair repairStoryFileNames(const PackageContents& contents) {
  StoryFileNameRepair repair;
  PackageContents working = contents;  // sees every rename made so far
  std::set<std::string> seen;
  auto pass = [&](std::vector<StoryPartRef>& parts, const std::string& scope,
                  std::string (*name)(const StoryPartRef&),
                  std::string (*allocate)(HeaderFooterType, const PackageContents&)) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (seen.contains(folded(name(parts[i])))) {
        // takenNames() reads the whole of working, so the fresh name avoids later parts as well:
        // with "header1.xml", "header1.xml" and "header2.xml", the second becomes "header3.xml"
        // when its type adds no prefix.
        std::string fresh = allocate(parts[i].type, working);
        parts[i].originalFileName = fresh;
        repair.renames.push_back({scope, static_cast<std::int64_t>(i), fresh});
        repair.modifiedParts.push_back("word/" + fresh);
      }
      // The name is read again because the rename above may have changed it.
      seen.insert(folded(name(parts[i])));
    }
  };
  pass(working.headers, "header", &headerFileName, &allocateHeaderFileName);
  // Footers continue with the headers' names seen: a footer must not take a header's part either.
  pass(working.footers, "footer", &footerFileName, &allocateFooterFileName);
  if (!repair.renames.empty()) {
    // These two parts refer to the story parts by name, so they are listed once after any rename,
    // however many there were.
    repair.modifiedParts.push_back("word/_rels/document.xml.rels");
    repair.modifiedParts.push_back("[Content_Types].xml");
  }
  return repair;
}

StoryFileNameRepair repairStoryFileNames(const PackageContents& contents, const PackagePartNames& package) {
  std::set<std::string> packageNames;  // folded names under word/
  for (const auto& path : package.partPaths) {
    if (path.starts_with("word/")) packageNames.insert(folded(path.substr(5)));
  }
  // A part owns a name when the package records the part's id for exactly that path; unlike the
  // other comparisons, this lookup does not ignore case.
  auto owns = [&](const StoryPartRef& part, const std::string& name) {
    const auto it = package.ownerIds.find("word/" + name);
    return it != package.ownerIds.end() && it->second == part.id;
  };
  // Owners keep their names whatever their place in the lists.
  std::set<std::string> seen;
  for (const auto& h : contents.headers) {
    if (owns(h, headerFileName(h))) seen.insert(folded(headerFileName(h)));
  }
  for (const auto& f : contents.footers) {
    if (owns(f, footerFileName(f))) seen.insert(folded(footerFileName(f)));
  }

  StoryFileNameRepair repair;
  PackageContents working = contents;
  auto freshName = [&](const std::string& base, HeaderFooterType type) {
    std::string prefix = base;
    if (type == HeaderFooterType::first) prefix += "First";
    if (type == HeaderFooterType::even) prefix += "Even";
    std::set<std::string> taken = takenNames(working);
    // Names in the package are avoided even when no header or footer in the contents uses them, so
    // a fresh name does not land on a part that is already there.
    taken.insert(packageNames.begin(), packageNames.end());
    for (std::int64_t n = 1;; ++n) {
      std::string candidate = prefix + std::to_string(n) + ".xml";
      if (!taken.contains(folded(candidate))) return candidate;
    }
  };
  auto pass = [&](std::vector<StoryPartRef>& parts, const std::string& scope, const std::string& base,
                  std::string (*name)(const StoryPartRef&)) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const std::string current = name(parts[i]);
      // An owner's name is already in seen, so without this skip every owner would be renamed on
      // account of itself.
      if (owns(parts[i], current)) continue;
      // A part that is not the owner gives way even if it is alone in the contents with that name,
      // as long as the package holds it.
      if (seen.contains(folded(current)) || packageNames.contains(folded(current))) {
        std::string fresh = freshName(base, parts[i].type);
        parts[i].originalFileName = fresh;
        // The index stays valid for the caller because the pass neither adds nor removes parts.
        repair.renames.push_back({scope, static_cast<std::int64_t>(i), fresh});
        repair.modifiedParts.push_back("word/" + fresh);
      }
      seen.insert(folded(name(parts[i])));
    }
  };
  pass(working.headers, "header", "header", &headerFileName);
  pass(working.footers, "footer", "footer", &footerFileName);
  if (!repair.renames.empty()) {
    repair.modifiedParts.push_back("word/_rels/document.xml.rels");
    repair.modifiedParts.push_back("[Content_Types].xml");
  }
  return repair;
}

void applyStoryFileNameRepair(PackageContents& contents, const StoryFileNameRepair& repair) {
  for (const auto& rename : repair.renames) {
    // Any scope other than "header" selects the footers; the repairs above write only "header" and
    // "footer".
    auto& parts = rename.scope == "header" ? contents.headers : contents.footers;
    // The sign is tested first, since a negative index cast to size_t would become a huge number.
    // A rename whose index does not fit the list is skipped without notice.
    if (rename.index >= 0 && static_cast<std::size_t>(rename.index) < parts.size()) {
      parts[static_cast<std::size_t>(rename.index)].originalFileName = rename.newFileName;
    }
  }
}

}  // namespace tessaro
