/*
 * Parses a relationships part into descriptors, merges them with the model's relationships and
 * writes the result as text. fromText() stores the entries together with the folder their relative
 * targets start from. walk() then decides for each entry whether it stays, is replaced or goes,
 * and the public merge methods return one side of that result. None of them changes the overlay,
 * so it can be asked again with other arguments.
 */
#include "tessaro/package/RelationshipsOverlay.h"

#include <map>

#include "tessaro/models/Relationship.h"
#include "tessaro/xml/XMLCharacters.h"
#include "tessaro/xml/XMLEscape.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro {
namespace {

// Dropping the prefix lets "p:Relationship" match as well as "Relationship".
std::string_view localName(std::string_view qualified) {
  const std::size_t colon = qualified.find(':');
  return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

std::optional<std::string> attributeText(pugi::xml_node element, const char* name) {
  if (auto value = stringAttribute(element, name)) return keepXMLCharacters(*value);
  return std::nullopt;
}

// The folder whose parts a relationships part describes: "word" for
// "word/_rels/document.xml.rels", "" for "_rels/.rels".
std::string sourceFolderOf(std::string_view partPath) {
  const std::size_t rels = partPath.rfind("_rels/");
  if (rels == std::string_view::npos) return "word";
  // In "word/_rels/document.xml.rels" the match is at 5, which leaves "word/" and, once trimmed,
  // "word".
  std::string_view folder = partPath.substr(0, rels);
  while (!folder.empty() && folder.back() == '/') folder.remove_suffix(1);
  return std::string(folder);
}

// The same relationship as far as the package is concerned: a target
// written "/word/styles.xml" or "./styles.xml" names the same part.
bool sameRelationship(const RelationshipDescriptor& a, const RelationshipDescriptor& b,
                      std::string_view sourceFolder) {
  // "Internal" is what an absent TargetMode means.
  auto mode = [](const RelationshipDescriptor& r) { return r.targetMode == "Internal" ? std::nullopt : r.targetMode; };
  if (a.id != b.id || a.type != b.type || mode(a) != mode(b)) return false;
  if (a.target == b.target) return true;
  // External targets are compared only as written: the resolver drops empty segments and would
  // take "a//b" for "a/b".
  if (a.isExternal()) return false;
  const auto partA = resolvePartName(sourceFolder, a.target);
  // partA must hold a value, or two targets that both fail to resolve would count as the same
  // part.
  return partA && partA == resolvePartName(sourceFolder, b.target);
}

}  // namespace

std::optional<std::string> resolvePartName(std::string_view sourceFolder, std::string_view target) {
  std::vector<std::string_view> segments;
  auto append = [&segments](std::string_view path) {
    while (!path.empty()) {
      const std::size_t slash = path.find('/');
      // Without a further slash, substr(0, npos) takes the whole rest, and path then becomes
      // empty, which ends the loop.
      const std::string_view segment = path.substr(0, slash);
      path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
      if (segment.empty() || segment == ".") continue;
      if (segment == "..") {
        if (segments.empty()) return false;
        segments.pop_back();
      } else {
        segments.push_back(segment);
      }
    }
    return true;
  };
  if (target.empty()) return std::nullopt;
  if (target.front() != '/' && !append(sourceFolder)) return std::nullopt;
  // From "word", "../media/a.png" gives "/media/a.png", while ".." alone leaves no segments: that
  // is the root, which names no part.
  if (!append(target) || segments.empty()) return std::nullopt;
  std::string out;
  for (std::string_view segment : segments) {
    out += '/';
    out += segment;
  }
  return out;
}

std::vector<RelationshipDescriptor> RelationshipsOverlay::parseRels(std::string_view text,
                                                                    const std::string& partPath) {
  std::vector<RelationshipDescriptor> out;
  // Blank text returns before parsing, since text without a root element is not well-formed XML.
  if (isXMLBlank(text)) return out;
  XMLPart part(std::string(text), partPath);
  // Pre-order over elements: document order.
  std::vector<pugi::xml_node> stack{part.root()};
  while (!stack.empty()) {
    pugi::xml_node node = stack.back();
    stack.pop_back();
    if (localName(node.name()) == "Relationship") {
      auto id = attributeText(node, "Id");
      auto type = attributeText(node, "Type");
      auto target = attributeText(node, "Target");
      if (id && type && target) {
        out.push_back({std::move(*id), std::move(*type), std::move(*target), attributeText(node, "TargetMode")});
      }
    }
    // Children are pushed last to first, so the first one is popped next and document order holds
    // at any depth without recursion.
    for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling()) {
      if (child.type() == pugi::node_element) stack.push_back(child);
    }
  }
  return out;
}

RelationshipsOverlay RelationshipsOverlay::fromText(std::string_view text, const std::string& partPath) {
  RelationshipsOverlay overlay(parseRels(text, partPath));
  // The constructor leaves sourceFolder_ at "word", so the folder has to be set from partPath
  // here; walk() compares relative targets against it.
  overlay.sourceFolder_ = sourceFolderOf(partPath);
  return overlay;
}

// One pass fills both lists, so mergedEntries() and droppedEntries() agree as long as they are
// given the same arguments.
RelationshipsOverlay::Walk RelationshipsOverlay::walk(const std::vector<RelationshipDescriptor>& typedRels,
                                                      const std::set<std::string>& typedManagedTypes,
                                                      const std::set<std::string>& stillReferenced) const {
  // The keys view the ids inside typedRels and the values point at its elements, so typedRels must
  // stay unchanged while the map is in use.
  std::map<std::string_view, const RelationshipDescriptor*> typedById;
  for (const auto& r : typedRels) typedById.emplace(r.id, &r);  // the first of an id wins

  Walk result;
  std::set<std::string> written;
  auto emit = [&](const RelationshipDescriptor& r) {
    written.insert(r.id);
    result.kept.push_back(r);
  };
  for (const auto& entry : entries_) {
    // Tested before the type, so a repeated id is dropped even when its type is unmanaged.
    if (written.contains(entry.id)) {
      result.dropped.push_back(entry);
    } else if (!typedManagedTypes.contains(entry.type)) {
      emit(entry);
    } else if (auto typed = typedById.find(entry.id); typed != typedById.end()) {
      // From "word", the targets "/word/styles.xml" and "styles.xml" resolve alike, so the entry
      // keeps its own spelling; a changed target takes the typed version, still at the entry's
      // place.
      emit(sameRelationship(entry, *typed->second, sourceFolder_) ? entry : *typed->second);
    } else if (stillReferenced.contains(entry.id)) {
      emit(entry);
    } else {
      result.dropped.push_back(entry);
    }
  }
  for (const auto& typed : typedRels) {
    // emit() adds to written as it goes, so this check also stops a second typed relationship with
    // the same id.
    if (!written.contains(typed.id)) emit(typed);
  }
  return result;
}

std::vector<RelationshipDescriptor> RelationshipsOverlay::mergedEntries(
    const std::vector<RelationshipDescriptor>& typedRels, const std::set<std::string>& typedManagedTypes,
    const std::set<std::string>& stillReferenced) const {
  return walk(typedRels, typedManagedTypes, stillReferenced).kept;
}

std::string RelationshipsOverlay::merge(const std::vector<RelationshipDescriptor>& typedRels,
                                        const std::set<std::string>& typedManagedTypes,
                                        const std::set<std::string>& stillReferenced) const {
  return serialize(mergedEntries(typedRels, typedManagedTypes, stillReferenced));
}

std::vector<RelationshipDescriptor> RelationshipsOverlay::droppedEntries(
    const std::vector<RelationshipDescriptor>& typedRels, const std::set<std::string>& typedManagedTypes,
    const std::set<std::string>& stillReferenced) const {
  return walk(typedRels, typedManagedTypes, stillReferenced).dropped;
}

std::string RelationshipsOverlay::serialize(const std::vector<RelationshipDescriptor>& descriptors) {
  auto escaped = [](std::string_view value) { return escapeXMLAttributeValue(value, XMLEntities::four); };
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships xmlns=\"";
  out += kPackageRelationshipsNamespace;
  out += "\">";
  for (const auto& r : descriptors) {
    out += "<Relationship Id=\"" + escaped(r.id) + "\" Type=\"" + escaped(r.type) + "\" Target=\"" +
           escaped(r.target) + "\"";
    // An absent mode writes no attribute, while an "Internal" that was read is written out again,
    // so a kept entry does not change its form.
    if (r.targetMode) out += " TargetMode=\"" + escaped(*r.targetMode) + "\"";
    out += "/>";
  }
  out += "</Relationships>";
  return out;
}

}  // namespace tessaro
