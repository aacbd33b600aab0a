#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tessaro {

// A picture that kept XML shows: a VML picture (v:imagedata) or a DrawingML
// picture (pic:pic) in a group, a canvas or alternate content.
struct KeptPicture {
  std::string imageId;      // the image's relationship id
  std::string description;  // alternative text: pic:cNvPr descr, or the VML shape's alt
  std::string name;         // pic:cNvPr name, or v:imagedata o:title

  friend bool operator==(const KeptPicture&, const KeptPicture&) = default;
};

// The pictures of a kept fragment of WordprocessingML, in document order. Of
// alternate content the fallback is read, as for text; a choice only when the
// fallback shows no picture. Text boxes are passed over (their paragraphs
// stand apart). An unreadable fragment shows none.
std::vector<KeptPicture> picturesInXML(std::string_view xml);

}  // namespace tessaro
