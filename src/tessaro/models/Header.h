#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessaro/models/BodyChild.h"
#include "tessaro/models/HeaderFooterType.h"
#include "tessaro/models/KeptXML.h"
#include "tessaro/models/Paragraph.h"
#include "tessaro/models/ParagraphProperties.h"
#include "tessaro/models/Relationship.h"
#include "tessaro/models/SourceXML.h"

namespace tessaro {

// One header part (word/header1.xml and the like): its block content, the
// pages it serves, its own relationships and the attributes of its root
// element as read.
struct Header {
  // The relationship id under which the main document refers to the part;
  // not written into the part.
  std::string id;
  std::vector<BodyChild> bodyChildren{};
  HeaderFooterType type = HeaderFooterType::default_;
  // Attributes of the root element as read, namespace declarations included
  // ("xmlns:w", "mc:Ignorable"); empty for a part made in memory.
  KeptAttributes rootAttributes{};
  RelationshipsCollection relationships{};
  // The root start tag as read, written while rootAttributes are unchanged.
  SourceXML rootTag{};
  // The whole part as read, written while the model still writes the same.
  SourceXML source{};

  static constexpr std::string_view contentType =
      "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml";
  static constexpr std::string_view relationshipType =
      "http://schemas.openxmlformats.org/officeDocument/2006/relationships/header";

  Header() = default;
  // One paragraph child per paragraph; the file name goes through
  // setOriginalFileName.
  Header(std::string id, std::vector<Paragraph> paragraphs, HeaderFooterType type,
         std::optional<std::string> originalFileName = std::nullopt, KeptAttributes rootAttributes = {});

  // One centred paragraph holding the text as one run.
  static Header withText(std::string text, std::string id, HeaderFooterType type);
  // One empty paragraph with the alignment. A header has no page-number
  // format, so no field is placed.
  static Header withPageNumber(std::string id, Alignment alignment, HeaderFooterType type);

  // The part's file name under word/ as found in the source package; only a
  // safe relative path is ever stored.
  const std::optional<std::string>& originalFileName() const noexcept { return originalFileName_; }
  // An unsafe name is replaced by absent, with one warning line.
  void setOriginalFileName(std::optional<std::string> name);
  // originalFileName, else "header1.xml", "headerFirst.xml" or
  // "headerEven.xml" by type.
  std::string fileName() const;

  std::vector<Paragraph> paragraphs() const;
  void setParagraphs(std::vector<Paragraph> paragraphs);

  // The whole part: as read when unchanged, else modelXML(). Fails only
  // with what a body child's writer raises.
  std::string toXML() const;
  // Declaration line, w:hdr start tag, the block content ("<w:p/>" when it
  // holds no paragraph), end tag.
  std::string modelXML() const;

  // Record the part as read. Call once everything read is in the model.
  void keepPartAsRead(std::string partText);
  void keepRootTagAsRead(std::string startTag);

  friend bool operator==(const Header&, const Header&) = default;

 private:
  std::optional<std::string> originalFileName_{};
};

}  // namespace tessaro
