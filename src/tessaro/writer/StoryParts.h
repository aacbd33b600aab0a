#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/Comment.h"
#include "tessaro/models/Footer.h"
#include "tessaro/models/Footnote.h"
#include "tessaro/models/Header.h"
#include "tessaro/models/Image.h"
#include "tessaro/models/Relationship.h"

namespace tessaro::StoryParts {

// The texts of the parts that hang off the main document besides styles,
// numbering and settings, with their paths from the package root. Nothing
// here touches files: the package writer puts them into the package.

struct PartText {
  std::string path;  // "word/header1.xml"
  std::string text;

  friend bool operator==(const PartText&, const PartText&) = default;
};

struct PartBytes {
  std::string path;  // "word/media/image1.png"
  std::vector<std::uint8_t> bytes;

  friend bool operator==(const PartBytes&, const PartBytes&) = default;
};

// A header, footer or notes part and its own relationships part.
struct PartWithRelationships {
  PartText part;
  std::string relationshipsPath;
  // Empty when the part has no relationships: a file left at
  // relationshipsPath from the package as read is then to be removed.
  std::optional<std::string> relationshipsText;

  friend bool operator==(const PartWithRelationships&, const PartWithRelationships&) = default;
};

// A relationships part in the package's relationships format; the type is
// the kept raw type, else the standard URI of the relationship's type.
std::string relationshipsXML(const RelationshipsCollection& relationships);

// "word/" + fileName(), Header::toXML(). Fails only with what a body child's
// writer raises.
PartWithRelationships headerPart(const Header& header);
// "word/" + fileName(), Footer::partXML().
PartWithRelationships footerPart(const Footer& footer);
// "word/footnotes.xml" and "word/endnotes.xml".
PartWithRelationships footnotesPart(const FootnotesCollection& footnotes);
PartWithRelationships endnotesPart(const EndnotesCollection& endnotes);
// "word/comments.xml"; the part has no relationships.
PartText commentsPart(const CommentsCollection& comments);

// Every image as "word/media/" + its file name, in list order. A file name
// that is not one safe plain name is ImageError::unsafeFileName: it is
// never joined to a folder.
std::vector<PartBytes> imageParts(const std::vector<ImageReference>& images);
// Over a package as read: only the images whose path is in `modifiedParts`.
std::vector<PartBytes> newImageParts(const std::vector<ImageReference>& images,
                                     const std::set<std::string>& modifiedParts);

}  // namespace tessaro::StoryParts
