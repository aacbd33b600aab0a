#pragma once

#include <pugixml.hpp>

#include <optional>
#include <vector>

#include "tessaro/models/KeptStyles.h"
#include "tessaro/models/Style.h"
#include "tessaro/xml/XMLPart.h"

namespace tessaro::reader {

// Everything word/styles.xml gives the model.
struct StylesRead {
  StyleList styles{};
  LatentStyleList latentStyles{};
  KeptStylesPart kept{};
};

// One Style per w:style child of the root and one LatentStyle per
// w:lsdException of its w:latentStyles, in document order; styles sharing
// an id all stay. A part with no usable style gives the built-in styles of a
// new document (its unusable w:style elements are then dropped, so that
// none of them doubles a built-in id). Everything else the part holds is
// kept for the writer: the root's attributes, the document defaults, the
// latent-style attributes, unusable styles and other root children in their
// places. Never fails.
StylesRead parseStylesPart(const XMLPart& part);

// The styles and the latent styles of parseStylesPart alone.
StyleList parseStyles(const XMLPart& part);
LatentStyleList parseLatentStyles(const XMLPart& part);

// One w:style; empty without a w:styleId or without a w:type of the four
// style types. Flags are on/off values (w:default="1", "true" or "on"; a
// flag child present without w:val or set on). The aliases are the names of
// w:aliases (split at commas) and every w:name after the first (in its
// xml:lang, if any), in document order. A flag child set off, a
// link child without w:val and every child the model does not cover are kept
// as read in their schema place. The w:rPr is read by parseRunProperties; of
// the w:pPr, the alignment, spacing, indentation, style, numbering and the
// keep and page-break flags are read, and everything else, or a value the
// model cannot hold, is kept as read. The element keeps its source, so an
// unchanged style is written back byte for byte.
std::optional<Style> parseStyle(const XMLPart& part, pugi::xml_node style);

// One w:lsdException; empty without w:name. A flag is on for "1", "true" or
// "on"; any other value, w:locked and a priority that is not an integer are
// kept as written. The element keeps its source.
std::optional<LatentStyle> parseLatentStyle(const XMLPart& part, pugi::xml_node exception);

}  // namespace tessaro::reader
