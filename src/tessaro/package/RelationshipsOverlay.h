#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tessaro {

// One relationship as the package writer handles it; values unescaped.
struct RelationshipDescriptor {
  std::string id;
  std::string type;  // the full type URI
  std::string target;
  std::optional<std::string> targetMode{};

  bool isExternal() const noexcept { return targetMode == "External"; }

  friend bool operator==(const RelationshipDescriptor&, const RelationshipDescriptor&) = default;
};

// The part name ("/word/styles.xml") a target relative to `sourceFolder`
// (a package folder without slashes at either end, "word") stands for: "."
// and ".." segments resolved, a leading "/" taken from the package root.
// Empty for an external target or one that climbs above the root.
std::optional<std::string> resolvePartName(std::string_view sourceFolder, std::string_view target);

// The main document's relationships part as read, merged with the
// relationships the model manages when the part is rewritten, so that what
// the model does not manage (theme, web settings, custom XML, embedded
// objects, ...) keeps its place, id and values.
class RelationshipsOverlay {
 public:
  RelationshipsOverlay() = default;
  explicit RelationshipsOverlay(std::vector<RelationshipDescriptor> entries) : entries_(std::move(entries)) {}

  // Every Relationship element of the part, in document order, values as an
  // XML parser reports them (entities decoded), however the attributes are
  // quoted or the element closed. An element lacking Id, Type or Target is
  // skipped. Empty text: no entries. A document type declaration is
  // XMLHardeningError::dtdNotAllowed, malformed XML WordError::parseError,
  // both naming `partPath`: a part that cannot be read is never silently
  // replaced by one that lost its entries.
  static std::vector<RelationshipDescriptor> parseRels(std::string_view text,
                                                       const std::string& partPath = "word/_rels/document.xml.rels");
  static RelationshipsOverlay fromText(std::string_view text,
                                       const std::string& partPath = "word/_rels/document.xml.rels");

  const std::vector<RelationshipDescriptor>& entries() const noexcept { return entries_; }

  // The entries the merged part holds, in order:
  // - an entry as read of an unmanaged type stays where it is, unchanged;
  // - an entry as read of a managed type is replaced at its place by the
  //   typed relationship with its id (written exactly as read when type,
  //   resolved target and mode agree), kept unchanged when the model no
  //   longer lists it but `stillReferenced` names its id, and dropped
  //   otherwise;
  // - the remaining typed relationships follow in their order.
  // Every id appears once: a later entry whose id is already written is left
  // out (an entry as read wins over a typed one, an earlier typed one over a
  // later).
  std::vector<RelationshipDescriptor> mergedEntries(const std::vector<RelationshipDescriptor>& typedRels,
                                                    const std::set<std::string>& typedManagedTypes,
                                                    const std::set<std::string>& stillReferenced = {}) const;

  // serialize(mergedEntries(...)).
  std::string merge(const std::vector<RelationshipDescriptor>& typedRels,
                    const std::set<std::string>& typedManagedTypes,
                    const std::set<std::string>& stillReferenced = {}) const;

  // The entries as read that the merge leaves out: managed relationships the
  // model no longer has (and nothing still references), and repeated ids.
  // The package writer removes the parts they pointed to once nothing else
  // uses them.
  std::vector<RelationshipDescriptor> droppedEntries(const std::vector<RelationshipDescriptor>& typedRels,
                                                     const std::set<std::string>& typedManagedTypes,
                                                     const std::set<std::string>& stillReferenced = {}) const;

  // The part's text: declaration, line feed, Relationships start tag, one
  // empty Relationship per descriptor with no white space between them,
  // end tag; every value escaped with four entities (apostrophe kept).
  static std::string serialize(const std::vector<RelationshipDescriptor>& descriptors);

 private:
  struct Walk {
    std::vector<RelationshipDescriptor> kept;
    std::vector<RelationshipDescriptor> dropped;
  };
  Walk walk(const std::vector<RelationshipDescriptor>& typedRels, const std::set<std::string>& typedManagedTypes,
            const std::set<std::string>& stillReferenced) const;

  std::vector<RelationshipDescriptor> entries_;
  std::string sourceFolder_ = "word";  // where relative targets start
};

}  // namespace tessaro
