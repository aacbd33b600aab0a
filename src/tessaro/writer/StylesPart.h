#pragma once

#include <string>
#include <vector>

#include "tessaro/models/KeptStyles.h"
#include "tessaro/models/Style.h"

namespace tessaro::writer {

// One w:latentStyles element: the exceptions in list order, then the kept
// children; the attributes are the kept ones (none for a new document).
std::string renderLatentStylesBlock(const std::vector<Shared<LatentStyle>>& latentStyles,
                                    const KeptAttributes& attributes = {},
                                    const std::vector<RawElement>& keptChildren = {});

// The whole text of word/styles.xml. A new document (nothing kept) gets the
// head of toStylesXML with the built-in document defaults; a read document
// gets its own root attributes and document defaults back. The latent
// styles follow the document defaults, written when the list is not empty
// or the part as read had a w:latentStyles; unchanged, that element goes
// back as read. Then the styles, each unchanged one as read, with the kept
// root children in their places among them.
std::string stylesPartXML(const StyleList& styles, const LatentStyleList& latentStyles,
                          const KeptStylesPart& kept = {});

}  // namespace tessaro::writer
