#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tessaro/models/HeaderFooterType.h"
#include "tessaro/models/KeptXML.h"
#include "tessaro/models/Paragraph.h"
#include "tessaro/models/ParagraphProperties.h"
#include "tessaro/models/StoryPart.h"

namespace tessaro {

// One header part: the header and footer record, written as its body.
struct Header : HeaderFooterPart<HeaderFooterKind::header> {
  Header() = default;
  // One paragraph child per paragraph; an unsafe file name is dropped.
  Header(std::string id, std::vector<Paragraph> paragraphs, HeaderFooterType type,
         std::optional<std::string> originalFileName = std::nullopt, KeptAttributes rootAttributes = {});

  // One centred paragraph holding the text as one run.
  static Header withText(std::string text, std::string id, HeaderFooterType type);
  // One empty paragraph with the alignment. A header has no page-number
  // format, so no field is placed.
  static Header withPageNumber(std::string id, Alignment alignment, HeaderFooterType type);

  // The whole part: as read when unchanged, else modelXML().
  std::string toXML() const;

  friend bool operator==(const Header&, const Header&) = default;
};

}  // namespace tessaro
