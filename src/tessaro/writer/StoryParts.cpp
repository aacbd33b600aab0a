/*
 * Turns story models and images into path-and-content pairs held in memory. Headers, footers and
 * notes go through one helper that pairs the part with its relationships path and, when there are
 * any relationships, their serialized text. Comments skip that helper and yield a bare part.
 * Images go through a separate helper that checks the file name before a path is built from it.
 */
#include "tessaro/writer/StoryParts.h"

#include "tessaro/opc/RelationshipsPath.h"
#include "tessaro/package/RelationshipsOverlay.h"

namespace tessaro::StoryParts {
namespace {

// The relationships path is derived from `path` before `path` is moved into the part; swapping
// those steps would derive it from a moved-from string.
PartWithRelationships withRelationships(std::string path, std::string text,
                                        const RelationshipsCollection& relationships) {
  PartWithRelationships out;
  out.relationshipsPath = relationshipsPathOf(path);
  if (!relationships.relationships.empty()) out.relationshipsText = relationshipsXML(relationships);
  out.part = PartText{std::move(path), std::move(text)};
  return out;
}

// The name check throws before the path is joined, so one refused name ends the whole list being
// built and no partial list is returned.
PartBytes mediaPart(const ImageReference& image) {
  if (!isSafeMediaFileName(image.fileName)) throw ImageError::unsafeFileName(image.fileName);
  return PartBytes{"word/media/" + image.fileName, image.data};
}

}  // namespace

std::string relationshipsXML(const RelationshipsCollection& relationships) {
  std::vector<RelationshipDescriptor> descriptors;
  descriptors.reserve(relationships.relationships.size());
  for (const auto& r : relationships.relationships) {
    // A kept raw type wins over the enum, so a type read from a file is written back in its own
    // spelling.
    descriptors.push_back(RelationshipDescriptor{
        r.id, r.rawType.empty() ? std::string(rawValue(r.type)) : r.rawType, r.target, r.targetMode});
  }
  return RelationshipsOverlay::serialize(descriptors);
}

PartWithRelationships headerPart(const Header& header) {
  return withRelationships("word/" + header.fileName(), header.toXML(), header.relationships);
}

PartWithRelationships footerPart(const Footer& footer) {
  return withRelationships("word/" + footer.fileName(), footer.partXML(), footer.relationships);
}

PartWithRelationships footnotesPart(const FootnotesCollection& footnotes) {
  return withRelationships("word/footnotes.xml", footnotes.toXML(), footnotes.relationships);
}

PartWithRelationships endnotesPart(const EndnotesCollection& endnotes) {
  return withRelationships("word/endnotes.xml", endnotes.toXML(), endnotes.relationships);
}

PartText commentsPart(const CommentsCollection& comments) { return PartText{"word/comments.xml", comments.toXML()}; }

std::vector<PartBytes> imageParts(const std::vector<ImageReference>& images) {
  std::vector<PartBytes> parts;
  parts.reserve(images.size());
  for (const auto& image : images) parts.push_back(mediaPart(image));
  return parts;
}

std::vector<PartBytes> newImageParts(const std::vector<ImageReference>& images,
                                     const std::set<std::string>& modifiedParts) {
  std::vector<PartBytes> parts;
  for (const auto& image : images) {
    // The filter comes before mediaPart, so an image outside `modifiedParts` is skipped without
    // its name being checked or its bytes copied.
    if (!modifiedParts.contains("word/media/" + image.fileName)) continue;
    parts.push_back(mediaPart(image));
  }
  return parts;
}

}  // namespace tessaro::StoryParts
