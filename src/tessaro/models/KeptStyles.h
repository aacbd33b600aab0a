#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tessaro/models/KeptXML.h"
#include "tessaro/models/RawElement.h"
#include "tessaro/models/Shared.h"
#include "tessaro/models/Style.h"
#include "tessaro/text/SourceText.h"

namespace tessaro {

// What a package's own word/styles.xml held besides its styles and latent
// exceptions, so that rewriting the part keeps it. Default-constructed for a
// new document, whose part gets the built-in document defaults.
struct KeptStylesPart {
  // Attributes of the w:styles root as read (namespace declarations,
  // mc:Ignorable): kept XML may use any prefix declared there.
  KeptAttributes rootAttributes{};
  // The w:docDefaults as read; an empty text when the part had none. Absent
  // for a new document.
  std::optional<std::string> docDefaultsXML{};
  // Attributes of w:latentStyles as read (the default lock, priority, hidden,
  // unhide and quick-format settings and the count); absent when the part
  // had no w:latentStyles.
  std::optional<KeptAttributes> latentStylesAttributes{};
  // Children of w:latentStyles besides the exceptions read, written after them.
  std::vector<RawElement> latentStylesChildren{};
  // The w:latentStyles element as read, with the exception list and the
  // attributes and children it was read with. Held shared, so copies keep
  // it; written back while the document holds that very list (a list changed
  // since is a list of its own) and those attributes and children.
  struct LatentStylesAsRead {
    SourceText text{};
    LatentStyleList exceptions{};
    std::optional<KeptAttributes> attributes{};
    std::vector<RawElement> children{};

    // Provenance is not content.
    friend bool operator==(const LatentStylesAsRead&, const LatentStylesAsRead&) { return true; }
  };
  Shared<LatentStylesAsRead> latentStylesAsRead{};
  // The children of w:styles after w:docDefaults and w:latentStyles, in
  // order: each style read stands as a NextStyle, the document's styles
  // filling those places in their list order (any beyond them follow the
  // list); what the model cannot hold (a w:style it cannot read, extension
  // elements) is kept as read in its place.
  struct NextStyle {
    friend bool operator==(NextStyle, NextStyle) = default;
  };
  std::vector<std::variant<NextStyle, RawElement>> children{};

  friend bool operator==(const KeptStylesPart&, const KeptStylesPart&) = default;
};

}  // namespace tessaro
