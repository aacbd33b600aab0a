/*
 * Derives the relationships the model needs from PackageContents and merges them over the main
 * document's part as read. buildTypedRelationships settles each id, type spelling and target;
 * buildDocumentRelationships then serializes the result and lists what was dropped, while
 * hasNewTypedRelationships runs the same build and merge only to compare the outcome with the
 * entries as read. Both reserve the ids as read in the allocator before building, because the
 * build draws new ids from it. The package-level relationships are a fixed text that takes no part
 * in this.
 */
#include "tessaro/package/DocumentRelationships.h"

#include <algorithm>

#include "tessaro/xml/XMLElement.h"
#include "tessaro/models/Relationship.h"
#include "tessaro/package/StrictNames.h"
#include "tessaro/xml/XMLCharacters.h"

namespace tessaro {
namespace {

constexpr const char* kDocumentRelsPath = "word/_rels/document.xml.rels";

std::string type(RelationshipType t) { return std::string(rawValue(t)); }

bool isAlwaysPresentType(std::string_view t) {
  return t == rawValue(RelationshipType::styles) || t == rawValue(RelationshipType::settings) ||
         t == rawValue(RelationshipType::fontTable);
}

// A Strict relationship type as its Transitional twin; any other unchanged.
std::string transitionalTypeOf(std::string_view type) { return std::string(transitionalName(type)); }

// Keeps the order and, for a repeated id, the earliest entry. If a header and an image both carry
// "rId5", the header stays, because buildTypedRelationships lists headers before images.
std::vector<RelationshipDescriptor> firstOfEachId(std::vector<RelationshipDescriptor> all) {
  std::set<std::string> seen;
  std::vector<RelationshipDescriptor> out;
  for (auto& r : all) {
    if (seen.insert(r.id).second) out.push_back(std::move(r));
  }
  return out;
}

}  // namespace

// Targets here are relative to the package root, which is why they carry the "word/" folder that
// the targets in the main document's own relationships leave out.
std::string packageRelationshipsXML() {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"";
  out += kPackageRelationshipsNamespace;
  out += "\">\n    <Relationship Id=\"rId1\" Type=\"";
  out += relationship_type_uri::officeDocument;
  out += "\" Target=\"word/document.xml\"/>\n    <Relationship Id=\"rId2\" Type=\"";
  out += relationship_type_uri::coreProperties;
  out += "\" Target=\"docProps/core.xml\"/>\n    <Relationship Id=\"rId3\" Type=\"";
  out += relationship_type_uri::extendedProperties;
  out += "\" Target=\"docProps/app.xml\"/>\n</Relationships>";
  return out;
}

const std::set<std::string>& typedManagedRelationshipTypes() {
  // The Transitional types and their Strict twins (a Strict package names
  // the same relationships under another namespace).
  static const std::set<std::string> types = [] {
    // Entered by its URI and under this one spelling; the types in the loop go in with their
    // Strict twin where strictName knows one.
    std::set<std::string> out{std::string(relationship_type_uri::commentsExtended)};
    // The theme type is not in this list, so a theme entry as read does not count as managed even
    // though buildTypedRelationships emits one when hasTheme is set.
    for (RelationshipType t : {RelationshipType::styles, RelationshipType::settings, RelationshipType::fontTable,
                               RelationshipType::numbering, RelationshipType::image, RelationshipType::header,
                               RelationshipType::footer, RelationshipType::hyperlink, RelationshipType::comments,
                               RelationshipType::footnotes, RelationshipType::endnotes}) {
      const std::string transitional = type(t);
      out.insert(transitional);
      if (auto strict = strictName(transitional)) out.insert(std::string(*strict));
    }
    return out;
  }();
  return types;
}

// The first three ids are listed even when the package lacks styles, settings or a font table.
// With numbering and one header "rId7" the list is rId1, rId2, rId3, rId4, rId7. Repeated ids are
// not removed.
std::vector<std::string> reservedRelationshipIds(const PackageContents& contents) {
  std::vector<std::string> ids{"rId1", "rId2", "rId3"};
  if (contents.hasNumbering) ids.push_back("rId4");
  for (const auto& h : contents.headers) ids.push_back(h.id);
  for (const auto& f : contents.footers) ids.push_back(f.id);
  for (const auto& i : contents.images) ids.push_back(i.id);
  for (const auto& l : contents.hyperlinks) ids.push_back(l.relationshipId);
  return ids;
}

// Works in three passes: the model's own entries are reconciled with the part as read, the single
// parts get their ids through partRelationship, and new entries are respelled when the package is
// Strict. When `asRead` is given, the caller must already have reserved its ids in `allocator`.
std::vector<RelationshipDescriptor> buildTypedRelationships(const PackageContents& contents,
                                                            RelationshipIdAllocator& allocator,
                                                            const RelationshipsOverlay* asRead) {
  // The model's own ids are fixed: the body, sections and drawings refer to them.
  std::vector<RelationshipDescriptor> modelRels;
  for (const auto& h : contents.headers) modelRels.push_back({h.id, type(RelationshipType::header), headerFileName(h)});
  for (const auto& f : contents.footers) modelRels.push_back({f.id, type(RelationshipType::footer), footerFileName(f)});
  for (const auto& i : contents.images) modelRels.push_back({i.id, type(RelationshipType::image), "media/" + i.fileName});
  // The External mode makes the code below compare the URL as plain text instead of resolving it
  // as a part name.
  for (const auto& l : contents.hyperlinks) {
    modelRels.push_back({l.relationshipId, type(RelationshipType::hyperlink), l.url, "External"});
  }
  // Filled with the model's ids before any part picks one. In a new package whose header already
  // holds "rId1", styles cannot use its fixed id and gets an allocated one.
  std::set<std::string> taken;
  for (const auto& r : modelRels) taken.insert(r.id);
  if (asRead) {
    for (auto& r : modelRels) {
      for (const auto& entry : asRead->entries()) {
        // Lets through only an entry with the same id whose type differs in spelling alone, that
        // is, the Strict twin of the model's type.
        if (entry.id != r.id || entry.type == r.type || transitionalTypeOf(entry.type) != r.type) continue;
        // Internal targets are compared as resolved part names, so two ways of writing the path to
        // one part still match.
        const bool sameTarget = r.isExternal() ? entry.isExternal() && entry.target == r.target
                                               : !entry.isExternal() && resolvePartName("word", entry.target) ==
                                                                            resolvePartName("word", r.target);
        // From here on r.type may be the Strict spelling, so the image checks below compare
        // through transitionalTypeOf.
        if (sameTarget) r.type = entry.type;
      }
      // An image part the package keeps elsewhere (a target such as
      // "/media/image1.png") is still the part the model read under its file
      // name: its target stays as read.
      if (r.type != type(RelationshipType::image) && transitionalTypeOf(r.type) != type(RelationshipType::image)) continue;
      for (const auto& entry : asRead->entries()) {
        if (entry.id != r.id || entry.isExternal() || transitionalTypeOf(entry.type) != transitionalTypeOf(r.type)) continue;
        const std::string_view fileName = std::string_view(r.target).substr(6);  // after "media/"
        // Only the last path segment is compared: "/media/image1.png" gives "image1.png", and a
        // target without a slash is taken whole.
        const std::size_t slash = entry.target.rfind('/');
        const std::string_view last =
            slash == std::string::npos ? std::string_view(entry.target) : std::string_view(entry.target).substr(slash + 1);
        if (last == fileName) r.target = entry.target;
      }
    }
  }

  // A part-level relationship: its id as read when the part as read has one
  // of this type and target, else the fixed id of a new package, else a new one.
  // A Strict package's own type spelling is kept with its id.
  auto partRelationship = [&](std::string relType, std::string target, std::string fixedId) {
    std::string id;
    if (asRead) {
      const auto part = resolvePartName("word", target);
      for (const auto& entry : asRead->entries()) {
        // Skipping taken ids keeps one entry as read from serving two relationships.
        if (transitionalTypeOf(entry.type) == relType && !entry.isExternal() && !taken.contains(entry.id) &&
            resolvePartName("word", entry.target) == part) {
          id = entry.id;
          // This overwrites the value the loop condition compares with, so the search has to stop
          // at this first match.
          relType = entry.type;
          break;
        }
      }
    } else if (!fixedId.empty() && !taken.contains(fixedId)) {
      // Used only without a part as read; over one, an id such as rId1 may already belong to an
      // unrelated entry.
      id = fixedId;
    }
    if (id.empty()) id = allocator.allocate();
    // The set takes its copy before the id is moved into the descriptor on the next line.
    taken.insert(id);
    return RelationshipDescriptor{std::move(id), std::move(relType), std::move(target)};
  };

  // The calls below run in output order, which also decides the order in which parts draw new ids
  // from the allocator.
  std::vector<RelationshipDescriptor> out;
  if (contents.hasStyles) out.push_back(partRelationship(type(RelationshipType::styles), "styles.xml", "rId1"));
  if (contents.hasSettings) out.push_back(partRelationship(type(RelationshipType::settings), "settings.xml", "rId2"));
  if (contents.hasFontTable) {
    out.push_back(partRelationship(type(RelationshipType::fontTable), "fontTable.xml", "rId3"));
  }
  if (contents.hasNumbering) {
    out.push_back(partRelationship(type(RelationshipType::numbering), "numbering.xml", "rId4"));
  }
  out.insert(out.end(), modelRels.begin(), modelRels.end());
  if (contents.hasComments) out.push_back(partRelationship(type(RelationshipType::comments), "comments.xml", ""));
  if (contents.hasExtendedComments) {
    out.push_back(partRelationship(std::string(relationship_type_uri::commentsExtended), "commentsExtended.xml", ""));
  }
  if (contents.hasFootnotes) out.push_back(partRelationship(type(RelationshipType::footnotes), "footnotes.xml", ""));
  if (contents.hasEndnotes) out.push_back(partRelationship(type(RelationshipType::endnotes), "endnotes.xml", ""));
  // Resolved against "word" like the others, this target means the part word/theme/theme1.xml.
  if (contents.hasTheme) out.push_back(partRelationship(type(RelationshipType::theme), "theme/theme1.xml", ""));
  // A relationship new to a Strict package is spelled as the package spells
  // its own, so that one part does not mix the two vocabularies.
  if (asRead) {
    const auto& read = asRead->entries();
    // A single Strict type among the entries as read is enough to treat the whole part as Strict.
    const bool strict = std::any_of(read.begin(), read.end(), [](const auto& e) { return isStrictName(e.type); });
    if (strict) {
      for (auto& r : out) {
        // New means that the id does not occur in the part as read; an entry whose id does occur
        // stays as the matching above left it.
        const bool isNew = std::none_of(read.begin(), read.end(), [&](const auto& e) { return e.id == r.id; });
        if (!isNew) continue;
        // A type for which strictName has no twin keeps its spelling.
        if (auto twin = strictName(r.type)) r.type = std::string(*twin);
      }
    }
  }
  return out;
}

// An empty list still gives a complete part: the root element with no entries in it.
std::string serializeScratchRels(const std::vector<RelationshipDescriptor>& descriptors) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"";
  out += kPackageRelationshipsNamespace;
  out += "\">";
  for (const auto& r : descriptors) {
    out += "\n    ";
    XMLElement(out, "Relationship")
        .attribute("Id", r.id)
        .attribute("Type", r.type)
        .attribute("Target", r.target)
        .optionalAttribute("TargetMode", r.targetMode)
        .end();
  }
  out += "\n</Relationships>";
  return out;
}

DocumentRelationshipsPart buildDocumentRelationships(const PackageContents& contents,
                                                     const std::optional<std::string>& textAsRead) {
  // An unset text and an empty one both become "", so they take the same scratch path below.
  const std::string text = textAsRead.value_or("");
  DocumentRelationshipsPart part;
  if (isXMLBlank(text)) {
    auto allocator = RelationshipIdAllocator::forMainDocument(contents, "");
    // No merge follows on this path, so repeated ids are removed here, and `dropped` stays empty.
    part.written = firstOfEachId(buildTypedRelationships(contents, allocator));
    part.xml = serializeScratchRels(part.written);
    return part;
  }
  const RelationshipsOverlay overlay = RelationshipsOverlay::fromText(text, kDocumentRelsPath);
  auto allocator = RelationshipIdAllocator::forMainDocument(contents, text);
  // Has to come before the build, so that a new relationship does not take the id of an entry that
  // is carried over.
  for (const auto& entry : overlay.entries()) allocator.reserve(entry.id);
  const auto typed = buildTypedRelationships(contents, allocator, &overlay);
  const auto& managed = typedManagedRelationshipTypes();
  // Both calls get the same typed entries, managed types and referenced ids, so `written` and
  // `dropped` describe one and the same merge.
  part.written = overlay.mergedEntries(typed, managed, contents.referencedRelationshipIds);
  part.dropped = overlay.droppedEntries(typed, managed, contents.referencedRelationshipIds);
  part.xml = RelationshipsOverlay::serialize(part.written);
  return part;
}

bool hasNewTypedRelationships(const PackageContents& contents, const std::optional<std::string>& textAsRead) {
  if (!textAsRead || isXMLBlank(*textAsRead)) {
    // Without a part as read, only a relationship the model needs calls for one.
    auto allocator = RelationshipIdAllocator::forMainDocument(contents, "");
    return !buildTypedRelationships(contents, allocator).empty();
  }
  try {
    const RelationshipsOverlay overlay = RelationshipsOverlay::fromText(*textAsRead, kDocumentRelsPath);
    auto allocator = RelationshipIdAllocator::forMainDocument(contents, *textAsRead);
    for (const auto& entry : overlay.entries()) allocator.reserve(entry.id);
    auto typed = buildTypedRelationships(contents, allocator, &overlay);
    // Styles, settings and font table are rewritten with the part, not a
    // reason to rewrite it: a package that lacks one keeps lacking it.
    std::set<std::string> readIds;
    for (const auto& entry : overlay.entries()) readIds.insert(entry.id);
    std::erase_if(typed, [&](const RelationshipDescriptor& r) {
      return isAlwaysPresentType(r.type) && !readIds.contains(r.id);
    });
    // The lists are compared as a whole, so a changed id, type or target, an added or missing
    // entry, or a different order all count as a reason to rewrite.
    return overlay.mergedEntries(typed, typedManagedRelationshipTypes(), contents.referencedRelationshipIds) !=
           overlay.entries();
  } catch (const std::exception&) {
    // Unreadable as read: rewriting is what reports it.
    return true;
  }
}

// Types are matched exactly as spelled, so `types` must hold the Strict names too if those entries
// are wanted, as typedManagedRelationshipTypes does. Targets that resolve to no part name are
// skipped, and two entries for one part give one name.
std::set<std::string> partNamesOf(const std::vector<RelationshipDescriptor>& entries,
                                  const std::set<std::string>& types) {
  std::set<std::string> out;
  for (const auto& r : entries) {
    if (r.isExternal() || !types.contains(r.type)) continue;
    if (auto name = resolvePartName("word", r.target)) out.insert(*name);
  }
  return out;
}

}  // namespace tessaro
